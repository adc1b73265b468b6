// Cost of one game-loop frame with a busy screen: live tweens and suspended routines.
#include "engine/time/gameloop.h"
#include "engine/time/routine.h"
#include "engine/time/tween.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A bare object with the three properties that the tweens below animate, so no real drawing is in
// the figure.
class Item : public QObject {
  Q_OBJECT
  Q_PROPERTY(double x MEMBER x)
  Q_PROPERTY(double scale MEMBER scale)
  Q_PROPERTY(double opacity MEMBER opacity)
public:
  double x = 0, scale = 1, opacity = 1;
};

// Resumes on every tick, the dearest kind of routine here.
orb::Routine everyFrame() {
  for (;;) co_await orb::nextFrame();
}

// Stays suspended for an hour of loop time, so it shows what a merely waiting routine costs.
orb::Routine waitLong() {
  for (;;) co_await orb::waitSeconds(3600);
}

// Holds a reference, so the flag must outlive the routine. It stays false, and the condition keeps
// being waited on.
orb::Routine waitFlag(const bool& flag) { co_await orb::waitUntil([&flag] { return flag; }); }

void BM_FrameWithTweensAndRoutines(benchmark::State& state) {
  const int tweenCount = int(state.range(0)), routineCount = int(state.range(1));
  auto& loop = orb::GameLoop::instance();
  std::vector<std::unique_ptr<Item>> items;
  for (int i = 0; i < tweenCount; ++i) {
    items.push_back(std::make_unique<Item>());
    // The pointer stays valid when the vector grows, because the items live on the heap.
    Item* it = items.back().get();
    // Spreads the items over three kinds of tween. All loop without end, so the load stays
    // constant while frames are measured.
    switch (i % 3) {
      case 0: orb::tweens::moveX(it, 100, 0.5 + i % 7 * 0.1).loops(-1, orb::Loop::PingPong); break;
      case 1: orb::tweens::scale(it, 1.1, 0.3).ease(orb::Ease::InOutSine).loops(-1, orb::Loop::PingPong); break;
      default:
        orb::tweens::sequence()
            .append(orb::tweens::fade(it, 0, 0.4).ease(orb::Ease::Linear))
            .interval(0.2)
            .append(orb::tweens::fade(it, 1, 0.4))
            .loops(-1)
            .start();
    }
  }
  // Declared before the host, so it is destroyed after the routines that refer to it.
  bool flag = false;
  orb::RoutineHost routines;
  for (int i = 0; i < routineCount; ++i) {
    switch (i % 3) {
      case 0: routines.start(everyFrame()); break;
      case 1: routines.start(waitLong()); break;
      default: routines.start(waitFlag(flag));
    }
  }
  loop.tick(orb::GameLoop::kFixedStep);  // starts the tweens
  for (auto _ : state) loop.tick(orb::GameLoop::kFixedStep);
  // Counted before the tweens are killed, to report the real load.
  state.counters["tweens"] = orb::tweens::runningCount();
  state.counters["routines"] = routines.runningCount();
  // The loop is shared between runs; endless tweens left in it would outlive their items and
  // burden the next run.
  orb::tweens::killAll();
  loop.tick(orb::GameLoop::kFixedStep);
}
// The pairs are tweens and routines: an idle loop, each load alone, then both together.
BENCHMARK(BM_FrameWithTweensAndRoutines)->Args({0, 0})->Args({500, 0})->Args({0, 200})->Args({500, 200})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the application object, which picks its platform when constructed; offscreen
  // needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  orb::GameLoop::instance().installAnimationDriver();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#include "bench_loop.moc"
