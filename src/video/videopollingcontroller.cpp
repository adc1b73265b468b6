/*
 * Keeps one slot for each question of a round, prepares clips ahead of need, hands out one that is
 * ready and replaces those that fail. PopulateVideoSlots builds the players, PrepareVideos starts
 * address lookups, and the inherited handlers mark slots ready; GetOnePreparedVideo then passes a
 * slot index to its callback, and PlayVideo starts it. Lookups and downloads run as coroutines
 * that may outlast the round, so they remember m_generation and stop when ResetVideoPooling has
 * raised it. The settings have to be read before slots are built, and the pool emptied before it
 * is filled again.
 */
#include "video/videopollingcontroller.h"

#include <QMetaEnum>
#include <QPointer>

#include "core/eventmanager.h"
#include "engine/time/gameloop.h"
#include "engine/net/http.h"
#include "engine/base/ids.h"
#include "engine/base/log.h"
#include "engine/base/memory.h"
#include "engine/base/settings.h"
#include "services/apierrorcontroller.h"
#include "video/internal/scenelookup.h"
#include "video/youtubeplayernew.h"

namespace orb {

namespace {
const QString kVideoErrorEvent = QStringLiteral("VideoErrorEvent");

// The stand-in thumbnail: the size of a YouTube "mqdefault" picture, black.
Sprite blankThumbnail()
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(Qt::black);
    return Sprite{image, QRectF(image.rect()), QPointF(0.5, 0.5)};
}
} // namespace

VideoPollingController::VideoPollingController(QObject* parent)
    : VideoPlayersBase(parent), VideoDisplayPanel(new QObject(this)), BlankYouTubeSprite(blankThumbnail())
{
    VideoDisplayPanel->setObjectName(QStringLiteral("VideoDisplayPanel"));
    // Resolver is read when a slot is built, not now, so the kind, time limit and service address
    // that applySettings stores later still take effect.
    ResolverTemplate = [this](QObject* owner) { return createStreamResolver(Resolver, owner); };
}

VideoPollingController::~VideoPollingController()
{
    // There is a listener to remove once start() has run, not before. The casts pick the QVariant
    // overload of EventVideoErrorUpdate, the same one that start() registered.
    if (m_listening)
        EventManager::StopListening(kVideoErrorEvent, static_cast<VideoPollingController*>(this),
                                    static_cast<void (VideoPollingController::*)(const QVariant&)>(
                                        &VideoPollingController::EventVideoErrorUpdate));
    // Raised before the slots go, so a coroutine that resumes during the teardown sees a stale
    // generation.
    ++m_generation;
    DestoryAndCleanVideosSlots();
}

void VideoPollingController::awake() { applySettings(); }

void VideoPollingController::applySettings()
{
    const Settings& settings = Settings::instance();
    const QJsonObject s = settings.section(QStringLiteral("VideoPollingController"));
    const auto number = [&s](const char* key, double def) { return s.value(QLatin1String(key)).toDouble(def); };
    // The current member values serve as defaults, so a missing key, or one whose value is not a
    // number, leaves the setting as it was.
    WaitTimeAfterPlayerClicked = number("WaitTimeAfterPlayerClicked", WaitTimeAfterPlayerClicked);
    TimeToContinueIfNoPrepeardVideo = number("TimeToContinueIfNoPrepeardVideo", TimeToContinueIfNoPrepeardVideo);
    RetryTimesIfNoPrepearedVideo = int(number("RetryTimesIfNoPrepearedVideo", RetryTimesIfNoPrepearedVideo));
    ErrorsPlayerTimesToQuitGamePlay = int(number("ErrorsPlayerTimesToQuitGamePlay", ErrorsPlayerTimesToQuitGamePlay));
    PrePrpearVideosNumberMobile = int(number("PrePrpearVideosNumberMobile", PrePrpearVideosNumberMobile));
    SkipFactor = float(number("SkipFactor", SkipFactor));
    VideoThumbnailFileNameURL = s.value(QLatin1String("VideoThumbnailFileNameURL")).toString(VideoThumbnailFileNameURL);
    // Without a thumbnail host of its own the game asks its web service, which serves the same "/vi/" paths.
    VideoThumbnailURL = s.value(QLatin1String("VideoThumbnailURL")).toString();
    if (VideoThumbnailURL.isEmpty())
        VideoThumbnailURL = settings.webUrl() + QStringLiteral("/vi/");

    const QJsonValue backend = s.value(QLatin1String("EnumSelectedVideoPlayer"));
    if (backend.isString()) {
        bool ok = false;
        // A name has to match an enum key exactly; an unknown one is logged and the back-end stays
        // unchanged. As a number, 1 picks the media back-end and any other value the built-in one.
        const int v = QMetaEnum::fromType<EnumVidepPlayer>().keyToValue(backend.toString().toLatin1(), &ok);
        if (ok)
            EnumSelectedVideoPlayer = EnumVidepPlayer(v);
        else
            log::warning(QStringLiteral("Unknown video player setting: ") + backend.toString());
    } else if (backend.isDouble()) {
        EnumSelectedVideoPlayer = backend.toInt() == 1 ? EnumVidepPlayer::MediaComponent : EnumVidepPlayer::BuiltIn;
    }

    WatchPageUrl = settings.watchUrl();
    if (const auto kind = resolverKindFromName(s.value(QLatin1String("Resolver")).toString(QStringLiteral("ytdlp"))))
        Resolver.kind = *kind;
    Resolver.timeLimitMs = int(number("ResolverTimeLimit", Resolver.timeLimitMs / 1000.0) * 1000);
    Resolver.serviceUrl = settings.webUrl();
    Resolver.credentials = settings.webCredentials();
}

void VideoPollingController::start()
{
    prePreparVideosNumber = PrePrpearVideosNumberMobile;
    EventManager::StartListening(kVideoErrorEvent, this,
                                 static_cast<void (VideoPollingController::*)(const QVariant&)>(
                                     &VideoPollingController::EventVideoErrorUpdate));
    m_listening = true;
    apiErrorController = internal::findComponent<APIErrorController>(this);
    MediaDisplayArea->setVisible(EnumSelectedVideoPlayer == EnumVidepPlayer::MediaComponent);
    VideoTexture->setVisible(EnumSelectedVideoPlayer == EnumVidepPlayer::BuiltIn);
}

VideoSurface* VideoPollingController::displaySurface() const
{
    return EnumSelectedVideoPlayer == EnumVidepPlayer::MediaComponent ? MediaDisplayArea : VideoTexture;
}

// Expects an empty list: names and events are numbered from 0, so slots left from an earlier round
// would shift the indexes against the names.
void VideoPollingController::PopulateVideoSlots(const QList<QuizQuestion>& questions, int questionsNeeded)
{
    VideoStat.Total = int(questions.size());
    VideoStat.TotalActiveGame = questionsNeeded;
    for (int i = 0; i < questions.size(); ++i) {
        const QString name = QStringLiteral("SimplePlayer_%1").arg(i);
        auto* player = new YouTubePlayerNew(VideoDisplayPanel);
        player->setObjectName(name);
        player->youtubeUrlNaked = WatchPageUrl;
        player->youTube = ResolverTemplate(player);
        if (EnumSelectedVideoPlayer == EnumVidepPlayer::MediaComponent) {
            player->videoPlayerMedia = SimplePlaybackPlayerMedia(player);
            player->videoPlayerMedia->setObjectName(name);
        } else {
            player->videoPlayer = SimplePlaybackPlayer(player);
            player->videoPlayer->setObjectName(name);
        }
        VideoPolling slot;
        static_cast<QuizQuestion&>(slot) = questions[i];
        slot.SimplePlayer = player;
        VideoPoolingSlots.append(slot);
        // After the append, because the player is looked up through the slot list.
        PopulateVideoWithEvents(i);
        player->youtubeID = questions[i].YouTubeVideoID;
        player->setActive(false);
    }
}

// Clips started but neither played nor failed, so the ones ready and waiting count too: 5 started,
// 1 played and 1 failed leaves 3.
int VideoPollingController::waitingPreparations() const
{
    return VideoStat.Preparing - VideoStat.Played - VideoStat.ErrorsPlayer - VideoStat.ErrorsParser;
}

Routine VideoPollingController::PrepareVideos()
{
    // A clip that got ready and then failed (it never started) is no longer one of the round's.
    int usable = VideoStat.Prepared;
    for (const VideoPolling& s : VideoPoolingSlots)
        usable -= s.IsPrepared && s.IsError ? 1 : 0;
    // Prepared includes clips already played, so it is compared with the whole round: 10 needed,
    // 10 prepared and one of them failed leaves 9, and preparing goes on.
    if (usable >= VideoStat.TotalActiveGame) {
        nothingToProccess = true;
        co_return;
    }
    if (nothingToProccess)
        co_return;
    const quint64 generation = m_generation;

    // The next clip the round will need.
    bool started = false;
    for (int i = 0; i < VideoPoolingSlots.size(); ++i) {
        // IsPreparing stays set when a clip gets ready or fails, so a clip is tried once in a
        // round.
        if (!VideoPoolingSlots[i].IsPreparing) {
            StartVideoPreparationAsync(i);
            started = true;
        }
        co_await nextFrame();
        // The pool may have been emptied during that frame; the loop must not go on to touch a new
        // round's slots.
        if (generation != m_generation)
            co_return;
        if (started)
            break;
    }
    if (!started)
        co_return;

    // A few more ahead, while not too many are still on their way.
    int startedAhead = 0;
    // Both limits apply. With prePreparVideosNumber at 3 and nothing waiting before, the first
    // loop makes 1 and this one adds 3; with 3 already waiting, the first loop makes 4 and nothing
    // is added.
    for (int i = 0; i < VideoPoolingSlots.size() && startedAhead < prePreparVideosNumber
                    && waitingPreparations() <= prePreparVideosNumber;
         ++i) {
        if (VideoPoolingSlots[i].IsPreparing)
            continue;
        StartVideoPreparationAsync(i);
        ++startedAhead;
        co_await nextFrame();
        if (generation != m_generation)
            co_return;
    }
}

Task<> VideoPollingController::StartVideoPreparationAsync(int slot)
{
    VideoPolling* s = slotAt(slot);
    if (!s || !s->SimplePlayer)
        co_return;
    // The controller can be destroyed while the address is looked up. After the wait self is
    // tested first, as m_generation may be read only if the object still exists.
    QPointer<VideoPollingController> self(this);
    const quint64 generation = m_generation;
    VideoStat.Preparing += 1;
    s->IsPreparing = true;
    s->SimplePlayer->setActive(true);
    s->startTimeToPrepare = float(now());
    // Copied because s points into the list and must not be used after the wait.
    const QString videoId = s->YouTubeVideoID;

    const QString url = co_await s->SimplePlayer->GetYouTubeURL(videoId, slot);
    if (!self || generation != m_generation)
        co_return;
    log::info(QStringLiteral("Stream address for the slot: ") + url);
    if (!url.isEmpty())
        PrepearVideoBeforePlay(slot, url);
    else
        log::info(QStringLiteral("No stream address: the clip is skipped"));
    // An id that fails the check gives an empty address, which loadSpriteImageFromUrl answers with
    // the blank picture. The thumbnail is fetched even when the clip has no stream address.
    const std::optional<QString> checked = checkId(IdKind::VideoId, videoId);
    routines().start(loadSpriteImageFromUrl(
        checked ? VideoThumbnailURL + pathSegment(*checked) + VideoThumbnailFileNameURL : QString(), slot));
}

// The address is taken by value, as the coroutine outlives the caller's temporary string.
Routine VideoPollingController::loadSpriteImageFromUrl(QString address, int slot)
{
    const quint64 generation = m_generation;
    const QUrl url(address);
    HttpResponse reply;
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        reply = co_await HttpClient::instance().getImage(url);
    if (generation != m_generation)
        co_return;   // the pool was emptied meanwhile: this picture belongs to no slot any more
    VideoPolling* s = slotAt(slot);
    if (!s)
        co_return;
    if (reply.isOk() && !reply.image.isNull()) {
        s->VideoSprite = Sprite{reply.image, QRectF(reply.image.rect()), QPointF(0.5, 0.5)};
    } else {
        s->VideoSprite = BlankYouTubeSprite;
        log::warning(QStringLiteral("Downloading the video image failed for slot [%1]").arg(slot));
    }
}

// Calls back once, with a slot index or with -1 for giving up. Runs must not overlap: a slot
// counts as played when its player starts, so a second search before that would find the same
// slot.
Routine VideoPollingController::GetOnePreparedVideo(std::function<void(int)> callback)
{
    double waited = 0;
    while (true) {
        waited += GameLoop::instance().deltaTime();
        // Tested before the search, so a clip that gets ready too late is not handed out. With a
        // wait of 1 second and a limit of 20, slots are looked at from just past second 1 up to
        // second 20. Playback failures count toward giving up, address failures do not.
        if (waited > TimeToContinueIfNoPrepeardVideo || VideoStat.ErrorsPlayer >= ErrorsPlayerTimesToQuitGamePlay) {
            co_await nextFrame();
            callback(-1);
            co_await nextFrame();
            co_return;
        }
        if (waited > WaitTimeAfterPlayerClicked) {
            for (int i = 0; i < VideoPoolingSlots.size(); ++i) {
                const VideoPolling& s = VideoPoolingSlots[i];
                // The lowest usable index wins, whatever order the clips got ready in.
                if (!s.IsPrepared || s.IsPlayed || s.IsError)
                    continue;
                log::info(QStringLiteral("Found the prepared video number [%1]").arg(i));
                currentActiveVideo = i;
                // Covers the gap between hand-out and start, when IsPlaying is still false.
                m_activeHandedOut = true;
                // The built-in player seeks to the start point only now; that seek reveals the question.
                if (EnumSelectedVideoPlayer == EnumVidepPlayer::BuiltIn)
                    SkipVideoByVideoLengthSeconds(i);
                co_await nextFrame();
                callback(i);
                co_await nextFrame();
                co_return;
            }
        }
        co_await nextFrame();
    }
}

void VideoPollingController::PlayVideo(int slot)
{
    log::info(QStringLiteral("Playing video slot %1").arg(slot));
    if (const VideoPolling* s = slotAt(slot))
        VideoStat.CurrentYouTubeUrl = s->YouTubeVideoID;
    Play(slot);
}

void VideoPollingController::StopAndCleanActivePlayingVideo()
{
    // A handed-out clip whose start is still on its way is cleaned too, or it would start beside the next one.
    if (VideoPoolingSlots.isEmpty() || !(IsPlaying(currentActiveVideo) || m_activeHandedOut))
        return;
    m_activeHandedOut = false;
    // Read before the cleaning, which closes the player and loses the position.
    activeSlot()->VideoLengthOnAnswer = GetCurrentTimeFromVideo();
    CleanCurrentVideo(currentActiveVideo);
    log::info(QStringLiteral("Cleaning video slot [%1]").arg(currentActiveVideo));
}

void VideoPollingController::PlayOrPauseActiveVideo(bool play)
{
    if (!activeSlot())
        return;
    if (play)
        Play(currentActiveVideo);
    else
        Pause(currentActiveVideo);
}

void VideoPollingController::ResetVideoPooling()
{
    // Comes first, as it needs the active index, the slots and the player that the next steps
    // reset.
    StopAndCleanActivePlayingVideo();
    m_activeHandedOut = false;
    currentActiveVideo = 0;
    nothingToProccess = false;
    VideoTexture->release();
    MediaDisplayArea->release();
    ResetVideoStat();
    // Coroutines still waiting for a frame, an address or a picture end at their next generation
    // check instead of writing into the new round.
    ++m_generation;
    const bool hadSlots = !VideoPoolingSlots.isEmpty();
    DestoryAndCleanVideosSlots();
    // The players go at the next pass of the event loop; what they held goes back to the system after that.
    if (hadSlots)
        calls().after(0.5, [] { memory::releaseFreed(); }, Clock::Real);
}

void VideoPollingController::DestoryAndCleanVideosSlots()
{
    // Walks backwards so that a removal does not move the slots still to be visited. A player that
    // is already gone reads as null and is skipped.
    for (qsizetype i = VideoPoolingSlots.size() - 1; i >= 0; --i) {
        if (YouTubePlayerNew* player = VideoPoolingSlots[i].SimplePlayer) {
            player->shutdown();
            player->removeSelf();
        }
        VideoPoolingSlots.removeAt(i);
    }
    VideoPoolingSlots.clear();
}

// Without an active slot, the getters for its fields answer 0 and the setters do nothing.
int VideoPollingController::CorrectVideoAnswer() const { return activeSlot() ? activeSlot()->CorrectAnswer : 0; }

void VideoPollingController::UpdateSelectedAnswer(int answer)
{
    if (VideoPolling* s = activeSlot())
        s->SelectedAnswer = answer;
}

quint8 VideoPollingController::GetCurrentVideoLicense() const { return activeSlot() ? activeSlot()->LicenseID : 0; }

void VideoPollingController::AddToTotalStreamTime(int seconds)
{
    if (VideoPolling* s = activeSlot())
        s->TotalStreamTime += seconds;
}

int VideoPollingController::GetTotalStreamTime() const { return activeSlot() ? activeSlot()->TotalStreamTime : 0; }

// StopAndCleanActivePlayingVideo writes the same field, so a value set before it cleans the clip
// is replaced by the player's position.
void VideoPollingController::SetCurrentTimeOfIVideo(int seconds)
{
    if (VideoPolling* s = activeSlot())
        s->VideoLengthOnAnswer = seconds;
}

int VideoPollingController::GetCurrentTimeOfIVideo() const
{
    return activeSlot() ? activeSlot()->VideoLengthOnAnswer : 0;
}

void VideoPollingController::FailVideo(int slot, const QString& error)
{
    VideoPolling* s = slotAt(slot);
    if (!s)
        return;
    // A slot that has already failed is not counted twice, but its player is still cleaned and a
    // replacement sought. Unlike the player's own errors, this does not go through ClipFailed, so
    // nothing is reported.
    if (!s->IsError) {
        log::error(QStringLiteral("Video slot %1 (video %2) failed: %3").arg(slot).arg(s->YouTubeVideoID, error));
        s->Error = error;
        s->IsError = true;
        VideoStat.ErrorsPlayer += 1;
    }
    if (slot == currentActiveVideo)
        m_activeHandedOut = false;
    CleanCurrentVideo(slot);
    nothingToProccess = false; // a replacement gets prepared
    routines().start(PrepareVideos());
}

bool VideoPollingController::IsVideoFailed(int slot) const
{
    const VideoPolling* s = slotAt(slot);
    return !s || s->IsError;
}

int VideoPollingController::VideosLeftToHandOut() const
{
    int n = 0;
    // Clips not prepared yet count as well: of 10 slots, 3 played and 2 others failed leave 5.
    for (const VideoPolling& s : VideoPoolingSlots)
        n += !s.IsPlayed && !s.IsError ? 1 : 0;
    return n;
}

void VideoPollingController::EventVideoErrorUpdate(const QVariant& arg)
{
    if (arg.canConvert<ErrorData>())
        EventVideoErrorUpdate(arg.value<ErrorData>());
}

void VideoPollingController::EventVideoErrorUpdate(const ErrorData& error)
{
    log::error(QStringLiteral("Error %1 at video slot %2").arg(error.Error).arg(error.VideoSlot));
    VideoStat.ErrorsParser += 1;
    VideoPolling* s = slotAt(error.VideoSlot);
    if (s) {
        s->Error = error.Error;
        s->IsError = true;
    }
    // "The given key was not present in the dictionary." is the resolver's own fault, not the video's.
    if (s && (error.GameFault || error.Error.contains(QLatin1String("the dictionary"))))
        log::warning(QStringLiteral("Not reporting video %1: the failure is the game's own").arg(s->YouTubeVideoID));
    else if (s)
        ClipFailed(*s, error.Error);
    // Seeks a replacement; PrepareVideos returns at once if the round already has enough usable
    // clips.
    routines().start(PrepareVideos());
}

void VideoPollingController::ClipFailed(const VideoPolling& slot, const QString& error)
{
    // Started on the error controller's own routines, so the report does not belong to this
    // component. Without such a controller nothing is sent.
    if (apiErrorController)
        apiErrorController->routines().start(
            apiErrorController->PostVideoErrorAsync(ErrorDetails(slot.YouTubeVideoID, error, slot.Title)));
}

} // namespace orb
