#pragma once
// A player that plays survival rounds by itself through the same handlers a player's taps reach: it picks a
// genre and a span of years, presses play, answers each question after a random moment (right with a given
// probability), sometimes spends a power-up, and goes through each round's result screen into the next round
// until the lives run out or enough rounds were played. It prints one line per answer and checks that every
// score and every round end follows the rules; its summary adds the lifetime experience and level after the game.
// With chaos it also plays the awkward player (gameplay/chaos.h) and exits 3 on a broken rule.
// It is the game's smoke and soak test.
#include <QImage>
#include <QObject>
#include <QRandomGenerator>
#include <QTextStream>
#include <functional>
#include <memory>

#include "engine/time/timedcalls.h"

namespace orb {

class Chaos;
class GameController;
class UIController;
class UIResultsFlow;
class VideoPollingController;

struct AutoplayOptions {
    int rounds = 1;
    quint32 seed = 1;
    double accuracy = 0.7;
    QString screenshots; // folder for a picture of each question, empty for none
    bool chaos = false;
    QString signIn;      // "email:ADDRESS:PASSWORD" or "social:TESTUSER": signs in before playing
    bool artist = false; // an artist challenge instead of survival rounds (levels are its rounds)
    QString artistId;    // the challenge to play; empty: the first one the player may play
};

class Autoplay : public QObject {
    Q_OBJECT
public:
    Autoplay(const AutoplayOptions& options, UIController* ui, GameController* game, VideoPollingController* pool,
             std::function<QImage()> grab, QObject* parent = nullptr);
    ~Autoplay() override;
    void begin();

signals:
    // Every round it started ended; code 0 when all followed the rules, otherwise the reason is printed.
    void finished(int exitCode);

private:
    void play();
    void pickChallenge();
    void checkStoredProgress(int level);
    void startGame();
    void continueGame();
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
    std::unique_ptr<Chaos> chaos_;
    QTextStream out_;
    UIResultsFlow* results_;
    int roundsDone_ = 0, questions_ = 0, right_ = 0, wrong_ = 0, totalScore_ = 0;
    int pendingQuestion_ = -1;
    float timeLeftAtAnswer_ = 0;
    double lastProgress_ = 0;
    bool done_ = false;
    QString artistId_;
    int firstRound_ = 1;
};

} // namespace orb
