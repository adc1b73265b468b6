#pragma once
// UtilitiesController: small stateless operations shared by many screens — the network check, URL escaping for
// the mail link, a time-of-day setter, image downloads into a texture, sprites from textures, and snapping a
// list so that an item is in view. The routines here are started on the caller's own RoutineHost, so they stop
// with the caller.
#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>

#include "engine/device/images.h"
#include "engine/time/routine.h"

namespace orb {

class RectTransform;
class ScrollView;

class UtilitiesController {
public:
    UtilitiesController() = delete;

    // True unless the platform reports the network as unreachable.
    static bool IsInternetConnectionAvilable();
    // Escaped for a URL query with every space as "%20"; a "+" of the input is percent-escaped, so the
    // output holds no "+".
    static QString EscapeURLFunction(const QString& url);
    // The same calendar date and kind (local or UTC) as `dateTime`, at the given time of day; invalid for an invalid time.
    static QDateTime ChangeTime(const QDateTime& dateTime, int hours, int minutes, int seconds, int milliseconds);

    // Downloads an image and calls `callback` at most once: with the texture; with a null image for status
    // 404; with the placeholder profile picture when no answer came at all (network error, refused address).
    static Routine GetTexture2DFromURL(QString imageUrl, std::function<void(const QImage&)> callback);
    // The picture shown for a profile without one (drawn once, kept for the run).
    static QImage PlaceholderProfilePicture();
    // A sprite over the whole texture, pivot at the bottom-left corner.
    static Sprite Texture2dTOSprite(const QImage& texture);

    // At the end of this frame, sets the view's horizontal normalised position (0 left end, 1 right end).
    static Routine SnapTo(ScrollView* scrollView, double value);
    // At the end of this frame, animates the content over one second (in-sine) so that `target` comes into
    // view; the animation is dropped when the content is destroyed or made inactive.
    static Routine SnapTo(RectTransform* target, ScrollView* scrollView, RectTransform* ContentSlider);
    // At once: moves `contentRect` horizontally so that `target` is in view.
    static void SnapToHorizontal(RectTransform* target, ScrollView* scrollView, RectTransform* contentRect);
};

} // namespace orb
