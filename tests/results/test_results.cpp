// The results flow on the stepped loop: real rounds played through the game controller against the real web
// service (scripted clips), and the result's counting, rewards, invitations and saves against the real
// hosted-backend stand-in.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "accountscreens/uiloginmanager.h"
#include "../accounts/cloudserver.h"
#include "../common/holdproxy.h"
#include "../gameplay/gameflow.h"
#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "challenges/challengesmanager.h"
#include "core/datacontroller.h"
#include "core/eventmanager.h"
#include "engine/base/log.h"
#include "engine/base/prefs.h"
#include "engine/cloud/cloudauth.h"
#include "engine/cloud/clouddatabase.h"
#include "engine/net/http.h"
#include "engine/scene/scene.h"
#include "gameplay/gamecontroller.h"
#include "progression/uiusertopinfo.h"
#include "rewards/admobcontroller.h"
#include "rewards/fortunewheelmanager.h"
#include "rewards/houseadnetwork.h"
#include "results/uiresultsflow.h"
#include "ui/uicontroller.h"

using namespace orb;
using orb::testing::GameFlow;

namespace {

// Makes the JSON of one leaderboard row. The tests vary only the score, which decides whether a
// guest's total still finds a place.
QByteArray leader(int score)
{
    return QJsonDocument(QJsonObject{{"name", "Someone"}, {"score", score}, {"round", 3}, {"country", "Chile"},
                                     {"level", 2}, {"photourl", "Graphics/Avatar/male/1"}})
        .toJson(QJsonDocument::Compact);
}

// A seed whose first draw of 0-9 is (or is not) within the four chances in ten.
quint32 seedDrawing(bool withinFour)
{
    // Each candidate gets a new generator, so the answer holds for the first draw after seeding
    // only: a draw added before it in the results flow would shift the outcome. 0 to 3 are the
    // four chances in ten.
    for (quint32 s = 1;; ++s)
        if ((QRandomGenerator(s).bounded(10) <= 3) == withinFour)
            return s;
}

class Results : public ::testing::Test {
protected:
    // heldBack: the game reaches the stand-in through a proxy that can hold its replies back (`proxy`).
    void start(bool adverts = false, bool heldBack = false)
    {
        if (!GameFlow::service().ok())
            GTEST_SKIP() << GameFlow::service().failure().toStdString();
        cloud = std::make_unique<accountstest::CloudServer>();
        ASSERT_TRUE(cloud->ok()) << cloud->failure().toStdString();
        PreferenceStore::instance().deleteAll();
        if (heldBack)
            proxy = std::make_unique<orbtest::HoldProxy>(quint16(QUrl(cloud->url()).port()));
        const QString cloudUrl = proxy ? proxy->url() : cloud->url();
        flow = std::make_unique<GameFlow>([cloudUrl, adverts](QJsonObject& scene) {
            QJsonObject services = scene.value("Services").toObject();
            services.insert("CloudUrl", cloudUrl);
            scene.insert("Services", services);
            QJsonObject db = scene.value("DataBaseModel").toObject();
            db.insert("LeaderBoardMaxScoreRows", 3);
            scene.insert("DataBaseModel", db);
            QJsonObject ads = scene.value("AdMobController").toObject();
            ads.insert("EnableAdMob", adverts);
            scene.insert("AdMobController", ads);
        });
        results = SceneManager::instance().findObjectOfType<UIResultsFlow>();
        top = SceneManager::instance().findObjectOfType<UIUserTopInfoAndProgBars>();
        QObject::connect(results, &UIResultsFlow::interstitialRequested,
                         [this](int answered, int round, GameTypeEnum) { interstitials.append({answered, round}); });
        QObject::connect(results, &UIResultsFlow::rewardedAdvertRequested, [this] { ++advertsAsked; });
    }
    void TearDown() override
    {
        flow.reset();
        AuthClient::instance().release();
        DatabaseClient::release();
        accountstest::stepFrames(2);
        proxy.reset();
        cloud.reset();
    }

    // Plays a round (right answers as `right` says) and waits until its result panel is up.
    bool playToResult(const std::function<bool(int)>& right, int gameKind = 0)
    {
        // Gives false when the round could not be played or no result panel came up in time, so
        // callers wrap it in an assertion.
        flow->pressPlay(gameKind);
        if (!flow->playRound(right))
            return false;
        return flow->stepUntil([this] { return resultShowing(); }, 60 * 5);
    }
    bool resultShowing() const
    {
        const Panel* p = flow->ui()->currentActiveUI();
        // The result panels share the prefix Quiz, except the survival game over. No panel at all
        // counts as not showing.
        return p && (p->name().startsWith("Quiz") || p->name() == "GameOverSurvivalResultMenuPanel");
    }
    QString screen() const { return flow->ui()->currentActiveUI()->name(); }
    // The login panel opens as a sub-menu, so it is looked up among those and not as the active
    // panel.
    bool loginOpen() const { return flow->ui()->openSubMenuNames().contains("LoginPanel"); }
    DataController* data() const { return DataController::Instance(); }
    // Refers to the live game state. The tests copy Score before they go on, since the next round
    // sets it back to 0.
    const CurrentGameStat& game() const { return flow->game()->currentGameStat(); }
    // Gives the new user's uid, or an empty string when the request does not finish in time. The
    // uid is the key under which the tests look up the player's data, so call this before the
    // round whose saves are to be checked.
    QString signUp()
    {
        const Task<AuthResult> t = AuthClient::instance().createUserWithEmailAndPassword("player@example.com", "s3cret-pass");
        if (!accountstest::stepUntil([&t] { return t.isReady(); }, 20000))
            return {};
        const AuthResult r = t.result();
        EXPECT_TRUE(r.ok());
        // The sign-in notice reaches the game, then the user data sync runs.
        EXPECT_TRUE(accountstest::stepUntil([] { return AuthModel::Instance()->IsLoggedIn(); }, 20000));
        flow->advance(0.5);
        return r.user.uid;
    }

    std::unique_ptr<accountstest::CloudServer> cloud;
    std::unique_ptr<orbtest::HoldProxy> proxy;
    std::unique_ptr<GameFlow> flow;
    UIResultsFlow* results = nullptr;
    UIUserTopInfoAndProgBars* top = nullptr;
    QList<QPair<int, int>> interstitials;
    int advertsAsked = 0;
};

const auto allRight = [](int) { return true; };
const auto allWrong = [](int) { return false; };

TEST_F(Results, AScorelessRoundAddsSavesAndOffersNothing)
{
    start();
    results->seedRandom(seedDrawing(true));
    ASSERT_TRUE(playToResult(allWrong));
    EXPECT_EQ(screen(), "GameOverSurvivalResultMenuPanel");
    EXPECT_FALSE(results->doubleScoreClickable);
    // Six seconds give a late count, save or invitation the time to show up before the checks that
    // nothing happened.
    flow->advance(6.0);
    EXPECT_EQ(data()->UserTotalKP(), 0);
    EXPECT_EQ(results->TextScoreResultSurvival, "0");
    EXPECT_FALSE(loginOpen()) << "no invitation without a score, whatever the draw";
    EXPECT_TRUE(data()->JsonHighScores().isEmpty());
    EXPECT_TRUE(accountstest::adminGet(*cloud, "Leaders/rock").isNull());
}

class DoubleScore : public Results, public ::testing::WithParamInterface<bool> {};

TEST_P(DoubleScore, TwoTapsAndOneRewardAddTheRoundScoreExactlyOnceMore)
{
    const bool adverts = GetParam();
    start(adverts);
    ASSERT_TRUE(playToResult(allRight));
    const int score = game().Score;
    ASSERT_GT(score, 0);
    EXPECT_EQ(results->doubleScoreVisible, adverts);
    results->OnClick_DoubleScore();
    results->OnClick_DoubleScore();
    if (adverts) {
        EXPECT_EQ(advertsAsked, 1) << "the second tap asks for nothing";
        EventManager::TriggerEvent("EventGiveDoubleScore", {});
        EventManager::TriggerEvent("EventGiveDoubleScore", {}); // no longer listened to
    }
    // The game stands still while the advert is up, so the count ends that much later.
    flow->advance(adverts ? 12.0 : 6.0);
    EXPECT_EQ(data()->UserTotalKP(), 2 * score);
    EXPECT_EQ(game().TotalGameScore, 2 * score);
    EXPECT_EQ(results->TextScoreResultSurvival, QString::number(2 * score));
    EXPECT_EQ(top->totalKP(), 2 * score);
    EXPECT_TRUE(interstitials.isEmpty()) << "a count stopped by the tap asks for no interstitial";
}

INSTANTIATE_TEST_SUITE_P(Adverts, DoubleScore, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AdvertsOn" : "AdvertsOff"; });

TEST_F(Results, AnAdvertClosedWithoutARewardLetsTheButtonBeTappedAgain)
{
    start(true);
    ASSERT_TRUE(playToResult(allRight));
    const int score = game().Score;
    results->OnClick_DoubleScore();
    EXPECT_FALSE(results->doubleScoreClickable);
    results->DoubleScoreAdvertClosedWithoutReward();
    EXPECT_TRUE(results->doubleScoreClickable);
    results->OnClick_DoubleScore();
    EXPECT_EQ(advertsAsked, 2);
    // A handler added with each tap would make this one event pay twice, ending at three times the
    // score.
    EventManager::TriggerEvent("EventGiveDoubleScore", {});
    flow->advance(2.0);
    EXPECT_EQ(data()->UserTotalKP(), 2 * score) << "one handler however often the advert was asked for";
}

TEST_F(Results, AContinueHalfASecondAfterTheRewardKeepsTheDoubledPoints)
{
    start();
    ASSERT_TRUE(playToResult(allRight));
    const int score = game().Score;
    results->OnClick_DoubleScore();
    flow->advance(0.5);
    // Continues before the result's count is over, so the doubled points must already be booked
    // when the count is cut off.
    results->OnClick_ContinueSurivialGame();
    flow->advance(2.0);
    EXPECT_EQ(game().Round, 2);
    EXPECT_EQ(game().Score, 0);
    EXPECT_EQ(data()->UserTotalKP(), 2 * score);
    EXPECT_EQ(game().TotalGameScore, 2 * score) << "the game's total carries the doubled round into round 2";
}

TEST_F(Results, AFinishedCountAsksForOneInterstitialAndAStoppedOneForNone)
{
    start();
    ASSERT_TRUE(playToResult(allRight));
    const int answered = game().QuestionTotalAnswered;
    flow->advance(10.0);
    ASSERT_EQ(interstitials.size(), 1);
    EXPECT_EQ(interstitials[0], qMakePair(answered, 1));
    // The finished count leaves this counter at zero, which the end of the test relies on.
    EXPECT_EQ(game().QuestionAnsweredInLevel, 0);

    // Round 2, continued during the count's lead-in: the count stops and never touches round 3's game.
    results->OnClick_ContinueSurivialGame();
    ASSERT_TRUE(flow->playRound(allRight));
    ASSERT_TRUE(flow->stepUntil([this] { return resultShowing(); }, 60 * 5));
    flow->advance(0.5);
    EXPECT_TRUE(results->isCounting());
    results->OnClick_ContinueSurivialGame();
    EXPECT_FALSE(results->isCounting());
    ASSERT_TRUE(flow->waitQuestion());
    flow->answer(true);
    ASSERT_TRUE(flow->waitQuestion());
    // Gives round 2's count the time to end if it had gone on. That would have asked for a second
    // interstitial and set round 3's counter from 1 to 0.
    flow->advance(8.0);
    EXPECT_EQ(interstitials.size(), 1);
    EXPECT_EQ(game().Round, 3);
    EXPECT_EQ(game().QuestionAnsweredInLevel, 1);
    EXPECT_EQ(top->totalKP(), data()->UserTotalKP());
}

// The result's adverts through the advert controller and its house network, as the game ships (adverts on).
TEST_F(Results, TheDoubleScoreAdvertPaysOnlyWhenWatchedToItsEnd)
{
    start(true);
    ASSERT_TRUE(playToResult(allRight));
    const int score = game().Score;
    flow->advance(1.0);
    AdMobController* ads = AdMobController::Instance();
    ASSERT_TRUE(ads && ads->houseAdvert());
    results->OnClick_DoubleScore();
    ASSERT_TRUE(ads->houseAdvert()->visible());
    ads->houseAdvert()->OnClick_Close();
    flow->advance(0.5);
    EXPECT_TRUE(results->doubleScoreClickable) << "closed early: the button may be tapped again";
    // Closing early pays nothing, so the total is still one round's score; the advert that runs to
    // its end below pays and hides itself.
    EXPECT_EQ(game().TotalGameScore, score);

    flow->advance(1.0); // the next advert has loaded
    results->OnClick_DoubleScore();
    ASSERT_TRUE(ads->houseAdvert()->visible());
    flow->advance(8.0);
    EXPECT_FALSE(ads->houseAdvert()->visible());
    EXPECT_EQ(game().TotalGameScore, 2 * score);
    EXPECT_EQ(data()->UserTotalKP(), 2 * score);
}

TEST_F(Results, AFinishedCountShowsTheInterstitialAndAWheelTapStopsTheCountWithoutOne)
{
    start(true);
    // No invitation to sign in opens over the result (an interstitial would not open over it): the guest's
    // total does not make the board and the draw misses.
    ASSERT_TRUE(accountstest::adminPut(*cloud, "Leaders/rock/top", leader(1000000)));
    results->seedRandom(seedDrawing(false));
    ASSERT_TRUE(playToResult(allRight));
    ASSERT_GE(game().QuestionTotalAnswered, 5);
    AdMobController* ads = AdMobController::Instance();
    ASSERT_TRUE(flow->stepUntil([this] { return !interstitials.isEmpty(); }, 60 * 15));
    EXPECT_TRUE(ads->houseAdvert()->visible()) << "the round answered enough questions";
    flow->advance(6.0);

    results->OnClick_ContinueSurivialGame();
    ASSERT_TRUE(flow->playRound(allRight));
    ASSERT_TRUE(flow->stepUntil([this] { return resultShowing(); }, 60 * 5));
    flow->advance(0.5);
    ASSERT_TRUE(results->isCounting());
    FortuneWheelAccess* access = flow->ui()->fortuneWheel();
    access->OnClick_ShowRewardAdForFortuneWheel(access->bridge(screen()));
    EXPECT_FALSE(results->isCounting());
    EXPECT_EQ(results->TextScoreResultSurvival, QString::number(game().Score)) << "the final score at once";
    flow->advance(10.0);
    EXPECT_EQ(interstitials.size(), 1) << "the stopped count asks for no interstitial";
}

TEST_F(Results, TheWheelFromAContinueResultGoesOnIntoTheNextRoundWithTheWonPowerUp)
{
    start(false);
    ASSERT_TRUE(playToResult(allRight));
    ASSERT_EQ(screen(), "QuizSurvivalContinueMenuPanel");
    flow->advance(1.0);
    FortuneWheelManager* wheel = SceneManager::instance().findObjectOfType<FortuneWheelManager>();
    wheel->settings().SpinResult = 1; // one skip-question
    FortuneWheelAccess* access = flow->ui()->fortuneWheel();
    ASSERT_TRUE(access->bridge(screen())->CanvasGroupFortuneWheelButton);
    access->OnClick_ShowRewardAdForFortuneWheel(access->bridge(screen())); // a fresh install: the spin is free
    flow->advance(1.0);
    ASSERT_EQ(screen(), "FortuneWheelPanel");
    // Read before the spin, since both the new round's own skip and the won one are added after
    // it.
    const int skipsBefore = game().PowerUpsAddon.SkipQuestion;
    wheel->OnClick_TurnWheel();
    flow->advance(12.0);
    ASSERT_TRUE(wheel->rewardPopupVisible());
    wheel->OnClick_GetReward();
    flow->advance(1.0);
    EXPECT_EQ(game().Round, 2);
    EXPECT_EQ(screen(), "GamePlayPanel");
    EXPECT_EQ(game().PowerUpsAddon.SkipQuestion, skipsBefore + 2) << "one more for the round, one won";
    EXPECT_EQ(wheel->PowerUpsToAdd, PowerUpsAddon()) << "the bank went into the round";
}

// One guest round: the invitation comes if the total would enter the board, or else if the draw
// hits. The global notice goes with the first reason only.
struct GuestCase {
    const char* name;
    bool boardFull;   // three better scores: the guest's total would not enter
    bool drawWithinFour;
    bool invited;
    bool globalNotice;
};

class GuestPrompt : public Results, public ::testing::WithParamInterface<GuestCase> {};

TEST_P(GuestPrompt, FollowsTheBoardAndTheDraw)
{
    const GuestCase& c = GetParam();
    start();
    if (c.boardFull) {
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(accountstest::adminPut(*cloud, QString("Leaders/rock/other%1").arg(i), leader(5000 + i)));
    }
    results->seedRandom(seedDrawing(c.drawWithinFour));
    log::Capture lines;
    ASSERT_TRUE(playToResult(allRight));
    ASSERT_TRUE(accountstest::stepUntil([&] { return lines.contains("Lowest score for the genre"); }, 20000));
    flow->advance(1.0); // the invitation slides in
    EXPECT_EQ(loginOpen(), c.invited);
    // The invitation's notices belong to the login panel.
    const UILoginManager* login = UILoginManager::Instance();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->PanelGloalScoreNotify, c.globalNotice);
    EXPECT_EQ(login->PanelLoginBenefitsNotify, c.invited && !c.globalNotice);
    EXPECT_EQ(AuthModel::Instance()->IsNewGlobalHighScoreWithoutLogin, c.globalNotice);
    EXPECT_EQ(results->TextNewLeaderBoardRoundScore, c.globalNotice);
}

// QualifyingTotal is given a draw that misses, so its invitation can only come from the board.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuestPrompt,
    ::testing::Values(GuestCase{"QualifyingTotal", false, false, true, true},
                      GuestCase{"NotQualifyingAndTheDrawHits", true, true, true, false},
                      GuestCase{"NotQualifyingAndTheDrawMisses", true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Results, ASignedInPlayersRoundGoesToTheBoardAndTheirStats)
{
    start();
    const QString uid = signUp();
    ASSERT_FALSE(uid.isEmpty());
    // The profile the sign-up screens would have saved: the experience leaderboard lists players with one.
    ASSERT_TRUE(accountstest::adminPut(*cloud, "users/" + uid + "/info", R"({"name":"Me","country":"Chile"})"));
    ASSERT_TRUE(playToResult(allRight));
    const int score = game().Score;
    // Saves reach the server some time after the panel is up, so both are polled. The account is
    // new, so its stored TotalKP equals this one round's score.
    EXPECT_TRUE(accountstest::stepUntil([&] { return !accountstest::adminGet(*cloud, "Leaders/rock/" + uid).isNull(); }, 20000));
    EXPECT_EQ(accountstest::adminGet(*cloud, "Leaders/rock/" + uid).toObject().value("score").toInt(), score);
    EXPECT_TRUE(accountstest::stepUntil(
        [&] { return accountstest::adminGet(*cloud, "users/" + uid + "/stat").toObject().value("TotalKP").toInt() == score; },
        20000));
    EXPECT_TRUE(accountstest::stepUntil([&] { return top->userXPRanking() == "1"; }, 20000));
    EXPECT_FALSE(loginOpen());
}

TEST_F(Results, ABoardAnswerAfterAQuickContinueShowsNoHighScoreInTheNextRound)
{
    start(false, true);
    ASSERT_FALSE(signUp().isEmpty());
    proxy->holdReplies(true);
    ASSERT_TRUE(playToResult(allRight));
    ASSERT_TRUE(accountstest::stepUntil([&] { return proxy->heldReplies() > 0; }));
    results->OnClick_ContinueSurivialGame();
    flow->advance(0.5);
    proxy->holdReplies(false);
    ASSERT_TRUE(accountstest::stepUntil([] { return HttpClient::inFlight() == 0; }, 20000));
    flow->advance(1.0);
    EXPECT_EQ(game().Round, 2);
    EXPECT_FALSE(results->TextNewLeaderBoardRoundScore) << "the high-score effect played after its result had gone";
}

TEST_F(Results, TheDoubledScoresSubmissionRacingTheRoundsOwnLeavesTheDoubledScoreOnTheBoard)
{
    start(false, true);
    const QString uid = signUp();
    ASSERT_FALSE(uid.isEmpty());
    // The round's own submission waits in the proxy while the reward sends the doubled one.
    proxy->holdReplies(true);
    ASSERT_TRUE(playToResult(allRight));
    const int score = game().Score;
    ASSERT_GT(score, 0);
    ASSERT_TRUE(accountstest::stepUntil([&] { return proxy->heldReplies() > 0; }));
    results->OnClick_DoubleScore();
    flow->advance(0.5);
    proxy->holdReplies(false);
    ASSERT_TRUE(accountstest::stepUntil([] { return HttpClient::inFlight() == 0; }, 20000));
    flow->advance(2.0);
    ASSERT_TRUE(accountstest::stepUntil([] { return HttpClient::inFlight() == 0; }, 20000));
    EXPECT_EQ(accountstest::adminGet(*cloud, "Leaders/rock/" + uid).toObject().value("score").toInt(), 2 * score)
        << "the round's own score replaced the doubled one";
    for (const DialogPopup* d : flow->ui()->dialogs())
        EXPECT_NE(d->type(), EnumDialogMessageType::NoInternet) << d->rawText().toStdString();
}

TEST_F(Results, AFailedBoardSaveSaysSoAndShowsNoHighScore)
{
    start();
    ASSERT_FALSE(signUp().isEmpty());
    cloud->stop();
    ASSERT_TRUE(playToResult(allRight));
    ASSERT_TRUE(accountstest::stepUntil([] { return HttpClient::inFlight() == 0; }, 30000));
    flow->advance(1.0);
    bool told = false;
    for (const DialogPopup* d : flow->ui()->dialogs())
        told = told || (d->type() == EnumDialogMessageType::NoInternet && d->rawText() == DataBaseModel::SaveFailedText());
    EXPECT_TRUE(told) << "the player was not told that nothing was saved";
    EXPECT_FALSE(results->TextNewLeaderBoardRoundScore);
}

// ---- Artist levels --------------------------------------------------------------------------------------

struct ArtistCase {
    const char* name;
    int challengeLevel;
    bool completedBefore;
    int playerLevel;
    bool pass;
    // Compared with the player's totals directly, which works because the test sets both to zero
    // before the round.
    int addedTotal;
    int addedLevelKP;
    const char* panel;
    int storedLevel;   // 0: nothing stored
};

class ArtistResults : public Results, public ::testing::WithParamInterface<ArtistCase> {};

TEST_F(Results, TheChallengeListIsReadAgainOnlyOnceTheLevelIsStored)
{
    start(false, true);
    const QString uid = signUp();
    ASSERT_FALSE(uid.isEmpty());
    UserArtistChallengesClass challenge;
    challenge.mbid = orb::testing::kArtist;
    challenge.name = "Artist One";
    challenge.level = 2;
    challenge.genre_tag_id = 2;
    challenge.enumChallengeType = EnumChallengeType::Progress;
    ChallengesManager* challenges = ChallengesManager::Instance();
    challenges->ArtistSelectedChallengeClass = challenge;
    challenges->isRefreshChallengesRow = false;
    proxy->holdWrites(true);
    ASSERT_TRUE(playToResult(allRight, int(GameTypeEnum::Artist)));
    ASSERT_TRUE(accountstest::stepUntil([&] { return proxy->heldWrites() > 0; }, 20000));
    flow->advance(1.0);
    EXPECT_FALSE(challenges->isRefreshChallengesRow) << "the list would be read before the new level is stored";
    proxy->holdWrites(false);
    const QString path = "users/" + uid + "/challenges/artists/" + orb::testing::kArtist;
    ASSERT_TRUE(accountstest::stepUntil([&] { return accountstest::adminGet(*cloud, path).isObject(); }, 20000));
    ASSERT_TRUE(accountstest::stepUntil([&] { return challenges->isRefreshChallengesRow; }, 20000));
}

TEST_P(ArtistResults, FollowTheLevelTable)
{
    const ArtistCase& c = GetParam();
    start();
    const QString uid = signUp();
    // Set after signUp() has waited for the user data sync, so that the sync does not come after
    // these values.
    data()->setUserLevel(c.playerLevel);
    data()->setUserLevelKP(0);
    data()->setUserTotalKP(0);
    top->InitTopProfileButton();
    UserArtistChallengesClass challenge;
    challenge.mbid = orb::testing::kArtist;
    challenge.name = "Artist One";
    challenge.level = c.challengeLevel;
    challenge.genre_tag_id = 2;
    challenge.enumChallengeType = c.completedBefore ? EnumChallengeType::Completed : EnumChallengeType::Progress;
    // Has to be chosen before the artist round starts, as the round is played for the selected
    // challenge.
    ChallengesManager::Instance()->ArtistSelectedChallengeClass = challenge;
    ASSERT_TRUE(playToResult(c.pass ? allRight : allWrong, int(GameTypeEnum::Artist)));
    EXPECT_EQ(screen(), c.panel);
    EXPECT_EQ(data()->UserTotalKP(), c.addedTotal);
    EXPECT_EQ(data()->UserLevelKP(), c.addedLevelKP);
    const QString path = "users/" + uid + "/challenges/artists/" + orb::testing::kArtist;
    if (c.storedLevel == 0) {
        // That nothing is stored cannot be waited for, so a second is given before looking; a
        // stored level is polled instead.
        flow->advance(1.0);
        EXPECT_TRUE(accountstest::adminGet(*cloud, path).isNull());
    } else {
        EXPECT_TRUE(accountstest::stepUntil([&] { return !accountstest::adminGet(*cloud, path).isNull(); }, 20000));
        EXPECT_EQ(accountstest::adminGet(*cloud, path).toObject().value("level").toInt(), c.storedLevel);
    }
}

// Passing level n stores n + 1: 3 gives 4, and 5 gives 6 with the completed panel. The total
// doubles with the level: 800, 1600, 3200. The replay of level 4 adds 1600 to the total but leaves
// 240 level points, and the failed round adds and stores nothing.
INSTANTIATE_TEST_SUITE_P(
    Levels, ArtistResults,
    ::testing::Values(ArtistCase{"Level3AtPlayerLevel4", 3, false, 4, true, 800, 792, "QuizArtistContinueMenuPanel", 4},
                      ArtistCase{"Level5IsMastered", 5, false, 1, true, 3200, 600 - 600, "QuizArtistCompletedPanel", 6},
                      ArtistCase{"ACompletedReplayEarnsTheFirstShare", 4, true, 2, true, 1600, 240, "QuizArtistContinueMenuPanel", 5},
                      ArtistCase{"AFailedLevelSavesNothing", 2, false, 3, false, 0, 0, "QuizArtistGameOverMenuPanel", 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
