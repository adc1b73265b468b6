#pragma once
// Qt's animation clock on game time: QML animations and QPropertyAnimations advance only when the game
// loop ticks, by scaled frame time, and stand still while the game is paused.
#include <QAnimationDriver>

namespace orb::internal {

class GameAnimationDriver : public QAnimationDriver {
public:
  using QAnimationDriver::QAnimationDriver;

  void step(double gameDt) {
    if (!isRunning()) return;  // Qt starts the driver only while something animates
    elapsed_ += gameDt;
    advance();
  }
  qint64 elapsed() const override { return qRound64(elapsed_ * 1000.0); }

protected:
  void start() override {
    elapsed_ = 0;  // Qt adds the time it had reached when it started the driver
    QAnimationDriver::start();
  }

private:
  double elapsed_ = 0;
};

}  // namespace orb::internal
