#pragma once
// The operations on one slot's player, for both back-ends: preparing an address, playing and pausing, the
// start point of a clip, skipping forward, the position, cleaning up; and the players' own events turned into
// slot state and into "ShowQuestionsAndAnswersEvent", the signal that reveals a question.
#include <QString>

#include "engine/media/player.h"
#include "engine/media/videoframe.h"
#include "video/videostatbase.h"

namespace orb {

class VideoPlayersBase : public VideoStatBase {
    Q_OBJECT
public:
    explicit VideoPlayersBase(QObject* parent = nullptr);

    EnumVidepPlayer EnumSelectedVideoPlayer = EnumVidepPlayer::BuiltIn;
    VideoSurface* MediaDisplayArea;   // what the media back-end shows; pointed at the playing slot
    VideoSurface* VideoTexture;       // what the built-in back-end draws into
    int currentActiveVideo = 0;       // the slot handed out last
    float SkipFactor = 0.06f;         // share of a clip's length at which it starts

    void PopulateVideoWithEvents(int slot);
    void PrepearVideoBeforePlay(int slot, const QString& address);
    void Play(int slot);
    void Pause(int slot);
    bool IsPlaying(int slot) const;
    bool IsActiveVideoPaused() const;
    int GetCurrentTimeFromVideo() const;
    void SkipVideoSeconds(int seconds);
    void SkipVideoByVideoLengthSeconds(int slot);
    void CleanCurrentVideo(int slot);
    void CleanPrepeardVideosOnEndGamePlay();
    int GetVPNum(const QString& name) const;

    // The back-ends' events.
    void OnVideoEvent(MediaPlayer* player, MediaPlayer::Event type, MediaPlayer::ErrorCode code);
    void Started(BuiltInPlayer* player);
    void SeekCompleted(BuiltInPlayer* player);
    void PrepareCompleted(BuiltInPlayer* player);
    void ErrorReceived(BuiltInPlayer* player, const QString& message, bool gameFault);

protected:
    // The slot's clip itself failed (its stream missing, undecodable, or failing while it plays).
    virtual void ClipFailed(const VideoPolling& slot, const QString& error) {}

    BuiltInPlayer* builtInOf(int slot) const;
    MediaPlayer* mediaOf(int slot) const;
    static double now();

private:
    void detach(QObject* player);
    void release(FrameSource* player);
};

} // namespace orb
