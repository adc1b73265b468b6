#pragma once
// The component on every slot's player object: it knows the slot's YouTube id, holds the back-end player of
// the selected kind, and turns the id into a playable stream address through the resolver. A failed resolution
// is announced as "VideoErrorEvent" so that the pool can mark the slot and prepare another one.
#include <QPointer>
#include <QString>

#include "engine/scene/component.h"
#include "engine/media/player.h"
#include "engine/media/resolver.h"
#include "engine/time/task.h"

namespace orb {

class YouTubePlayerNew : public Component {
    Q_OBJECT
public:
    explicit YouTubePlayerNew(QObject* parent = nullptr);
    ~YouTubePlayerNew() override;

    // The stream address of the clip, or an empty string (the failure was already raised on the bus).
    Task<QString> GetYouTubeURL(const QString& videoId, int slot);
    Task<QString> PrepearVideoLibAsync(const QString& videoId, int slot);
    QString videoIdToURL(const QString& id) const;

    // Activated when its preparation starts; an inactive player shows and plays nothing.
    void setActive(bool on);
    bool isActive() const { return m_active; }
    // Stops the back-end player for good before the object goes away.
    void shutdown();

    QString youtubeID;
    QString youtubeUrlNaked;     // the watch-page prefix, ending in "watch?v="
    QString youtubeUrlEnding;    // appended after the id when not blank
    QPointer<BuiltInPlayer> videoPlayer;
    QPointer<MediaPlayer> videoPlayerMedia;
    StreamResolver* youTube = nullptr;   // owned; released after a successful resolution

private:
    void releaseResolver();
    bool m_active = false;
    bool m_closing = false;
};

} // namespace orb
