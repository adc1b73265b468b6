/*
 * Checks the values that tweens write to a target's properties at known frames, and how ids,
 * loops, sequences, owners and the time scale affect them. Creating a tween returns a handle whose
 * setters chain, and nothing moves before the next frame. Sixty frames make a second, so a linear
 * one-second tween stands at a quarter after step(15) and completes in frame 60.
 */
#include "stepped_loop.h"

#include <memory>

using namespace orb;

namespace {

using TweenTest = SteppedLoop;

TEST_F(TweenTest, LinearValuesAtKnownFrames) {
  Target t;
  int completed = 0;
  Tween tw = tweens::moveX(&t, 100, 1.0).ease(Ease::Linear).onComplete([&] { ++completed; });
  EXPECT_TRUE(tw.isRunning());
  EXPECT_EQ(t.x, 0);  // starts with the next frame
  step(15);
  EXPECT_DOUBLE_EQ(t.x, 25);
  step(15);
  EXPECT_DOUBLE_EQ(t.x, 50);
  step(29);
  EXPECT_TRUE(tw.isRunning());
  EXPECT_EQ(completed, 0);
  step();
  EXPECT_DOUBLE_EQ(t.x, 100);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(tw.isRunning());
  step(10);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(tweens::runningCount(), 0);
}

TEST_F(TweenTest, EasesShapeTheCurve) {
  Target t;
  tweens::moveX(&t, 100, 1.0);  // default: out-quad
  tweens::fade(&t, 0, 1.0).ease(Ease::Flash).from(1.0);
  step(15);
  // At a quarter of the time out-quad gives 1 - 0.75 * 0.75, so x is 43.75. Flash runs the whole
  // way in the first half, so a quarter of the time is half of the fade.
  EXPECT_DOUBLE_EQ(t.x, 100 * (1 - 0.75 * 0.75));
  EXPECT_DOUBLE_EQ(t.opacity, 0.5);
  step(15);
  EXPECT_DOUBLE_EQ(t.x, 75);
  EXPECT_DOUBLE_EQ(t.opacity, 0);  // the blink reaches the end value half way
  step(30);
  EXPECT_DOUBLE_EQ(t.opacity, 1);  // and comes back
}

TEST_F(TweenTest, SettersChainUntilTheNextFrameAndStartValueIsTakenAfterTheDelay) {
  Target t;
  Tween tw = tweens::moveX(&t, 100, 0.5);
  tw.ease(Ease::Linear).delay(0.5);
  t.x = 20;  // changed before the tween really starts: the start value is read then
  step(30);
  EXPECT_EQ(t.x, 20);
  // Frames 31 to 45 are half of the 30-frame tween: 20 + 80 / 2 = 60.
  step(15);
  EXPECT_DOUBLE_EQ(t.x, 60);
  step(15);
  EXPECT_DOUBLE_EQ(t.x, 100);
}

TEST_F(TweenTest, FromRelativeAndOtherPropertyKinds) {
  Target t;
  t.rotation = 10;
  // Relative adds the 360 to the start value, so the rotation runs from 10 to 370 and passes 190
  // half way.
  tweens::rotate(&t, 360, 1).relative().ease(Ease::Linear);
  tweens::move(&t, QPointF(10, 20), 1).ease(Ease::Linear);
  tweens::color(&t, Qt::white, 1).ease(Ease::Linear);
  tweens::fill(&t, 1, 1).from(0.5).ease(Ease::Linear);
  step(30);
  EXPECT_DOUBLE_EQ(t.rotation, 190);
  EXPECT_EQ(t.pos, QPointF(5, 10));
  // QColor keeps its components as integers, so half way is not exactly 0.5.
  EXPECT_NEAR(t.color.redF(), 0.5, 0.01);
  EXPECT_DOUBLE_EQ(t.fillAmount, 0.75);
  step(30);
  EXPECT_DOUBLE_EQ(t.rotation, 370);
  EXPECT_EQ(t.color, QColor(Qt::white));
}

struct LoopCase {
  const char* name;
  int loops;
  Loop type;
  std::vector<std::pair<int, double>> valuesAtFrames;  // cumulative frame, x
  bool runningAtTheEnd;
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class TweenLoops : public SteppedLoop, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, ValuesAlongTheLoops) {
  Target t;
  Tween tw = tweens::moveX(&t, 100, 1).ease(Ease::Linear).loops(GetParam().loops, GetParam().type);
  int at = 0;
  for (auto [frame, x] : GetParam().valuesAtFrames) {
    // The case lists frames counted from the start, so only the difference is stepped.
    step(frame - at);
    at = frame;
    EXPECT_DOUBLE_EQ(t.x, x) << "at frame " << frame;
  }
  EXPECT_EQ(tw.isRunning(), GetParam().runningAtTheEnd);
}

// In frame 59 the expected value comes from whole milliseconds: 983 of 1000, or 98.3. A restart
// shows 0 at the loop boundary in frame 60, but the last loop rests on the end value. A ping-pong
// of two loops ends at 0, one of three at 100; the endless one has done ten legs by frame 600 and
// is back at 0.
INSTANTIATE_TEST_SUITE_P(
    TweenLoopKinds, TweenLoops,
    ::testing::Values(LoopCase{"RestartTwice", 2, Loop::Restart, {{30, 50}, {59, 100 * 983 / 1000.0}, {60, 0}, {90, 50}, {120, 100}}, false},
                      LoopCase{"PingPongThereAndBack", 2, Loop::PingPong, {{30, 50}, {60, 100}, {90, 50}, {120, 0}}, false},
                      LoopCase{"PingPongOddEndsAtTheEnd", 3, Loop::PingPong, {{90, 50}, {150, 50}, {180, 100}}, false},
                      LoopCase{"PingPongEndless", -1, Loop::PingPong, {{90, 50}, {150, 50}, {600, 0}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, CompletingAnEndlessLoopStopsAtTheEndValue) {
  Target t;
  bool completed = false;
  tweens::scale(&t, 1.04, 0.3).loops(-1, Loop::PingPong).id("SpinTextScale").onComplete([&] { completed = true; });
  // A leg is 18 frames, so frame 25 is on the way back, and completing must still choose 1.04 over
  // the start value.
  step(25);
  EXPECT_EQ(tweens::complete("SpinTextScale"), 1);
  EXPECT_DOUBLE_EQ(t.scale, 1.04);
  EXPECT_TRUE(completed);
  EXPECT_FALSE(tweens::isRunning("SpinTextScale"));
}

TEST_F(TweenTest, IdsKillAndComplete) {
  Target a, b, c;
  int completed = 0;
  tweens::fade(&a, 0, 1).id("pop_up_open").onComplete([&] { ++completed; });
  tweens::scale(&b, 2, 1).id("pop_up_open").onComplete([&] { ++completed; });
  tweens::moveX(&c, 50, 1).id("MenuChangeAnim").onComplete([&] { ++completed; });
  EXPECT_TRUE(tweens::isRunning("pop_up_open"));
  EXPECT_FALSE(tweens::isRunning("pop_up_close"));
  step(10);
  EXPECT_EQ(tweens::complete("pop_up_open"), 2);
  EXPECT_EQ(a.opacity, 0);
  EXPECT_EQ(b.scale, 2);
  EXPECT_EQ(completed, 2);
  EXPECT_FALSE(tweens::isRunning("pop_up_open"));
  EXPECT_EQ(tweens::kill("pop_up_open"), 0);

  const double stoppedAt = c.x;
  EXPECT_EQ(tweens::kill("MenuChangeAnim"), 1);  // without completing: stays where it is
  step(60);
  EXPECT_EQ(c.x, stoppedAt);
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(tweens::runningCount(), 0);
}

TEST_F(TweenTest, KillTargetAndCompletingAPendingTween) {
  Target a, b;
  tweens::moveX(&a, 10, 1);
  tweens::moveY(&a, 10, 1);
  Tween other = tweens::moveX(&b, 10, 1);
  EXPECT_EQ(tweens::killTarget(&a), 2);
  EXPECT_TRUE(other.isRunning());
  other.kill(true);  // not started yet: jumps straight to the end
  EXPECT_EQ(b.x, 10);
  EXPECT_FALSE(other.isRunning());
  step(30);
  EXPECT_EQ(a.x, 0);
}

TEST_F(TweenTest, SequenceWithIntervalCallbackAndJoin) {
  Target t;
  qint64 calledAt = -1;
  bool done = false;
  // Timeline in frames: x runs to 30, the interval to 60, where the callback fires, then y runs to
  // 90. The join starts together with y, not after it, and its fade is over in frame 75.
  Tween seq = tweens::sequence()
                  .append(tweens::moveX(&t, 100, 0.5).ease(Ease::Linear))
                  .interval(0.5)
                  .callback([&] { calledAt = loop().frameCount(); })
                  .append(tweens::moveY(&t, 10, 0.5).ease(Ease::Linear))
                  .join(tweens::fade(&t, 0, 0.25).ease(Ease::Linear))
                  .id("rewardwheelspin")
                  .start()
                  .onComplete([&] { done = true; });
  EXPECT_EQ(tweens::runningCount(), 1);  // the members play only as part of it
  step(30);
  EXPECT_DOUBLE_EQ(t.x, 100);
  step(15);
  EXPECT_EQ(t.y, 0);
  EXPECT_EQ(calledAt, -1);
  step(15);
  EXPECT_EQ(calledAt, 60);
  step(15);
  EXPECT_DOUBLE_EQ(t.y, 5);
  EXPECT_EQ(t.opacity, 0);
  EXPECT_TRUE(tweens::isRunning("rewardwheelspin"));
  step(15);
  EXPECT_DOUBLE_EQ(t.y, 10);
  EXPECT_TRUE(done);
  EXPECT_FALSE(seq.isRunning());
}

TEST_F(TweenTest, SequencePlaysBackwardsOnItsReturnLeg) {
  Target t;
  tweens::sequence()
      .append(tweens::moveX(&t, 100, 0.5).ease(Ease::Linear))
      .append(tweens::moveY(&t, 10, 0.5).ease(Ease::Linear))
      .loops(2, Loop::PingPong)
      .start();
  // Frame 75 is 15 frames into the return leg, so the sequence stands at 0.75 s of its one second:
  // y is half way back and x has not begun to rewind. In frame 105 it stands at 0.25 s.
  step(75);
  EXPECT_DOUBLE_EQ(t.x, 100);
  EXPECT_DOUBLE_EQ(t.y, 5);
  step(30);
  EXPECT_DOUBLE_EQ(t.x, 50);
  EXPECT_EQ(t.y, 0);
  step(15);
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(tweens::runningCount(), 0);
}

TEST_F(TweenTest, DestroyedOwnerOrTargetKillsWithoutCompleting) {
  auto owner = std::make_unique<QObject>();
  auto doomed = std::make_unique<Target>();
  Target t;
  bool completed = false;
  Tween linked = tweens::moveX(&t, 100, 1).ease(Ease::Linear).linkTo(owner.get()).onComplete([&] { completed = true; });
  Tween onDoomed = tweens::moveX(doomed.get(), 100, 1).onComplete([&] { completed = true; });
  // The first member's target survives and is the one being moved when the other dies; the whole
  // sequence must stop all the same.
  Tween seq = tweens::sequence().append(tweens::moveY(&t, 10, 1)).append(tweens::moveY(doomed.get(), 5, 1)).start();
  step(30);
  owner.reset();
  doomed.reset();
  EXPECT_FALSE(linked.isRunning());
  EXPECT_FALSE(onDoomed.isRunning());
  EXPECT_FALSE(seq.isRunning());
  const double x = t.x;
  step(60);
  EXPECT_EQ(t.x, x);
  EXPECT_FALSE(completed);
}

TEST_F(TweenTest, TimeScaleAppliesUnlessIgnored) {
  Target scaled, real, frozen;
  loop().setTimeScale(0.5);
  tweens::moveX(&scaled, 100, 1).ease(Ease::Linear);
  tweens::moveX(&real, 100, 1).ease(Ease::Linear).ignoreTimeScale(true);
  step(60);
  EXPECT_DOUBLE_EQ(scaled.x, 50);
  EXPECT_DOUBLE_EQ(real.x, 100);

  loop().setTimeScale(0);
  // 0.25 s of delay and 0.5 s of fade take 45 real frames, so the fade is over within the 60.
  tweens::fade(&frozen, 0, 0.5).delay(0.25).ignoreTimeScale(true);  // a delay that runs while paused
  // A tween held by a time scale of zero counts as running although it does not move.
  Tween paused = tweens::moveX(&frozen, 100, 1);
  step(60);
  EXPECT_DOUBLE_EQ(scaled.x, 50);
  EXPECT_EQ(frozen.x, 0);
  EXPECT_TRUE(paused.isRunning());
  EXPECT_EQ(frozen.opacity, 0);
}

}  // namespace
