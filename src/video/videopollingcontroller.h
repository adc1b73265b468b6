#pragma once
// The round's video slot pool. It turns the round's questions into one slot per question, prepares the clips
// of the next questions in the background while the current one plays, and hands the game controller the
// first ready clip (no sooner than WaitTimeAfterPlayerClicked after the request, failing after
// TimeToContinueIfNoPrepeardVideo). It counts what was prepared, played and failed, which ends a round when
// the supply of questions runs out.
#include <QList>
#include <QObject>
#include <functional>

#include "core/gamemodel.h"
#include "engine/media/resolver.h"
#include "engine/time/routine.h"
#include "engine/time/task.h"
#include "video/errordata.h"
#include "video/videoplayersbase.h"

namespace orb {

class APIErrorController;

class VideoPollingController : public VideoPlayersBase {
    Q_OBJECT
    // What the gameplay screen's VideoFrame shows: the surface of the selected back-end.
    Q_PROPERTY(orb::VideoSurface* displaySurface READ displaySurface CONSTANT)
public:
    explicit VideoPollingController(QObject* parent = nullptr);
    ~VideoPollingController() override;

    void awake() override;
    void start() override;
    VideoSurface* displaySurface() const;

    // Settings (scene values).
    double WaitTimeAfterPlayerClicked = 1.5;
    double TimeToContinueIfNoPrepeardVideo = 20;
    int RetryTimesIfNoPrepearedVideo = 2;
    int ErrorsPlayerTimesToQuitGamePlay = 4;
    int PrePrpearVideosNumberMobile = 1;
    QString VideoThumbnailURL;                 // thumbnail host followed by "/vi/"
    QString VideoThumbnailFileNameURL = QStringLiteral("/mqdefault.jpg");
    QString WatchPageUrl;                      // the players' watch-page prefix
    ResolverOptions Resolver;                  // which resolver the players use
    // The templates of a slot's player for the two back-ends, and of its resolver client.
    std::function<BuiltInPlayer*(QObject*)> SimplePlaybackPlayer = createBuiltInPlayer;
    std::function<MediaPlayer*(QObject*)> SimplePlaybackPlayerMedia = createMediaPlayer;
    std::function<StreamResolver*(QObject*)> ResolverTemplate;
    QObject* VideoDisplayPanel;                // parent of the slot objects
    Sprite BlankYouTubeSprite;

    // State.
    int prePreparVideosNumber = 1;
    bool nothingToProccess = false;
    APIErrorController* apiErrorController = nullptr;

    void PopulateVideoSlots(const QList<QuizQuestion>& questions, int questionsNeeded);
    Routine PrepareVideos();
    Task<> StartVideoPreparationAsync(int slot);
    Routine GetOnePreparedVideo(std::function<void(int)> callback);
    void PlayVideo(int slot);
    void StopAndCleanActivePlayingVideo();
    void PlayOrPauseActiveVideo(bool play);
    void ResetVideoPooling();
    void DestoryAndCleanVideosSlots();

    int CorrectVideoAnswer() const;
    void UpdateSelectedAnswer(int answer);
    quint8 GetCurrentVideoLicense() const;
    void AddToTotalStreamTime(int seconds);
    int GetTotalStreamTime() const;
    void SetCurrentTimeOfIVideo(int seconds);
    int GetCurrentTimeOfIVideo() const;

    // A handed-out clip that never got going: counted as a playback failure and its player cleaned.
    void FailVideo(int slot, const QString& error);
    bool IsVideoFailed(int slot) const;
    // Slots that may still be handed out: neither played nor failed.
    int VideosLeftToHandOut() const;

    void EventVideoErrorUpdate(const ErrorData& error);
    void EventVideoErrorUpdate(const QVariant& arg);   // the bus handler of "VideoErrorEvent"
    Routine loadSpriteImageFromUrl(QString address, int slot);

protected:
    // Reports the clip to the web service.
    void ClipFailed(const VideoPolling& slot, const QString& error) override;

private:
    void applySettings();
    VideoPolling* activeSlot() { return slotAt(currentActiveVideo); }
    const VideoPolling* activeSlot() const { return slotAt(currentActiveVideo); }
    int waitingPreparations() const;

    bool m_activeHandedOut = false;   // the active slot was handed out and its player not cleaned yet
    quint64 m_generation = 0;   // bumped whenever the pool is emptied, so late results find their pool gone
    bool m_listening = false;
};

} // namespace orb
