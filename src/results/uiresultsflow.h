#pragma once
// The results flow: after every survival round and artist level it shows one of the five result panels with
// the answer report, counts the score into lifetime experience on screen, saves it and enters it in the
// leaderboards for a signed-in player, may invite a guest to sign in, offers the double-score reward and asks
// for an interstitial advert once a count has finished by itself. QML binds to its texts and calls its
// OnClick_* handlers.
#include <QColor>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>

#include "accountscreens/uiloginmanager.h"
#include "engine/scene/component.h"
#include "engine/time/scope.h"
#include "core/gamemodel.h"
#include "core/userartistchallenges.h"
#include "gameplay/roundresults.h"
#include "video/videopolling.h"

namespace orb {

class GameController;
class UIController;
class UIReportController;
class UIUserTopInfoAndProgBars;

struct ResultsSettings {
    Q_GADGET
    Q_PROPERTY(bool IsShowLoginIfNewTotalScoreAndNotLoggedIn MEMBER IsShowLoginIfNewTotalScoreAndNotLoggedIn)
    Q_PROPERTY(bool IsShowLoginIfNextLevelOnChallenges MEMBER IsShowLoginIfNextLevelOnChallenges)
    Q_PROPERTY(bool EnableAdMob MEMBER EnableAdMob)
public:
    bool IsShowLoginIfNewTotalScoreAndNotLoggedIn = true;
    bool IsShowLoginIfNextLevelOnChallenges = true;
    bool EnableAdMob = false; // the advert controller's switch, handed over when the scene is built
};

class UIResultsFlow : public Component, public RoundResults {
    Q_OBJECT
    Q_PROPERTY(QString TextTitleRoundXCompletedCurvedPopup MEMBER TextTitleRoundXCompletedCurvedPopup NOTIFY changed)
    Q_PROPERTY(QString TextScoreResultSurvival MEMBER TextScoreResultSurvival NOTIFY changed)
    Q_PROPERTY(QString TextTotalRoundsScore MEMBER TextTotalRoundsScore NOTIFY changed)
    Q_PROPERTY(QString TextScoreResultArtist MEMBER TextScoreResultArtist NOTIFY changed)
    Q_PROPERTY(bool scoreResultArtistVisible MEMBER scoreResultArtistVisible NOTIFY changed)
    Q_PROPERTY(QColor scoreColor MEMBER scoreColor NOTIFY scoreColorChanged)
    Q_PROPERTY(QString TextCorrectAnswers MEMBER TextCorrectAnswers NOTIFY changed)
    Q_PROPERTY(QString TextWrongAnswers MEMBER TextWrongAnswers NOTIFY changed)
    Q_PROPERTY(QString TextGenreAnswers MEMBER TextGenreAnswers NOTIFY changed)
    Q_PROPERTY(QString TextTotalTimeAnswers MEMBER TextTotalTimeAnswers NOTIFY changed)
    Q_PROPERTY(bool TextLifeBonus MEMBER TextLifeBonus NOTIFY changed)
    Q_PROPERTY(bool ResultGameOverPopUpInnerPanel MEMBER ResultGameOverPopUpInnerPanel NOTIFY changed)
    Q_PROPERTY(bool ResultContiunePopUpInnerPanel MEMBER ResultContiunePopUpInnerPanel NOTIFY changed)
    Q_PROPERTY(bool doubleScoreVisible MEMBER doubleScoreVisible NOTIFY changed)
    Q_PROPERTY(bool doubleScoreClickable MEMBER doubleScoreClickable NOTIFY changed)
    Q_PROPERTY(bool TextNewLeaderBoardRoundScore MEMBER TextNewLeaderBoardRoundScore NOTIFY changed)
    Q_PROPERTY(QColor newHighScoreColor MEMBER newHighScoreColor NOTIFY newHighScoreColorChanged)
    Q_PROPERTY(QString artistName MEMBER artistName NOTIFY changed)
    Q_PROPERTY(QString artistLevelText MEMBER artistLevelText NOTIFY changed)
    Q_PROPERTY(orb::UIReportController* report READ report CONSTANT)
public:
    explicit UIResultsFlow(QObject* parent = nullptr);
    void configure(const ResultsSettings& s) { settings_ = s; }
    void start() override;

    // The game's numbers that one result counts, copied when they are counted.
    struct RoundResult {
        int Score = 0;
        int TotalGameScore = 0;
        int Round = 0;
        GameGenreEnum GameGenre = GameGenreEnum::rock;
    };

    void ShowSurvivalQuizResultMenuAsync(CurrentGameStat& stat, const QList<VideoPolling>& videoSlots) override;
    void ShowArtistQuizResultMenu(CurrentGameStat& stat, const UserArtistChallengesClass& challenge,
                                  const QList<VideoPolling>& videoSlots) override;
    // The round into lifetime experience and, signed in, the genre leaderboard; a guest may be invited.
    void CheckAndSetDatabaseAndLeaderBoardStatusForSurvival(const RoundResult& round);

    // Double score (survival results).
    void enableDoubleScore();
    Q_INVOKABLE void OnClick_DoubleScore();
    void EventGiveDoubleScore(const QVariant& arg);
    // The rewarded advert ended without a reward (or could not show): the button may be tapped again.
    void DoubleScoreAdvertClosedWithoutReward();
    void UpdateRoundScoreTextAndGameScore(int round, int total);

    // The buttons of the result panels. Each leaves the result first (its counts stop by hand).
    Q_INVOKABLE void OnClick_ContinueSurivialGame();
    Q_INVOKABLE void OnClick_ContinueArtistGame();
    Q_INVOKABLE void OnClick_PlayAgain();
    Q_INVOKABLE void OnClick_MainMenu();
    Q_INVOKABLE void OnClick_HighScores();

    // Stops every running count by hand: each shows its final value, the top bar the stored total.
    void StopScoreCounts();
    bool isCounting() const { return !counts_.isEmpty(); }
    // For tests: the guest prompt's draw.
    void seedRandom(quint32 seed) { rng_.seed(seed); }

    UIReportController* report() const { return report_; }
    CurrentGameStat* lastGameStat() const { return lastGameStat_; }

    // The texts and flags the panels show (scene names).
    QString TextTitleRoundXCompletedCurvedPopup, TextScoreResultSurvival, TextTotalRoundsScore, TextScoreResultArtist;
    QString TextCorrectAnswers, TextWrongAnswers, TextGenreAnswers, TextTotalTimeAnswers, artistName, artistLevelText;
    bool scoreResultArtistVisible = false;
    bool TextLifeBonus = false, ResultGameOverPopUpInnerPanel = false, ResultContiunePopUpInnerPanel = false;
    bool doubleScoreVisible = false, doubleScoreClickable = false, TextNewLeaderBoardRoundScore = false;
    QColor scoreColor = Qt::white, newHighScoreColor = QColor(0xffd23f);

    // "{0:D2}:{1:D2}" of a time span's minutes (0-59) and seconds parts.
    static QString minutesAndSeconds(float seconds);

signals:
    void changed();
    void scoreColorChanged();
    void newHighScoreColorChanged();
    // A count finished by itself: the interstitial advert is due (answered questions, round, game kind).
    void interstitialRequested(int answered, int round, orb::GameTypeEnum gameType);
    // The double-score button asks the advert service for a rewarded advert of this reward type.
    void rewardedAdvertRequested(const QString& rewardType);

private:
    using TextMember = QString UIResultsFlow::*;
    struct Count {
        quint64 key = 0;
        RoutineHost::Id id = 0;
        TextMember text = nullptr;
        int to = 0;
    };
    Routine AddScoreToExperience(quint64 key, int to, TextMember text, int from, bool isAddToTotalRoundsScore,
                                 std::function<void()> finished);
    void startCount(int to, TextMember text, int from, bool isAddToTotalRoundsScore, std::function<void()> finished);
    void popUpNewHighScore();
    void blink(const char* property, QColor rest, double step, int times, double delay);
    // The login panel with one of its notices.
    void showLoginNotice(UILoginManager::Notice notice);
    void openResult(const QString& panel, const QList<VideoPolling>& videoSlots);
    void leaveResult();
    void setText(TextMember text, const QString& value);
    void unsubscribeDoubleScore();

    ResultsSettings settings_;
    UIController* ui_ = nullptr;
    GameController* game_ = nullptr;
    UIUserTopInfoAndProgBars* topBar_ = nullptr;
    UIReportController* report_;
    CurrentGameStat* lastGameStat_ = nullptr;
    QList<Count> counts_;
    quint64 lastCountKey_ = 0;
    bool doubleScoreSubscribed_ = false;
    Scope visit_;   // from a result's showing to leaving it: open while a result shows
    QRandomGenerator rng_{QRandomGenerator::securelySeeded()};
};

} // namespace orb
