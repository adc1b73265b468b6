/*
 * Checks in which frame delayed and repeating calls run, on both clocks, by having the callbacks
 * note the loop's frame count. Sixty frames make a second, so a game-clock delay lands in frame
 * seconds * 60 / time scale, while the real clock leaves the scale out.
 */
#include "stepped_loop.h"

#include "engine/time/timedcalls.h"

#include <vector>

using namespace orb;

namespace {

using TimedTest = SteppedLoop;

struct OneShotCase {
  const char* name;
  Clock clock;
  double timeScale;
  double seconds;
  qint64 frame;  // -1: not within 200 frames
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const OneShotCase& c, std::ostream* os) { *os << c.name; }

class TimedOneShot : public SteppedLoop, public ::testing::WithParamInterface<OneShotCase> {};

TEST_P(TimedOneShot, RunsOnceInTheExpectedFrame) {
  const auto& c = GetParam();
  loop().setTimeScale(c.timeScale);
  std::vector<qint64> frames;
  TimedCalls calls;
  calls.after(c.seconds, [&] { frames.push_back(loop().frameCount()); }, c.clock);
  EXPECT_EQ(calls.pendingCount(), 1);
  // Runs well past the latest expected frame, 120, so a second run would show up in the list.
  step(200);
  if (c.frame < 0) {
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(calls.pendingCount(), 1);
  } else {
    EXPECT_EQ(frames, std::vector<qint64>{c.frame});
    EXPECT_EQ(calls.pendingCount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(TimedClocks, TimedOneShot,
                         ::testing::Values(OneShotCase{"GameNextFrame", Clock::Game, 1, 0, 1},
                                           OneShotCase{"Game", Clock::Game, 1, 1, 60},
                                           OneShotCase{"GameHalfSpeed", Clock::Game, 0.5, 1, 120},
                                           OneShotCase{"GamePaused", Clock::Game, 0, 1, -1},
                                           OneShotCase{"Real", Clock::Real, 1, 1, 60},
                                           OneShotCase{"RealWhilePaused", Clock::Real, 0, 1.5, 90}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimedTest, RepeatingCallKeepsItsCadenceUntilCancelled) {
  std::vector<qint64> frames;
  TimedCalls calls;
  auto id = calls.every(0.5, [&] { frames.push_back(loop().frameCount()); });
  step(120);
  EXPECT_EQ(frames, (std::vector<qint64>{30, 60, 90, 120}));
  EXPECT_TRUE(calls.isPending(id));
  calls.cancel(id);
  EXPECT_FALSE(calls.isPending(id));
  step(60);
  EXPECT_EQ(frames.size(), 4u);
}

// A period of 0.001 s falls due about 16 times in one frame; the missed runs are not made up, so
// ten frames give ten.
TEST_F(TimedTest, RepeatingCallRunsAtMostOncePerFrame) {
  int count = 0;
  TimedCalls calls;
  calls.every(0.001, [&] { ++count; });
  step(10);
  EXPECT_EQ(count, 10);
}

TEST_F(TimedTest, CancelAllAndDestructionCancelEverything) {
  int count = 0;
  TimedCalls a;
  a.after(0.1, [&] { ++count; });
  a.every(0.1, [&] { ++count; });
  a.cancelAll();
  EXPECT_EQ(a.pendingCount(), 0);
  {
    TimedCalls b;
    b.after(0.1, [&] { ++count; });
  }
  step(30);
  EXPECT_EQ(count, 0);
}

TEST_F(TimedTest, CallsDueTogetherRunEarliestFirstAndMayCancelEachOther) {
  QStringList order;
  TimedCalls calls;
  TimedCalls::Id late = 0;
  calls.after(0.05, [&] { order << "second"; });
  // Due at 0.02 s and so run before the 0.05 s call that was added earlier. It reads late by
  // reference, since that id is assigned only after this call is set up, and it cancels a call
  // that is due in the very same frame.
  calls.after(0.02, [&] {
    order << "first";
    calls.cancel(late);
  });
  late = calls.after(0.03, [&] { order << "cancelled"; });
  loop().tick(0.1);  // one long frame makes all three due at once
  EXPECT_EQ(order, (QStringList{"first", "second"}));
}

TEST_F(TimedTest, CallMadeFromACallWaitsForTheNextFrame) {
  std::vector<qint64> frames;
  TimedCalls calls;
  calls.after(0, [&] {
    frames.push_back(loop().frameCount());
    // With no delay this is due at once; running it in the same frame would let a call that keeps
    // renewing itself hold up the loop.
    calls.after(0, [&] { frames.push_back(loop().frameCount()); });
  });
  step(3);
  EXPECT_EQ(frames, (std::vector<qint64>{1, 2}));
}

}  // namespace
