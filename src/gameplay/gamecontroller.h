#pragma once
// Runs a game from the moment the player presses play until the round ends: resets the game state, fetches a
// batch of questions, hands them to the video slot pool, plays one question after the other, judges each
// answer, keeps score and lives, and continues a survival game into a harder round or an artist game into the
// next level. Also owns the answer clock, the power-up effects and the app's focus, back-key and exit handling.
#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include "engine/scene/component.h"
#include "engine/time/scope.h"
#include "core/gamemodel.h"
#include "core/uienums.h"

namespace orb {

class APIQuestionController;
class ChosenChallenge;
class GameMenus;
class RoundSource;
class GamePlayScreen;
class GameTopBar;
class PowerUpBank;
class RoundResults;
class VideoPollingController;

struct GameControllerSettings {
    Q_GADGET
    Q_PROPERTY(bool NoMusic MEMBER NoMusic)
    Q_PROPERTY(QStringList IgnoreEsc MEMBER IgnoreEsc)
    Q_PROPERTY(bool ToForcePopYouTubeIDS MEMBER ToForcePopYouTubeIDS)
    Q_PROPERTY(QStringList youtubeidsPop MEMBER youtubeidsPop)
    Q_PROPERTY(bool ToForceRockYouTubeIDS MEMBER ToForceRockYouTubeIDS)
    Q_PROPERTY(QStringList youtubeidsRock MEMBER youtubeidsRock)
    Q_PROPERTY(bool ForceArtistMbid MEMBER ForceArtistMbid)
    Q_PROPERTY(QString artistMbid MEMBER artistMbid)
    Q_PROPERTY(bool ToForceYouTubeID MEMBER ToForceYouTubeID)
    Q_PROPERTY(QString ForcedYouTubeID MEMBER ForcedYouTubeID)
    Q_PROPERTY(int PlaceAtVideoPoolRow MEMBER PlaceAtVideoPoolRow)
    Q_PROPERTY(bool ShowCorrectAnswerInDebugLog MEMBER ShowCorrectAnswerInDebugLog)
    Q_PROPERTY(double RevealTimeLimit MEMBER RevealTimeLimit)
public:
    bool NoMusic = false;
    QStringList IgnoreEsc;
    // Switches that reproduce problems; never on for players.
    bool ToForcePopYouTubeIDS = false;
    QStringList youtubeidsPop;
    bool ToForceRockYouTubeIDS = false;
    QStringList youtubeidsRock;
    bool ForceArtistMbid = false;
    QString artistMbid;
    bool ToForceYouTubeID = false;
    QString ForcedYouTubeID;
    int PlaceAtVideoPoolRow = 0;
    bool ShowCorrectAnswerInDebugLog = false;
    // Seconds a handed-out clip may take to reveal its question before it counts as failed.
    double RevealTimeLimit = 8;
};

class GameController : public Component {
    Q_OBJECT
    Q_PROPERTY(bool isTimerActive READ isTimerActive NOTIFY clockChanged)
public:
    explicit GameController(QObject* parent = nullptr);
    void configure(const GameControllerSettings& s) { settings_ = s; }
    // What a round drives above its layer, each through the small interface it implements (set by the
    // composition before the scene starts).
    void setMenus(GameMenus* menus) { ui_ = menus; }
    void setTopBar(GameTopBar* topBar) { topBar_ = topBar; }
    void setPowerUpBank(PowerUpBank* bank) { wheel_ = bank; }
    void setResults(RoundResults* results) { results_ = results; }
    void setChallenges(ChosenChallenge* challenges) { challenges_ = challenges; }

    void awake() override;
    void start() override;
    void update(double dt) override;
    void onFocusChanged(bool hasFocus) override;
    void onPauseChanged(bool paused) override;
    void onQuit() override;

    // Event handlers.
    void StartGameEvent(const QVariant& arg);
    // A round whose questions and judgements come from `source` (which outlives it): survival's clock, sounds
    // and feedback, no lives and no power-ups; the screen must be showing or sliding in.
    void PlayRemoteRound(RoundSource* source);
    bool isRemoteRound() const { return source_ != nullptr; }
    void ShowQuestionAndAnswersTextEvent(const QVariant& arg);

    // Buttons.
    Q_INVOKABLE void OnClick_PlayerClickedAnswer(int answer);
    Q_INVOKABLE void OnClick_PowerUpHandler(int powerUp);
    Q_INVOKABLE void OnClick_ContinueSurivialGame();
    Q_INVOKABLE void OnClick_ContinueArtistGame();
    Q_INVOKABLE void OnClick_YouTubeImage();
    Q_INVOKABLE void ExitGame();

    void ClearGameIfInterruptedWhilePlaying();
    void ClearAfterGame();
    bool CheckValidations();

    // Power-up effects.
    void SkipForward();
    void RemoveTwoWrongAnswers();
    void ShowCorrectQuestion();
    void AddTime();

    // The opposite of what their names say, as they always did (Pause lets a held game go, Resume holds it);
    // nothing calls them.
    void PauseGamePlay();
    void ResumeGamePlay();

    CurrentGameStat& currentGameStat() { return CurrentGameStat_; }
    const GameTypeListClass& currentGameType() const { return CurrentGameType; }
    float timer() const { return timer_; }
    float timerNewLimit() const { return timerNewLimit_; }
    bool isTimerActive() const { return isTimerActive_; }
    bool isTimerEndingSoundActive() const { return isTimer_endingSoundActive; }
    int videoRetryCounter() const { return videoRetryCounter_; }
    // Where the current question stands. Its answers are on screen (and the clock may run) only while Open.
    enum class QuestionState { None, Waiting, Handed, Open, Judged };
    QuestionState questionState() const { return question_; }
    // The slot handed out for the current question, -1 while none is.
    int handedSlot() const { return handedSlot_; }
    float TotalTimeOutFocus = 0;

signals:
    void clockChanged();
    // The answers of a question are on screen and the clock runs.
    void questionShown(int slot);
    // A question was judged: 0 = time-out.
    void questionAnswered(int answer, bool correct, int score);
    // The round is over and its clips are cleaned; the result follows.
    void roundEnded();
    // A game could not start or go on (no questions, no clips).
    void gameAborted(const QString& reason);
    // A new game is being set up: the fortune wheel may be opened again.
    void gameBeginning();
    // A game abandoned for a menu may still earn an interstitial advert.
    void interstitialRequested(int answered, int round, orb::GameTypeEnum gameType);
    void dialogToShow(const QString& text, EnumDialogMessageType type);

private:
    void FirstTimeInitGameSettings();
    void InitFirstTimeGameType();
    Routine StartGame(GameTypeListClass entry);
    Routine PlaySingleQuestion();
    Routine PlayRemoteQuestion();
    Routine JudgeRemote(int answer);
    void endRemoteRound();
    void abortRemoteRound();
    void onPreparedVideo(int slot);
    void openQuestion(int slot);
    Routine WatchReveal(int slot);
    void revealFailed(int slot);
    void DisplayQuestionAndPlayVideo(int slot);
    void UpdateStatCorrectWrongAnswer(bool isCorrect);
    void SurvivalGameDataQuestionAnswerUpdate(bool isCorrect, int questionScore);
    void ArtistGameDataUpdate(bool isCorrect);
    void endOfRound();
    void beginContinue();
    void takePowerUps(int livesShown);
    void playNextRound();
    void abortGame(const QString& dialog, int type);
    void leaveAbortedGame();
    void clockStep(double dt);
    void resetClock();
    void updateClock();
    void setHeld(bool held);
    bool spendable(int powerUp) const;
    void restoreWheelRewards();

    GameControllerSettings settings_;
    CurrentGameStat CurrentGameStat_;
    GameTypeListClass CurrentGameType;
    GameMenus* ui_ = nullptr;
    GamePlayScreen* screen_ = nullptr;
    GameTopBar* topBar_ = nullptr;
    APIQuestionController* api_ = nullptr;
    VideoPollingController* pool_ = nullptr;
    PowerUpBank* wheel_ = nullptr;
    RoundResults* results_ = nullptr;
    ChosenChallenge* challenges_ = nullptr;
    RoundSource* source_ = nullptr; // the round's questions and judgements come from it; null for the game's own

    float timer_ = 0;
    float timerNewLimit_ = 0;
    bool isTimerActive_ = false;
    bool isTimer_endingSoundActive = false;
    int videoRetryCounter_ = 0;
    QuestionState question_ = QuestionState::None;
    int handedSlot_ = -1;
    int earlyReveal_ = -1;        // a reveal that came while its slot was being handed out
    bool held_ = false;             // the app is out of focus (or the game was held by hand)
    bool clipHeld_ = false;         // the held game's clip was paused, or kept from starting
    QList<int> usedThisQuestion_;   // the once-per-question power-ups spent on the open question
    QDateTime outFocusBeginTime;
    // The game's scope, from the start of a game or of its next round to the clearing: its routines and
    // delayed round steps run in it (last, so that it ends first when the controller goes).
    Scope game_;
};

} // namespace orb
