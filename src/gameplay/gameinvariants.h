#pragma once
// The rules a round must keep whatever the player does and whenever: each question judged exactly once, lives
// and power-up counts never below zero, the 50:50 and the reveal at most once a question, the clock running
// only while a question is shown, at most one clip playing, one licence badge at a time. Watches the game
// controller's signals and is asked once per frame; the chaos autoplayer and the tests use it.
#include <QObject>
#include <QString>

namespace orb {

class GameController;
class GamePlayScreen;
class VideoPollingController;

class GameInvariants : public QObject {
    Q_OBJECT
public:
    GameInvariants(GameController* game, VideoPollingController* pool, GamePlayScreen* screen, QObject* parent = nullptr);
    // The first rule broken since the last call (or in this frame), empty when all hold.
    QString check();

private:
    void onShown(int slot);
    void onJudged();

    GameController* game_;
    VideoPollingController* pool_;
    GamePlayScreen* screen_;
    bool open_ = false;         // a question was shown and is not judged yet
    int halfAtShow_ = 0, revealAtShow_ = 0;
    QString broken_;
};

} // namespace orb
