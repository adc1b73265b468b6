#include "stepped_loop.h"

#include "engine/base/log.h"
#include "engine/time/routine.h"
#include "engine/time/timedcalls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPropertyAnimation>
#include <QQuickWindow>

#include <memory>
#include <stdexcept>

using namespace orb;

namespace {

// Sets a flag when destroyed: shows that a routine's locals are released.
struct Sentinel {
  bool* destroyed;
  ~Sentinel() { *destroyed = true; }
};

using LoopClock = SteppedLoop;
using RoutineTest = SteppedLoop;

TEST_F(LoopClock, FixedStepsWithTimeScale) {
  step(60);
  EXPECT_EQ(loop().frameCount(), 60);
  EXPECT_NEAR(loop().time(), 1.0, 1e-9);
  EXPECT_NEAR(loop().realTime(), 1.0, 1e-9);

  loop().setTimeScale(0.5);
  step(60);
  EXPECT_NEAR(loop().deltaTime(), GameLoop::kFixedStep / 2, 1e-12);
  EXPECT_NEAR(loop().unscaledDeltaTime(), GameLoop::kFixedStep, 1e-12);
  EXPECT_NEAR(loop().time(), 1.5, 1e-9);
  EXPECT_NEAR(loop().realTime(), 2.0, 1e-9);

  loop().setTimeScale(0);  // paused: game time stands, real time runs
  step(30);
  EXPECT_EQ(loop().deltaTime(), 0);
  EXPECT_NEAR(loop().time(), 1.5, 1e-9);
  EXPECT_NEAR(loop().realTime(), 2.5, 1e-9);
}

TEST_F(LoopClock, AdvanceRoundsUpToWholeFrames) {
  loop().advance(0.1);
  EXPECT_EQ(loop().frameCount(), 6);
  loop().advance(0.101);
  EXPECT_EQ(loop().frameCount(), 13);
}

TEST_F(LoopClock, OneFrameRunsItsStepsInOrder) {
  QStringList order;
  RoutineHost routines;
  TimedCalls calls;
  routines.start([](QStringList& o) -> Routine {
    co_await nextFrame();
    o << "routine";
  }(order));
  routines.start([](QStringList& o) -> Routine {
    co_await endOfFrame();
    o << "end of frame";
  }(order));
  calls.after(0, [&] { order << "timed call"; });
  auto u = QObject::connect(&loop(), &GameLoop::update, [&](double) { order << "update"; });
  auto l = QObject::connect(&loop(), &GameLoop::lateUpdate, [&] { order << "late update"; });
  step();
  QObject::disconnect(u);
  QObject::disconnect(l);
  EXPECT_EQ(order, (QStringList{"routine", "update", "timed call", "end of frame", "late update"}));
}

TEST_F(LoopClock, QtAnimationsFollowGameTime) {
  Target t;
  QPropertyAnimation anim(&t, "x");
  anim.setStartValue(0.0);
  anim.setEndValue(100.0);
  anim.setDuration(1000);
  anim.start();
  step(31);  // Qt starts a new animation when the event queue is processed: at the next frame's start
  const double atHalf = t.x;
  EXPECT_DOUBLE_EQ(atHalf, 50.0);
  loop().setTimeScale(0);
  step(30);
  EXPECT_EQ(t.x, atHalf);
  loop().setTimeScale(1);
  step(40);
  EXPECT_EQ(t.x, 100.0);
  EXPECT_EQ(anim.state(), QAbstractAnimation::Stopped);
}

// The attached window's loop ticks on its own timer: a still window draws no frame per tick, and minimised
// the loop slows down to a few ticks a second.
TEST_F(LoopClock, AttachedWindowTicksWithoutDrawingAndSlowsWhileMinimised) {
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QQuickWindow window;
  window.resize(64, 64);
  window.show();
  loop().attach(&window);
  int updates = 0, drawn = 0;
  auto c = QObject::connect(&loop(), &GameLoop::update, [&](double) { ++updates; });
  auto d = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++drawn; });
  const auto run = [](int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  };
  run(100);  // the first exposure draws
  const qint64 firstFrame = loop().frameCount();
  drawn = 0;
  run(500);
  EXPECT_GE(loop().frameCount() - firstFrame, 15);
  EXPECT_LE(drawn, 1) << "nothing changed, so nothing needs drawing";
  EXPECT_EQ(updates, loop().frameCount());
  EXPECT_GT(loop().realTime(), 0);
  EXPECT_NEAR(loop().time(), loop().realTime(), 1e-9);

  window.showMinimized();
  run(50);
  const qint64 away = loop().frameCount();
  run(1000);
  EXPECT_LE(loop().frameCount() - away, 6) << "about 4 ticks a second while minimised";
  EXPECT_GE(loop().frameCount() - away, 2);
  QObject::disconnect(c);
  QObject::disconnect(d);
}

TEST_F(RoutineTest, RunsAtOnceUpToItsFirstAwait) {
  int stage = 0;
  RoutineHost host;
  auto id = host.start([](int& s) -> Routine {
    s = 1;
    co_await nextFrame();
    s = 2;
  }(stage));
  EXPECT_EQ(stage, 1);
  EXPECT_TRUE(host.isRunning(id));
  step();
  EXPECT_EQ(stage, 2);
  EXPECT_FALSE(host.isRunning(id));
  EXPECT_EQ(host.runningCount(), 0);
}

struct WaitCase {
  const char* name;
  double timeScale;
  std::function<internal::FrameWait()> wait;
  qint64 resumeFrame;  // -1: not within 300 frames
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class RoutineWait : public SteppedLoop, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWait, ResumesInTheExpectedFrame) {
  loop().setTimeScale(GetParam().timeScale);
  qint64 resumedAt = -1;
  RoutineHost host;
  host.start([](std::function<internal::FrameWait()> wait, qint64& at) -> Routine {
    co_await wait();
    at = GameLoop::instance().frameCount();
  }(GetParam().wait, resumedAt));
  step(300);
  EXPECT_EQ(resumedAt, GetParam().resumeFrame);
}

INSTANTIATE_TEST_SUITE_P(
    RoutineWaits, RoutineWait,
    ::testing::Values(WaitCase{"NextFrame", 1, [] { return nextFrame(); }, 1},
                      WaitCase{"ZeroSecondsStillYields", 1, [] { return waitSeconds(0); }, 1},
                      WaitCase{"GameSeconds", 1, [] { return waitSeconds(1); }, 60},
                      WaitCase{"GameSecondsAtHalfSpeed", 0.5, [] { return waitSeconds(1); }, 120},
                      WaitCase{"GameSecondsPaused", 0, [] { return waitSeconds(1); }, -1},
                      WaitCase{"RealSecondsAtHalfSpeed", 0.5, [] { return waitRealSeconds(1); }, 60},
                      WaitCase{"RealSecondsPaused", 0, [] { return waitRealSeconds(0.5); }, 30},
                      WaitCase{"ConditionAlreadyTrueStillYields", 1, [] { return waitUntil([] { return true; }); }, 1},
                      WaitCase{"Condition", 1,
                               [] { return waitUntil([] { return GameLoop::instance().frameCount() >= 7; }); }, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, ResumeInStartOrderEveryFrame) {
  QString trace;
  RoutineHost host;
  for (char c : {'a', 'b', 'c'})
    host.start([](QString& t, char c) -> Routine {
      for (int i = 0; i < 2; ++i) {
        co_await nextFrame();
        t += c;
      }
    }(trace, c));
  step(3);
  EXPECT_EQ(trace, "abcabc");
}

TEST_F(RoutineTest, StoppedRoutineNeverResumesAndReleasesItsLocals) {
  bool stoppedDestroyed = false, otherDestroyed = false;
  int stoppedResumed = 0, otherResumed = 0;
  RoutineHost host;
  auto body = [](bool* destroyed, int& resumed) -> Routine {
    Sentinel s{destroyed};
    co_await waitSeconds(0.5);
    ++resumed;
  };
  auto stopped = host.start(body(&stoppedDestroyed, stoppedResumed));
  auto other = host.start(body(&otherDestroyed, otherResumed));
  step(10);
  host.stop(stopped);
  EXPECT_TRUE(stoppedDestroyed);
  EXPECT_FALSE(host.isRunning(stopped));
  EXPECT_TRUE(host.isRunning(other));
  EXPECT_EQ(host.runningCount(), 1);
  step(60);
  EXPECT_EQ(stoppedResumed, 0);
  EXPECT_EQ(otherResumed, 1);
  EXPECT_TRUE(otherDestroyed);
  EXPECT_EQ(host.runningCount(), 0);
}

TEST_F(RoutineTest, StopFromInsideEndsAtTheNextAwait) {
  int stage = 0;
  RoutineHost host;
  RoutineHost::Id self = 0;
  self = host.start([](RoutineHost& h, RoutineHost::Id& me, int& s) -> Routine {
    co_await nextFrame();
    h.stop(me);
    s = 1;  // runs: a routine cannot be torn down under its own feet
    co_await nextFrame();
    s = 2;
  }(host, self, stage));
  step(3);
  EXPECT_EQ(stage, 1);
  EXPECT_EQ(host.runningCount(), 0);
}

TEST_F(RoutineTest, StopAllFromInsideStopsTheOthersAtOnce) {
  bool otherDestroyed = false;
  int otherStage = 0;
  RoutineHost host;
  host.start([](RoutineHost& h) -> Routine {
    co_await nextFrame();
    h.stopAll();
    co_await nextFrame();
    ADD_FAILURE() << "resumed after stopAll";
  }(host));
  host.start([](bool* d, int& s) -> Routine {
    Sentinel guard{d};
    co_await nextFrame();
    s = 1;
    co_await nextFrame();
    s = 2;
  }(&otherDestroyed, otherStage));
  step(3);
  EXPECT_TRUE(otherDestroyed);
  EXPECT_EQ(otherStage, 0);
}

TEST_F(RoutineTest, HostDestructionStopsItsRoutines) {
  bool destroyed = false;
  {
    RoutineHost host;
    host.start([](bool* d) -> Routine {
      Sentinel s{d};
      for (;;) co_await nextFrame();
    }(&destroyed));
    step(2);
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
  step(2);
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutineAndIsLogged) {
  log::Capture logged;
  int survivor = 0;
  RoutineHost host;
  host.start([]() -> Routine {
    co_await nextFrame();
    throw std::runtime_error("bad clip");
  }());
  host.start([](int& n) -> Routine {
    for (;;) {
      co_await nextFrame();
      ++n;
    }
  }(survivor));
  host.start([]() -> Routine {
    co_await waitUntil([]() -> bool { throw std::runtime_error("bad condition"); });
    ADD_FAILURE() << "resumed after its condition threw";
  }());
  step(3);
  EXPECT_EQ(survivor, 3);
  EXPECT_EQ(host.runningCount(), 1);
  EXPECT_TRUE(logged.contains("bad clip"));
  EXPECT_TRUE(logged.contains("bad condition"));
}

}  // namespace
