#include "gameplay/gamecontroller.h"

#include "gameplay/powerupscontroller.h"
#include "gameplay/roundsource.h"

#include <cmath>

#include "accounts/firebasemanager.h"
#include "core/eventmanager.h"
#include "engine/scene/scene.h"
#include "core/soundcontroller.h"
#include "core/utilitiescontroller.h"
#include "engine/device/device.h"
#include "engine/time/gameloop.h"
#include "engine/time/wallclock.h"
#include "engine/base/ids.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "engine/time/tween.h"
#include "gameplay/chosenchallenge.h"
#include "gameplay/gamemenus.h"
#include "gameplay/gameplayscreen.h"
#include "gameplay/gametopbar.h"
#include "gameplay/powerupbank.h"
#include "gameplay/roundresults.h"
#include "services/apiquestioncontroller.h"
#include "video/videopollingcontroller.h"

namespace orb {

namespace {
const QString kGamePlayPanel = QStringLiteral("GamePlayPanel");
const QString kAnswerReport = QStringLiteral("AnswerReportSubPanel");

// Does nothing when there is no SoundController, so callers can play effects without checking for
// one.
void playSound(const char* key)
{
    if (SoundController* s = SoundController::Instance())
        s->PlaySound(QString::fromLatin1(key));
}

// Rounds to 2 decimals with halves going to the even neighbour.
float roundHalfEven2(float v) { return float(std::nearbyint(double(v) * 100.0) / 100.0); }
} // namespace

GameController::GameController(QObject* parent) : Component(parent) { setObjectName(QStringLiteral("GameController")); }

// First attempt at finding the pool; start() looks again if nothing was found here.
void GameController::awake() { pool_ = SceneManager::instance().findObjectOfType<VideoPollingController>(); }

void GameController::start()
{
    // Settings arrive after creation, so the music switch is honoured here.
    if (settings_.NoMusic)
        if (SoundController* s = SoundController::Instance())
            s->StopActiveMusic();
    Device::instance().keepScreenAwake(true);
    SceneManager& scenes = SceneManager::instance();
    if (Scene* first = scenes.sceneAt(0); first && first->name() == QLatin1String("StartUp"))
        scenes.unloadAsync(QStringLiteral("StartUp"));
    if (!pool_)
        pool_ = scenes.findObjectOfType<VideoPollingController>();
    screen_ = ui_ ? ui_->GamePlay() : nullptr;
    api_ = scenes.findObjectOfType<APIQuestionController>();
    if (topBar_)
        topBar_->InitTopProfileButton();
    if (screen_)
        screen_->ClearAllQuestionsAndButtons();

    EventManager::StartListening(QStringLiteral("StartGame"), this, &GameController::StartGameEvent);
    EventManager::StartListening(QStringLiteral("ShowQuestionsAndAnswersEvent"), this,
                                 &GameController::ShowQuestionAndAnswersTextEvent);

    if (!UtilitiesController::IsInternetConnectionAvilable())
        emit dialogToShow(tr("Please connect to the internet."), EnumDialogMessageType::NoInternet);
}

// ---- A new game ----------------------------------------------------------------------------------------

void GameController::StartGameEvent(const QVariant& arg)
{
    CurrentGameType = arg.value<GameTypeListClass>();
    source_ = nullptr;
    screen_->SetRulesNote(QString());
    FirstTimeInitGameSettings();
    InitFirstTimeGameType();
    game_.start(StartGame(CurrentGameType));
}

void GameController::FirstTimeInitGameSettings()
{
    if (SoundController* s = SoundController::Instance(); s && s->IsActiveMusicPlaying())
        s->PauseMusic();
    if (pool_ && !pool_->VideoPoolingSlots.isEmpty())
        ClearAfterGame();
    game_.begin(); // the last game's routines and delayed steps never reach this one

    CurrentGameStat& g = CurrentGameStat_;
    screen_->EnableAllPowerUps();
    screen_->EnableDisabledPowerUpPanel(false);
    screen_->EnableDisableAnswerButtons(false);

    // A remote round has no power-ups, and leaves the wheel's rewards for the next game of the player's own.
    g.PowerUpsAddon = source_ ? PowerUpsAddon() : PowerUpsAddon(1, wheel_ ? wheel_->GetPowerUpsToAdd() : PowerUpsAddon());
    if (wheel_ && !source_)
        wheel_->ResetPowerUpsToAdd();
    // A new game: the wheel may be opened again, and the result buttons stop their invitation spin.
    emit gameBeginning();
    tweens::kill(QStringLiteral("rewardwheelspin"));

    ui_->ShowHideLoadingPanel(true);
    screen_->ClearProgressBar();
    screen_->ResetScoreText();

    g.Correct = g.Wrong = 0;
    g.TotalTime = 0;
    g.QuestionTotalAnswered = g.QuestionAnsweredInLevel = 0;
    g.LifesLeft = g.LifePosition = g.Score = g.TotalGameScore = 0;
    g.ScorePercentage = CurrentGameType.ScorePercentage;
    g.GameGenre = CurrentGameType.MusicGenre;
    g.GameDifficulty = CurrentGameType.GameDifficulty;
    g.TotalQuestions = CurrentGameType.TotalQuestions;
    g.GameType = CurrentGameType.GameType;
    g.GameMusicYearStart = CurrentGameType.MusicYearStart;
    g.GameMusicYearEnd = CurrentGameType.MusicYearEnd;
    g.GameStatus = GameStatusEnum::Proceeding;
    videoRetryCounter_ = 0;
    ui_->IsTopTwirlDecoration(false);

    screen_->ResetTopLifeText();
    screen_->SetAllPowersUpsWithVisualValues(g);
    const int lives = CurrentGameType.Lifes + g.PowerUpsAddon.Life;
    screen_->AddLifes(lives, 0, g.LifesLeft);
    g.LifesLeft = lives;
}

void GameController::InitFirstTimeGameType()
{
    CurrentGameStat& g = CurrentGameStat_;
    switch (g.GameType) {
    case GameTypeEnum::Survival:
        g.Round = 0;
        screen_->UpdateRoundText(1, tr("Round"));
        g.Round = 1;
        break;
    case GameTypeEnum::Artist: {
        const UserArtistChallengesClass c = challenges_ ? challenges_->ArtistSelectedChallenge() : UserArtistChallengesClass();
        if (challenges_)
            challenges_->SetIsRefreshChallengesRow(false);
        g.ArtistMbid = c.mbid;
        if (topBar_)
            topBar_->ShowName(true);
        g.Round = c.level;
        g.TotalGameScore = UserArtistChallengesClass::GetScoreForLevel(g.Round);
        g.GameArtistDifficulty = GameArtistDifficultyEnum(c.level);
        if (c.enumChallengeBonus == EnumChallengeBonus::TripleLife) {
            screen_->AddLifes(2, 0, g.LifesLeft);
            g.LifesLeft += 2;
        }
        screen_->UpdateRoundText(g.Round, tr("Level"));
        break;
    }
    case GameTypeEnum::Rush:
        break;
    }
}

Routine GameController::StartGame(GameTypeListClass entry)
{
    CurrentGameStat& g = CurrentGameStat_;
    QString genreWord = enumName(entry.MusicGenre).replace(QLatin1Char('_'), QLatin1Char('-'));
    const auto years = GameTypeManager::CovertMusicYearRangeEnumToYears(entry.MusicYearStart, entry.MusicYearEnd);

    // The entry of the table is changed for later games too, as the switches always did.
    GameTypeListClass& stored = GameTypeManager::Instance()->GameTypeList[int(entry.GameType)];
    if (settings_.ToForcePopYouTubeIDS) {
        genreWord = settings_.youtubeidsPop.join(QLatin1Char(','));
        stored.GameApiType = entry.GameApiType = ApiTypeEnum::youtube;
        g.GameDifficulty = GameDifficultyEnum::easy;
    }
    if (settings_.ToForceRockYouTubeIDS) {
        genreWord = settings_.youtubeidsRock.join(QLatin1Char(','));
        stored.GameApiType = entry.GameApiType = ApiTypeEnum::youtube;
        g.GameDifficulty = GameDifficultyEnum::easy;
    }
    if (settings_.ForceArtistMbid) {
        g.ArtistMbid = settings_.artistMbid;
        stored.GameApiType = entry.GameApiType = ApiTypeEnum::artist;
        g.GameArtistDifficulty = GameArtistDifficultyEnum::oneartist_level1;
    }
    QString difficultyWord;
    if (entry.GameApiType == ApiTypeEnum::artist) {
        genreWord = g.ArtistMbid;
        difficultyWord = enumName(g.GameArtistDifficulty);
    } else {
        difficultyWord = enumName(g.GameDifficulty);
    }

    if (topBar_)
        topBar_->UpdateLoadingProccessBar(0.5f, tr("Loading questions"));
    const double started = GameLoop::instance().realTime();

    std::optional<QList<QuizQuestion>> questions;
    const RoutineHost::Id fetch = game_.start(api_->GetQuestionsFromAPI(
        entry.TotalQuestions, genreWord, years[0], years[1], difficultyWord, entry.GameApiType, entry.IsUnlimited,
        [&questions](std::optional<QList<QuizQuestion>> list) { questions = std::move(list); }));
    co_await waitUntil([this, fetch] { return !game_.isRunning(fetch); });
    log::info(QStringLiteral("Questions request took %1 s").arg(GameLoop::instance().realTime() - started, 0, 'f', 3));

    if (settings_.ToForceYouTubeID && questions && settings_.PlaceAtVideoPoolRow >= 0 &&
        settings_.PlaceAtVideoPoolRow < questions->size())
        (*questions)[settings_.PlaceAtVideoPoolRow].YouTubeVideoID = settings_.ForcedYouTubeID;

    if (!questions || questions->isEmpty()) {
        log::error(QStringLiteral("No questions received: ") + api_->error);
        co_await waitSeconds(2.0);
        abortGame(tr("Error in data server.") + QStringLiteral("\r\n") + tr("Check Your Internet."), int(EnumDialogMessageType::Alert));
        co_return;
    }
    pool_->PopulateVideoSlots(*questions, entry.TotalQuestions);
    game_.start(PlaySingleQuestion());
}

void GameController::abortGame(const QString& dialog, int type)
{
    const bool left = ui_->SlideMenus(ui_->previousActiveUIName());
    ClearAfterGame();
    ui_->ShowHideLoadingPanel(false); // it shows while the questions load, and would swallow every tap
    if (!left)
        leaveAbortedGame();
    restoreWheelRewards();
    emit dialogToShow(dialog, EnumDialogMessageType(type));
    emit gameAborted(dialog);
}

void GameController::leaveAbortedGame()
{
    // A game that fails at once (no network) fails while its screen is still sliding in, when no other slide may
    // start, and the back key is ignored there: the way back is taken as soon as that slide has ended.
    if (!ui_->panelActive(kGamePlayPanel) || ui_->previousActiveUIName().isEmpty() ||
        ui_->SlideMenus(ui_->previousActiveUIName()))
        return;
    calls().after(0.1, [this] { leaveAbortedGame(); });
}

// Counterpart of the ResetPowerUpsToAdd calls made when a game or round takes the rewards: a game
// that was aborted should not use them up.
void GameController::restoreWheelRewards()
{
    if (wheel_)
        wheel_->RestorePreviousPowerUps();
}

// ---- One question --------------------------------------------------------------------------------------

Routine GameController::PlaySingleQuestion()
{
    question_ = QuestionState::Waiting;
    handedSlot_ = -1;
    earlyReveal_ = -1;
    clipHeld_ = false;
    updateClock();
    pool_->StopAndCleanActivePlayingVideo();
    if (ui_->loadingVisible() && topBar_)
        topBar_->UpdateLoadingProccessBar(0.75f, tr("Preparing Video"));
    game_.start(pool_->PrepareVideos());
    const RoutineHost::Id wait = game_.start(pool_->GetOnePreparedVideo([this](int slot) { onPreparedVideo(slot); }));
    co_await waitUntil([this, wait] { return !game_.isRunning(wait); });
    co_await nextFrame();
}

void GameController::onPreparedVideo(int slot)
{
    if (ui_->loadingVisible() && topBar_)
        topBar_->UpdateLoadingProccessBar(1.0f, tr("Done"));
    if (slot == -1 && source_) {
        question_ = QuestionState::Judged;
        game_.start(JudgeRemote(0));
        return;
    }
    if (slot == -1) {
        ++videoRetryCounter_;
        if (videoRetryCounter_ < pool_->RetryTimesIfNoPrepearedVideo) {
            emit dialogToShow(tr("Your internet connection might be slow."), EnumDialogMessageType::NoInternet);
            game_.start(PlaySingleQuestion());
        } else {
            abortGame(tr("Temporary streaming issue, please try later."), int(EnumDialogMessageType::Alert));
        }
        return;
    }
    question_ = QuestionState::Handed;
    handedSlot_ = slot;
    usedThisQuestion_.clear();
    screen_->ShowYouTubeImage(false);
    screen_->ShowHideVideoLicenceImage(pool_->GetCurrentVideoLicense());
    DisplayQuestionAndPlayVideo(slot);
    pool_->AddToTotalStreamTime(CurrentGameType.TimeLimit);
    resetClock();
    if (earlyReveal_ == slot && !held_)
        openQuestion(slot);
    else
        game_.start(WatchReveal(slot));
}

// A handed-out clip that does not reveal its question in time (or fails first) is a failed clip.
Routine GameController::WatchReveal(int slot)
{
    // Counts seconds, not frames. The loop ends by itself once the question opens or the slot
    // changes, so a watcher left over from an earlier clip cannot fail a newer one.
    double waited = 0;
    while (question_ == QuestionState::Handed && handedSlot_ == slot) {
        if (pool_->IsVideoFailed(slot) || waited >= settings_.RevealTimeLimit) {
            revealFailed(slot);
            co_return;
        }
        co_await nextFrame();
        if (!held_) // time away from the game does not count against the clip
            waited += GameLoop::instance().deltaTime();
    }
}

void GameController::revealFailed(int slot)
{
    log::warning(QStringLiteral("The clip of video slot %1 did not start within %2 s; it counts as failed")
                     .arg(slot)
                     .arg(settings_.RevealTimeLimit));
    pool_->FailVideo(slot, QStringLiteral("The clip did not start"));
    handedSlot_ = -1;
    if (source_) {
        // The question was handed out and its time runs: it is given up, and the round goes on.
        question_ = QuestionState::Judged;
        game_.start(JudgeRemote(0));
        return;
    }
    if (pool_->VideosLeftToHandOut() == 0) {
        abortGame(QStringLiteral("Temporary streaming issue, please try later."), int(EnumDialogMessageType::Alert));
        return;
    }
    game_.start(PlaySingleQuestion()); // the next spare takes over
}

// Sets the values without starting the clock; that happens in openQuestion. timerNewLimit_ is the
// amount that counts as a full progress bar, and AddTime raises it.
void GameController::resetClock()
{
    timer_ = float(CurrentGameType.TimeLimit);
    timerNewLimit_ = float(CurrentGameType.TimeLimit);
    isTimer_endingSoundActive = false;
}

// Despite the name, this shows no question text: it takes the loading panel away and starts the
// clip. The text follows in openQuestion.
void GameController::DisplayQuestionAndPlayVideo(int slot)
{
    ui_->ShowHideLoadingPanel(false);
    if (!held_)
        pool_->PlayVideo(slot);
    else
        clipHeld_ = true; // it starts when the player is back
    log::info(QStringLiteral("Handed out video slot %1").arg(slot));
    if (settings_.ShowCorrectAnswerInDebugLog)
        log::info(QStringLiteral("Correct answer: %1").arg(pool_->CorrectVideoAnswer()));
}

// Decides what a clip's reveal means at this moment: open the question, remember the reveal for
// later, or ignore it. A second reveal of an open question falls into the last case, so it neither
// redraws the answers nor touches the clock.
void GameController::ShowQuestionAndAnswersTextEvent(const QVariant& arg)
{
    const int slot = arg.toInt();
    // openQuestion uses the slot as an index, so a number outside the pool is dropped here.
    if (slot < 0 || slot >= pool_->VideoPoolingSlots.size())
        return;
    if (question_ == QuestionState::Handed && slot == handedSlot_ && !held_) {
        openQuestion(slot);
    } else if (question_ == QuestionState::Handed && slot == handedSlot_) {
        earlyReveal_ = slot; // shown when the player is back
    } else if (question_ == QuestionState::Waiting && slot == pool_->currentActiveVideo) {
        // The built-in player's seek may end in the frame before the pool hands its slot over; the answers
        // wait for the hand-over, so that no tap comes before the clip is the game's.
        earlyReveal_ = slot;
    } else {
        log::info(QStringLiteral("Ignoring a reveal of video slot %1: the question is not waiting for it").arg(slot));
    }
}

// Shows the question and its answers and starts the clock: once per question.
void GameController::openQuestion(int slot)
{
    question_ = QuestionState::Open;
    earlyReveal_ = -1;
    const QuizQuestion& q = pool_->VideoPoolingSlots[slot];
    screen_->UpdateQuestionText(q.Title);
    screen_->UpdateAnswersText(q.Answers);
    screen_->EnableDisableAnswerButtons(true);
    screen_->EnableDisabledPowerUpPanel(!source_);
    const PowerUpsAddon& p = CurrentGameStat_.PowerUpsAddon;
    if (p.HalfAnswer > 0)
        screen_->DisableEnableSpecificPowerUp(1, true);
    if (p.SkipQuestion > 0)
        screen_->DisableEnableSpecificPowerUp(2, true);
    updateClock();
    emit questionShown(slot);
}

// ---- A remote round -----------------------------------------------------------------------------------

void GameController::PlayRemoteRound(RoundSource* source)
{
    GameTypeManager* types = GameTypeManager::Instance();
    CurrentGameType = types ? types->GameTypeList[int(GameTypeEnum::Survival)] : GameTypeListClass();
    CurrentGameType.Lifes = 0;
    source_ = source;
    screen_->SetRulesNote(tr("Duel: no lives, no power-ups. Ten questions, judged by the server."));
    FirstTimeInitGameSettings();
    CurrentGameStat& g = CurrentGameStat_;
    g.Round = 1;
    g.TotalQuestions = 0; // known with the first question
    screen_->UpdateRoundText(1, tr("Round"));
    game_.start(PlayRemoteQuestion());
}

// One question at a time: the source hands it out only now, so its clip is prepared only now.
Routine GameController::PlayRemoteQuestion()
{
    question_ = QuestionState::Waiting;
    updateClock();
    if (ui_->loadingVisible() && topBar_)
        topBar_->UpdateLoadingProccessBar(0.5f, tr("Loading questions"));
    const std::optional<RoundQuestion> next = co_await game_.watch(source_->nextQuestion());
    if (!next) {
        abortRemoteRound();
        co_return;
    }
    CurrentGameStat& g = CurrentGameStat_;
    g.TotalQuestions = next->of;
    g.QuestionAnsweredInLevel = next->n - 1;
    if (next->seconds > 0)
        CurrentGameType.TimeLimit = next->seconds;
    if (!pool_->VideoPoolingSlots.isEmpty())
        pool_->ResetVideoPooling();
    pool_->PopulateVideoSlots({next->question}, 1);
    videoRetryCounter_ = 0;
    game_.start(PlaySingleQuestion());
}

Routine GameController::JudgeRemote(int answer)
{
    const std::optional<RoundJudgement> verdict = co_await game_.watch(source_->judge(answer));
    if (!verdict) {
        abortRemoteRound();
        co_return;
    }
    CurrentGameStat& g = CurrentGameStat_;
    UpdateStatCorrectWrongAnswer(verdict->correct);
    if (answer <= 0 || verdict->right <= 0) {
        screen_->TimeOutNotification();
    } else {
        screen_->ShowYouTubeImage(true);
        screen_->UpdateAnswerButtonColorAndSubmitNotification(verdict->right, answer, verdict->points);
    }
    if (verdict->points > 0)
        screen_->AddScore(verdict->points, g.Score);
    g.Score = verdict->score;
    g.QuestionTotalAnswered += 1;
    g.QuestionAnsweredInLevel += 1;
    screen_->UpdateProgressBar(g.QuestionAnsweredInLevel - 1, g.TotalQuestions, verdict->correct);
    emit questionAnswered(answer, verdict->correct, verdict->points);
    if (verdict->finished || g.QuestionAnsweredInLevel >= g.TotalQuestions)
        game_.after(1.0, [this] { endRemoteRound(); }, Clock::Real);
    else
        game_.start(PlayRemoteQuestion());
}

void GameController::endRemoteRound()
{
    pool_->StopAndCleanActivePlayingVideo();
    pool_->CleanPrepeardVideosOnEndGamePlay();
    game_.after(1.5, [this] {
        screen_->SetTimerVisible(false);
        CurrentGameStat_.GameStatus = GameStatusEnum::Finished;
        emit roundEnded();
        if (source_)
            source_->roundOver(true);
    }, Clock::Real);
}

void GameController::abortRemoteRound()
{
    RoundSource* source = source_;
    log::warning(QStringLiteral("The remote round stopped: ") + source->failure());
    abortGame(tr("The duel could not go on.") + QStringLiteral("\r\n") + source->failure(), int(EnumDialogMessageType::Alert));
    source->roundOver(false);
}

// ---- Answers -------------------------------------------------------------------------------------------

void GameController::OnClick_PlayerClickedAnswer(int answer)
{
    // Each question is judged once, and only while its answers are on screen.
    if (question_ != QuestionState::Open || !pool_ || pool_->VideoPoolingSlots.isEmpty())
        return;
    question_ = QuestionState::Judged;
    CurrentGameStat& g = CurrentGameStat_;
    tweens::kill(QStringLiteral("correct_answer_blink"));
    // An answer silences the effects, the time-running-out sound among them.
    if (SoundController* s = SoundController::Instance())
        s->StopActiveSound();
    if (isTimer_endingSoundActive) {
        isTimer_endingSoundActive = false;
        screen_->SetTimerVisible(true);
    }
    g.TotalTime += roundHalfEven2(float(pool_->GetTotalStreamTime()) - timer_);
    updateClock();
    screen_->EnableDisableAnswerButtons(false);
    screen_->EnableDisabledPowerUpPanel(false);
    if (source_) {
        pool_->UpdateSelectedAnswer(answer);
        game_.start(JudgeRemote(answer)); // the feedback shows once the judgement is back
        return;
    }

    int questionScore = 0;
    bool isCorrect = false;
    if (answer <= 0) {
        pool_->UpdateSelectedAnswer(0);
        UpdateStatCorrectWrongAnswer(false);
        screen_->TimeOutNotification();
    } else {
        const int right = pool_->CorrectVideoAnswer();
        isCorrect = answer == right;
        UpdateStatCorrectWrongAnswer(isCorrect);
        pool_->UpdateSelectedAnswer(answer);
        screen_->ShowYouTubeImage(true);
        if (isCorrect && g.GameType == GameTypeEnum::Survival)
            questionScore = int(timer_ * float(g.Round) * (float(g.ScorePercentage) / 100.0f));
        screen_->UpdateAnswerButtonColorAndSubmitNotification(right, answer, questionScore);
    }
    g.QuestionTotalAnswered += 1;
    g.QuestionAnsweredInLevel += 1;
    if (g.GameType == GameTypeEnum::Survival)
        SurvivalGameDataQuestionAnswerUpdate(isCorrect, questionScore);
    else if (g.GameType == GameTypeEnum::Artist)
        ArtistGameDataUpdate(isCorrect);
    emit questionAnswered(answer, isCorrect, questionScore);

    if (CheckValidations()) {
        game_.after(1.0, [this] { endOfRound(); }, Clock::Real);
    } else {
        videoRetryCounter_ = 0;
        game_.start(PlaySingleQuestion());
    }
}

void GameController::UpdateStatCorrectWrongAnswer(bool isCorrect)
{
    if (isCorrect) {
        playSound("correct_answer");
        CurrentGameStat_.Correct += 1;
    } else {
        playSound("wrong_answer");
        CurrentGameStat_.Wrong += 1;
    }
}

// Books a survival answer: points for a right one, a life for a wrong one, then a possible bonus
// life. The screen is given the old score before the new points are added to it.
void GameController::SurvivalGameDataQuestionAnswerUpdate(bool isCorrect, int questionScore)
{
    CurrentGameStat& g = CurrentGameStat_;
    if (isCorrect) {
        screen_->AddScore(questionScore, g.Score);
        g.Score += questionScore;
        if (topBar_)
            topBar_->UpdateTopProfileKPButton(questionScore);
    } else {
        g.LifesLeft -= 1;
        screen_->DestoryLife(g.LifesLeft);
    }
    // A LifePosition of 0 means no bonus life in this round. A position of 4 pays out on the fifth
    // answer, which is index 4 in the progress bar, whether that answer was right or wrong. Zero
    // lives are accepted on purpose of the comparison: losing the last life on this question gives
    // 0 + 1 = 1, and CheckValidations lets the game go on.
    if (g.LifePosition > 0 && g.QuestionAnsweredInLevel == g.LifePosition + 1 && g.LifesLeft >= 0) {
        playSound("new_life");
        screen_->AddLifes(1, g.LifePosition, g.LifesLeft);
        g.LifesLeft += 1;
    }
    screen_->UpdateProgressBar(g.QuestionAnsweredInLevel - 1, g.TotalQuestions, isCorrect);
}

// Artist answers earn no points, so just the lives and the progress bar change.
void GameController::ArtistGameDataUpdate(bool isCorrect)
{
    CurrentGameStat& g = CurrentGameStat_;
    if (!isCorrect) {
        g.LifesLeft -= 1;
        screen_->DestoryLife(g.LifesLeft);
    }
    screen_->UpdateProgressBar(g.QuestionAnsweredInLevel - 1, g.TotalQuestions, isCorrect);
}

// Returns true when the round is over: no lives, the planned number of questions played, or a pool
// used up by played and failed clips. It changes no state.
bool GameController::CheckValidations()
{
    const VideoDisplayStat& s = pool_->VideoStat;
    if (CurrentGameStat_.LifesLeft == 0) {
        log::warning(QStringLiteral("Out of lives: game over"));
        return true;
    }
    if (s.Played == CurrentGameStat_.TotalQuestions)
        return true;
    // Failed clips use up the pool as well: with a Total of 12, 8 played, 3 player errors and 1
    // parser error make 12, so nothing is left to ask.
    if (s.Played + s.ErrorsPlayer + s.ErrorsParser >= s.Total) {
        log::error(QStringLiteral("No more questions in the video pool: the game is over"));
        return true;
    }
    return false;
}

void GameController::endOfRound()
{
    CurrentGameStat& g = CurrentGameStat_;
    if (g.GameType == GameTypeEnum::Survival || g.GameType == GameTypeEnum::Artist) {
        if (g.LifesLeft <= 0) {
            screen_->ExecuteFloatingPopUp(tr("GAME OVER"), Qt::white, 0);
            g.GameStatus = GameStatusEnum::Finished;
        } else {
            g.GameStatus = GameStatusEnum::Proceeding;
        }
    }
    pool_->StopAndCleanActivePlayingVideo();
    pool_->CleanPrepeardVideosOnEndGamePlay();
    game_.after(
        1.5,
        [this] {
            CurrentGameStat& g = CurrentGameStat_;
            screen_->SetTimerVisible(false);
            if (g.GameType == GameTypeEnum::Rush)
                return;
            if (g.GameType == GameTypeEnum::Survival)
                g.TotalGameScore += g.Score;
            emit roundEnded();
            if (g.GameType == GameTypeEnum::Survival)
                results_->ShowSurvivalQuizResultMenuAsync(g, pool_->VideoPoolingSlots);
            else
                results_->ShowArtistQuizResultMenu(g, challenges_->ArtistSelectedChallenge(), pool_->VideoPoolingSlots);
        },
        Clock::Real);
}

// ---- Continuing ----------------------------------------------------------------------------------------

// What every continue does first: the screen back to loading, the last round cleared, one more of each power-up
// (plus the wheel's rewards) and the next round or level.
void GameController::beginContinue()
{
    CurrentGameStat& g = CurrentGameStat_;
    if (topBar_)
        topBar_->ShowTextTotalXPScore(false);
    ui_->IsTopTwirlDecoration(false);
    ui_->ShowHideLoadingPanel(true);
    ClearAfterGame();
    g.PowerUpsAddon = PowerUpsAddon(g.PowerUpsAddon, wheel_ ? wheel_->GetPowerUpsToAdd() : PowerUpsAddon());
    g.Round += 1;
    g.QuestionAnsweredInLevel = 0;
    g.LifePosition = 0;
}

// The wheel's rewards are taken, the power-up buttons refreshed, and the counter shows the new lives.
void GameController::takePowerUps(int livesShown)
{
    CurrentGameStat& g = CurrentGameStat_;
    if (wheel_)
        wheel_->ResetPowerUpsToAdd();
    screen_->EnableAllPowerUps();
    screen_->SetAllPowersUpsWithVisualValues(g);
    screen_->AddLifes(g.PowerUpsAddon.Life + livesShown, 0, g.LifesLeft);
}

void GameController::playNextRound()
{
    CurrentGameStat_.GameStatus = GameStatusEnum::Proceeding;
    ui_->SlideMenus(kGamePlayPanel);
    game_.begin(); // the last round was cleared with its scope: the game goes on in a new one
    game_.start(StartGame(CurrentGameType));
}

// Continues a survival game: one life more, the round score from zero, and as a rule a bonus life
// to win and a higher difficulty.
void GameController::OnClick_ContinueSurivialGame()
{
    CurrentGameStat& g = CurrentGameStat_;
    beginContinue();
    g.Score = 0;
    screen_->ResetScoreText();
    screen_->UpdateRoundText(g.Round, tr("Round"));
    g.LifesLeft += 1; // a new round brings one more life
    takePowerUps(1);
    // The count already includes the extra life. Leaving a round with 3 lives gives 4, so a bonus
    // life is placed and the difficulty rises; leaving it with 6 gives 7, so neither happens.
    if (g.Round > 1 && g.LifesLeft <= 6) {
        g.LifePosition = screen_->PlaceRandomLifeInProgressBar();
        // Relies on the difficulty values being consecutive with master as the top one.
        if (int(g.GameDifficulty) < int(GameDifficultyEnum::master))
            g.GameDifficulty = GameDifficultyEnum(int(g.GameDifficulty) + 1);
        else
            log::warning(QStringLiteral("Difficulty is already at its highest: ") + enumName(g.GameDifficulty));
    }
    playNextRound();
}

void GameController::OnClick_ContinueArtistGame()
{
    CurrentGameStat& g = CurrentGameStat_;
    beginContinue();
    g.TotalGameScore = UserArtistChallengesClass::GetScoreForLevel(g.Round);
    g.QuestionTotalAnswered = 0;
    if (challenges_)
        challenges_->ArtistSelectedChallenge().level = g.Round;
    screen_->UpdateRoundText(g.Round, tr("Level"));
    takePowerUps(0); // a new level brings no life of its own
    if (g.Round <= 5)
        g.GameArtistDifficulty = GameArtistDifficultyEnum(g.Round);
    else
        log::warning(QStringLiteral("Artist level is already at its highest: %1").arg(g.Round));
    playNextRound();
}

// ---- Clearing ------------------------------------------------------------------------------------------

void GameController::ClearAfterGame()
{
    log::info(QStringLiteral("Clearing the gameplay settings"));
    game_.end(); // the end-of-round steps belong to this game
    question_ = QuestionState::None;
    handedSlot_ = -1;
    earlyReveal_ = -1;
    clipHeld_ = false;
    updateClock();
    timerNewLimit_ = float(CurrentGameType.TimeLimit);
    screen_->UpdateTimer(float(CurrentGameType.TimeLimit));
    screen_->SetTimerVisible(true);
    screen_->SetProgressTimer(1.0f);
    screen_->ClearProgressBar();
    screen_->ShowYouTubeImage(false);
    screen_->ShowHideVideoLicenceImage(0);
    screen_->ClearAllQuestionsAndButtons();
    if (pool_)
        pool_->ResetVideoPooling();
    screen_->EnableDisableAnswerButtons(false);
    if (topBar_)
        topBar_->ResetLoadingProccessBar();
}

void GameController::ClearGameIfInterruptedWhilePlaying()
{
    if (ui_->currentActiveUIName() == kGamePlayPanel || ui_->GetCurrentActiveSubName() == kAnswerReport) {
        ClearAfterGame();
        emit interstitialRequested(CurrentGameStat_.QuestionAnsweredInLevel, CurrentGameStat_.Round,
                                   CurrentGameStat_.GameType);
    }
    if (SoundController* s = SoundController::Instance(); s && !s->IsActiveMusicPlaying() && !settings_.NoMusic)
        s->PlayMusic();
    if (topBar_)
        topBar_->ShowTotalScoreAndName(true);
}

// ---- The clock and the app -----------------------------------------------------------------------------

// The clock runs while a question is open and the player is looking.
void GameController::updateClock()
{
    // The one place that writes isTimerActive_, so the flag cannot drift from the two states it
    // depends on, and listeners are told only of real changes.
    const bool on = question_ == QuestionState::Open && !held_;
    if (isTimerActive_ == on)
        return;
    isTimerActive_ = on;
    emit clockChanged();
}

void GameController::update(double dt)
{
    clockStep(dt);
}

// Runs one frame of the answer clock, then looks at the back key, which works with the clock
// stopped too.
void GameController::clockStep(double dt)
{
    if (isTimerActive_) {
        timer_ -= float(dt);
        if (timer_ <= 0) {
            screen_->SetProgressTimer(0.0f);
            // Set to exactly 0 before the judgement, which subtracts timer_ from the stream time;
            // an overshoot below zero would count as extra time.
            timer_ = 0;
            OnClick_PlayerClickedAnswer(0);
            // Comes after the judgement because that stops the active sound and would cut this one
            // off.
            playSound("timeout");
            return; // nothing else happens in this frame
        }
        // The flag makes the warning sound start once, not in every frame. AddTime clears it, so
        // the warning can come again.
        if (timer_ <= screen_->settings().SecondsToStartTimeSound && !isTimer_endingSoundActive) {
            isTimer_endingSoundActive = true;
            playSound("time_ending");
        }
        screen_->UpdateTimer(timer_);
        // Fraction of the time left, for example 15 of 30 gives 0.5; a limit of 0 shows an empty
        // bar instead of dividing by it.
        screen_->SetProgressTimer(timerNewLimit_ > 0 ? timer_ / timerNewLimit_ : 0.0f);
    }
    if (Device::instance().backKeyPressedThisFrame())
        ui_->HandleBackKey(settings_.IgnoreEsc);
}

void GameController::onFocusChanged(bool hasFocus)
{
    // The focus can change before a pool was found, and -1 then stands in for the slot in the log.
    const int slot = pool_ ? pool_->currentActiveVideo : -1;
    if (hasFocus)
        log::info(QStringLiteral("The application has the focus again (video slot %1, time without focus %2)").arg(slot).arg(TotalTimeOutFocus));
    else
        log::info(QStringLiteral("The application lost the focus (video slot %1)").arg(slot));
    setHeld(!hasFocus);
}

// Holding the game pauses the clip of the current question (and so the clock); letting go resumes exactly what
// was held, and nothing that was not running.
void GameController::setHeld(bool held)
{
    if (held_ == held)
        return;
    held_ = held;
    // A clip counts as out from the hand-over until the answer is judged; outside that span there
    // is nothing to pause.
    const bool clipOut = handedSlot_ >= 0 && (question_ == QuestionState::Handed || question_ == QuestionState::Open);
    if (held && clipOut && !clipHeld_) {
        clipHeld_ = true;
        pool_->PlayOrPauseActiveVideo(false);
    } else if (!held && clipHeld_) {
        // The mark is cleared even if the clip is gone by now, so it cannot resume a later one.
        clipHeld_ = false;
        if (clipOut)
            pool_->PlayOrPauseActiveVideo(true);
    }
    // Opens a question whose reveal came in while the game was held.
    if (!held && question_ == QuestionState::Handed && earlyReveal_ == handedSlot_)
        openQuestion(handedSlot_);
    updateClock();
}

void GameController::onPauseChanged(bool paused)
{
    if (paused) {
        log::info(QStringLiteral("Paused"));
        outFocusBeginTime = wallclock::now();
    } else {
        TotalTimeOutFocus = float(outFocusBeginTime.msecsTo(wallclock::now())) / 1000.0f;
        log::info(QStringLiteral("Resumed (time without focus %1)").arg(TotalTimeOutFocus));
    }
}

void GameController::PauseGamePlay() { setHeld(false); }

void GameController::ResumeGamePlay() { setHeld(true); }

// Opens the current video in the platform's browser or app at the position the clip has reached.
// An id that does not pass checkId opens nothing.
void GameController::OnClick_YouTubeImage()
{
    const auto id = checkId(IdKind::VideoId, pool_->VideoStat.CurrentYouTubeUrl);
    if (!id)
        return;
    Device::instance().openUrl(QUrl(Settings::instance().watchUrl() + *id + QStringLiteral("&t=") +
                                    QString::number(pool_->GetCurrentTimeOfIVideo())));
}

void GameController::ExitGame() { Device::instance().quit(); }

void GameController::onQuit()
{
    tweens::killAll();
    game_.end();
    if (pool_)
        pool_->ResetVideoPooling();
    if (FireBaseManager* firebase = FireBaseManager::Instance())
        firebase->ClearnFirebase();
    log::info(QStringLiteral("Application ending after %1 seconds").arg(GameLoop::instance().realTime(), 0, 'f', 1));
}

// ---- Power-ups -----------------------------------------------------------------------------------------

// A power-up is spent only on an open question, while its count lasts; the 50:50 and the reveal once a question.
bool GameController::spendable(int powerUp) const
{
    if (question_ != QuestionState::Open)
        return false;
    // Power-ups 0 and 3 may be repeated within a question as long as their count lasts.
    if ((powerUp == 1 || powerUp == 2) && usedThisQuestion_.contains(powerUp))
        return false;
    return GamePlayScreen::powerUpCount(CurrentGameStat_.PowerUpsAddon, powerUp) > 0;
}

// Checks, applies and then redraws one power-up. The effect methods lower the count themselves, so
// the display is updated after them. A number outside 0 to 3 skips the check and ends in the error
// branch.
void GameController::OnClick_PowerUpHandler(int powerUp)
{
    if (powerUp >= 0 && powerUp <= 3) {
        if (!spendable(powerUp))
            return;
        usedThisQuestion_.append(powerUp);
    }
    switch (powerUp) {
    case 0: SkipForward(); break;
    case 1: RemoveTwoWrongAnswers(); break;
    case 2: ShowCorrectQuestion(); break;
    case 3: AddTime(); break;
    default:
        log::error(QStringLiteral("No power-up is defined for the selection %1").arg(powerUp));
        return;
    }
    screen_->UpdateSpecificPowerUp(CurrentGameStat_.PowerUpsAddon, powerUp);
    screen_->HandlePowerUpDisplay(powerUp);
}

void GameController::SkipForward()
{
    playSound("video_rewind");
    pool_->SkipVideoSeconds(PowerUpsController::Instance()->assets.SkipForward.powerUpValue);
    // The stream time grows but timer_ does not, so the skip raises the time recorded for this
    // answer.
    pool_->AddToTotalStreamTime(30);
    CurrentGameStat_.PowerUpsAddon.SkipForward -= 1;
}

void GameController::RemoveTwoWrongAnswers()
{
    playSound("50_50_vanish");
    // The button stays off for the rest of this question; openQuestion switches it on again if
    // some are left.
    screen_->DisableEnableSpecificPowerUp(1, false);
    screen_->RemoveTwoWrongAnswers(pool_->CorrectVideoAnswer(), PowerUpsController::Instance()->assets.HalfAnswer.powerUpValue);
    CurrentGameStat_.PowerUpsAddon.HalfAnswer -= 1;
}

// Power-up 2: it points out the right answer and is paid for from the SkipQuestion count.
void GameController::ShowCorrectQuestion()
{
    playSound("skip_question");
    screen_->DisableEnableSpecificPowerUp(2, false);
    screen_->SelectCorrectAnawer(pool_->CorrectVideoAnswer());
    CurrentGameStat_.PowerUpsAddon.SkipQuestion -= 1;
}

// Adds a full limit to the remaining time and makes the new value the full bar: with a limit of 30
// and 12 s left, the clock shows 42 of 42.
void GameController::AddTime()
{
    timer_ += float(CurrentGameType.TimeLimit);
    timerNewLimit_ = timer_;
    if (isTimer_endingSoundActive) {
        if (SoundController* s = SoundController::Instance())
            s->StopActiveSound();
        isTimer_endingSoundActive = false;
        screen_->SetTimerVisible(true); // it may have been blinked off
    }
    playSound("more_time");
    screen_->PulseTimer();
    // Keeps the recorded time right: 30 + 30 in the stream minus 42 on the clock is still the 18 s
    // used so far.
    pool_->AddToTotalStreamTime(CurrentGameType.TimeLimit);
    CurrentGameStat_.PowerUpsAddon.MoreTime -= 1;
}

} // namespace orb
