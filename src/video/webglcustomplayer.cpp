/*
 * Turns a video id into the web service's own stream address and starts the back-end player
 * preparing it. Without a player, a service controller or an address it stops early, and no event
 * tells the slot pool.
 */
#include "video/webglcustomplayer.h"

#include "engine/base/log.h"
#include "services/apiquestioncontroller.h"
#include "video/internal/scenelookup.h"

namespace orb {

void WebGLCustomPlayer::awake()
{
    apiQuestionController = internal::findComponent<APIQuestionController>(this);
}

void WebGLCustomPlayer::PrepearYouTubeVideo(const QString& videoId, int slot)
{
    if (!videoPlayer) {
        log::error(QStringLiteral("WebGLCustomPlayer: no video player set up"));
        return;
    }
    WebGlPlayVideoCustom(videoId, slot);
}

void WebGLCustomPlayer::WebGlPlayVideoCustom(const QString& videoId, int slot)
{
    log::info(QStringLiteral("Preparing [%1] for video slot [%2]").arg(videoId).arg(slot));
    // The address is empty when the id is not a well-formed video id.
    const QString address = apiQuestionController ? apiQuestionController->APIStringBuilder(videoId) : QString();
    // The player is tested again here because this method is public and can be entered without
    // PrepearYouTubeVideo.
    if (address.isEmpty() || !videoPlayer)
        return;
    videoPlayer->setUrl(QUrl(address));
    videoPlayer->prepare();
}

} // namespace orb
