// The game flow on the stepped loop: the real question client against the real web service, scripted clips.
// Scoring, lives, time-outs, the bonus heart, continues, rounds cut short by failing clips, a failed question
// fetch, focus loss and the power-ups, each through the handlers the buttons and the clock call.
#include <QJsonArray>
#include <QSet>
#include <gtest/gtest.h>

#include "challenges/challengesmanager.h"
#include "gameflow.h"
#include "engine/device/device.h"
#include "engine/time/gameloop.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "rewards/fortunewheelmanager.h"
#include "gameplay/gameplayscreen.h"
#include "video/videopollingcontroller.h"

using namespace orb;
using namespace orb::testing;

namespace {

// For playRound, which asks with the question's number; this one answers right whatever the
// number.
const auto allRight = [](int) { return true; };

// Changes members of one entry of the game-type table in the scene settings.
std::function<void(QJsonObject&)> survivalEntry(const QJsonObject& members)
{
    // The members are captured by value because the returned function runs later, inside the
    // GameFlow constructor. Qt's JSON objects are values, so each changed level is put back into
    // its parent; without that the scene would stay as it was.
    return [members](QJsonObject& scene) {
        QJsonObject manager = scene.value("GameTypeManager").toObject();
        QJsonArray list = manager.value("GameTypeList").toArray();
        QJsonObject entry = list.at(0).toObject();
        // Keys already in the entry are overwritten and its other members stay.
        for (auto it = members.begin(); it != members.end(); ++it)
            entry.insert(it.key(), *it);
        list.replace(0, entry);
        manager.insert("GameTypeList", list);
        scene.insert("GameTypeManager", manager);
    };
}

QStringList requestUrls(const log::Capture& logLines)
{
    // Takes the rest of each matching line; 25 is the length of "Questions requested from ". The
    // tests create the capture before pressing play, so the first round's request is in it, and
    // the list holds the requests in order.
    QStringList urls;
    for (const QString& l : logLines.lines())
        if (l.contains("Questions requested from "))
            urls << l.mid(l.indexOf("Questions requested from ") + 25);
    return urls;
}

// Counts the progress cells that show a heart; the tests expect one or none.
int heartCells(GamePlayScreen* screen)
{
    int n = 0;
    for (const ScreenItem* cell : screen->progressCells())
        n += cell->hasHeart() ? 1 : 0;
    return n;
}

// The service is shared by the whole test process, so this asks about one instance however many
// tests call it.
bool serviceUp()
{
    return GameFlow::service().ok();
}

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test
// body. A service that did not start skips these tests, while the end-to-end tests fail on it.
#define REQUIRE_SERVICE() \
    if (!serviceUp()) GTEST_SKIP() << GameFlow::service().failure().toStdString()

// ---- Scoring ---------------------------------------------------------------------------------------------

struct ScoreCase {
    const char* name;
    int round;
    int percentage;
    float secondsLeft;   // the answer comes as soon as the clock reaches this
    // The product with its fraction cut off.
    int expected;
};

void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

class GameplayScore : public ::testing::TestWithParam<ScoreCase> {};

// Plays one question, answers it at a chosen moment and compares the recorded answer, the game's
// counters and the score on the screen with one expected number.
TEST_P(GameplayScore, RightAnswerScoresTimeLeftTimesRoundTimesPercentage)
{
    REQUIRE_SERVICE();
    const ScoreCase c = GetParam();
    GameFlow flow;
    GameTypeManager::Instance()->GameTypeList[0].ScorePercentage = c.percentage; // as the year slider sets it
    flow.pressPlay();
    ASSERT_TRUE(flow.waitQuestion());
    // A reference to the live counters, so the round can be set here and the later checks see the
    // game's changes.
    CurrentGameStat& g = flow.game()->currentGameStat();
    g.Round = c.round; // as if earlier rounds were played
    // The budget of 16 seconds at 60 frames each outlasts the 15-second clock.
    ASSERT_TRUE(flow.stepUntil([&] { return flow.game()->timer() <= c.secondsLeft; }, 60 * 16));
    flow.answer(true);
    ASSERT_EQ(flow.answers.size(), 1);
    EXPECT_EQ(flow.answers[0].score, c.expected);
    EXPECT_EQ(g.Score, c.expected);
    EXPECT_EQ(g.Correct, 1);
    EXPECT_EQ(g.LifesLeft, 3) << "a right answer costs nothing";
    EXPECT_EQ(flow.screen()->scoreText()->text(), QString::number(c.expected));
}

INSTANTIATE_TEST_SUITE_P(, GameplayScore,
                         ::testing::Values(ScoreCase{"Round3At20PercentWith7_9sLeft", 3, 20, 7.9f, 4},
                                           ScoreCase{"Round1At20PercentFullClock", 1, 20, 14.0f, 2},
                                           ScoreCase{"Round2At100Percent", 2, 100, 10.7f, 21},
                                           ScoreCase{"LastMomentsStillScore", 5, 60, 0.4f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gameplay, ArtistRightAnswerScoresNothingAndAWrongOneCostsALife)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    UserArtistChallengesClass challenge;
    challenge.mbid = kArtist;
    challenge.level = 1;
    // The artist and level must be in place before play is pressed, since the game and its
    // question request are built from them.
    ChallengesManager::Instance()->ArtistSelectedChallengeClass = challenge;
    log::Capture logLines;
    flow.pressPlay(int(GameTypeEnum::Artist));
    ASSERT_TRUE(flow.waitQuestion()) << logLines.lines().join("\n").toStdString();
    const CurrentGameStat& g = flow.game()->currentGameStat();
    // The level's points are set before any answer: 200 at level 1. In a survival game the same
    // field adds up the scores instead.
    EXPECT_EQ(g.TotalGameScore, 200);
    flow.answer(true);
    EXPECT_EQ(flow.answers.last().score, 0);
    EXPECT_EQ(g.Score, 0);
    EXPECT_EQ(g.LifesLeft, 3);
    EXPECT_EQ(g.Correct, 1);
    ASSERT_TRUE(flow.waitQuestion());
    flow.answer(false);
    EXPECT_EQ(g.LifesLeft, 2);
    EXPECT_EQ(g.Wrong, 1);
    // Guards the first() calls below, which need a list that is not empty.
    ASSERT_FALSE(requestUrls(logLines).isEmpty());
    EXPECT_TRUE(requestUrls(logLines).first().contains(QString("/artist/6/%1/").arg(kArtist)))
        << requestUrls(logLines).first().toStdString();
    EXPECT_TRUE(requestUrls(logLines).first().endsWith("/oneartist_level1"));
}

TEST(Gameplay, ArtistContinuePastTheFifthLevelKeepsTheFifthDifficulty)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    UserArtistChallengesClass challenge;
    challenge.mbid = kArtist;
    challenge.level = 5;
    ChallengesManager::Instance()->ArtistSelectedChallengeClass = challenge;
    log::Capture logLines;
    flow.pressPlay(int(GameTypeEnum::Artist));
    // An artist round here has five questions, and answering them all right keeps the three lives.
    ASSERT_TRUE(flow.playRound(allRight));
    const CurrentGameStat& g = flow.game()->currentGameStat();
    EXPECT_EQ(flow.answers.size(), 5);
    EXPECT_EQ(g.LifesLeft, 3);
    flow.advance(1.0);
    // Continuing raises round and level together from 5 to 6, while the difficulty stays at the
    // highest one there is, so the second request ends like a fifth-level one.
    flow.game()->OnClick_ContinueArtistGame();
    EXPECT_EQ(g.Round, 6);
    EXPECT_EQ(g.GameArtistDifficulty, GameArtistDifficultyEnum::oneartist_level5);
    EXPECT_EQ(g.TotalGameScore, 0) << "no points are defined past the fifth level";
    EXPECT_EQ(g.LifesLeft, 3) << "a new level brings no life";
    EXPECT_EQ(ChallengesManager::Instance()->ArtistSelectedChallengeClass.level, 6);
    ASSERT_TRUE(flow.waitQuestion());
    const QStringList urls = requestUrls(logLines);
    // One request for each round: the first from pressing play, the second from continuing.
    ASSERT_EQ(urls.size(), 2);
    EXPECT_TRUE(urls[1].endsWith("/oneartist_level5")) << urls[1].toStdString();
}

// ---- Clock ---------------------------------------------------------------------------------------------

TEST(Gameplay, TimeOutCountsWrongShowsTimeOutAndCostsALife)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    flow.pressPlay();
    ASSERT_TRUE(flow.waitQuestion());
    // Game time of the stepped loop, so the measured span does not depend on how fast the machine
    // runs.
    const double shownAt = GameLoop::instance().time();
    ASSERT_TRUE(flow.stepUntil([&] { return !flow.answers.isEmpty(); }, 60 * 17));
    // The tolerance allows a few frames between the clock running out and the step that sees it.
    EXPECT_NEAR(GameLoop::instance().time() - shownAt, 15.0, 0.05);
    // Answer 0 stands for no answer; the buttons count from 1.
    EXPECT_EQ(flow.answers[0].answer, 0);
    EXPECT_FALSE(flow.answers[0].correct);
    EXPECT_EQ(flow.answers[0].score, 0);
    const CurrentGameStat& g = flow.game()->currentGameStat();
    EXPECT_EQ(g.Wrong, 1);
    EXPECT_EQ(g.LifesLeft, 2);
    EXPECT_EQ(g.Score, 0);
    EXPECT_FALSE(flow.game()->isTimerActive());
    EXPECT_EQ(flow.screen()->timerLine()->fillAmount(), 0.0);
    bool timeOutShown = false;
    for (const ScreenItem* p : flow.screen()->popups())
        timeOutShown = timeOutShown || p->text() == "TIME OUT";
    EXPECT_TRUE(timeOutShown);
    // Cell 0 belongs to the first question, and a time-out colours it as a wrong answer.
    EXPECT_EQ(flow.screen()->progressCells().at(0)->color(), GamePlayScreen::kRed);
    flow.advance(1.0);
    EXPECT_EQ(flow.screen()->lifeText()->text(), "2") << "the counter follows once the heart's pulse ends";
}

// Follows the clock and the clip through a loss of focus, first on the main menu and then in the
// middle of a question.
TEST(Gameplay, FocusLossFreezesClipAndClockAndItsReturnResumesBoth)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    GameLoop::instance().notifyFocus(false); // on the main menu: nothing to freeze
    EXPECT_FALSE(flow.game()->isTimerActive());
    GameLoop::instance().notifyFocus(true);

    flow.pressPlay();
    ASSERT_TRUE(flow.waitQuestion());
    // Lets the clip and the clock run for a second first, so that the freeze has something to
    // stop.
    flow.advance(1.0);
    ASSERT_FALSE(flow.pool->IsActiveVideoPaused());
    GameLoop::instance().notifyFocus(false);
    EXPECT_FALSE(flow.game()->isTimerActive());
    EXPECT_TRUE(flow.pool->IsActiveVideoPaused());
    const float frozen = flow.game()->timer();
    flow.advance(3.0);
    // Compared exactly: three seconds of frames must not take even one step off the clock.
    EXPECT_EQ(flow.game()->timer(), frozen);
    EXPECT_TRUE(flow.answers.isEmpty());

    GameLoop::instance().notifyFocus(true);
    EXPECT_TRUE(flow.game()->isTimerActive());
    flow.advance(1.0);
    EXPECT_FALSE(flow.pool->IsActiveVideoPaused()) << "the clip plays again";
    // One second of play after the return costs one second; the three frozen seconds are never
    // charged.
    EXPECT_NEAR(flow.game()->timer(), frozen - 1.0f, 0.05f);
}

// GameFlow records the clock as each question's answers show. The delays grow from 0.4 s to 4 s,
// so the clock stands between 14.6 and 11.0 at the answers, and any time carried over would show
// in the next record.
TEST(Gameplay, EveryQuestionsClockStartsFullWhenItsAnswersShow)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    flow.pressPlay();
    for (int n = 1; n <= 10; ++n) {
        ASSERT_TRUE(flow.waitQuestion()) << "question " << n;
        flow.advance(0.4 * n); // each answer leaves a different time on the clock
        flow.answer(true);
    }
    ASSERT_TRUE(flow.waitRoundEnd());
    ASSERT_EQ(flow.clockAtShow.size(), 10);
    for (int n = 0; n < 10; ++n)
        EXPECT_FLOAT_EQ(flow.clockAtShow[n], 15.0f) << "question " << n + 1;
}

struct BackKeyCase {
    const char* name;
    // Panel names for the IgnoreEsc setting; Back does nothing while a listed panel is the active
    // one.
    QStringList ignoreEsc;
    bool abandons;
};

void PrintTo(const BackKeyCase& c, std::ostream* os) { *os << c.name; }

class GameplayBackKey : public ::testing::TestWithParam<BackKeyCase> {};

TEST_P(GameplayBackKey, BackDuringAQuestionAbandonsTheGameUnlessTheScreenIgnoresIt)
{
    REQUIRE_SERVICE();
    const BackKeyCase c = GetParam();
    // Capturing the case by reference is enough, as the function is used while the GameFlow is
    // being constructed.
    GameFlow flow([&c](QJsonObject& scene) {
        QJsonObject section = scene.value("GameController").toObject();
        section.insert("IgnoreEsc", QJsonArray::fromStringList(c.ignoreEsc));
        scene.insert("GameController", section);
    });
    flow.pressPlay();
    ASSERT_TRUE(flow.waitQuestion());
    Device::instance().simulateBackKey();
    flow.advance(1.0);
    // Both cases run the same checks, with the expected side chosen by abandons: giving up returns
    // to the main menu, stops the clock and empties the video slots.
    EXPECT_EQ(flow.ui()->currentActiveUI()->name(), c.abandons ? "MainMenuPanel" : "GamePlayPanel");
    EXPECT_EQ(flow.game()->isTimerActive(), !c.abandons);
    EXPECT_EQ(flow.pool->VideoPoolingSlots.isEmpty(), c.abandons);
    flow.advance(3.0);
    // Only about four seconds have passed since the question showed, so in the ignored case it is
    // still open on its 15-second clock.
    EXPECT_EQ(flow.shown.size(), 1) << "no question follows either way within the clock";
}

INSTANTIATE_TEST_SUITE_P(, GameplayBackKey,
                         ::testing::Values(BackKeyCase{"GameplayIgnoresIt", {"GamePlayPanel"}, false},
                                           BackKeyCase{"NothingIgnoresIt", {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Lives and rounds ----------------------------------------------------------------------------------

TEST(Gameplay, BonusHeartOnTheLastLifeKeepsTheGameGoing)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    log::Capture logLines;
    flow.pressPlay();
    ASSERT_TRUE(flow.playRound(allRight));
    const CurrentGameStat& g = flow.game()->currentGameStat();
    // All three lives must be left here, as the wrong answers below are counted from the four that
    // continuing gives.
    ASSERT_EQ(g.LifesLeft, 3);
    flow.advance(1.0);
    flow.game()->OnClick_ContinueSurivialGame();
    EXPECT_EQ(g.Round, 2);
    EXPECT_EQ(g.LifesLeft, 4);
    // The position is an index from 0, so the heart lies on one of the questions 6 to 9. That
    // leaves room for three wrong answers before it.
    ASSERT_GE(g.LifePosition, 5);
    ASSERT_LE(g.LifePosition, 8);
    EXPECT_TRUE(flow.screen()->progressCells().at(g.LifePosition)->hasHeart());
    EXPECT_EQ(g.GameDifficulty, GameDifficultyEnum::easy);

    // Three wrong answers leave one life; the heart's question is answered wrong too.
    const int heartQuestion = g.LifePosition + 1;
    // With the heart at position 6, question 7 is the heart's: questions 1 to 3 take the four
    // lives down to one, 4 to 6 are right, and 7 takes the last life while the heart returns one.
    for (int n = 1; n <= heartQuestion; ++n) {
        ASSERT_TRUE(flow.waitQuestion()) << "question " << n;
        flow.answer(!(n <= 3 || n == heartQuestion));
    }
    EXPECT_EQ(g.LifesLeft, 1) << "the last life went and the heart gave one back";
    EXPECT_EQ(g.Wrong, 4);
    EXPECT_TRUE(flow.waitQuestion()) << "the game goes on";
    // Still the first round's end; losing the last life on the heart's question must not end the
    // second round.
    EXPECT_EQ(flow.roundsEnded, 1);
    EXPECT_EQ(g.GameStatus, GameStatusEnum::Proceeding);
    flow.advance(2.5);
    EXPECT_EQ(flow.screen()->lifeText()->text(), "1");

    const QStringList urls = requestUrls(logLines);
    ASSERT_EQ(urls.size(), 2);
    EXPECT_TRUE(urls[0].endsWith("/beginner")) << urls[0].toStdString();
    EXPECT_TRUE(urls[1].endsWith("/easy")) << "few lives make the next round harder: " << urls[1].toStdString();
}

struct ContinueCase {
    const char* name;
    // The next round starts with one more than this.
    int lives;                        // the entry's lives: all are left when the first round ends
    GameDifficultyEnum difficulty;    // the entry's difficulty
    bool heart;
    GameDifficultyEnum next;
};

void PrintTo(const ContinueCase& c, std::ostream* os) { *os << c.name; }

class GameplayContinue : public ::testing::TestWithParam<ContinueCase> {};

TEST_P(GameplayContinue, NextRoundAddsALifeAndWhileLivesAreFewAHeartAndAHarderDifficulty)
{
    REQUIRE_SERVICE();
    const ContinueCase c = GetParam();
    // Lives and difficulty go into the game-type entry before the scene is built; the enum is
    // stored there as its number.
    GameFlow flow(survivalEntry({{"Lifes", c.lives}, {"GameDifficulty", int(c.difficulty)}}));
    log::Capture logLines;
    flow.pressPlay();
    ASSERT_TRUE(flow.playRound(allRight));
    const CurrentGameStat& g = flow.game()->currentGameStat();
    EXPECT_EQ(g.TotalGameScore, g.Score);
    // Copied, because g refers to the live counters and continuing resets Score to 0.
    const int firstRoundScore = g.Score;
    flow.advance(1.0);
    flow.game()->OnClick_ContinueSurivialGame();
    EXPECT_EQ(g.Round, 2);
    EXPECT_EQ(g.LifesLeft, c.lives + 1);
    // Position 0 means that the round has no heart.
    EXPECT_EQ(g.LifePosition > 0, c.heart);
    EXPECT_EQ(heartCells(flow.screen()), c.heart ? 1 : 0);
    EXPECT_EQ(g.GameDifficulty, c.next);
    EXPECT_EQ(g.Score, 0);
    EXPECT_EQ(g.TotalGameScore, firstRoundScore) << "the game's total carries over";
    ASSERT_TRUE(flow.waitQuestion());
    // The total count keeps the ten questions of the first round, while the count within the level
    // starts again.
    EXPECT_EQ(g.QuestionTotalAnswered, 10);
    EXPECT_EQ(g.QuestionAnsweredInLevel, 0);
    const QStringList urls = requestUrls(logLines);
    ASSERT_EQ(urls.size(), 2);
    EXPECT_TRUE(urls[1].endsWith("/" + enumName(c.next))) << urls[1].toStdString();
    flow.advance(0.5);
    EXPECT_EQ(flow.screen()->lifeText()->text(), QString::number(c.lives + 1));
}

// The limit lies between six and seven lives after the added one: 5 + 1 = 6 still brings a heart
// and a harder round, 6 + 1 = 7 brings neither. With 3 + 1 = 4 at master the heart comes, but
// there is no harder difficulty to move to.
INSTANTIATE_TEST_SUITE_P(, GameplayContinue,
                         ::testing::Values(
                             ContinueCase{"SixLivesLeftGetsAHeartAndHarder", 5, GameDifficultyEnum::beginner, true,
                                          GameDifficultyEnum::easy},
                             ContinueCase{"SevenLivesNoHeartSameDifficulty", 6, GameDifficultyEnum::beginner, false,
                                          GameDifficultyEnum::beginner},
                             ContinueCase{"MasterStaysMaster", 3, GameDifficultyEnum::master, true,
                                          GameDifficultyEnum::master}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bank offers twelve rock clips and three of them fail, so nine can be played. That is one
// short of the ten questions of a round, and the round must end early because the pool is empty.
TEST(Gameplay, TwelveReceivedWithThreeFailingEndsTheRoundAtTheNinthPlayed)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    for (int i : {2, 5, 9})
        flow.script.playerErrors.insert(rockClip(i), "scripted failure");
    log::Capture logLines;
    flow.pressPlay();
    ASSERT_TRUE(flow.playRound(allRight));
    // The counters as GameFlow saved them when the round ended, not the pool's present ones.
    const VideoDisplayStat& s = flow.poolAtRoundEnd;
    EXPECT_EQ(s.Total, 12);
    EXPECT_EQ(flow.answers.size(), 9);
    EXPECT_EQ(s.Played, 9);
    // The sum holds whichever of the two counters a failing clip is booked under.
    EXPECT_EQ(s.ErrorsPlayer + s.ErrorsParser, 3);
    EXPECT_TRUE(logLines.contains("No more questions in the video pool: the game is over"));
    const CurrentGameStat& g = flow.game()->currentGameStat();
    EXPECT_EQ(g.GameStatus, GameStatusEnum::Proceeding) << "lives are left: not a game over";
    EXPECT_EQ(g.LifesLeft, 3);
}

TEST(Gameplay, LosingTheLastLifeEndsTheRoundAsAGameOver)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    flow.pressPlay();
    // Three wrong answers use up the three lives a game starts with.
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(flow.waitQuestion()) << "question " << n;
        flow.answer(false);
    }
    const CurrentGameStat& g = flow.game()->currentGameStat();
    EXPECT_EQ(g.LifesLeft, 0);
    // The two steps of 0.9 s and 0.2 s bracket the one-second delay: still proceeding before it,
    // finished after it.
    flow.advance(0.9);
    EXPECT_EQ(g.GameStatus, GameStatusEnum::Proceeding) << "the round ends a second after the last answer";
    flow.advance(0.2);
    EXPECT_EQ(g.GameStatus, GameStatusEnum::Finished);
    bool gameOver = false;
    for (const ScreenItem* p : flow.screen()->popups())
        gameOver = gameOver || p->text() == "GAME OVER";
    EXPECT_TRUE(gameOver);
    ASSERT_TRUE(flow.waitRoundEnd());
    EXPECT_EQ(flow.answers.size(), 3);
    EXPECT_EQ(flow.shown.size(), 3) << "no question after the last life";
}

// ---- A failed question fetch ---------------------------------------------------------------------------

TEST(Gameplay, EmptyReplyShowsTheDataServerDialogAfterTwoSecondsAndGivesTheWheelItsRewardsBack)
{
    // Follows a start that gets no questions, from the request through the delayed dialog back to
    // the main menu, and checks that the wheel's rewards are not lost on the way.
    REQUIRE_SERVICE();
    GameFlow flow;
    flow.ui()->selectedGameGenre = GameGenreEnum::hip_hop; // the bank has none
    flow.ui()->moveYearSlider(1, 2);
    ASSERT_EQ(flow.ui()->selectedMusicYearStart, EnumGameMusicYears::_1990);
    ASSERT_EQ(flow.ui()->selectedMusicYearEnd, EnumGameMusicYears::_2000);
    // Rewards waiting on the wheel are added to what a game starts with: MoreTime 1 + 2 = 3 and
    // lives 3 + 1 = 4.
    flow.wheel->PowerUpsToAdd.MoreTime = 2;
    flow.wheel->PowerUpsToAdd.Life = 1;
    log::Capture logLines;
    flow.pressPlay();
    const CurrentGameStat& g = flow.game()->currentGameStat();
    EXPECT_EQ(g.PowerUpsAddon.MoreTime, 3);
    EXPECT_EQ(g.LifesLeft, 4) << "the wheel's extra life counts at the start";
    EXPECT_EQ(flow.wheel->PowerUpsToAdd.MoreTime, 0) << "the start took the rewards";

    // The two-second delay is measured from this log line on, so the wait for the reply does not
    // count towards it.
    ASSERT_TRUE(flow.stepUntil([&] { return logLines.contains("No questions received"); }, 60 * 5));
    const QStringList urls = requestUrls(logLines);
    ASSERT_EQ(urls.size(), 1);
    EXPECT_TRUE(urls[0].endsWith("/genre/12/hip-hop/1990/2000/beginner")) << urls[0].toStdString();
    // Stopping at 1.9 s and again at 2.1 s brackets the delay: no dialog and no abort before it,
    // exactly one of each after it.
    flow.advance(1.9);
    EXPECT_TRUE(flow.dialogs.isEmpty());
    EXPECT_TRUE(flow.aborted.isEmpty());
    flow.advance(0.2);
    ASSERT_EQ(flow.dialogs.size(), 1);
    EXPECT_EQ(flow.dialogs[0].first, "Error in data server.\r\nCheck Your Internet.");
    EXPECT_EQ(flow.dialogs[0].second, int(EnumDialogMessageType::Alert));
    EXPECT_EQ(flow.aborted.size(), 1);
    // The aborted start puts back both rewards it took, so the next game can use them.
    EXPECT_EQ(flow.wheel->PowerUpsToAdd.MoreTime, 2);
    EXPECT_EQ(flow.wheel->PowerUpsToAdd.Life, 1);
    EXPECT_TRUE(flow.shown.isEmpty());
    flow.advance(1.0);
    EXPECT_EQ(flow.ui()->currentActiveUI()->name(), "MainMenuPanel");
}

// ---- Power-ups -----------------------------------------------------------------------------------------

QStringList amountTexts(GamePlayScreen* screen)
{
    // The texts come in button order, which is also the index OnClick_PowerUpHandler takes:
    // SkipForward, HalfAnswer, SkipQuestion, MoreTime. An amount of one shows no number.
    QStringList out;
    for (const ScreenItem* b : screen->powerUps())
        out << b->text();
    return out;
}

TEST(GameplayPowerUps, FreshGameShowsNoNumbersAndASpentSkipForwardSwitchesItsButtonOff)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    flow.pressPlay();
    ASSERT_TRUE(flow.waitQuestion());
    EXPECT_EQ(amountTexts(flow.screen()), QStringList({"", "", "", ""}));
    for (const ScreenItem* b : flow.screen()->powerUps())
        EXPECT_TRUE(b->clickable());
    EXPECT_TRUE(flow.screen()->powerUpsClickable());

    flow.advance(1.0);
    flow.game()->OnClick_PowerUpHandler(0);
    const CurrentGameStat& g = flow.game()->currentGameStat();
    EXPECT_EQ(g.PowerUpsAddon.SkipForward, 0);
    // One and none both show an empty text, so the button's clickable state is what tells them
    // apart.
    EXPECT_EQ(flow.screen()->powerUps().at(0)->text(), "");
    EXPECT_FALSE(flow.screen()->powerUps().at(0)->clickable());
    flow.answer(true);
    // The jump forward counts 30 s into the question's answer time.
    EXPECT_NEAR(g.TotalTime, 31.0, 0.05);
}

TEST(GameplayPowerUps, ContinueAfterSpendingThreeGivesOneMoreOfEach)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    flow.pressPlay();
    ASSERT_TRUE(flow.waitQuestion());
    // Index 1, the half answer, is left unused, so its amount can be seen rising from one to two
    // later.
    for (int n : {0, 2, 3})
        flow.game()->OnClick_PowerUpHandler(n);
    const CurrentGameStat& g = flow.game()->currentGameStat();
    EXPECT_EQ(g.PowerUpsAddon.SkipForward, 0);
    EXPECT_EQ(g.PowerUpsAddon.HalfAnswer, 1);
    EXPECT_EQ(g.PowerUpsAddon.SkipQuestion, 0);
    EXPECT_EQ(g.PowerUpsAddon.MoreTime, 0);
    flow.answer(true);
    // Plays what is left of the round, so that the continue below follows a finished round.
    ASSERT_TRUE(flow.playRound(allRight));
    flow.advance(1.0);
    flow.game()->OnClick_ContinueSurivialGame();
    // Continuing adds one to whatever is left: the three spent ones go from 0 to 1 and the unused
    // one from 1 to 2. Only the 2 appears as a number on its button.
    EXPECT_EQ(g.PowerUpsAddon.SkipForward, 1);
    EXPECT_EQ(g.PowerUpsAddon.HalfAnswer, 2);
    EXPECT_EQ(g.PowerUpsAddon.SkipQuestion, 1);
    EXPECT_EQ(g.PowerUpsAddon.MoreTime, 1);
    EXPECT_EQ(amountTexts(flow.screen()), QStringList({"", "2", "", ""}));
    EXPECT_TRUE(flow.screen()->powerUps().at(0)->clickable()) << "switched off at 0, on again for the new round";
}

TEST(GameplayPowerUps, MoreTimeWithThreeSecondsLeftSetsEighteenAndRefillsTheBar)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    flow.pressPlay();
    ASSERT_TRUE(flow.waitQuestion());
    ASSERT_TRUE(flow.stepUntil([&] { return flow.game()->timer() <= 3.0f; }, 60 * 16));
    EXPECT_TRUE(flow.game()->isTimerEndingSoundActive());
    // The clock may be a fraction under three seconds here, so the new time is compared with this
    // value plus 15 and not with a fixed 18.
    const float left = flow.game()->timer();
    flow.game()->OnClick_PowerUpHandler(3);
    EXPECT_FLOAT_EQ(flow.game()->timer(), left + 15.0f);
    // The bar is measured against this new limit, so it starts full again: one frame later about
    // 17.98 of 18 is left, which is above 0.99.
    EXPECT_FLOAT_EQ(flow.game()->timerNewLimit(), flow.game()->timer());
    EXPECT_FALSE(flow.game()->isTimerEndingSoundActive());
    // One frame lets the screen take over the new time. Just under 18 seconds reads "00:17", as
    // the fraction is cut off.
    flow.advance(GameLoop::kFixedStep);
    EXPECT_GT(flow.screen()->timerLine()->fillAmount(), 0.99);
    EXPECT_EQ(flow.screen()->timerText()->text(), "00:17");
}

TEST(GameplayPowerUps, FiftyFiftyGreysOutTwoWrongAnswersWhereverTheRightOneIs)
{
    REQUIRE_SERVICE();
    GameFlow flow;
    // Nine from the wheel and the one a game starts with make ten.
    flow.wheel->PowerUpsToAdd.HalfAnswer = 9; // one for each question of the round
    flow.pressPlay();
    QSet<int> rightSeen;
    for (int n = 1; n <= 10; ++n) {
        ASSERT_TRUE(flow.waitQuestion()) << "question " << n;
        const int right = flow.rightAnswer();
        rightSeen.insert(right);
        flow.game()->OnClick_PowerUpHandler(1);
        // Collects button indexes, which count from 0, while rightAnswer() counts from 1; hence
        // the right - 1 below.
        QList<int> off;
        for (int i = 0; i < 4; ++i)
            if (!flow.screen()->answers().at(i)->clickable())
                off << i;
        EXPECT_EQ(off.size(), 2) << "question " << n;
        EXPECT_FALSE(off.contains(right - 1)) << "question " << n;
        // Amounts are still left for later questions, so it is this question's use that switches
        // the button off.
        EXPECT_FALSE(flow.screen()->powerUps().at(1)->clickable()) << "once per question";
        flow.answer(true);
    }
    // Makes sure the ten questions put the right answer in at least three places; with a single
    // place the check would say little about the others.
    EXPECT_GE(rightSeen.size(), 3) << "the bank puts the right answer on every button";
}

} // namespace

