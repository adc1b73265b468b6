#include "video/videoplayersbase.h"

#include <QMetaEnum>
#include <algorithm>
#include <cmath>

#include "core/eventmanager.h"
#include "engine/time/gameloop.h"
#include "engine/base/log.h"
#include "video/youtubeplayernew.h"

namespace orb {

namespace {
template <class E>
QString nameOf(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

void showQuestion(int slot)
{
    EventManager::TriggerEvent(QStringLiteral("ShowQuestionsAndAnswersEvent"), QVariant(slot));
}
} // namespace

VideoPlayersBase::VideoPlayersBase(QObject* parent)
    : VideoStatBase(parent), MediaDisplayArea(new VideoSurface(this)), VideoTexture(new VideoSurface(this))
{
    MediaDisplayArea->setObjectName(QStringLiteral("MediaDisplayArea"));
    VideoTexture->setObjectName(QStringLiteral("VideoTexture"));
}

double VideoPlayersBase::now() { return GameLoop::instance().realTime(); }

// Null when the slot does not exist, its player is gone or the media back-end is in use. Callers
// test for null, as a cleaned slot stays in the list after its player has been deleted.
BuiltInPlayer* VideoPlayersBase::builtInOf(int slot) const
{
    const VideoPolling* s = slotAt(slot);
    return s && s->SimplePlayer ? s->SimplePlayer->videoPlayer.data() : nullptr;
}

MediaPlayer* VideoPlayersBase::mediaOf(int slot) const
{
    const VideoPolling* s = slotAt(slot);
    return s && s->SimplePlayer ? s->SimplePlayer->videoPlayerMedia.data() : nullptr;
}

// "SimplePlayer_3" splits into two parts and gives 3. A name with no underscore, with two of them
// or with no number after it leaves ok false, so the answer is -1 and the handlers drop the event.
int VideoPlayersBase::GetVPNum(const QString& name) const
{
    const QStringList parts = name.split(QLatin1Char('_'));
    bool ok = false;
    const int slot = parts.size() == 2 ? parts[1].toInt(&ok) : -1;
    if (!ok) {
        log::error(QStringLiteral("Cannot read the video player number in ") + name);
        return -1;
    }
    return slot;
}

// The slot has to be in the list already, since its player is looked up by index. Call this once
// for a player: a second call would connect the lambdas again and count its events twice.
void VideoPlayersBase::PopulateVideoWithEvents(int slot)
{
    if (EnumSelectedVideoPlayer == EnumVidepPlayer::MediaComponent) {
        if (MediaPlayer* p = mediaOf(slot))
            connect(p, &MediaPlayer::event, this,
                    [this, p](MediaPlayer::Event type, MediaPlayer::ErrorCode code) { OnVideoEvent(p, type, code); });
        return;
    }
    BuiltInPlayer* p = builtInOf(slot);
    if (!p)
        return;
    connect(p, &BuiltInPlayer::prepareCompleted, this, [this, p] { PrepareCompleted(p); });
    connect(p, &BuiltInPlayer::errorReceived, this,
            [this, p](const QString& m, bool gameFault) { ErrorReceived(p, m, gameFault); });
    connect(p, &BuiltInPlayer::seekCompleted, this, [this, p] { SeekCompleted(p); });
    connect(p, &BuiltInPlayer::started, this, [this, p] { Started(p); });
}

void VideoPlayersBase::detach(QObject* player) { disconnect(player, nullptr, this, nullptr); }

void VideoPlayersBase::PrepearVideoBeforePlay(int slot, const QString& address)
{
    log::info(QStringLiteral("Preparing video slot [%1]").arg(slot));
    if (EnumSelectedVideoPlayer == EnumVidepPlayer::MediaComponent) {
        if (MediaPlayer* p = mediaOf(slot))
            p->openMedia(address, false);
    } else if (BuiltInPlayer* p = builtInOf(slot)) {
        p->setUrl(QUrl(address));
        p->prepare();
    }
}

void VideoPlayersBase::Play(int slot)
{
    if (EnumSelectedVideoPlayer == EnumVidepPlayer::MediaComponent) {
        if (MediaPlayer* p = mediaOf(slot))
            p->play();
    } else if (BuiltInPlayer* p = builtInOf(slot)) {
        p->play();
    }
}

void VideoPlayersBase::Pause(int slot)
{
    if (EnumSelectedVideoPlayer == EnumVidepPlayer::MediaComponent) {
        if (MediaPlayer* p = mediaOf(slot))
            p->pause();
    } else if (BuiltInPlayer* p = builtInOf(slot)) {
        p->pause();
    }
}

bool VideoPlayersBase::IsPlaying(int slot) const
{
    if (EnumSelectedVideoPlayer == EnumVidepPlayer::BuiltIn)
        if (BuiltInPlayer* p = builtInOf(slot))
            return p->isPlaying();
    if (EnumSelectedVideoPlayer == EnumVidepPlayer::MediaComponent)
        if (MediaPlayer* p = mediaOf(slot))
            return p->isPlaying();
    return false;
}

bool VideoPlayersBase::IsActiveVideoPaused() const
{
    if (EnumSelectedVideoPlayer == EnumVidepPlayer::BuiltIn)
        if (BuiltInPlayer* p = builtInOf(currentActiveVideo))
            return p->isPaused();
    if (EnumSelectedVideoPlayer == EnumVidepPlayer::MediaComponent)
        if (MediaPlayer* p = mediaOf(currentActiveVideo))
            return p->isPaused();
    // No player counts as paused, so a cleaned slot is not mistaken for a running clip.
    return true;
}

int VideoPlayersBase::GetCurrentTimeFromVideo() const
{
    if (EnumSelectedVideoPlayer == EnumVidepPlayer::MediaComponent) {
        MediaPlayer* p = mediaOf(currentActiveVideo);
        return p ? int(p->currentMs()) / 1000 : 0;
    }
    BuiltInPlayer* p = builtInOf(currentActiveVideo);
    return p ? int(p->time()) : 0;
}

// Moves a clip to its start point. On the media back-end a clip of 300000 ms starts at 100000 ms,
// and one of 200000 ms at 12000 ms when the factor is 0.06.
void VideoPlayersBase::SkipVideoByVideoLengthSeconds(int slot)
{
    if (EnumSelectedVideoPlayer == EnumVidepPlayer::MediaComponent) {
        MediaPlayer* p = mediaOf(slot);
        if (!p)
            return;
        const qint64 duration = p->durationMs();
        // Long clips start a third in; the rest at SkipFactor of their length (single precision, as the
        // factor is a float setting).
        const qint64 startMs = duration > 250000 ? duration / 3 : qint64(float(duration) * SkipFactor);
        const qint64 current = p->currentMs();
        log::info(QStringLiteral("At %1 ms: skipping %2 seconds, to %3 ms, in slot %4")
                      .arg(current)
                      .arg(startMs / 1000.0)
                      .arg(current + startMs)
                      .arg(slot));
        p->seekTo(startMs);
        return;
    }
    BuiltInPlayer* p = builtInOf(slot);
    if (!p)
        return;
    // The product is cut to whole seconds, and 0.06f widened to double lies just below 0.06: a
    // 210-second clip gives 12, a 200-second one 11.
    const int skip = int(p->length() * double(SkipFactor));
    log::info(QStringLiteral("Skipping %1 seconds").arg(skip));
    const float rate = p->frameRate();
    // The rate test also guards the division. A start point at or past the end is not sought. The
    // target counts from the first frame and is capped at 30 seconds: at 29.97 frames a second a
    // skip of 12 goes to frame 12 x 30 = 360, one of 35 to 30 x 30 = 900.
    if (rate > 0 && p->time() + skip < float(p->frameCount()) / rate)
        p->setFrame(qint64(std::min(skip, 30)) * std::lround(rate));
}

void VideoPlayersBase::SkipVideoSeconds(int seconds)
{
    if (seconds <= 0)
        return;
    if (EnumSelectedVideoPlayer == EnumVidepPlayer::MediaComponent) {
        MediaPlayer* p = mediaOf(currentActiveVideo);
        if (!p)
            return;
        const qint64 current = p->currentMs();
        const qint64 target = current + qint64(seconds) * 1000;
        log::info(QStringLiteral("At %1 ms: skipping %2 seconds, to %3 ms, in video player %4")
                      .arg(current)
                      .arg(seconds)
                      .arg(target)
                      .arg(p->objectName()));
        p->seekTo(target);
        return;
    }
    BuiltInPlayer* p = builtInOf(currentActiveVideo);
    const float rate = p ? p->frameRate() : 0.f;
    // A skip that would reach the end is dropped, not shortened: 15 seconds from second 50 of a
    // 60-second clip changes nothing. Otherwise the target is relative: frame 900 at 30 frames a
    // second plus 10 seconds gives frame 1200.
    if (rate > 0 && p->time() + seconds < float(p->frameCount()) / rate)
        p->setFrame(p->frame() + qint64(seconds) * std::lround(rate));
}

// Ends the slot's playback for good. The slot itself stays in the list with its flags, so indexes
// held elsewhere and the numbers in player names still match.
void VideoPlayersBase::CleanCurrentVideo(int slot)
{
    if (EnumSelectedVideoPlayer == EnumVidepPlayer::MediaComponent) {
        if (MediaPlayer* p = mediaOf(slot)) {
            p->closeMedia();
            detach(p);
            release(p);
        }
        return;
    }
    if (BuiltInPlayer* p = builtInOf(slot)) {
        p->stop();
        p->setUrl(QUrl());
        p->setAudioOutputEnabled(false);
        detach(p);
        p->setEnabled(false);
        release(p);
    }
}

// A cleaned clip never plays again: its player (a decoder with threads of its own) goes now, not with the round.
void VideoPlayersBase::release(FrameSource* player)
{
    // A surface lets go of the player before it is deleted, but keeps its source if it already
    // shows another slot. deleteLater puts the deletion off to the event loop, so calls still
    // using the player can return first.
    for (VideoSurface* surface : {MediaDisplayArea, VideoTexture})
        if (surface->source() == player)
            surface->release();
    player->deleteLater();
}

void VideoPlayersBase::CleanPrepeardVideosOnEndGamePlay()
{
    if (EnumSelectedVideoPlayer != EnumVidepPlayer::MediaComponent)
        return;
    for (int i = 0; i < VideoPoolingSlots.size(); ++i) {
        const VideoPolling& s = VideoPoolingSlots[i];
        // Takes the clips whose preparation was started but which neither played nor failed. Their
        // flags are left alone, so hand-outs have to be over by now: such a slot still reads as
        // prepared.
        if (!(s.IsPrepared || s.IsPreparing) || s.IsPlayed || s.IsError)
            continue;
        if (MediaPlayer* p = mediaOf(i)) {
            log::info(QStringLiteral("Stopping ") + p->objectName());
            p->closeMedia();
            detach(p);
            release(p);
        }
    }
}

void VideoPlayersBase::OnVideoEvent(MediaPlayer* player, MediaPlayer::Event type, MediaPlayer::ErrorCode code)
{
    const QString name = player->objectName();
    log::info(QStringLiteral("Event: ") + nameOf(type));
    const int slot = GetVPNum(name);
    VideoPolling* s = slotAt(slot);
    if (!s)
        return;
    switch (type) {
    case MediaPlayer::Event::ReadyToPlay:
        VideoStat.Prepared += 1;
        SkipVideoByVideoLengthSeconds(slot);
        s->TimeToPrepare = float(now() - s->startTimeToPrepare);
        s->IsPrepared = true;
        log::info(QStringLiteral("[%1] is ready to play in video slot [%2]").arg(name).arg(slot));
        log::info(QStringLiteral("Seeking in slot %1").arg(slot));
        break;
    case MediaPlayer::Event::Started:
        log::info(QStringLiteral("Video [%1] started").arg(name));
        MediaDisplayArea->setSource(player);
        VideoStat.PlayerPlaying = name;
        // The player says "started" again whenever a paused clip resumes; only the first start reveals.
        if (!s->IsPlayed) {
            s->IsPlayed = true;
            VideoStat.Played += 1;
            s->PlayOrder = VideoStat.Played;
            showQuestion(slot);
        }
        break;
    case MediaPlayer::Event::Error:
        log::error(QStringLiteral("Error loading video %1 (video id %2): %3")
                       .arg(name, s->YouTubeVideoID, nameOf(code)));
        s->Error = nameOf(code);
        s->IsError = true;
        VideoStat.ErrorsPlayer += 1;
        if (code != MediaPlayer::ErrorCode::NetworkError)
            ClipFailed(*s, s->Error);
        break;
    default:
        break;
    }
}

void VideoPlayersBase::PrepareCompleted(BuiltInPlayer* player)
{
    const QString name = player->objectName();
    const int slot = GetVPNum(name);
    VideoPolling* s = slotAt(slot);
    if (!s)
        return;
    VideoStat.Prepared += 1;
    s->TimeToPrepare = float(now() - s->startTimeToPrepare);
    s->IsPrepared = true;
    log::info(QStringLiteral("Prepared [%1] in video slot [%2]").arg(name).arg(slot));
}

void VideoPlayersBase::Started(BuiltInPlayer* player)
{
    const QString name = player->objectName();
    VideoPolling* s = slotAt(GetVPNum(name));
    if (!s)
        return;
    // Every built-in player draws into the one video texture; the one that starts is the one seen.
    VideoTexture->setSource(player);
    VideoStat.PlayerPlaying = name;
    if (!s->IsPlayed) {
        s->IsPlayed = true;
        VideoStat.Played += 1;
        s->PlayOrder = VideoStat.Played;
    }
}

void VideoPlayersBase::SeekCompleted(BuiltInPlayer* player)
{
    const int slot = GetVPNum(player->objectName());
    if (!slotAt(slot))
        return;
    log::info(QStringLiteral("Seek completed in slot %1").arg(slot));
    // Only the seek to the start point reveals the question; a later skip forward must not.
    disconnect(player, &BuiltInPlayer::seekCompleted, this, nullptr);
    showQuestion(slot);
}

void VideoPlayersBase::ErrorReceived(BuiltInPlayer* player, const QString& message, bool gameFault)
{
    const QString name = player->objectName();
    VideoPolling* s = slotAt(GetVPNum(name));
    if (!s)
        return;
    log::error(QStringLiteral("Error loading video %1 (video id %2): %3").arg(name, s->YouTubeVideoID, message));
    s->Error = message;
    s->IsError = true;
    VideoStat.ErrorsPlayer += 1;
    // A game fault fails the slot and counts toward the limit on playback errors, but is not held
    // against the clip.
    if (!gameFault)
        ClipFailed(*s, message);
}

} // namespace orb
