// A player who switches away at awkward moments, taps at once, or meets a clip that never starts: each fault
// on the stepped loop, through the handlers the buttons, the clock and the app's focus call. The test program
// runs once per player back-end.
#include <QJsonArray>
#include <gtest/gtest.h>

#include "gameflow.h"
#include "gameplay/gameinvariants.h"
#include "engine/scene/scene.h"
#include "progression/uiusertopinfo.h"
#include "engine/time/gameloop.h"
#include "rewards/fortunewheelmanager.h"
#include "gameplay/gameplayscreen.h"
#include "ui/uicontroller.h"
#include "video/videopollingcontroller.h"

using namespace orb;
using namespace orb::testing;
using State = GameController::QuestionState;

namespace {

const auto allRight = [](int) { return true; };

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave the helper and let the test body run on without the service.
#define REQUIRE_SERVICE() \
    if (!GameFlow::service().ok()) GTEST_SKIP() << GameFlow::service().failure().toStdString()

// Makes an edit for the scene's JSON that lays the given members over the two named sections.
// Members not named keep their values, and a section the scene lacks starts as an empty object.
// The default pool adds no members.
std::function<void(QJsonObject&)> sections(const QJsonObject& game, const QJsonObject& pool = {})
{
    // Both objects are captured by value, since the edit runs after the caller's temporaries are
    // gone.
    return [game, pool](QJsonObject& scene) {
        for (const auto& [name, members] : {std::pair{"GameController", game}, std::pair{"VideoPollingController", pool}}) {
            QJsonObject section = scene.value(name).toObject();
            for (auto it = members.begin(); it != members.end(); ++it)
                section.insert(it.key(), *it);
            scene.insert(name, section);
        }
    };
}

// Counts the answers that cannot be tapped. After one 50:50 the count is 2, which is how the tests
// see that removed answers stay removed.
int greyedOut(GamePlayScreen* screen)
{
    int n = 0;
    for (const ScreenItem* a : screen->answers())
        n += a->clickable() ? 0 : 1;
    return n;
}

void setFocus(bool on) { GameLoop::instance().notifyFocus(on); }

// What must hold in every frame, whatever the player does (the autoplayer's chaos checks the same rules).
struct FrameRules {
    // Hooks the checks into the flow's frame callback. The lambda holds `this`, so the object must
    // stay where it is and be declared after its flow, which then outlives it.
    explicit FrameRules(GameFlow& flow) : flow(flow), rules(flow.game(), flow.pool, flow.screen())
    {
        // A broken rule usually stays broken for many frames, so a message already in the list is
        // not added again and the failure text stays short.
        flow.everyFrame = [this] {
            if (const QString what = rules.check(); !what.isEmpty() && !broken.contains(what))
                broken << what;
        };
    }
    // Without this the flow would keep a callback into a destroyed object.
    ~FrameRules() { flow.everyFrame = nullptr; }
    GameFlow& flow;
    GameInvariants rules;
    QStringList broken;
};

// The rules themselves catch what they are for (the game no longer breaks them, so they are broken here by hand).
TEST(GameplayRules, ReportADoubleJudgementNegativeLivesAndASecondPlayingClip)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    GameInvariants rules(flow.game(), flow.pool, flow.screen());
    flow.pressPlay();
    ASSERT_TRUE(flow.waitQuestion());
    // The baseline: with one question shown and nothing tampered with, the rules must be silent,
    // or the messages below would prove nothing.
    EXPECT_EQ(rules.check(), "");
    // The first signal is a proper judgement of the question on show. The second has no question
    // left to judge, and that is the one reported.
    emit flow.game()->questionAnswered(1, true, 0);
    emit flow.game()->questionAnswered(1, true, 0);
    EXPECT_EQ(rules.check(), "a question was judged twice, or with none shown");

    CurrentGameStat& g = flow.game()->currentGameStat();
    // The real count is put back after the check, so that the last check reports the two clips and
    // not the lives.
    const int lives = g.LifesLeft;
    g.LifesLeft = -1;
    EXPECT_EQ(rules.check(), "lives below zero");
    g.LifesLeft = lives;

    // The clip prepared next starts beside the one playing.
    int other = -1;
    // Looks for a prepared slot other than the one handed to the game. If none exists `other`
    // stays -1 and the assertion stops the test before the index is used.
    for (int i = 0; i < flow.pool->VideoPoolingSlots.size() && other < 0; ++i)
        if (i != flow.game()->handedSlot() && flow.pool->VideoPoolingSlots[i].IsPrepared)
            other = i;
    ASSERT_GE(other, 0);
    // Goes straight to the pool, past the game, which leaves the handed clip playing too.
    flow.pool->Play(other);
    flow.advance(0.2);
    EXPECT_EQ(rules.check(), "more than one clip playing");
}

// ---- Focus ---------------------------------------------------------------------------------------------

TEST(GameplayFocus, AwayAndBackDuringAQuestionRevealsItOnceAndSpentPowerUpsStaySpent)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    flow.wheel->PowerUpsToAdd.HalfAnswer = 1; // two 50:50s: only the once-a-question rule stops a second one
    flow.wheel->PowerUpsToAdd.SkipQuestion = 1;
    FrameRules rules(flow);
    flow.pressPlay();
    ASSERT_TRUE(flow.waitQuestion());
    // Handler 1 spends a 50:50 and handler 2 a question skip. One of each was added to the
    // starting stock, so one of each is left afterwards.
    flow.game()->OnClick_PowerUpHandler(1);
    flow.game()->OnClick_PowerUpHandler(2);
    ASSERT_EQ(greyedOut(flow.screen()), 2);
    // A reference into the live game state: the checks after the focus changes read the current
    // counts, not a copy from this moment.
    const PowerUpsAddon& p = flow.game()->currentGameStat().PowerUpsAddon;
    ASSERT_EQ(p.HalfAnswer, 1);

    // Goes away twice, so that a state restored correctly once but lost on the second return shows
    // up as well. The clock has to stop at the focus call itself, before another frame is stepped.
    for (int i = 0; i < 2; ++i) {
        setFocus(false);
        EXPECT_FALSE(flow.game()->isTimerActive());
        flow.advance(1.0);
        setFocus(true);
        flow.advance(1.0);
    }
    EXPECT_EQ(flow.shown.size(), 1) << "the question was revealed again";
    EXPECT_EQ(greyedOut(flow.screen()), 2) << "removed answers came back";
    EXPECT_FALSE(flow.screen()->powerUps().at(1)->clickable());
    // Both power-ups are still in stock, so unchanged counts mean the presses were refused for
    // this question and not for want of stock.
    flow.game()->OnClick_PowerUpHandler(1);
    flow.game()->OnClick_PowerUpHandler(2);
    EXPECT_EQ(p.HalfAnswer, 1) << "a second 50:50 in one question";
    EXPECT_EQ(p.SkipQuestion, 1) << "a second reveal in one question";
    EXPECT_TRUE(flow.game()->isTimerActive());
    EXPECT_TRUE(rules.broken.isEmpty()) << rules.broken.join(", ").toStdString();
}

TEST(GameplayFocus, AwayAndBackRightAfterTheLastAnswerNeitherRestartsTheClockNorJudgesAgain)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    FrameRules rules(flow);
    flow.pressPlay();
    // A round starts with three lives, so three wrong answers bring it to zero and leave the end
    // of the round pending.
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(flow.waitQuestion()) << "question " << n;
        flow.answer(false);
    }
    const CurrentGameStat& g = flow.game()->currentGameStat();
    ASSERT_EQ(g.LifesLeft, 0);
    // Leaving at 0.3 s and returning at 0.6 s both fall within the second after the last answer,
    // while the delayed end of the round is still to come.
    flow.advance(0.3);
    setFocus(false);
    flow.advance(0.3);
    setFocus(true);
    EXPECT_FALSE(flow.game()->isTimerActive());
    ASSERT_TRUE(flow.waitRoundEnd());
    flow.advance(20.0); // a running clock would have timed out by now
    // A timeout judged after the end would show up here as a fourth answer.
    EXPECT_EQ(flow.answers.size(), 3);
    EXPECT_EQ(g.LifesLeft, 0);
    EXPECT_EQ(flow.roundsEnded, 1);
    EXPECT_EQ(g.GameStatus, GameStatusEnum::Finished);
    EXPECT_TRUE(rules.broken.isEmpty()) << rules.broken.join(", ").toStdString();
}

struct AwayCase {
    const char* name;
    double leaveAfter;   // seconds after play was pressed
    double awayFor;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }

class GameplayFocusWhileLoading : public ::testing::TestWithParam<AwayCase> {};

TEST_P(GameplayFocusWhileLoading, StartsNoClipAndNoClockBeforeTheQuestionAndTheRoundKeepsItsTenQuestions)
{
    REQUIRE_SERVICE();
    const AwayCase c = GetParam();
    GameFlow flow;
    FrameRules rules(flow);
    flow.pressPlay();
    flow.advance(c.leaveAfter);
    // Guards the case itself: if a question were already on show, leaving now would test something
    // other than loading.
    ASSERT_TRUE(flow.shown.isEmpty());
    setFocus(false);
    flow.advance(c.awayFor);
    EXPECT_TRUE(flow.shown.isEmpty()) << "a question showed while the player was away";
    EXPECT_EQ(flow.playingClips(), 0) << "a clip plays while the player is away";
    EXPECT_FALSE(flow.game()->isTimerActive());
    setFocus(true);
    ASSERT_TRUE(flow.waitQuestion());
    // The clock must be full when the first question appears, so the time spent away is not
    // charged to the player.
    EXPECT_FLOAT_EQ(flow.clockAtShow.first(), 15.0f);
    ASSERT_TRUE(flow.playRound(allRight));
    EXPECT_EQ(flow.answers.size(), 10);
    // Ten clips for ten questions: one started during the absence and then started again would not
    // match.
    EXPECT_EQ(flow.poolAtRoundEnd.Played, 10);
    EXPECT_TRUE(rules.broken.isEmpty()) << rules.broken.join(", ").toStdString();
}

// Counted from the press of play, the player is away from 0.2 to 0.7 s, from 0.2 to 5.2 s, and
// from 1.55 to 1.65 s. The last window is narrow on purpose, so a change in the loading delays can
// move the hand-over out of it.
INSTANTIATE_TEST_SUITE_P(, GameplayFocusWhileLoading,
                         ::testing::Values(AwayCase{"BackBeforeTheHandOver", 0.2, 0.5},
                                           AwayCase{"AwayOverTheHandOver", 0.2, 5.0},
                                           AwayCase{"AwayJustAtTheHandOver", 1.55, 0.1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Clock and round end -------------------------------------------------------------------------------

TEST(GameplayClock, MoreTimeWhileTheClockTextIsBlinkedOffShowsItAgain)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    flow.pressPlay();
    ASSERT_TRUE(flow.waitQuestion());
    // Both conditions must hold in the same frame: the time has to be added at an instant when the
    // blinking has hidden the text. The clock starts at 15, so it must first run down by 11
    // seconds.
    ASSERT_TRUE(flow.stepUntil([&] { return flow.game()->timer() <= 4.0f && !flow.screen()->timerText()->visible(); },
                               60 * 16));
    flow.game()->OnClick_PowerUpHandler(3);
    flow.advance(0.5);
    EXPECT_TRUE(flow.screen()->timerText()->visible());
    // A blink left running would hide the text again, so it is looked at a second time, well after
    // the added time took effect.
    flow.advance(5.0);
    EXPECT_TRUE(flow.screen()->timerText()->visible()) << "the clock is far from its last seconds";
}

TEST(GameplayRoundEnd, ANewGameStartedRightAfterLeavingIsNotReachedByTheLastRoundsDelayedSteps)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    flow.pressPlay();
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(flow.waitQuestion()) << "question " << n;
        flow.answer(false);
    }
    // Short enough that the steps scheduled by the third wrong answer are still waiting when the
    // menu opens.
    flow.advance(0.1);
    flow.ui()->ShowMainMenu();
    ASSERT_TRUE(flow.stepUntil([&] { return flow.ui()->currentActiveUI()->name() == "MainMenuPanel"; }, 60));
    flow.pressPlay(); // within the second after the last answer
    // The list also holds the first round's questions, so the new game is recognised by growth and
    // not by a fixed size.
    const qsizetype before = flow.shown.size();
    // Long enough for the old round's delayed steps to come due while the new game is running.
    flow.advance(4.0);
    const CurrentGameStat& g = flow.game()->currentGameStat();
    EXPECT_EQ(flow.roundsEnded, 0);
    EXPECT_EQ(g.GameStatus, GameStatusEnum::Proceeding);
    EXPECT_EQ(g.LifesLeft, 3);
    EXPECT_EQ(flow.ui()->currentActiveUI()->name(), "GamePlayPanel") << "the old round's result step left the game";
    EXPECT_GT(flow.shown.size(), before) << "the new game's first question shows";
}

// ---- Hand-over and the reveal watchdog -----------------------------------------------------------------

TEST(GameplayHandOver, AnswersWaitForTheHandOverAndATapAtOnceLeavesOneClipPlaying)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    FrameRules rules(flow);
    flow.pressPlay();
    for (int n = 1; n <= 10; ++n) {
        ASSERT_TRUE(flow.waitQuestion()) << "question " << n;
        // The slot on show must already be the one handed to the game, or the answer given next
        // would be judged against another clip.
        ASSERT_EQ(flow.game()->handedSlot(), flow.shown.last());
        flow.answer(true); // in the very frame the answers show
    }
    ASSERT_TRUE(flow.waitRoundEnd());
    EXPECT_EQ(flow.answers.size(), 10);
    EXPECT_TRUE(rules.broken.isEmpty()) << rules.broken.join(", ").toStdString();
}

TEST(GameplayWatchdog, AClipThatNeverStartsCountsAsFailedAfterEightSecondsAndTheNextSpareTakesOver)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    FrameRules rules(flow);
    flow.pressPlay();
    // The service sends its questions in any order: the clip of the first slot is the one that stalls.
    ASSERT_TRUE(flow.stepUntil([&] { return !flow.pool->VideoPoolingSlots.isEmpty(); }, 60));
    // The slots are filled from the service's answer, which is why the test waits for them before
    // it reads the id. Stalling must be set before the slot is handed over.
    flow.script.stalled.insert(flow.pool->VideoPoolingSlots[0].YouTubeVideoID);
    ASSERT_TRUE(flow.stepUntil([&] { return flow.game()->handedSlot() == 0; }, 60 * 5));
    // Taken from the loop's own stepped time, so the measured wait does not depend on the speed of
    // the machine. The 0.05 s allowance covers the frames between cause and check.
    const double handedAt = GameLoop::instance().time();
    ASSERT_TRUE(flow.stepUntil([&] { return flow.pool->VideoStat.ErrorsPlayer > 0; }, 60 * 10));
    EXPECT_NEAR(GameLoop::instance().time() - handedAt, 8.0, 0.05);
    EXPECT_TRUE(flow.pool->VideoPoolingSlots[0].IsError);
    ASSERT_TRUE(flow.waitQuestion());
    // Slot 0 was written off, so the first question on show has to come from another slot.
    EXPECT_NE(flow.shown.first(), 0);
    ASSERT_TRUE(flow.playRound(allRight));
    // The lost clip costs the round no question, and a single failure stays below the point where
    // the player is told.
    EXPECT_EQ(flow.answers.size(), 10);
    EXPECT_TRUE(flow.dialogs.isEmpty());
    EXPECT_TRUE(rules.broken.isEmpty()) << rules.broken.join(", ").toStdString();
}

TEST(GameplayWatchdog, WhenNoSpareIsLeftTheStreamingFailureDialogShows)
{
    REQUIRE_SERVICE();
    // A short watchdog, and no limit on playback failures, so that every slot goes through the watchdog.
    GameFlow flow(sections({{"RevealTimeLimit", 1.0}}, {{"ErrorsPlayerTimesToQuitGamePlay", 100}}));
    // Every id from the list stalls, whichever ones the service picks.
    for (int i = 0; i < kRockClips; ++i)
        flow.script.stalled.insert(rockClip(i));
    // A recognisable amount: finding 2 again after the abort shows the reward was neither used up
    // nor added twice.
    flow.wheel->PowerUpsToAdd.MoreTime = 2;
    flow.pressPlay();
    ASSERT_TRUE(flow.stepUntil([&] { return !flow.aborted.isEmpty(); }, 60 * 60));
    EXPECT_EQ(flow.pool->VideoStat.Total, 0) << "the game was cleared";
    // An assertion and not an expectation, since the next lines index the first dialog.
    ASSERT_EQ(flow.dialogs.size(), 1);
    EXPECT_EQ(flow.dialogs[0].first, "Temporary streaming issue, please try later.");
    EXPECT_EQ(flow.dialogs[0].second, int(EnumDialogMessageType::Alert));
    EXPECT_TRUE(flow.shown.isEmpty());
    EXPECT_EQ(flow.wheel->PowerUpsToAdd.MoreTime, 2) << "the wheel's rewards are given back";
    EXPECT_EQ(flow.playingClips(), 0);
}

// ---- Screen --------------------------------------------------------------------------------------------

TEST(GameplayScreen, ABadgeReplacesTheOneOfTheClipBefore)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    GamePlayScreen* screen = flow.screen();
    ASSERT_GE(screen->licences().size(), 2);
    // Returns positions from zero while the badge number counts from one: badge 2 is position 1,
    // and badge 0 means none.
    const auto showing = [screen] {
        QList<int> out;
        for (int i = 0; i < screen->licences().size(); ++i)
            if (screen->licences().at(i)->visible())
                out << i;
        return out;
    };
    screen->ShowHideVideoLicenceImage(2);
    EXPECT_EQ(showing(), QList<int>{1});
    screen->ShowHideVideoLicenceImage(1);
    EXPECT_EQ(showing(), QList<int>{0});
    // With two badges this asks for number 3. It must hide the badge already showing and not index
    // past the list.
    screen->ShowHideVideoLicenceImage(quint8(screen->licences().size() + 1)); // a badge this build lacks
    EXPECT_TRUE(showing().isEmpty());
    screen->ShowHideVideoLicenceImage(2);
    screen->ShowHideVideoLicenceImage(0);
    EXPECT_TRUE(showing().isEmpty());

    // And over a round, never more than one at a time.
    FrameRules rules(flow);
    flow.pressPlay();
    // Even questions are answered right and odd ones wrong, so the rules are watched through both
    // outcomes.
    ASSERT_TRUE(flow.playRound([](int n) { return n % 2 == 0; }));
    EXPECT_TRUE(rules.broken.isEmpty()) << rules.broken.join(", ").toStdString();
}

TEST(GameplayScreen, ClosingATryAgainPopUpTakesTheTopBarsScoreAndNameBackUnderTheOverlays)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    UIUserTopInfoAndProgBars* topBar = SceneManager::instance().findObjectOfType<UIUserTopInfoAndProgBars>();
    ASSERT_NE(topBar, nullptr);
    flow.ui()->SubMenuSlide(flow.ui()->panel("ResultTriviaGamePopUp"));
    flow.advance(1.0);
    // Raises the score and name above the overlays first. Without it the final check would hold
    // even if closing did nothing.
    topBar->IsShowScoreAndNameAtTopOfCanvas(true);
    flow.ui()->OnClick_CloseSurvivalCompleteTryAgainPoPupups();
    EXPECT_FALSE(topBar->aboveOverlays()) << "the closing was announced and nobody heard it";
}

} // namespace
