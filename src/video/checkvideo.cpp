/*
 * Plays one clip through the game's video pool, without the rest of the game, and reports the
 * outcome as text and an exit code. runCheckVideo reads the options, builds a small scene and
 * ticks the game loop from a timer until the check is finished. Meanwhile the coroutine
 * ClipCheck::run prepares the clip, takes it from the pool, plays it and compares its position
 * with the expected one. Event handlers tell the coroutine when the question was shown. The text
 * stored through fail decides the result.
 */
#include "video/checkvideo.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "core/eventmanager.h"
#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "video/internal/clipcheck.h"
#include "video/youtubeplayernew.h"

namespace orb {

namespace internal {

namespace {
// Limits in real seconds, each counted from the start of its own stage; kPlaySeconds is the time
// between the two position readings.
constexpr double kPrepareLimitSeconds = 30;
constexpr double kStartLimitSeconds = 10;
constexpr double kPlaySeconds = 2;
} // namespace

void ClipCheck::start()
{
    EventManager::StartListening(QStringLiteral("ShowQuestionsAndAnswersEvent"), this, &ClipCheck::onShown);
    EventManager::StartListening(QStringLiteral("VideoErrorEvent"), this, &ClipCheck::onVideoError);
}

// Mirrors start(): each event name and handler registered there has to be removed here.
ClipCheck::~ClipCheck()
{
    EventManager::StopListening(QStringLiteral("ShowQuestionsAndAnswersEvent"), this, &ClipCheck::onShown);
    EventManager::StopListening(QStringLiteral("VideoErrorEvent"), this, &ClipCheck::onVideoError);
}

// Times are counted from clock, which runCheckVideo starts before the first call. The flush makes
// each line appear at once, even when the output goes to a pipe.
void ClipCheck::say(const QString& text)
{
    std::printf("%8.3f s  %s\n", clock.elapsed() / 1000.0, text.toLocal8Bit().constData());
    std::fflush(stdout);
}

// The counter is what run waits for after PlayVideo.
void ClipCheck::onShown(const QVariant& arg)
{
    ++m_shown;
    say(QStringLiteral("event: question shown for slot %1, clip at %2 s").arg(arg.toInt()).arg(positionSeconds(), 0, 'f', 2));
}

// Records and prints the error without ending the check; run reacts to the slot's own IsError
// flag.
void ClipCheck::onVideoError(const QVariant& arg)
{
    m_resolveError = arg.value<ErrorData>().Error;
    say(QStringLiteral("event: video error: ") + m_resolveError);
}

// Stores the reason but does not stop the coroutine: run still has to set finished itself, or the
// event loop in runCheckVideo would keep going.
bool ClipCheck::fail(const QString& why)
{
    failure = why;
    return false;
}

// Reads the first slot, so the pool must have been populated. The media player reports
// milliseconds and the built-in one seconds; without a player the result is 0.
double ClipCheck::positionSeconds() const
{
    const VideoPolling& s = pool->VideoPoolingSlots.first();
    if (s.SimplePlayer && s.SimplePlayer->videoPlayerMedia)
        return s.SimplePlayer->videoPlayerMedia->currentMs() / 1000.0;
    if (s.SimplePlayer && s.SimplePlayer->videoPlayer)
        return s.SimplePlayer->videoPlayer->time();
    return 0;
}

// Where the pool's start-point rule puts this clip.
double ClipCheck::startPointSeconds() const
{
    const VideoPolling& s = pool->VideoPoolingSlots.first();
    if (s.SimplePlayer && s.SimplePlayer->videoPlayerMedia) {
        // A media clip longer than 250 s starts at a third of its length, so 300 s gives 100 s; a
        // shorter one starts at the SkipFactor share.
        const qint64 d = s.SimplePlayer->videoPlayerMedia->durationMs();
        return (d > 250000 ? d / 3 : qint64(float(d) * pool->SkipFactor)) / 1000.0;
    }
    // The built-in player uses the SkipFactor share in whole seconds, at most 30: with a factor of
    // 0.25, 100 s gives 25 and 200 s gives 30 instead of 50.
    if (s.SimplePlayer && s.SimplePlayer->videoPlayer)
        return std::min(int(s.SimplePlayer->videoPlayer->length() * double(pool->SkipFactor)), 30);
    return 0;
}

// The target is taken by value, because the coroutine outlives the call that starts it and needs
// its own copy across the waits.
Routine ClipCheck::run(QString target)
{
    GameLoop& loop = GameLoop::instance();
    QuizQuestion q;
    q.Title = QStringLiteral("clip check");
    q.YouTubeVideoID = target;
    pool->PopulateVideoSlots({q}, 1);
    say(QStringLiteral("resolving %1").arg(target));
    pool->routines().start(pool->PrepareVideos());

    const double t0 = loop.realTime();
    const auto slot = [this]() -> const VideoPolling& { return pool->VideoPoolingSlots.first(); };
    // The time limit is part of the condition, so a clip that neither prepares nor fails still
    // ends the wait; the slot's flags then tell which case it was.
    co_await waitUntil([&] { return slot().IsPrepared || slot().IsError || loop.realTime() - t0 > kPrepareLimitSeconds; });
    if (slot().IsError || !slot().IsPrepared) {
        fail(slot().IsError ? slot().Error : QStringLiteral("not prepared within %1 s").arg(kPrepareLimitSeconds));
        finished = true;
        co_return;
    }
    say(QStringLiteral("prepared in %1 s").arg(slot().TimeToPrepare, 0, 'f', 3));

    // -2 means the callback has not answered yet; any other negative number means no clip was
    // available.
    int handed = -2;
    pool->routines().start(pool->GetOnePreparedVideo([&handed](int s) { handed = s; }));
    co_await waitUntil([&] { return handed != -2; });
    if (handed < 0) {
        fail(QStringLiteral("the pool handed out no clip"));
        finished = true;
        co_return;
    }
    // Worked out only now, because it needs the length of the prepared clip.
    const double expected = startPointSeconds();
    say(QStringLiteral("handed out slot %1; start point %2 s").arg(handed).arg(expected, 0, 'f', 2));
    pool->PlayVideo(handed);

    const double t1 = loop.realTime();
    co_await waitUntil([&] { return m_shown > 0 || slot().IsError || loop.realTime() - t1 > kStartLimitSeconds; });
    if (m_shown == 0 || slot().IsError) {
        fail(slot().IsError ? slot().Error : QStringLiteral("did not reach its start point within %1 s").arg(kStartLimitSeconds));
        finished = true;
        co_return;
    }
    const double atStart = positionSeconds();
    co_await waitRealSeconds(kPlaySeconds);
    const double afterPlay = positionSeconds();
    say(QStringLiteral("played %1 s: clip at %2 s").arg(kPlaySeconds).arg(afterPlay, 0, 'f', 2));
    // An error during playback comes first. A clip may start up to 0.5 s early, and must then
    // advance at least half the play time: expected at 30 s, it passes from 29.5 s on, and a start
    // at 30 s has to reach 31 s.
    if (slot().IsError)
        fail(slot().Error);
    else if (atStart + 0.5 < expected)
        fail(QStringLiteral("started at %1 s instead of its start point %2 s").arg(atStart, 0, 'f', 2).arg(expected, 0, 'f', 2));
    else if (afterPlay < atStart + kPlaySeconds / 2)
        fail(QStringLiteral("did not play: the position stayed at %1 s").arg(afterPlay, 0, 'f', 2));
    finished = true;
}

} // namespace internal

// Returns 0 when the clip played and 1 for bad arguments or a failed check.
int runCheckVideo(const QStringList& args)
{
    QString target, backend, resolver;
    // An option consumes the argument after it, and a missing one counts as empty. The first bare
    // word is taken as the target if none was given yet.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--check-video")) {
            target = next;
            ++i;
        } else if (a == QLatin1String("--backend")) {
            backend = next.toLower();
            ++i;
        } else if (a == QLatin1String("--resolver")) {
            resolver = next;
            ++i;
        } else if (!a.startsWith(QLatin1String("--")) && target.isEmpty()) {
            target = a;
        }
    }
    // An omitted resolver is checked as ytdlp just to pass the test below; the pool's own kind is
    // replaced only when the option was given.
    const auto kind = resolverKindFromName(resolver.isEmpty() ? QStringLiteral("ytdlp") : resolver);
    const bool backendOk = backend.isEmpty() || backend == QLatin1String("builtin") || backend == QLatin1String("media");
    if (target.isEmpty() || !backendOk || !kind) {
        std::fprintf(stderr, "usage: orbitune --check-video ID_OR_ADDRESS [--backend builtin|media] "
                             "[--resolver ytdlp|service]\n");
        return 1;
    }
    if (Settings::instance().section(QStringLiteral("Services")).isEmpty())
        Settings::instance().load(Settings::defaultScenePath());

    Scene scene(QStringLiteral("CheckVideo"));
    scene.addNode(QStringLiteral("EventManager"))->add<EventManager>();
    auto* check = scene.addNode(QStringLiteral("ClipCheck"))->add<internal::ClipCheck>();
    auto* pool = scene.addNode(QStringLiteral("VideoPollingController"))->add<VideoPollingController>();
    // Without options the scene's settings choose, as in the game.
    if (!backend.isEmpty())
        pool->EnumSelectedVideoPlayer = backend == QLatin1String("builtin") ? VideoStatBase::EnumVidepPlayer::BuiltIn
                                                                            : VideoStatBase::EnumVidepPlayer::MediaComponent;
    if (!resolver.isEmpty())
        pool->Resolver.kind = *kind;
    // Has to be set before run starts, which uses the pool without checking it.
    check->pool = pool;
    scene.startAll();

    check->clock.start();
    check->say(QStringLiteral("checking %1 with the %2 player and the %3 resolver")
                   .arg(target,
                        pool->EnumSelectedVideoPlayer == VideoStatBase::EnumVidepPlayer::BuiltIn ? QStringLiteral("builtin")
                                                                                                  : QStringLiteral("media"),
                        pool->Resolver.kind == ResolverKind::Service ? QStringLiteral("service") : QStringLiteral("ytdlp")));
    // The pipeline's own log lines are the steps in between.
    int printed = 0;
    log::Capture capture;

    QEventLoop events;
    QTimer frames;
    QElapsedTimer frameClock;
    frameClock.start();
    // Each timeout advances the game loop by the real time since the last one, converted to
    // seconds, then prints the log lines not shown yet. finished is tested last, so the final
    // lines still come out before the loop quits.
    QObject::connect(&frames, &QTimer::timeout, &events, [&] {
        GameLoop::instance().tick(frameClock.restart() / 1000.0);
        const QStringList lines = capture.lines();
        for (; printed < lines.size(); ++printed)
            check->say(lines[printed]);
        if (check->finished)
            events.quit();
    });
    check->routines().start(check->run(target));
    frames.start(16);
    if (!check->finished)
        events.exec();
    frames.stop();
    pool->ResetVideoPooling();

    if (check->failure.isEmpty()) {
        check->say(QStringLiteral("OK: the clip reached its start point and played"));
        return 0;
    }
    check->say(QStringLiteral("FAILED: ") + check->failure);
    return 1;
}

} // namespace orb
