#include "results/uiresultsflow.h"

#include "accountscreens/uiloginmanager.h"
#include "accounts/analyticsmodel.h"
#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "challenges/challengesmanager.h"
#include "challenges/uiartistchallengemanager.h"
#include "core/datacontroller.h"
#include "core/eventmanager.h"
#include "core/scenetext.h"
#include "engine/scene/scene.h"
#include "core/soundcontroller.h"
#include "gameplay/gamecontroller.h"
#include "engine/base/ids.h"
#include "engine/base/log.h"
#include "engine/time/tween.h"
#include "core/experience.h"
#include "progression/highscoremanager.h"
#include "progression/uiusertopinfo.h"
#include "results/uireportcontroller.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {
const QString kSurvivalGameOver = QStringLiteral("GameOverSurvivalResultMenuPanel");
const QString kSurvivalContinue = QStringLiteral("QuizSurvivalContinueMenuPanel");
const QString kArtistGameOver = QStringLiteral("QuizArtistGameOverMenuPanel");
const QString kArtistContinue = QStringLiteral("QuizArtistContinueMenuPanel");
const QString kArtistCompleted = QStringLiteral("QuizArtistCompletedPanel");
// The screenChanged handler uses this list to tell whether the player is still on a result. A
// result panel missing here would be treated as leaving the result as soon as it became the active
// screen.
const QStringList kResultPanels{kSurvivalGameOver, kSurvivalContinue, kArtistGameOver, kArtistContinue, kArtistCompleted};
const QString kDoubleScoreEvent = QStringLiteral("EventGiveDoubleScore");
// Progress saved for a level above this would mark a challenge beyond completed.
constexpr int kCompletedArtistChallengeLevel = 6;

void playSound(const char* key)
{
    if (SoundController* s = SoundController::Instance())
        s->PlaySound(QString::fromLatin1(key));
}

// Without an auth model the player counts as a guest.
bool signedIn() { return AuthModel::Instance() && AuthModel::Instance()->IsLoggedIn(); }
QString signedInUserId() { return AuthModel::Instance() ? AuthModel::Instance()->UserLoginDetails.userId : QString(); }
} // namespace

UIResultsFlow::UIResultsFlow(QObject* parent) : Component(parent), report_(new UIReportController(this))
{
    setObjectName(QStringLiteral("UIResultsFlow"));
}

void UIResultsFlow::start()
{
    SceneManager& scenes = SceneManager::instance();
    ui_ = scenes.findObjectOfType<UIController>();
    game_ = scenes.findObjectOfType<GameController>();
    topBar_ = scenes.findObjectOfType<UIUserTopInfoAndProgBars>();
    // However the player leaves a result (a button, the back key, the wheel), its visit ends: its counts,
    // effects, reward subscription and the answers it waits for end with it.
    connect(ui_, &UIController::screenChanged, this, [this] {
        if (visit_.isOpen() && ui_->currentActiveUI() && !kResultPanels.contains(ui_->currentActiveUI()->name()))
            leaveResult();
    });
    connect(ui_, &UIController::closingResultPopup, this, [this] { topBar_->IsShowScoreAndNameAtTopOfCanvas(false); });
}

QString UIResultsFlow::minutesAndSeconds(float seconds)
{
    // The fraction is cut off and minutes wrap at the hour: 125.9 s gives "02:05", and so does
    // 3725 s, because 62 minutes become 2.
    const qint64 whole = qint64(seconds);
    return QStringLiteral("%1:%2").arg((whole / 60) % 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

void UIResultsFlow::setText(TextMember text, const QString& value)
{
    // The member pointer lets one counting coroutine write to either the survival or the artist
    // score.
    this->*text = value;
    emit changed();
}

// ---- Survival -------------------------------------------------------------------------------------------

void UIResultsFlow::ShowSurvivalQuizResultMenuAsync(CurrentGameStat& stat, const QList<VideoPolling>& videoSlots)
{
    doubleScoreClickable = false;
    lastGameStat_ = &stat;
    ResultGameOverPopUpInnerPanel = ResultContiunePopUpInnerPanel = false;
    StopScoreCounts();
    if (AuthModel* auth = AuthModel::Instance())
        auth->IsNewGlobalHighScoreWithoutLogin = false;
    if (UILoginManager* login = UILoginManager::Instance())
        login->ShowNotice(UILoginManager::Notice::None);
    TextNewLeaderBoardRoundScore = false;
    visit_.begin();

    TextTitleRoundXCompletedCurvedPopup = tr("ROUND %1 COMPLETE").arg(stat.Round);
    topBar_->ShowTextTotalXPScore(true);
    TextScoreResultSurvival = QStringLiteral("0");
    TextTotalRoundsScore = QString::number(stat.TotalGameScore - stat.Score);

    const int answered = stat.QuestionTotalAnswered, round = stat.Round;
    const GameTypeEnum kind = stat.GameType;
    startCount(stat.Score, &UIResultsFlow::TextScoreResultSurvival, 0, true, [this, answered, round, kind] {
        emit interstitialRequested(answered, round, kind);
        lastGameStat_->QuestionAnsweredInLevel = 0;
    });

    TextCorrectAnswers = QString::number(stat.Correct);
    TextWrongAnswers = QString::number(stat.Wrong);
    TextGenreAnswers = genreName(enumName(stat.GameGenre));
    TextTotalTimeAnswers = minutesAndSeconds(stat.TotalTime);

    if (stat.GameStatus == GameStatusEnum::Finished) {
        if (AnalyticsModel* analytics = AnalyticsModel::Instance())
            analytics->SetGamePlayEnd(stat.GameType, enumName(ui_->selectedGameGenre), stat.QuestionTotalAnswered,
                                      stat.Correct, stat.Wrong, stat.Score, stat.Round);
        // The end of a survival game is where its total joins the device's own high scores.
        if (HighScoreManager* scores = HighScoreManager::Instance())
            scores->SaveNewScoreIntoDataController(stat.Round, stat.TotalGameScore, stat.GameGenre);
        TextLifeBonus = false;
        openResult(kSurvivalGameOver, videoSlots);
        ResultGameOverPopUpInnerPanel = true;
    } else {
        TextLifeBonus = true;
        openResult(kSurvivalContinue, videoSlots);
        ResultContiunePopUpInnerPanel = true;
    }
    topBar_->IsShowScoreAndNameAtTopOfCanvas(true);
    ui_->SubMenuSlide(ui_->panel(QStringLiteral("ResultTriviaGamePopUp")));

    enableDoubleScore();
    if (stat.Score == 0)
        doubleScoreClickable = false;
    emit changed();
    CheckAndSetDatabaseAndLeaderBoardStatusForSurvival({stat.Score, stat.TotalGameScore, stat.Round, stat.GameGenre});
}

void UIResultsFlow::openResult(const QString& panel, const QList<VideoPolling>& videoSlots)
{
    // The report is built before the slide, so its rows and panel name are in place when the panel
    // comes in.
    report_->GenerateResultReport(videoSlots, 0, panel);
    ui_->SlideMenus(ui_->panel(panel));
    ui_->SubMenuSlide(ui_->panel(QStringLiteral("AnswerReportSubPanel")));
}

void UIResultsFlow::CheckAndSetDatabaseAndLeaderBoardStatusForSurvival(const RoundResult& round)
{
    if (round.Score <= 0)
        return;
    DataController* data = DataController::Instance();
    data->AddScoreToTotalKP(round.Score);
    DataBaseModel* db = DataBaseModel::Instance();
    if (!db)
        return;
    if (signedIn()) {
        // The effect belongs to this result; the failure concerns the player wherever he is by then.
        const auto effect = visit_.guard([this] { popUpNewHighScore(); });
        db->AddLeaderBoardNewScoreAsync(round.TotalGameScore, round.Round, data->UserLevel(), round.GameGenre,
                                        AuthModel::Instance()->playerScope().guard([this, effect](BoardSubmission outcome) {
                                            log::info(QStringLiteral("AddLeaderBoardNewScore result=%1")
                                                          .arg(outcome == BoardSubmission::Entered));
                                            if (outcome == BoardSubmission::Entered)
                                                effect();
                                            else if (outcome == BoardSubmission::Failed)
                                                ui_->InstantiateDialogPopUp(DataBaseModel::SaveFailedText(),
                                                                            EnumDialogMessageType::NoInternet);
                                        }));
        topBar_->SaveUserDataAndUpdateTopXPRank();
        return;
    }
    db->CheckLowestGenreScoreForNotLoggedInUser(round.TotalGameScore, round.GameGenre, visit_.guard([this](bool wouldEnter) {
        if (wouldEnter) {
            if (AuthModel* auth = AuthModel::Instance())
                auth->IsNewGlobalHighScoreWithoutLogin = true;
            topBar_->FlashImageTopMenuScore();
            popUpNewHighScore();
            if (settings_.IsShowLoginIfNewTotalScoreAndNotLoggedIn)
                showLoginNotice(UILoginManager::Notice::GlobalScore);
        } else if (rng_.bounded(10) <= 3 && doubleScoreClickable) {
            showLoginNotice(UILoginManager::Notice::Benefits);
        }
    }));
}

void UIResultsFlow::showLoginNotice(UILoginManager::Notice notice)
{
    if (UILoginManager* login = UILoginManager::Instance()) {
        // The notice is chosen before the panel is shown, so the panel does not appear with an
        // earlier one.
        login->ShowNotice(notice);
        login->ShowLoginPanel();
    }
}

void UIResultsFlow::popUpNewHighScore()
{
    playSound("new_high_score");
    TextNewLeaderBoardRoundScore = true;
    emit changed();
    blink("newHighScoreColor", QColor(0xffd23f), 0.15, 10, 1.0);
}

void UIResultsFlow::blink(const char* property, QColor rest, double step, int times, double delay)
{
    // A blink still running ends first, so the text always comes back to its own colour.
    const QString id = QStringLiteral("results_blink_") + QLatin1String(property);
    // The id contains the property name, so a new blink replaces one on the same colour and leaves
    // a blink on the other colour running.
    tweens::kill(id, true);
    // One blink is a step to black and a step back, hence twice as many loops as blinks: 10 blinks
    // of 0.15 s steps take 20 loops, about 3 s after the delay. The resting colour is set
    // explicitly at the end, so it does not depend on the colour the tween started from.
    tweens::to(this, property, QColor(Qt::black), step)
        .loops(2 * times, Loop::PingPong)
        .delay(delay)
        .id(id)
        .linkTo(this)
        .onComplete([this, property, rest] { setProperty(property, rest); });
}

// ---- Artist ---------------------------------------------------------------------------------------------

void UIResultsFlow::ShowArtistQuizResultMenu(CurrentGameStat& stat, const UserArtistChallengesClass& challenge,
                                             const QList<VideoPolling>& videoSlots)
{
    lastGameStat_ = &stat;
    StopScoreCounts();
    visit_.begin();
    doubleScoreVisible = doubleScoreClickable = false;
    if (UILoginManager* login = UILoginManager::Instance())
        login->ShowNotice(UILoginManager::Notice::None);
    topBar_->ShowTextTotalXPScore(true);
    artistName = challenge.name;
    artistLevelText = tr("LEVEL %1").arg(stat.Round);
    DataController* data = DataController::Instance();

    if (stat.GameStatus == GameStatusEnum::Finished) {
        if (AnalyticsModel* analytics = AnalyticsModel::Instance())
            analytics->SetArtistChallengeEnd(challenge.name, challenge.genre_tag_id, stat.QuestionTotalAnswered,
                                             stat.Correct, stat.Wrong, challenge.level, data->UserLevel());
        scoreResultArtistVisible = false;
        emit changed();
        if (UIArtistChallengeManager* screens = UIArtistChallengeManager::Instance())
            screens->FillDataGameOverGamePanel(challenge, stat.Round);
        openResult(kArtistGameOver, videoSlots);
        return;
    }

    log::info(QStringLiteral("gameStat.TotalGameScorre=%1").arg(stat.TotalGameScore));
    data->AddScoreToTotalKP(stat.TotalGameScore);
    const int n = experience::artistShareLevel(stat.Round, challenge.enumChallengeType == EnumChallengeType::Completed);
    topBar_->UpdateTopProfileKPButton(
        experience::artistLevelKP(UserArtistChallengesClass::GerRankPercentageForLevel(n), topBar_->GetKPProgressBarMax()));

    scoreResultArtistVisible = true;
    TextScoreResultArtist = QStringLiteral("0");
    const int answered = stat.QuestionTotalAnswered, round = stat.Round;
    const GameTypeEnum kind = stat.GameType;
    startCount(stat.TotalGameScore, &UIResultsFlow::TextScoreResultArtist, 0, false, [this, answered, round, kind] {
        log::info(QStringLiteral("ExecuteInterstitial!! %1").arg(answered));
        emit interstitialRequested(answered, round, kind);
        lastGameStat_->QuestionAnsweredInLevel = 0;
    });

    const UserFireBaseArtistChallengesClass progress{challenge.name, stat.Round + 1, challenge.genre_tag_id};
    if (signedIn() && progress.level <= kCompletedArtistChallengeLevel + 1) {
        // The challenge list reads the progress again only once it is stored, or it would show the old level.
        if (const auto mbid = checkId(IdKind::ArtistId, challenge.mbid); mbid && DataBaseModel::Instance())
            AuthModel::Instance()->playerScope().then(
                DataBaseModel::Instance()->SaveChallengesToUser(signedInUserId(), *mbid, progress), [this](bool saved) {
                    if (!saved)
                        ui_->InstantiateDialogPopUp(DataBaseModel::SaveFailedText(), EnumDialogMessageType::NoInternet);
                    else if (ChallengesManager* challenges = ChallengesManager::Instance())
                        challenges->SetIsRefreshChallengesRow(true);
                });
    }
    emit changed();
    if (UIArtistChallengeManager* screens = UIArtistChallengeManager::Instance()) {
        if (stat.Round < 5)
            screens->FillDataContinueGamePanel(challenge, stat.Round);
        else
            screens->FillDataArtistCompletedMasterPanel(challenge, stat.Round);
    }
    openResult(stat.Round < 5 ? kArtistContinue : kArtistCompleted, videoSlots);
    if (!signedIn() && settings_.IsShowLoginIfNextLevelOnChallenges)
        showLoginNotice(UILoginManager::Notice::ChallengeBenefits);
    topBar_->SaveUserDataAndUpdateTopXPRank();
    playSound("fireworks");
}

// ---- Counting -------------------------------------------------------------------------------------------

void UIResultsFlow::startCount(int to, TextMember text, int from, bool isAddToTotalRoundsScore,
                               std::function<void()> finished)
{
    const quint64 key = ++lastCountKey_;
    const RoutineHost::Id id =
        visit_.start(AddScoreToExperience(key, to, text, from, isAddToTotalRoundsScore, std::move(finished)));
    if (visit_.isRunning(id))
        counts_.append({key, id, text, to});
}

Routine UIResultsFlow::AddScoreToExperience(quint64 key, int to, TextMember text, int from, bool isAddToTotalRoundsScore,
                                            std::function<void()> finished)
{
    // Nothing is counted for the first 1.25 s. After the last point two more waits follow, so the
    // follow-up runs at least 1.7 s after the count is complete.
    co_await endOfFrame();
    co_await waitSeconds(1.25);
    if (to == 0) {
        playSound("no_score");
        co_await nextFrame();
    }
    int counter = from;
    double interval = experience::kFirstCountInterval;
    while (counter < to) {
        playSound("score_rise_beep");
        topBar_->AddScoreToTextTotalXPScore();
        // The total is read back from its own text and raised by one, so that text must hold a
        // plain number; toInt turns anything else into 0.
        if (isAddToTotalRoundsScore)
            setText(&UIResultsFlow::TextTotalRoundsScore, QString::number(TextTotalRoundsScore.toInt() + 1));
        // Once the interval is no longer above zero the wait is skipped, and the remaining points
        // are counted in one go.
        if (interval > 0)
            co_await waitSeconds(interval);
        ++counter;
        setText(text, QString::number(counter));
        interval = experience::nextCountInterval(interval);
    }
    co_await waitSeconds(0.7);
    if (to > 0) {
        setText(text, QString::number(to));
        blink("scoreColor", QColor(Qt::white), 0.035, 10, 0.0);
    }
    co_await waitSeconds(1.0);
    // Only a count that ran to its end gets here: one stopped by hand never reaches its follow-up.
    counts_.removeIf([key](const Count& c) { return c.key == key; });
    // The count has left the list by now, so code reached from the follow-up sees isCounting
    // without it. The doubled count passes an empty function and so requests no interstitial of
    // its own.
    if (finished)
        finished();
}

void UIResultsFlow::StopScoreCounts()
{
    if (counts_.isEmpty())
        return;
    for (const Count& c : std::as_const(counts_)) {
        visit_.stop(c.id);
        this->*c.text = QString::number(c.to);
    }
    counts_.clear();
    topBar_->SetScoreToTextTotalXPScore(DataController::Instance()->UserTotalKP());
    emit changed();
}

// ---- Double score ---------------------------------------------------------------------------------------

void UIResultsFlow::enableDoubleScore()
{
    // Visibility follows the advert switch, but clickability does not: with adverts off a call to
    // OnClick_DoubleScore still grants the reward.
    doubleScoreVisible = settings_.EnableAdMob;
    doubleScoreClickable = true;
    emit changed();
}

void UIResultsFlow::OnClick_DoubleScore()
{
    // One reward per result: the button stays unclickable from the tap until the advert ends without one.
    if (!visit_.isOpen() || !doubleScoreClickable || !lastGameStat_)
        return;
    doubleScoreClickable = false;
    emit changed();
    if (isCounting()) {
        log::info(QStringLiteral("taskInterstitial running, stopping!!"));
        StopScoreCounts();
        UpdateRoundScoreTextAndGameScore(lastGameStat_->Score, lastGameStat_->TotalGameScore);
    }
    if (!settings_.EnableAdMob) {
        EventGiveDoubleScore({});
        return;
    }
    if (!doubleScoreSubscribed_) {
        EventManager::StartListening(kDoubleScoreEvent, this, &UIResultsFlow::EventGiveDoubleScore);
        doubleScoreSubscribed_ = true;
    }
    emit rewardedAdvertRequested(QStringLiteral("RewardAdDoubleScore"));
}

void UIResultsFlow::DoubleScoreAdvertClosedWithoutReward()
{
    if (!visit_.isOpen() || !doubleScoreSubscribed_)
        return;
    doubleScoreClickable = true;
    emit changed();
}

void UIResultsFlow::unsubscribeDoubleScore()
{
    if (!doubleScoreSubscribed_)
        return;
    EventManager::StopListening(kDoubleScoreEvent, this, &UIResultsFlow::EventGiveDoubleScore);
    doubleScoreSubscribed_ = false;
}

void UIResultsFlow::EventGiveDoubleScore(const QVariant&)
{
    log::info(QStringLiteral("double score event!!!!!!"));
    unsubscribeDoubleScore();
    doubleScoreClickable = false;
    emit changed();
    if (!lastGameStat_)
        return;
    // The reward counts at once (a Continue right after must not lose it): the round's score again into
    // experience, the game's new total on the boards and, for a finished game, on the device's list. Only
    // the top bar's rise waits for the count on screen.
    CurrentGameStat& stat = *lastGameStat_;
    const int earned = stat.Score;
    startCount(2 * earned, &UIResultsFlow::TextScoreResultSurvival, earned, true, {});
    stat.TotalGameScore += earned;
    if (stat.GameStatus == GameStatusEnum::Finished)
        if (HighScoreManager* scores = HighScoreManager::Instance())
            scores->RaiseSavedScore(stat.Round, stat.TotalGameScore - earned, stat.TotalGameScore, stat.GameGenre);
    CheckAndSetDatabaseAndLeaderBoardStatusForSurvival({earned, stat.TotalGameScore, stat.Round, stat.GameGenre});
    visit_.after(1.5, [this, earned] { topBar_->UpdateTopProfileKPButton(earned); }, Clock::Real);
}

void UIResultsFlow::UpdateRoundScoreTextAndGameScore(int round, int total)
{
    TextTotalRoundsScore = QString::number(total);
    // The top bar shows lifetime experience from storage, not the game's total passed in.
    topBar_->SetScoreToTextTotalXPScore(DataController::Instance()->UserTotalKP());
    TextScoreResultSurvival = QString::number(round);
    emit changed();
}

// ---- Leaving --------------------------------------------------------------------------------------------

void UIResultsFlow::leaveResult()
{
    if (!visit_.isOpen())
        return;
    StopScoreCounts();
    visit_.end();
    tweens::kill(QStringLiteral("results_blink_newHighScoreColor"), true);
    unsubscribeDoubleScore();
    doubleScoreClickable = false;
    TextNewLeaderBoardRoundScore = false;
    topBar_->IsShowScoreAndNameAtTopOfCanvas(false);
    emit changed();
}

void UIResultsFlow::OnClick_ContinueSurivialGame()
{
    // The result is closed before the game moves on, so its counts are settled while the
    // statistics still belong to the finished round.
    leaveResult();
    game_->OnClick_ContinueSurivialGame();
}

void UIResultsFlow::OnClick_ContinueArtistGame()
{
    leaveResult();
    scoreResultArtistVisible = false;
    // leaveResult has already emitted its own signal, so hiding the artist score needs another one
    // to reach the bindings.
    emit changed();
    game_->OnClick_ContinueArtistGame();
}

void UIResultsFlow::OnClick_PlayAgain()
{
    leaveResult();
    ui_->OnClick_ReplayGame();
}

void UIResultsFlow::OnClick_MainMenu()
{
    leaveResult();
    ui_->ShowMainMenu();
}

void UIResultsFlow::OnClick_HighScores()
{
    leaveResult();
    if (HighScoreManager* scores = HighScoreManager::Instance())
        scores->AddScoresToHighScorePanel();
    // An unfinished game is cleared here because this button leads away from it without going
    // through a continue or replay handler.
    game_->ClearGameIfInterruptedWhilePlaying();
    ui_->SlideMenus(ui_->panel(QStringLiteral("HighScorePanel")));
}

} // namespace orb
