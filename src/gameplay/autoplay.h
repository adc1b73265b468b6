#pragma once
// A player that plays by itself through the same handlers a player's taps reach. Survival: it picks a genre and
// a span of years, presses play, answers each question after a random moment (right with a given
// probability), sometimes spends a power-up, and goes through each round's result screen into the next round
// until the lives run out or enough rounds were played. Artist: it opens the challenge screen, picks the
// challenge (a given artist, or the first it may play) and plays its levels through their result screens,
// checking for a signed-in player the progress stored after each. It prints one line per answer and checks
// that every score and every round end follows the rules; its summary adds the lifetime experience and level
// after the game. It is the game's smoke and soak test.
#include <QImage>
#include <QObject>
#include <QRandomGenerator>
#include <QTextStream>
#include <functional>

#include "engine/time/timedcalls.h"

namespace orb {

class GameController;
class UIController;
class UIResultsFlow;
class VideoPollingController;

struct AutoplayOptions {
    int rounds = 1;
    quint32 seed = 1;
    double accuracy = 0.7;
    QString screenshots; // folder for a picture of each question, empty for none
    bool artist = false; // an artist challenge instead of survival rounds (levels are its rounds)
    QString artistId;    // the challenge to play; empty: the first one the player may play
    // Signs in first (creating the account when the service has none); the password never reaches the log.
    QString signInEmail;
    QString signInPassword;
};

class Autoplay : public QObject {
    Q_OBJECT
public:
    Autoplay(const AutoplayOptions& options, UIController* ui, GameController* game, VideoPollingController* pool,
             std::function<QImage()> grab, QObject* parent = nullptr);
    void begin();

signals:
    // Every round it started ended; code 0 when all followed the rules, otherwise the reason is printed.
    void finished(int exitCode);

private:
    void signIn();
    void pickChallenge();
    void checkStoredProgress(int level);
    void startGame();
    void onQuestionShown(int slot);
    void answer();
    void onAnswered(int answer, bool correct, int score);
    void onRoundEnded();
    void finish();
    void fail(const QString& reason);
    void watchdog();
    void line(const QString& text);

    AutoplayOptions options_;
    UIController* ui_;
    GameController* game_;
    VideoPollingController* pool_;
    std::function<QImage()> grab_;
    QRandomGenerator rng_;
    TimedCalls calls_;
    QTextStream out_;
    UIResultsFlow* results_;
    int roundsDone_ = 0, questions_ = 0, right_ = 0, wrong_ = 0, totalScore_ = 0;
    int pendingQuestion_ = -1;
    float timeLeftAtAnswer_ = 0;
    double lastProgress_ = 0;
    bool done_ = false;
    QString artistId_;
    TimedCalls::Id signInPoll_ = 0;
    bool watching_ = false;
};

} // namespace orb
