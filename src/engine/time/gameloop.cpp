#include "engine/time/gameloop.h"

#include "engine/time/internal/animation_driver.h"
#include "engine/time/internal/frame_scheduler.h"
#include "engine/time/internal/tween_runner.h"
#include "engine/base/log.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace orb {

namespace {
// A hitch (a stall, the app coming back from the background) must not move game time by seconds at once.
constexpr double kMaxGameStep = 1.0 / 3.0;
}

GameLoop& GameLoop::instance() {
  static GameLoop* loop = new GameLoop;  // lives for the process; Qt objects may still refer to it at exit
  return *loop;
}

GameLoop::GameLoop() = default;

void GameLoop::setTimeScale(double scale) { scale_ = std::max(0.0, scale); }

void GameLoop::step(int frames) {
  for (int i = 0; i < frames; ++i) runFrame(kFixedStep, true);
}

void GameLoop::advance(double seconds) { step(int(std::ceil(seconds / kFixedStep - 1e-9))); }

void GameLoop::tick(double realDt) { runFrame(realDt, false); }

void GameLoop::runFrame(double realDt, bool processEvents) {
  if (inFrame_) {
    log::warning(QStringLiteral("GameLoop: a frame was requested from inside a frame and skipped"));
    return;
  }
  inFrame_ = true;
  if (processEvents) QCoreApplication::processEvents();

  ++frame_;
  realDt_ = std::max(0.0, realDt);
  dt_ = std::min(realDt_, kMaxGameStep) * scale_;
  realTime_ += realDt_;
  time_ += dt_;

  internal::stepTweens(dt_, realDt_);
  if (driver_) driver_->step(dt_);
  internal::RoutineScheduler::instance().runPass();
  emit update(dt_);
  internal::TimedCallScheduler::instance().runDue();
  internal::RoutineScheduler::instance().runEndOfFrame();
  emit lateUpdate();
  inFrame_ = false;
}

void GameLoop::attach(QQuickWindow* window) {
  disconnect(visibility_);
  wallClock_.start();
  lastTickNs_ = -1;
  if (!ticker_) {
    ticker_ = new QTimer(this);
    ticker_->setTimerType(Qt::PreciseTimer);
    connect(ticker_, &QTimer::timeout, this, [this] {
      const qint64 now = wallClock_.nsecsElapsed();
      const double dt = lastTickNs_ < 0 ? kFixedStep : double(now - lastTickNs_) / 1e9;
      lastTickNs_ = now;
      tick(dt);
    });
  }
  // The loop ticks on its own timer, not on drawn frames: Qt Quick draws a frame only when an item changed,
  // so a screen where nothing moves costs no drawing. While the window is minimised or hidden nothing is
  // drawn at all and a few ticks a second keep the timers and the network going.
  const auto pace = [this](QWindow::Visibility visibility) {
    const bool away = visibility == QWindow::Minimized || visibility == QWindow::Hidden;
    ticker_->setInterval(away ? kAwayTickMs : kTickMs);
  };
  visibility_ = connect(window, &QWindow::visibilityChanged, this, pace);
  pace(window->visibility());
  ticker_->start();
}

void GameLoop::installAnimationDriver() {
  if (driver_) return;
  driver_ = new internal::GameAnimationDriver(this);
  driver_->install();
}

void GameLoop::resetForTest() {
  frame_ = 0;
  dt_ = realDt_ = time_ = realTime_ = 0;
  scale_ = 1;
}

void GameLoop::notifyFocus(bool hasFocus) { emit focusChanged(hasFocus); }
void GameLoop::notifyPause(bool paused) { emit pauseChanged(paused); }
void GameLoop::notifyQuit() { emit quitting(); }

}  // namespace orb
