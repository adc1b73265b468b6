/*
 * Turns a slot's video id into a playable stream address in two awaited resolver steps: first the
 * video, then its stream. The component may go away during either wait, so after each one the
 * coroutine checks that it still exists and is not closing before it touches a member. A failure
 * ends in one VideoErrorEvent and an empty result, while closing ends in an empty result alone.
 * Success gives up the resolver.
 */
#include "video/youtubeplayernew.h"

#include "core/eventmanager.h"
#include "engine/base/ids.h"
#include "engine/base/log.h"
#include "video/errordata.h"

namespace orb {

YouTubePlayerNew::YouTubePlayerNew(QObject* parent) : Component(parent) {}

YouTubePlayerNew::~YouTubePlayerNew()
{
    // A resolution still running is answered "cancelled" by its resolver; m_closing keeps it from touching us.
    m_closing = true;
    delete youTube;
    youTube = nullptr;
}

QString YouTubePlayerNew::videoIdToURL(const QString& id) const
{
    // Text containing "youtu" counts as a complete address and passes unchanged; a plain id is put
    // between the prefix and the ending.
    if (id.contains(QLatin1String("youtu")))
        return id;
    QString url = youtubeUrlNaked + id;
    if (!youtubeUrlEnding.trimmed().isEmpty())
        url += youtubeUrlEnding;
    return url;
}

Task<QString> YouTubePlayerNew::GetYouTubeURL(const QString& videoId, int slot)
{
    co_return co_await PrepearVideoLibAsync(videoId, slot);
}

Task<QString> YouTubePlayerNew::PrepearVideoLibAsync(const QString& videoId, int slot)
{
    QPointer<YouTubePlayerNew> self(this);
    // The guarded pointer is tested first, since reading m_closing of a destroyed object would
    // touch freed memory.
    const auto gone = [&self] { return !self || self->m_closing; };
    QString failure;
    QString stream;

    // The id comes from the question service: it must be a plain video id or an http(s) address before it
    // becomes an address handed to the resolver.
    const bool isAddress = videoId.contains(QLatin1String("youtu"));
    const bool acceptable = isAddress ? checkPictureUrl(videoId).has_value()
                                      : checkId(IdKind::VideoId, videoId).has_value();
    const QString address = videoIdToURL(videoId);
    log::info(QStringLiteral("Clip address: ") + address);
    log::info(QStringLiteral("Resolving the stream address"));
    // Stays false when the resolver's address fails the check below; a bad id or a missing
    // resolver sets it, and other failures carry the resolver's own verdict.
    bool gameFault = false;
    if (!acceptable) {
        // The service checks ids too: a report of this one would be refused.
        failure = QStringLiteral("invalid video id");
        gameFault = true;
    } else if (!youTube) {
        failure = QStringLiteral("no stream resolver");
        gameFault = true;
    } else {
        const ResolvedVideo video = co_await youTube->getVideo(address);
        if (gone())
            co_return QString();
        if (!video.ok()) {
            failure = video.error;
            gameFault = video.gameFault;
        } else {
            log::info(QStringLiteral("Stream %1, quality %2, format %3").arg(video.fullName, video.resolution, video.formatCode));
            const StreamAddress resolved = co_await youTube->getStreamUrl(video);
            if (gone())
                co_return QString();
            if (!resolved.ok()) {
                failure = resolved.error;
                gameFault = resolved.gameFault;
            }
            else if (!checkPictureUrl(resolved.url))
                failure = QStringLiteral("unusable stream address");
            else
                stream = resolved.url;
        }
    }
    if (!failure.isEmpty()) {
        log::error(QStringLiteral("Could not resolve the stream address: ") + failure);
        ErrorData e;
        e.Error = failure;
        e.VideoSlot = slot;
        e.GameFault = gameFault;
        EventManager::TriggerEvent(QStringLiteral("VideoErrorEvent"), QVariant::fromValue(e));
        co_return QString();
    }
    log::info(QStringLiteral("Stream address: ") + stream);
    // After a failure the resolver is kept, so the same component can try again. After this
    // release another call would end in "no stream resolver".
    releaseResolver();
    log::info(QStringLiteral("Resolved the stream address"));
    co_return stream;
}

void YouTubePlayerNew::releaseResolver()
{
    // Deferred deletion lets any resolver call still on the stack return first; clearing the
    // pointer at once keeps later code from using it.
    if (youTube)
        youTube->deleteLater();
    youTube = nullptr;
}

void YouTubePlayerNew::setActive(bool on)
{
    m_active = on;
    if (videoPlayer)
        videoPlayer->setEnabled(on);
}

void YouTubePlayerNew::shutdown()
{
    m_closing = true;
    if (videoPlayer) {
        // Signals are cut before the player is stopped, so stopping it notifies nobody.
        videoPlayer->disconnect();
        videoPlayer->setEnabled(false);
    }
    if (videoPlayerMedia) {
        videoPlayerMedia->disconnect();
        videoPlayerMedia->closeMedia();
    }
    delete youTube;
    youTube = nullptr;
}

} // namespace orb
