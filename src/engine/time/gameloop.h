#pragma once
// The one clock of the game. Everything that runs "per frame" — component updates, routines, timed calls,
// tweens and Qt's own animations — is driven from GameLoop::tick(), so game time can be scaled or frozen
// and tests can step the whole game frame by frame with the same results on every run.
//
// Order of one frame (tick):
//   1. (stepped mode only: step()/advance()) QCoreApplication::processEvents(), so network replies and
//      queued task completions arrive between frames;
//   2. frame count, real time and game time (real dt x time scale) advance;
//   3. tweens step (game dt, or real dt when they ignore the time scale), then Qt's animation driver
//      moves to the new game time, so QML and QPropertyAnimation step too;
//   4. routines resume: those waiting for the next frame, for game or real seconds that are now due,
//      for a condition that now holds, or for a task completed since their last pass;
//   5. update(dt) is emitted (components' per-frame work);
//   6. timed calls that are due run, earliest first;
//   7. routines waiting for the end of the frame resume;
//   8. lateUpdate() is emitted.
// A routine or call scheduled during a frame never runs again in the same step of that frame.
#include <QElapsedTimer>
#include <QObject>
#include <QtGlobal>

class QQuickWindow;
class QTimer;

namespace orb {

namespace internal { class GameAnimationDriver; }

class GameLoop : public QObject {
  Q_OBJECT
public:
  static GameLoop& instance();
  static constexpr double kFixedStep = 1.0 / 60.0;

  qint64 frameCount() const { return frame_; }
  double deltaTime() const { return dt_; }            // game seconds of the current frame (scaled)
  double unscaledDeltaTime() const { return realDt_; }
  double time() const { return time_; }               // game seconds since start
  double realTime() const { return realTime_; }       // real seconds since start
  double timeScale() const { return scale_; }
  void setTimeScale(double scale);                    // 0 freezes game time (pause); real time still runs

  // Stepped mode for tests and tools: fixed 1/60 s frames, pending Qt events processed at each frame start.
  void step(int frames = 1);
  void advance(double seconds);  // ceil(seconds / kFixedStep) fixed frames

  // App mode: about 60 ticks a second on a timer (4 while the window is minimised or hidden), each with the
  // measured real frame time (game time moves by at most 1/3 s per frame, so a stall does not jump the
  // game); the window draws only what changed. One window; attaching another detaches the first.
  void attach(QQuickWindow* window);
  void tick(double realDt);

  // Makes Qt's animations (QML included) follow game time. Call after the QGuiApplication exists and
  // before the first window is created: Qt keeps the first animation driver installed.
  void installAnimationDriver();

  // Tests: frame 0, times 0, scale 1. Routines, calls and tweens belong to their hosts and are stopped there.
  void resetForTest();

  void notifyFocus(bool hasFocus);
  void notifyPause(bool paused);
  void notifyQuit();

signals:
  void update(double dt);
  void lateUpdate();
  void focusChanged(bool hasFocus);
  void pauseChanged(bool paused);
  void quitting();

private:
  GameLoop();
  void runFrame(double realDt, bool processEvents);

  qint64 frame_ = 0;
  double dt_ = 0, realDt_ = 0, time_ = 0, realTime_ = 0, scale_ = 1;
  bool inFrame_ = false;
  internal::GameAnimationDriver* driver_ = nullptr;
  static constexpr int kTickMs = 16;
  static constexpr int kAwayTickMs = 250;
  QTimer* ticker_ = nullptr;  // app mode
  QMetaObject::Connection visibility_;
  QElapsedTimer wallClock_;  // app mode: time between ticks
  qint64 lastTickNs_ = -1;
};

}  // namespace orb
