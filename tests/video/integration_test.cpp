// The real players and resolvers against the real web service on loopback, serving the demo clips.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "poolfixture.h"
#include "webservice.h"
#include "video/checkvideo.h"
#include "video/youtubeplayernew.h"
#include "common/realtime.h"

using namespace orb;
using namespace orb::testing;
using Player = VideoStatBase::EnumVidepPlayer;

namespace {
using orbtest::runUntil;

// Plays, pauses, skips and resolves demo clips with the shipped players and resolvers, which talk
// to a web service on this machine. RealPool turns the scripted fixture into a real one; the tests
// then fill the slots, start preparation, wait for a ready slot and play it. Players and processes
// work in real time here, so runUntil() waits for a condition up to a limit in milliseconds. With
// a condition that stays false it serves as a plain pause. The parameterised suites repeat the
// same checks per back-end, per resolver and per command line.
QJsonObject settingsFor(const QString& resolver)
{
    return QJsonObject{{"Resolver", resolver}, {"VideoThumbnailURL", WebService::instance().url + "/vi/"}};
}

// A fixture on the real back-ends: the scripted templates are replaced by the shipped ones.
struct RealPool {
    // The fixture is built first with its own settings, and the service's addresses are loaded
    // over them afterwards. The templates must be exchanged before a test calls
    // PopulateVideoSlots, since the slots have their players as soon as that call returns.
    RealPool(Player backend, const QString& resolver) : f(backend, settingsFor(resolver))
    {
        QJsonObject scene{
            {"Services", QJsonObject{{"WebUrl", WebService::instance().url},
                                     {"WebCredentials", WebService::instance().credentials},
                                     {"WatchUrl", WebService::instance().url + "/watch?v="}}},
        };
        QJsonObject section = settingsFor(resolver);
        section.insert("EnumSelectedVideoPlayer", backend == Player::BuiltIn ? "BuiltIn" : "MediaComponent");
        scene.insert("VideoPollingController", section);
        Settings::instance().loadFromJson(scene);
        f.pool->awake();   // read the settings again, now with the service's address
        f.pool->SimplePlaybackPlayer = createBuiltInPlayer;
        f.pool->SimplePlaybackPlayerMedia = createMediaPlayer;
        // The lambda keeps the pool pointer and reads Resolver only when a resolver is created, so
        // it follows the setting in force at that moment.
        f.pool->ResolverTemplate = [p = f.pool](QObject* owner) { return createStreamResolver(p->Resolver, owner); };
    }
    QuizQuestion question(const QString& id) const
    {
        QuizQuestion q;
        q.Title = "Which tune is this?";
        q.YouTubeVideoID = id;
        return q;
    }
    PoolFixture f;
};

} // namespace

class VideoRealBackend : public ::testing::TestWithParam<Player> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so a service that did not start
        // is reported at once instead of through a series of time-outs.
        if (!WebService::instance().ok())
            GTEST_FAIL() << "the web service did not start";
    }
};

TEST_P(VideoRealBackend, PreparesSeeksPlaysSkipsAndCleansADemoClip)
{
    RealPool r(GetParam(), "service");
    VideoPollingController* pool = r.f.pool;
    const QString id = WebService::instance().clipId;
    // Both slots hold the same clip: slot 0 serves the first question, slot 1 the next one.
    pool->PopulateVideoSlots({r.question(id), r.question(id)}, 2);
    pool->routines().start(pool->PrepareVideos());
    // Waiting for an error as well ends the wait early, and the following check can then print the
    // slot's own message instead of a bare time-out.
    ASSERT_TRUE(runUntil([&] { return pool->VideoPoolingSlots[0].IsPrepared || pool->VideoPoolingSlots[0].IsError; }, 15000));
    ASSERT_FALSE(pool->VideoPoolingSlots[0].IsError) << pool->VideoPoolingSlots[0].Error.toStdString();
    EXPECT_GT(pool->VideoPoolingSlots[0].TimeToPrepare, 0);

    // The value -2 stands for no answer yet. Any other number ends the wait, and the check for
    // slot 0 then rejects a wrong one.
    int slot = -2;
    pool->routines().start(pool->GetOnePreparedVideo([&](int s) { slot = s; }));
    ASSERT_TRUE(runUntil([&] { return slot != -2; }, 25000));
    ASSERT_EQ(slot, 0);
    pool->PlayVideo(slot);
    ASSERT_TRUE(runUntil([&] { return !r.f.spy->shown.isEmpty(); }, 10000)) << "the question was never revealed";
    EXPECT_EQ(r.f.spy->shown, QList<int>{0});
    ASSERT_TRUE(runUntil([&] { return pool->IsPlaying(0); }, 5000));
    // 22 s clips start at 6 %: 1 s in on the built-in player (whole seconds), 1.32 s on the media one.
    const int startPoint = pool->GetCurrentTimeFromVideo();
    EXPECT_GE(startPoint, 1);
    // The position moves on while the test waits for playback, so the start point is accepted
    // within a range and later checks are measured from the value actually read.
    EXPECT_LE(startPoint, 3);

    runUntil([] { return false; }, 700);
    // Skipping counts from the current position: with a start point of 1, the clip must reach at
    // least second 6.
    pool->SkipVideoSeconds(5);
    ASSERT_TRUE(runUntil([&] { return pool->GetCurrentTimeFromVideo() >= startPoint + 5; }, 5000));
    // The extra half second gives a wrongly repeated reveal time to arrive before the list is
    // compared.
    runUntil([] { return false; }, 500);
    EXPECT_EQ(r.f.spy->shown, QList<int>{0}) << "a skip forward revealed the question again";
    EXPECT_TRUE(pool->IsPlaying(0));
    EXPECT_EQ(pool->VideoStat.Played, 1);
    EXPECT_EQ(pool->VideoStat.ErrorsPlayer, 0);

    pool->StopAndCleanActivePlayingVideo();
    // Stopping stores how far the clip had got, so the slot still knows the position after the
    // player has ended.
    EXPECT_GE(pool->VideoPoolingSlots[0].VideoLengthOnAnswer, startPoint + 5);
    EXPECT_FALSE(pool->IsPlaying(0));
    // The thumbnail is fetched from the service and arrives later than the stop, hence the wait.
    // The next check makes sure it is not merely the blank placeholder.
    ASSERT_TRUE(runUntil([&] { return !pool->VideoPoolingSlots[0].VideoSprite.isNull(); }, 5000));
    EXPECT_NE(pool->VideoPoolingSlots[0].VideoSprite.texture, pool->BlankYouTubeSprite.texture);

    // The next question gets the clip prepared meanwhile, and its own reveal.
    slot = -2;
    pool->routines().start(pool->PrepareVideos());
    pool->routines().start(pool->GetOnePreparedVideo([&](int s) { slot = s; }));
    ASSERT_TRUE(runUntil([&] { return slot != -2; }, 25000));
    ASSERT_EQ(slot, 1);
    pool->PlayVideo(slot);
    ASSERT_TRUE(runUntil([&] { return r.f.spy->shown.size() == 2; }, 10000));
    runUntil([] { return false; }, 500);
    // One entry per slot, in playing order, so neither clip was revealed twice.
    EXPECT_EQ(r.f.spy->shown, (QList<int>{0, 1}));
    EXPECT_EQ(pool->VideoStat.Played, 2);
    pool->ResetVideoPooling();
    EXPECT_TRUE(pool->VideoPoolingSlots.isEmpty());
}

TEST_P(VideoRealBackend, DrawsFramesOfThePlayingClip)
{
    RealPool r(GetParam(), "service");
    VideoPollingController* pool = r.f.pool;
    pool->PopulateVideoSlots({r.question(WebService::instance().clipId)}, 1);
    pool->routines().start(pool->PrepareVideos());
    int slot = -2;
    pool->routines().start(pool->GetOnePreparedVideo([&](int s) { slot = s; }));
    ASSERT_TRUE(runUntil([&] { return slot != -2; }, 25000));
    ASSERT_EQ(slot, 0);
    pool->PlayVideo(0);
    // The two back-ends draw to different surfaces, so waiting on the wrong one would run into the
    // time limit.
    VideoSurface* surface = GetParam() == Player::BuiltIn ? pool->VideoTexture : pool->MediaDisplayArea;
    ASSERT_TRUE(runUntil([&] { return !surface->image().isNull(); }, 10000));
    // The demo clips are 320 by 180, and frames must arrive at that size, unscaled.
    EXPECT_EQ(surface->image().width(), 320);
    EXPECT_EQ(surface->image().height(), 180);
}

TEST_P(VideoRealBackend, PausesAndResumesTheActiveClip)
{
    RealPool r(GetParam(), "service");
    VideoPollingController* pool = r.f.pool;
    pool->PopulateVideoSlots({r.question(WebService::instance().clipId)}, 1);
    pool->routines().start(pool->PrepareVideos());
    int slot = -2;
    pool->routines().start(pool->GetOnePreparedVideo([&](int s) { slot = s; }));
    ASSERT_TRUE(runUntil([&] { return slot != -2; }, 25000));
    ASSERT_EQ(slot, 0);
    pool->PlayVideo(0);
    ASSERT_TRUE(runUntil([&] { return !r.f.spy->shown.isEmpty() && pool->IsPlaying(0); }, 10000));

    pool->PlayOrPauseActiveVideo(false);
    ASSERT_TRUE(runUntil([&] { return pool->IsActiveVideoPaused(); }, 3000));
    const int pausedAt = pool->GetCurrentTimeFromVideo();
    // Positions are whole seconds, so the pause lasts longer than one of them: a clip that kept
    // running for 1.2 s would show a changed number.
    runUntil([] { return false; }, 1200);
    EXPECT_EQ(pool->GetCurrentTimeFromVideo(), pausedAt);

    pool->PlayOrPauseActiveVideo(true);
    ASSERT_TRUE(runUntil([&] { return pool->GetCurrentTimeFromVideo() > pausedAt; }, 5000));
    EXPECT_FALSE(pool->IsActiveVideoPaused());
    // The media player says "started" again on resume; a question is revealed once all the same.
    runUntil([] { return false; }, 300);
    EXPECT_EQ(r.f.spy->shown, QList<int>{0});
    EXPECT_EQ(pool->VideoStat.Played, 1);
}

TEST_P(VideoRealBackend, AStreamThatCannotBeOpenedMarksTheSlotAsAPlaybackFailure)
{
    RealPool r(GetParam(), "service");
    VideoPollingController* pool = r.f.pool;
    pool->PopulateVideoSlots({r.question("noSuchClip1")}, 1);
    // The player is activated by hand and given an address directly, which leaves the resolver out
    // of this test. That is why the failure must count under ErrorsPlayer and leave ErrorsParser
    // at zero.
    pool->VideoPoolingSlots[0].SimplePlayer->setActive(true);
    pool->PrepearVideoBeforePlay(0, WebService::instance().url + "/api/stream/noSuchClip1");
    ASSERT_TRUE(runUntil([&] { return pool->VideoPoolingSlots[0].IsError; }, 10000));
    EXPECT_FALSE(pool->VideoPoolingSlots[0].Error.isEmpty());
    EXPECT_FALSE(pool->VideoPoolingSlots[0].IsPrepared);
    EXPECT_EQ(pool->VideoStat.ErrorsPlayer, 1);
    EXPECT_EQ(pool->VideoStat.ErrorsParser, 0);
}

// The last argument names the runs after their back-end; gtest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Backends, VideoRealBackend, ::testing::Values(Player::BuiltIn, Player::MediaComponent),
                         [](const auto& info) { return info.param == Player::BuiltIn ? "BuiltIn" : "MediaComponent"; });

struct ResolverCase {
    const char* resolver;
};

class VideoRealResolver : public ::testing::TestWithParam<ResolverCase> {};

TEST_P(VideoRealResolver, ResolvesADemoClipThroughTheLocalService)
{
    ASSERT_TRUE(WebService::instance().ok());
    RealPool r(Player::MediaComponent, GetParam().resolver);
    r.f.pool->PopulateVideoSlots({r.question(WebService::instance().clipId)}, 1);
    YouTubePlayerNew* player = r.f.pool->VideoPoolingSlots[0].SimplePlayer;
    // A starting text no resolver returns, so that even an empty answer ends the wait and is then
    // compared.
    QString result = "unset";
    player->GetYouTubeURL(WebService::instance().clipId, 0).then(nullptr, [&](const QString& s) { result = s; });
    ASSERT_TRUE(runUntil([&] { return result != "unset"; }, 20000));
    // Both resolvers must arrive at the same stream address, although one runs a program and the
    // other asks the service.
    EXPECT_EQ(result, WebService::instance().url + "/api/stream/" + WebService::instance().clipId);
    EXPECT_TRUE(r.f.spy->errors.isEmpty());
}

TEST_P(VideoRealResolver, AnUnknownIdRaisesOneErrorEventAndReturnsNoAddress)
{
    ASSERT_TRUE(WebService::instance().ok());
    RealPool r(Player::MediaComponent, GetParam().resolver);
    log::Capture capture;
    r.f.pool->PopulateVideoSlots({r.question("noSuchClip1")}, 1);
    r.f.pool->StartVideoPreparationAsync(0);
    ASSERT_TRUE(runUntil([&] { return r.f.pool->VideoPoolingSlots[0].IsError; }, 20000));
    // The slot is already marked, but a second error event could still follow; this pause lets it
    // show up before the events are counted.
    runUntil([] { return false; }, 300);
    EXPECT_TRUE(capture.contains("No stream address: the clip is skipped"));
    // Without an address, the slot must not go on to the player, so this log line has to be
    // absent.
    EXPECT_FALSE(capture.contains("Preparing video slot"));
    EXPECT_EQ(r.f.pool->VideoStat.ErrorsParser, 1);
    // A fatal check, because the next lines read element 0.
    ASSERT_EQ(r.f.spy->errors.size(), 1);
    EXPECT_EQ(r.f.spy->errors[0].VideoSlot, 0);
    EXPECT_FALSE(r.f.spy->errors[0].Error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Resolvers, VideoRealResolver, ::testing::Values(ResolverCase{"ytdlp"}, ResolverCase{"service"}),
                         [](const auto& info) { return std::string(info.param.resolver); });

TEST(VideoYtDlp, AResolverThatHangsIsStoppedAtItsTimeLimit)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("slow-resolver");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script sleeps for 30 s against a limit of 300 ms, so only the limit can end the wait in
    // time. It ignores its arguments, so the address passed below is never contacted.
    script.write("#!/bin/sh\nsleep 30\n");
    // The file is closed before it is run: the text must be written out, and a program still open
    // for writing may be refused by the system.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ResolverOptions options;
    options.program = program;
    options.timeLimitMs = 300;
    std::unique_ptr<StreamResolver> resolver(createStreamResolver(options));
    ResolvedVideo video;
    bool done = false;
    QElapsedTimer t;
    t.start();
    resolver->getVideo("http://127.0.0.1:9/watch?v=abc").then(nullptr, [&](const ResolvedVideo& v) {
        video = v;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }, 5000));
    // The wide margin above 300 ms allows for a slow machine, yet stays far below the script's 30
    // s.
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(video.ok());
    EXPECT_TRUE(video.error.contains("no answer within")) << video.error.toStdString();
    EXPECT_TRUE(video.gameFault);   // a time-out says nothing about the clip
}

TEST(VideoYtDlp, AMissingResolverProgramIsTheGamesOwnFault)
{
    QTemporaryDir dir;
    ResolverOptions options;
    // The path lies in a fresh, empty directory, so the program is certain to be missing. The
    // result still comes through the callback, as an error, like that of a resolver that did run.
    options.program = dir.filePath("no-such-resolver");
    std::unique_ptr<StreamResolver> resolver(createStreamResolver(options));
    ResolvedVideo video;
    bool done = false;
    resolver->getVideo("http://127.0.0.1:9/watch?v=abc").then(nullptr, [&](const ResolvedVideo& v) {
        video = v;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }, 5000));
    EXPECT_TRUE(video.error.contains("could not be started")) << video.error.toStdString();
    EXPECT_TRUE(video.gameFault);
}

// The operator's clip checker, end to end.
struct CheckCase {
    // Both names are handed to the checker as command-line text, so a case can also hold one that
    // does not exist.
    const char* backend;
    const char* resolver;
    // True selects the clip the service offers, false an id it does not know.
    bool knownClip;
    int exitCode;
};

class VideoClipCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(VideoClipCheck, ExitsZeroOnlyWhenTheClipReachedItsStartPointAndPlayed)
{
    ASSERT_TRUE(WebService::instance().ok());
    // Only the settings this loads are needed. The back-end and resolver under test come from the
    // command line, not from these two arguments.
    RealPool r(Player::MediaComponent, "service");   // the service's address and watch pages in the settings
    const CheckCase c = GetParam();
    const QString target = c.knownClip ? WebService::instance().clipId : QStringLiteral("noSuchClip1");
    EXPECT_EQ(runCheckVideo({"--check-video", target, "--backend", c.backend, "--resolver", c.resolver}), c.exitCode);
}

// Two good runs cover both back-ends and both resolvers. The failing ones differ in cause: an
// unknown clip, and an unknown back-end name with a good clip; both must give exit code 1.
INSTANTIATE_TEST_SUITE_P(Runs, VideoClipCheck,
                         ::testing::Values(CheckCase{"builtin", "service", true, 0}, CheckCase{"media", "ytdlp", true, 0},
                                           CheckCase{"media", "service", false, 1},
                                           CheckCase{"sideways", "service", true, 1}));
