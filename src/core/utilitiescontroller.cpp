/*
 * Holds stateless helpers that screens call directly, some of them coroutines that finish later.
 * The picture download checks the address first, then turns each outcome into one callback call,
 * falling back on a placeholder drawn in code. The coroutine snaps wait for the end of the frame
 * before they touch the scroll view, so they guard their pointers against objects destroyed
 * meanwhile; SnapToHorizontal() acts at once and needs only null checks.
 */
#include "core/utilitiescontroller.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <memory>

#include "engine/scene/recttransform.h"
#include "engine/scene/scrollview.h"
#include "engine/device/device.h"
#include "engine/net/http.h"
#include "engine/base/ids.h"
#include "engine/base/log.h"
#include "engine/time/tween.h"

namespace orb {

bool UtilitiesController::IsInternetConnectionAvilable() { return Device::instance().isNetworkReachable(); }

QString UtilitiesController::EscapeURLFunction(const QString& url)
{
    // Form escaping writes a space as "+" and the "+" is then swapped for "%20"; percent-encoding everything
    // outside the unreserved set gives exactly that result in one step.
    return QString::fromLatin1(QUrl::toPercentEncoding(url));
}

QDateTime UtilitiesController::ChangeTime(const QDateTime& dateTime, int hours, int minutes, int seconds,
                                          int milliseconds)
{
    const QTime time(hours, minutes, seconds, milliseconds);
    // Hour 24 or minute 60 ends here. Passing an invalid time on to setTime() would quietly give
    // midnight instead of an invalid result.
    if (!time.isValid())
        return {};
    QDateTime result = dateTime;
    result.setTime(time);
    return result;
}

Routine UtilitiesController::GetTexture2DFromURL(QString imageUrl, std::function<void(const QImage&)> callback)
{
    const std::optional<QUrl> url = checkPictureUrl(imageUrl);
    if (!url) {
        // A refused address can be of any length, so only its first 200 characters go into the
        // log.
        log::warning(QStringLiteral("Error loading image: [%1] with error [%2]")
                         .arg(imageUrl.left(200), QStringLiteral("not an http(s) address")));
        callback(PlaceholderProfilePicture());
        co_return;
    }
    const HttpResponse response = co_await HttpClient::instance().getImage(*url);
    if (response.networkError) {
        log::warning(QStringLiteral("Error loading image: [%1] with error [%2]").arg(imageUrl, response.errorText));
        callback(PlaceholderProfilePicture());
        co_return;
    }
    // Statuses other than 404 hand over whatever image the response holds; the placeholder is kept
    // for the case of no answer.
    callback(response.status == 404 ? QImage() : response.image);
}

QImage UtilitiesController::PlaceholderProfilePicture()
{
    static const QImage picture = [] {
        // A grey head-and-shoulders silhouette on a light disc.
        constexpr int size = 256;
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xd9, 0xdd, 0xe3));
        p.drawEllipse(0, 0, size, size);
        QPainterPath clip;
        clip.addEllipse(0, 0, size, size);
        // The shoulders ellipse is centred at y 250.88 with a radius of 87.04, so it runs past the
        // disc and the picture's lower edge; the clip cuts it to the disc's outline.
        p.setClipPath(clip);
        p.setBrush(QColor(0x8a, 0x93, 0x9f));
        p.drawEllipse(QPointF(size / 2.0, size * 0.38), size * 0.19, size * 0.19);
        p.drawEllipse(QPointF(size / 2.0, size * 0.98), size * 0.36, size * 0.34);
        return img;
    }();
    return picture;
}

Sprite UtilitiesController::Texture2dTOSprite(const QImage& texture)
{
    return Sprite{texture, QRectF(0, 0, texture.width(), texture.height()), QPointF(0, 0)};
}

Routine UtilitiesController::SnapTo(ScrollView* scrollView, double value)
{
    // The view may be destroyed during the wait below; QPointer then turns null, where the raw
    // pointer would dangle.
    QPointer<ScrollView> view = scrollView;
    co_await endOfFrame();
    if (view)
        view->setHorizontalNormalizedPosition(value);
}

Routine UtilitiesController::SnapTo(RectTransform* target, ScrollView* scrollView, RectTransform* ContentSlider)
{
    QPointer<RectTransform> item = target;
    QPointer<ScrollView> view = scrollView;
    QPointer<RectTransform> content = ContentSlider;
    co_await endOfFrame();
    if (!item || !view || !content)
        co_return;
    // Taking both positions in the view's coordinates makes the difference independent of the
    // current scroll offset: content at x -100 with the item at 200 gives -300, and so does
    // content at 0 with the item at 300.
    const QPointF goal = view->toLocal(content->worldPosition()) - view->toLocal(item->worldPosition());
    Tween tween = tweens::to(content, "anchoredPosition", goal, 1.0).ease(Ease::InSine).linkTo(content);
    // Dropped when the content is switched off; the watch ends with the tween.
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(content, &RectTransform::activeChanged, content, [tween, watch](bool active) mutable {
        if (active)
            return;
        tween.kill();
        // The handler reaches its own connection through the shared pointer, because connect()
        // returns that connection only after the lambda and its captures have been built.
        QObject::disconnect(*watch);
    });
    tween.onComplete([watch] { QObject::disconnect(*watch); });
}

void UtilitiesController::SnapToHorizontal(RectTransform* target, ScrollView* scrollView, RectTransform* contentRect)
{
    if (!target || !scrollView || !contentRect)
        return;
    // Layouts here are computed on demand, so there is nothing to bring up to date first.
    const QPointF first = scrollView->toLocal(contentRect->worldPosition());
    // Without scaling, content at 0 and a target at 300 with width 100 give 0 - 200 = -200, one
    // target width short of the -300 that SnapTo() would aim for.
    const QPointF second = scrollView->toLocal(target->worldPosition() - QPointF(target->width(), 0));
    contentRect->setX((first - second).x());
}

} // namespace orb
