// The slot pool on scripted players and resolver, frame by frame.
#include <QJsonObject>
#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "poolfixture.h"
#include "services/apiquestioncontroller.h"
#include "video/webglcustomplayer.h"
#include "video/youtubeplayernew.h"

using namespace orb;
using namespace orb::testing;
using Player = VideoStatBase::EnumVidepPlayer;

// Every test of this suite runs once with each value listed in the instantiation further down. The
// value goes straight to the PoolFixture constructor, which writes it into the settings that
// select the back-end. Each test builds its own PoolFixture, so no pool, script or counter passes
// from one test to the next.
class VideoPoolBothBackends : public ::testing::TestWithParam<Player> {};

TEST_P(VideoPoolBothBackends, BuildsOneNamedSlotPerQuestionWithItsFields)
{
    PoolFixture f(GetParam());
    const auto qs = f.questions(3);
    // The second argument is the number of questions in the active game and not a limit on slots:
    // with 3 questions and 2 active ones, three slots are built and the 2 ends up in
    // TotalActiveGame.
    f.pool->PopulateVideoSlots(qs, 2);
    ASSERT_EQ(f.pool->VideoPoolingSlots.size(), 3);
    EXPECT_EQ(f.pool->VideoStat.Total, 3);
    EXPECT_EQ(f.pool->VideoStat.TotalActiveGame, 2);
    for (int i = 0; i < 3; ++i) {
        const VideoPolling& s = f.pool->VideoPoolingSlots[i];
        ASSERT_TRUE(s.SimplePlayer);
        EXPECT_EQ(s.SimplePlayer->objectName(), QStringLiteral("SimplePlayer_%1").arg(i));
        EXPECT_EQ(s.SimplePlayer->youtubeID, qs[i].YouTubeVideoID);
        EXPECT_EQ(s.YouTubeVideoID, qs[i].YouTubeVideoID);
        EXPECT_EQ(s.Title, qs[i].Title);
        EXPECT_EQ(s.CorrectAnswer, qs[i].CorrectAnswer);
        EXPECT_EQ(s.LicenseID, qs[i].LicenseID);
        EXPECT_FALSE(s.IsPreparing || s.IsPrepared || s.IsPlayed || s.IsError);
        EXPECT_FALSE(s.SimplePlayer->isActive());
    }
    // The pool is emptied before it is filled again, so the zero slots checked below come from the
    // empty question list, even with a game size of 10.
    f.pool->ResetVideoPooling();
    f.pool->PopulateVideoSlots({}, 10);
    EXPECT_TRUE(f.pool->VideoPoolingSlots.isEmpty());
}

TEST_P(VideoPoolBothBackends, PreparesTwoAtTheStartAndOneMorePerQuestion)
{
    PoolFixture f(GetParam());
    f.pool->PopulateVideoSlots(f.questions(6), 5);
    f.pool->routines().start(f.pool->PrepareVideos());
    // A condition that never holds makes stepUntil run exactly its 10 frames. That gives the pool
    // time to start more than two slots if it wrongly tried to.
    f.stepUntil([] { return false; }, 10);
    EXPECT_EQ(f.pool->VideoStat.Preparing, 2);
    EXPECT_TRUE(f.pool->VideoPoolingSlots[0].IsPreparing);
    EXPECT_TRUE(f.pool->VideoPoolingSlots[1].IsPreparing);
    EXPECT_FALSE(f.pool->VideoPoolingSlots[2].IsPreparing);

    // Preparation is left out here because the explicit PrepareVideos below has to be the one
    // extra call. With the default argument a further slot could start, and the count of 3 would
    // no longer show what a single call does.
    EXPECT_EQ(f.playOneQuestion(/*prepareFirst=*/false), 0);
    f.pool->routines().start(f.pool->PrepareVideos());
    f.stepUntil([] { return false; }, 10);
    EXPECT_EQ(f.pool->VideoStat.Preparing, 3);   // one more, not two: slot 1 is still waiting
    EXPECT_TRUE(f.pool->VideoPoolingSlots[2].IsPreparing);
    EXPECT_FALSE(f.pool->VideoPoolingSlots[3].IsPreparing);
}

TEST_P(VideoPoolBothBackends, ReplacesASlotThatFailsToResolveAndStillPlaysTheRound)
{
    PoolFixture f(GetParam());
    // Scripted failures are keyed by clip id. questions() numbers its ids by position, so clip00
    // belongs to slot 0.
    f.script.resolveErrors.insert(QStringLiteral("clip00"), QStringLiteral("Video unavailable"));
    f.pool->PopulateVideoSlots(f.questions(12), 10);
    f.pool->routines().start(f.pool->PrepareVideos());
    // Counting the error and starting the replacement are checked separately: this wait ends with
    // the first resolver failure, and the ten frames further down give the pool time to move on to
    // slot 2.
    ASSERT_TRUE(f.stepUntil([&] { return f.pool->VideoStat.ErrorsParser == 1; }));
    ASSERT_EQ(f.spy->errors.size(), 1);
    EXPECT_EQ(f.spy->errors[0].VideoSlot, 0);
    EXPECT_EQ(f.spy->errors[0].Error, QStringLiteral("Video unavailable"));
    EXPECT_TRUE(f.pool->VideoPoolingSlots[0].IsError);
    f.stepUntil([] { return false; }, 10);
    EXPECT_TRUE(f.pool->VideoPoolingSlots[2].IsPreparing);   // 0 and 1 started together; 2 takes 0's place
    EXPECT_FALSE(f.pool->VideoPoolingSlots[3].IsPreparing);

    QList<int> played;
    // Twelve questions minus the failed one leave eleven usable clips for ten rounds, so the pool
    // must not run dry. A negative slot ends the test through the assertion, which keeps the loop
    // from spinning when Played no longer grows.
    while (f.pool->VideoStat.Played < 10) {
        const int slot = f.playOneQuestion();
        ASSERT_GE(slot, 0) << "after " << played.size() << " clips";
        played.append(slot);
    }
    // Slot 0 must never be handed out after its failure, so the round opens with slot 1, and the
    // total of one parser error shows that the broken clip was not tried again.
    EXPECT_FALSE(played.contains(0));
    EXPECT_EQ(played.first(), 1);
    EXPECT_EQ(f.pool->VideoStat.ErrorsParser, 1);
}

TEST_P(VideoPoolBothBackends, NeverHandsOutBeforeTheFloorEvenWhenReady)
{
    PoolFixture f(GetParam());
    f.pool->PopulateVideoSlots(f.questions(3), 3);
    f.pool->routines().start(f.pool->PrepareVideos());
    // The clip has to be ready before the request is made. Otherwise the measured delay could come
    // from preparation and would say nothing about the minimum wait.
    ASSERT_TRUE(f.stepUntil([&] { return f.pool->VideoPoolingSlots[0].IsPrepared; }));
    GameLoop::instance().advance(0.2);   // as if an answer was given just now
    const double asked = GameLoop::instance().time();
    // Loop time is not negative, so -1 marks that no slot has been handed out yet.
    double handedAt = -1;
    f.pool->routines().start(f.pool->GetOnePreparedVideo([&](int) { handedAt = GameLoop::instance().time(); }));
    ASSERT_TRUE(f.stepUntil([&] { return handedAt >= 0; }, 200));
    EXPECT_GE(handedAt - asked, 1.5);
    // The loop moves in fixed steps, so the hand-over can't fall exactly on 1.5 seconds. Three
    // steps of slack allow for this and still catch a wait that is clearly too long.
    EXPECT_LT(handedAt - asked, 1.5 + 3 * GameLoop::kFixedStep);
}

TEST_P(VideoPoolBothBackends, FailsAfterTheTimeOutWhenNothingGetsReady)
{
    PoolFixture f(GetParam());
    // Both clips of the pool stay without an answer from the resolver. No slot becomes ready and
    // no error is raised either, so the time-out is what ends the request.
    f.script.unresolved = {QStringLiteral("clip00"), QStringLiteral("clip01")};
    f.pool->PopulateVideoSlots(f.questions(2), 2);
    f.pool->routines().start(f.pool->PrepareVideos());
    const double asked = GameLoop::instance().time();
    // The start value is -2 because -1 is a real answer, meaning that no clip could be had.
    // Starting from -1 would end the wait before the pool had replied.
    int answer = -2;
    double answeredAt = 0;
    f.pool->routines().start(f.pool->GetOnePreparedVideo([&](int slot) {
        answer = slot;
        answeredAt = GameLoop::instance().time();
    }));
    // The limit of 1500 frames has to outlast the 20 seconds the pool waits, or stepUntil would
    // give up first and the assertion would fail.
    ASSERT_TRUE(f.stepUntil([&] { return answer != -2; }, 60 * 25));
    EXPECT_EQ(answer, -1);
    EXPECT_GT(answeredAt - asked, 20.0);
    EXPECT_LT(answeredAt - asked, 20.1);
}

TEST_P(VideoPoolBothBackends, FailsAtOnceAfterFourPlaybackFailures)
{
    PoolFixture f(GetParam());
    // The number is padded to two digits with zeros, which yields clip00 to clip03, the same form
    // questions() uses. An unpadded clip0 would match no question, and no failure would occur.
    for (int i = 0; i < 4; ++i)
        f.script.playerErrors.insert(QStringLiteral("clip%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("decoder failed"));
    f.pool->PopulateVideoSlots(f.questions(6), 6);
    // The four slots are started directly because PrepareVideos begins with two, and the test
    // wants all four failing players under way at once.
    for (int i = 0; i < 4; ++i)
        f.pool->StartVideoPreparationAsync(i);
    ASSERT_TRUE(f.stepUntil([&] { return f.pool->VideoStat.ErrorsPlayer == 4; }));
    EXPECT_TRUE(f.pool->VideoPoolingSlots[3].IsError);
    EXPECT_FALSE(f.pool->VideoPoolingSlots[3].Error.isEmpty());
    // Frames are counted here instead of seconds: the answer must come one frame after the
    // request, long before the time-out. Clips 04 and 05 have no scripted error, so the refusal
    // follows from the number of failures and not from a lack of questions.
    const qint64 asked = GameLoop::instance().frameCount();
    int answer = -2;
    qint64 answeredFrame = 0;
    f.pool->routines().start(f.pool->GetOnePreparedVideo([&](int slot) {
        answer = slot;
        answeredFrame = GameLoop::instance().frameCount();
    }));
    ASSERT_TRUE(f.stepUntil([&] { return answer != -2; }, 10));
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(answeredFrame - asked, 1);
}

TEST_P(VideoPoolBothBackends, RevealsEachQuestionOnceEvenAfterASkipForward)
{
    PoolFixture f(GetParam());
    // A length of 240 seconds leaves ample room behind the start point, so the skip of 10 seconds
    // stays inside the clip and really takes place.
    f.script.defaultLength = 240;
    f.pool->PopulateVideoSlots(f.questions(2), 2);
    f.pool->routines().start(f.pool->PrepareVideos());
    const int slot = f.requestClip();
    ASSERT_EQ(slot, 0);
    f.pool->PlayVideo(slot);
    ASSERT_TRUE(f.stepUntil([&] { return !f.spy->shown.isEmpty(); }, 60));
    const int before = f.pool->GetCurrentTimeFromVideo();
    f.pool->SkipVideoSeconds(10);
    // Thirty more frames give a second reveal the chance to show up. The list must still hold the
    // single entry 0 afterwards.
    f.stepUntil([] { return false; }, 30);
    EXPECT_EQ(f.spy->shown, QList<int>{0});
    // This is a lower bound because the clip keeps playing during those frames, so the position
    // may lie beyond the 10 seconds skipped.
    EXPECT_GE(f.pool->GetCurrentTimeFromVideo(), before + 10);
    EXPECT_EQ(f.pool->VideoStat.Played, 1);
    EXPECT_EQ(f.pool->VideoStat.PlayerPlaying, QStringLiteral("SimplePlayer_0"));
    EXPECT_EQ(f.pool->VideoStat.CurrentYouTubeUrl, QStringLiteral("clip00"));
}

TEST_P(VideoPoolBothBackends, ResetDropsLateThumbnailsAndZeroesTheCounters)
{
    PoolFixture f(GetParam());
    log::Capture capture;
    f.pool->PopulateVideoSlots(f.questions(2), 2);
    f.pool->routines().start(f.pool->PrepareVideos());
    // The thumbnail download starts right after the address is logged; empty the pool before it answers.
    ASSERT_TRUE(f.stepUntil([&] { return capture.contains(QStringLiteral("Stream address for the slot: ")); }));
    f.pool->ResetVideoPooling();
    EXPECT_TRUE(f.pool->VideoPoolingSlots.isEmpty());
    EXPECT_EQ(f.pool->VideoStat.Preparing, 0);
    EXPECT_EQ(f.pool->VideoStat.Total, 0);
    EXPECT_EQ(f.pool->currentActiveVideo, 0);

    // New slots with the same indices are put in place so that a late thumbnail would have
    // somewhere to land. Without them the loop at the end would run over an empty list and prove
    // nothing. PrepareVideos is not started again, so a picture could only stem from the earlier
    // download.
    f.pool->PopulateVideoSlots(f.questions(2), 2);
    // The download fails in real time, outside the stepped loop, so this wait has to process Qt
    // events as well. Two more frames follow, so that a reaction of the pool to the failure would
    // be visible in the log.
    ASSERT_TRUE(f.stepUntilReal([&] { return capture.contains(QStringLiteral("mqdefault.jpg failed")); }));
    f.stepUntil([] { return false; }, 2);
    EXPECT_FALSE(capture.contains(QStringLiteral("Downloading the video image failed")));
    for (const VideoPolling& s : f.pool->VideoPoolingSlots)
        EXPECT_TRUE(s.VideoSprite.isNull());
}

TEST_P(VideoPoolBothBackends, UsesTheBlankThumbnailWhenTheDownloadFails)
{
    PoolFixture f(GetParam());
    log::Capture capture;
    f.pool->PopulateVideoSlots(f.questions(1), 1);
    f.pool->routines().start(f.pool->PrepareVideos());
    // The fixture points thumbnails at a port that refuses them, so a sprite that is no longer
    // null can't be a downloaded picture and has to be the fallback.
    ASSERT_TRUE(f.stepUntilReal([&] { return !f.pool->VideoPoolingSlots[0].VideoSprite.isNull(); }));
    // Comparing textures shows that the slot uses the pool's own blank picture and not just some
    // non-null sprite.
    EXPECT_EQ(f.pool->VideoPoolingSlots[0].VideoSprite.texture, f.pool->BlankYouTubeSprite.texture);
    EXPECT_TRUE(capture.contains(QStringLiteral("Downloading the video image failed for slot [0]")));
}

// The lambda turns the parameter into a readable test name ending, so a failure tells at once
// which back-end it belongs to.
INSTANTIATE_TEST_SUITE_P(Backends, VideoPoolBothBackends, ::testing::Values(Player::BuiltIn, Player::MediaComponent),
                         [](const auto& info) { return info.param == Player::BuiltIn ? "BuiltIn" : "MediaComponent"; });

// The start point of a clip differs between the back-ends.
struct StartPointCase {
    Player backend;
    // This becomes the script's default length, from which the back-end derives the start point.
    double lengthSeconds;
    qint64 expectedSeek;   // ms for the media back-end, a frame number (30 fps) for the built-in one
};

class VideoStartPoint : public ::testing::TestWithParam<StartPointCase> {};

TEST_P(VideoStartPoint, SeeksToTheBackendsStartPoint)
{
    const StartPointCase c = GetParam();
    PoolFixture f(c.backend);
    f.script.defaultLength = c.lengthSeconds;
    f.pool->PopulateVideoSlots(f.questions(1), 1);
    f.pool->routines().start(f.pool->PrepareVideos());
    // A slot is handed out after its clip is prepared, so the seek to the start point has been
    // recorded by now, although PlayVideo was never called.
    ASSERT_EQ(f.requestClip(), 0);
    // The factories of the fixture append players as slots are built. With one question, index 0
    // in the list of the chosen back-end is the player of slot 0.
    const QList<qint64> seeks = c.backend == Player::BuiltIn ? f.builtIns[0]->seeks : f.medias[0]->seeks;
    // The whole list is compared, so a second seek fails the test just as a wrong position does.
    EXPECT_EQ(seeks, QList<qint64>{c.expectedSeek});
}

// The media back-end keeps fractions: 6 % of 180 s is 10.8 s, hence 10800 ms, while 300 s gives a
// third, 100 s or 100000 ms. The built-in one works in whole seconds times 30 frames: 600 s gives
// 36, capped at 30, so frame 900, and 180 s gives 10.8, cut to 10, so frame 300.
INSTANTIATE_TEST_SUITE_P(Clips, VideoStartPoint,
                         ::testing::Values(StartPointCase{Player::MediaComponent, 300, 100000},   // a third in
                                           StartPointCase{Player::MediaComponent, 180, 10800},    // 6 %
                                           StartPointCase{Player::BuiltIn, 600, 30 * 30},         // 36 s capped at 30
                                           StartPointCase{Player::BuiltIn, 180, 10 * 30}));       // 10.8 s truncated

TEST(VideoBuiltIn, SkipPastTheEndDoesNothing)
{
    PoolFixture f(Player::BuiltIn);
    f.script.defaultLength = 60;
    f.pool->PopulateVideoSlots(f.questions(1), 1);
    f.pool->routines().start(f.pool->PrepareVideos());
    ASSERT_EQ(f.requestClip(), 0);
    f.pool->PlayVideo(0);
    f.stepUntil([&] { return !f.spy->shown.isEmpty(); }, 60);
    // The seek to the start point is already in the list, so the checks compare against this count
    // and not against zero.
    const auto seeksBefore = f.builtIns[0]->seeks.size();
    // By the built-in start rule a 60 second clip begins at 3 s (6 % is 3.6, truncated). Skipping
    // 57 s from there reaches the end and must cause no seek, and neither must a skip of 0.
    f.pool->SkipVideoSeconds(57);
    f.pool->SkipVideoSeconds(0);
    EXPECT_EQ(f.builtIns[0]->seeks.size(), seeksBefore);
    // From about 3 s a skip of 5 stays well inside the clip, so exactly one seek is added. This
    // shows that the two calls before were turned down for their values and that skipping itself
    // works.
    f.pool->SkipVideoSeconds(5);
    EXPECT_EQ(f.builtIns[0]->seeks.size(), seeksBefore + 1);
}

TEST(VideoMedia, EndOfGameClosesOnlyPreparedClipsThatNeverPlayed)
{
    PoolFixture f(Player::MediaComponent);
    f.pool->PopulateVideoSlots(f.questions(4), 4);
    ASSERT_EQ(f.playOneQuestion(), 0);
    // PrepareVideos started slots 0 and 1 together, so slot 1 gets ready without being played. No
    // further PrepareVideos follows, which leaves slot 2 untouched for the last check.
    f.stepUntil([&] { return f.pool->VideoPoolingSlots[1].IsPrepared; });
    f.pool->CleanPrepeardVideosOnEndGamePlay();
    EXPECT_TRUE(f.medias[0]->closed);     // cleaned when its question ended
    EXPECT_TRUE(f.medias[1]->closed);     // prepared, never played
    EXPECT_FALSE(f.medias[2]->closed);    // never started
}

// Error texts about "the dictionary" come from the resolver itself: counted, but not reported.
struct ReportCase {
    const char* error;
    // The number of lines in the log that announce a report to the API.
    int reports;
};

class VideoErrorReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(VideoErrorReport, CountsEveryFailureAndReportsAllButDictionaryTexts)
{
    PoolFixture f(Player::BuiltIn);
    f.script.resolveErrors.insert(QStringLiteral("clip00"), QString::fromUtf8(GetParam().error));
    log::Capture capture;
    f.pool->PopulateVideoSlots(f.questions(3), 3);
    f.pool->routines().start(f.pool->PrepareVideos());
    // The condition is checked between frames, so everything the failure sets off within its
    // frame, the slot's error text and the log lines included, is there to be read afterwards.
    ASSERT_TRUE(f.stepUntil([&] { return f.pool->VideoStat.ErrorsParser == 1; }));
    EXPECT_TRUE(f.pool->VideoPoolingSlots[0].IsError);
    EXPECT_EQ(f.pool->VideoPoolingSlots[0].Error, QString::fromUtf8(GetParam().error));
    EXPECT_TRUE(capture.contains(QStringLiteral("Error %1 at video slot 0").arg(QString::fromUtf8(GetParam().error))));
    // The checks above are the same for both texts. The number of reports is the one result that
    // depends on the wording of the error.
    EXPECT_EQ(capture.count(QStringLiteral("Sending an error report to the API")), GetParam().reports);
}

INSTANTIATE_TEST_SUITE_P(Texts, VideoErrorReport,
                         ::testing::Values(ReportCase{"The given key was not present in the dictionary.", 0},
                                           ReportCase{"Video unavailable", 1}));

// Only the clip's own failures reach the service; the game's (resolver missing, time-out, no network) are
// logged and counted only.
struct FaultCase {
    // Used as the ending of the test name, so it has to be unique within the list and made of
    // letters and digits, as GoogleTest demands.
    const char* name;
    Player player;
    bool whilePlaying;   // the player fails, not the resolution
    // Marks the failure as the game's own, for instance a missing resolver or network, as opposed
    // to a broken clip.
    bool gameFault;
    int reports;
};

class VideoFaultReport : public ::testing::TestWithParam<FaultCase> {};

TEST_P(VideoFaultReport, ReportsOnlyTheClipsOwnFailures)
{
    const FaultCase& c = GetParam();
    PoolFixture f(c.player);
    const QString id = QStringLiteral("clip00");
    // The two stages read separate tables, both keyed by clip id. PlayVideo is never called in
    // this test, so a player error also shows up during preparation.
    if (c.whilePlaying)
        f.script.playerErrors.insert(id, QStringLiteral("could not decode the stream"));
    else
        f.script.resolveErrors.insert(id, c.gameFault ? QStringLiteral("yt-dlp could not be started")
                                                      : QStringLiteral("Video unavailable"));
    if (c.gameFault)
        f.script.gameFaults.insert(id);
    log::Capture capture;
    f.pool->PopulateVideoSlots(f.questions(3), 3);
    f.pool->routines().start(f.pool->PrepareVideos());
    // IsError is awaited because a failure in either stage sets it, whereas the counters are split
    // into ErrorsParser and ErrorsPlayer.
    ASSERT_TRUE(f.stepUntil([&] { return f.pool->VideoPoolingSlots[0].IsError; }));
    EXPECT_EQ(capture.count(QStringLiteral("Sending an error report to the API")), c.reports);
    // This message belongs to resolution. When a player fails through the game's fault, the report
    // is missing too, but this line is not expected in the log.
    EXPECT_EQ(capture.contains(QStringLiteral("Not reporting video clip00: the failure is the game's own")),
              c.gameFault && !c.whilePlaying);
}

INSTANTIATE_TEST_SUITE_P(Faults, VideoFaultReport,
                         ::testing::Values(FaultCase{"StreamMissing", Player::BuiltIn, false, false, 1},
                                           FaultCase{"ResolverMissing", Player::BuiltIn, false, true, 0},
                                           FaultCase{"UndecodableBuiltIn", Player::BuiltIn, true, false, 1},
                                           FaultCase{"NoNetworkBuiltIn", Player::BuiltIn, true, true, 0},
                                           FaultCase{"UndecodableMedia", Player::MediaComponent, true, false, 1},
                                           FaultCase{"NoNetworkMedia", Player::MediaComponent, true, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    // The expected slot, or -1 for a name that can't be read. A negative value also means that a
    // parsing error must be logged.
    int slot;
};

class VideoPlayerName : public ::testing::TestWithParam<NameCase> {};

TEST_P(VideoPlayerName, MapsToItsSlotOrLogsTheParsingError)
{
    PoolFixture f(Player::BuiltIn);
    log::Capture capture;
    // No slots have been built at this point, so the number comes from the name alone and is not
    // checked against the pool's size.
    EXPECT_EQ(f.pool->GetVPNum(QString::fromLatin1(GetParam().name)), GetParam().slot);
    EXPECT_EQ(capture.contains(QStringLiteral("Cannot read the video player number in ")), GetParam().slot < 0);
}

// SimplePlayer_11 makes sure that more than one digit is read. The refused names have one
// underscore too many or none at all.
INSTANTIATE_TEST_SUITE_P(Names, VideoPlayerName,
                         ::testing::Values(NameCase{"SimplePlayer_3", 3}, NameCase{"SimplePlayer_11", 11},
                                           NameCase{"Simple_Player_3", -1}, NameCase{"SimplePlayer3", -1}));

TEST(VideoPlayerEvents, AnEventFromAWronglyNamedPlayerIsIgnored)
{
    PoolFixture f(Player::BuiltIn);
    f.pool->PopulateVideoSlots(f.questions(1), 1);
    ScriptedBuiltInPlayer* p = f.builtIns[0];
    // The player is renamed after its slot was built, so its signals still reach the pool but the
    // name no longer leads to a slot. The events must then be dropped and not booked on slot 0,
    // even though that is the only slot there is.
    p->setObjectName(QStringLiteral("Simple_Player_0"));
    emit p->prepareCompleted();
    emit p->errorReceived(QStringLiteral("boom"), false);
    EXPECT_FALSE(f.pool->VideoPoolingSlots[0].IsPrepared);
    EXPECT_FALSE(f.pool->VideoPoolingSlots[0].IsError);
    EXPECT_EQ(f.pool->VideoStat.Prepared, 0);
    EXPECT_EQ(f.pool->VideoStat.ErrorsPlayer, 0);
}

// Watch-page addresses from YouTube ids.
struct WatchCase {
    const char* id;
    const char* ending;
    const char* address;
};

class VideoWatchAddress : public ::testing::TestWithParam<WatchCase> {};

TEST_P(VideoWatchAddress, IsBuiltFromThePrefixTheIdAndTheEnding)
{
    // The player stands alone, without scene or settings, so prefix and ending are set by hand.
    YouTubePlayerNew player;
    player.youtubeUrlNaked = QStringLiteral("https://www.youtube.com/watch?v=");
    player.youtubeUrlEnding = QString::fromLatin1(GetParam().ending);
    EXPECT_EQ(player.videoIdToURL(QString::fromLatin1(GetParam().id)), QString::fromLatin1(GetParam().address));
}

// An ending made of blanks counts as empty and adds nothing. An id that is already an address
// comes back as it is, without the prefix and also without the ending.
INSTANTIATE_TEST_SUITE_P(
    Ids, VideoWatchAddress,
    ::testing::Values(WatchCase{"dQw4w9WgXcQ", "", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
                      WatchCase{"dQw4w9WgXcQ", "   ", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
                      WatchCase{"dQw4w9WgXcQ", "&t=5", "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=5"},
                      WatchCase{"https://youtu.be/dQw4w9WgXcQ", "&t=5", "https://youtu.be/dQw4w9WgXcQ"}));

TEST(VideoResolution, AnAddressIdGoesToTheResolverUnchanged)
{
    PoolFixture f(Player::BuiltIn);
    // The question is built by hand because questions() produces plain ids, and this case needs a
    // full address in the id field.
    QuizQuestion q;
    q.YouTubeVideoID = QStringLiteral("https://www.youtube.com/watch?v=abc");
    f.pool->PopulateVideoSlots({q}, 1);
    f.pool->StartVideoPreparationAsync(0);
    ASSERT_TRUE(f.stepUntil([] { return !ScriptedResolver::requests.isEmpty(); }));
    // The fixture's settings contain a watch address prefix. The single recorded request shows
    // that it was not put in front of an id that is an address already.
    EXPECT_EQ(ScriptedResolver::requests, QStringList{q.YouTubeVideoID});
}

struct RefusedCase {
    const char* id;
    // How many recorded requests contain the id: 1 when the resolver itself gives the error, 0
    // when the id is refused beforehand.
    int resolverCalls;
};

class VideoResolutionFailure : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(VideoResolutionFailure, RaisesOneErrorEventWithTheSlotAndReturnsNoAddress)
{
    PoolFixture f(Player::BuiltIn);
    f.script.resolveErrors.insert(QStringLiteral("gone"), QStringLiteral("Video unavailable"));
    f.pool->PopulateVideoSlots(f.questions(2), 2);
    YouTubePlayerNew* player = f.pool->VideoPoolingSlots[1].SimplePlayer;
    // An empty string is the result for a failure, so the start value has to be something else to
    // tell a finished call from a pending one.
    QString result = QStringLiteral("unset");
    player->GetYouTubeURL(QString::fromLatin1(GetParam().id), 1).then(nullptr, [&](const QString& r) { result = r; });
    f.stepUntil([&] { return result != QStringLiteral("unset"); });
    EXPECT_TRUE(result.isEmpty());
    // Ids refused before the resolver runs must raise the same single event as a resolver error,
    // so listeners see no difference between the two.
    ASSERT_EQ(f.spy->errors.size(), 1);
    EXPECT_EQ(f.spy->errors[0].VideoSlot, 1);
    // (the pool then prepares another slot, whose request does not count here)
    EXPECT_EQ(ScriptedResolver::requests.filter(QString::fromLatin1(GetParam().id)).size(), GetParam().resolverCalls);
}

// An id that looks like a command line option or a path never gets as far as a request, while a
// well-formed id is turned down by the resolver's own answer.
INSTANTIATE_TEST_SUITE_P(Ids, VideoResolutionFailure,
                         ::testing::Values(RefusedCase{"gone", 1},              // the resolver's answer
                                           RefusedCase{"--exec=rm", 0},          // refused before any resolver
                                           RefusedCase{"../../etc", 0}));

TEST(VideoWebPlayer, PreparesTheServicesOwnStreamForAnId)
{
    PoolFixture f(Player::BuiltIn);
    // This node goes in before the web player, whose link to the controller is checked right after
    // it is added.
    f.scene->addNode(QStringLiteral("APIQuestionController"))->add<APIQuestionController>();
    auto* web = f.scene->addNode(QStringLiteral("WebGLCustomPlayer"))->add<WebGLCustomPlayer>();
    ASSERT_TRUE(web->apiQuestionController);
    log::Capture capture;
    // Without a player the call must end with a log line and must not touch the null pointer.
    web->PrepearYouTubeVideo(QStringLiteral("clip07"), 3);
    EXPECT_TRUE(capture.contains(QStringLiteral("no video player")));

    auto* player = new ScriptedBuiltInPlayer(f.script, web);
    web->videoPlayer = player;
    bool prepared = false;
    // The signal is connected before preparation starts, so it can't be missed however early the
    // player sends it.
    QObject::connect(player, &BuiltInPlayer::prepareCompleted, [&] { prepared = true; });
    web->PrepearYouTubeVideo(QStringLiteral("clip07"), 3);
    EXPECT_TRUE(capture.contains(QStringLiteral("Preparing [clip07] for video slot [3]")));
    // The address is checked before any frame is stepped, so it has to be set within the call
    // itself. Completion, in contrast, may take up to 30 frames.
    EXPECT_EQ(player->url(), QUrl(web->apiQuestionController->APIStringBuilder(QStringLiteral("clip07"))));
    EXPECT_TRUE(player->url().toString().endsWith(QStringLiteral("/api/stream/clip07")));
    EXPECT_TRUE(f.stepUntil([&] { return prepared; }, 30));
}
