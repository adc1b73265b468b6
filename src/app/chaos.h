#pragma once
// The autoplayer's chaos: a player who switches away, presses back, spends power-ups and taps answers at
// awkward moments (while a round loads, right after an answer, in a question's last second, as a round ends),
// drawn from a seed. It prints one line per event it injects and checks the game's rules after every frame.
#include <QObject>
#include <QRandomGenerator>
#include <functional>

#include "engine/time/timedcalls.h"
#include "gameplay/gameinvariants.h"

namespace orb {

class GameController;
class UIController;
class VideoPollingController;

class Chaos : public QObject {
    Q_OBJECT
public:
    Chaos(quint32 seed, UIController* ui, GameController* game, VideoPollingController* pool,
          std::function<void(const QString&)> line, QObject* parent = nullptr);

    // The autoplayer is about to start a game or a round.
    void roundStarting();
    // The autoplay is over: nothing more is injected or checked, so the summary stays the last line.
    void stop();

signals:
    void broken(const QString& what);
    // The game was left (by the back key): the autoplayer should start another one.
    void gameLeft();

private:
    enum class Kind { Focus, Back, PowerUp, Tap };
    void onFrame();
    void maybe(double chance, double from, double to, std::initializer_list<Kind> kinds);
    void inject(Kind kind);
    void report(const QString& event);

    UIController* ui_;
    GameController* game_;
    VideoPollingController* pool_;
    std::function<void(const QString&)> line_;
    QRandomGenerator rng_;
    TimedCalls calls_;
    GameInvariants invariants_;
    double lastSecondMark_ = -1; // an event fires once the open question's clock passes this
    bool away_ = false;
    bool broken_ = false;
    bool stopped_ = false;
};

} // namespace orb
