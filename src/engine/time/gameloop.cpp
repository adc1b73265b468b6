#include "engine/time/gameloop.h"

#include "engine/time/internal/animation_driver.h"
#include "engine/time/internal/frame_scheduler.h"
#include "engine/time/internal/tween_runner.h"
#include "engine/base/log.h"

#include <QCoreApplication>
#include <QPointer>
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
  disconnect(swapped_);
  wallClock_.start();
  lastSwapNs_ = -1;
  // frameSwapped may come from the render thread; the frame itself always runs on this thread.
  swapped_ = connect(window, &QQuickWindow::frameSwapped, this, [this, w = QPointer<QQuickWindow>(window)] {
    if (!w) return;  // delivered after the window went away
    const qint64 now = wallClock_.nsecsElapsed();
    const double dt = lastSwapNs_ < 0 ? kFixedStep : double(now - lastSwapNs_) / 1e9;
    lastSwapNs_ = now;
    tick(dt);
    // Keep frames coming (the game updates every frame, not only on change), at most one per fixed step
    // where nothing paces the swaps (no vertical sync, offscreen).
    const qint64 waitNs = lastSwapNs_ + qint64(kFixedStep * 1e9) - wallClock_.nsecsElapsed();
    if (waitNs > 1'000'000)
      QTimer::singleShot(int(waitNs / 1'000'000), Qt::PreciseTimer, w, [w] { w->update(); });
    else
      w->update();
  }, Qt::QueuedConnection);
  window->update();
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
