/*
 * Plays tweens by building a Qt animation tree per runner and moving it by hand. A new runner
 * enters the shared list in its constructor; a later stepTweens() pass begins it, which builds and
 * starts the tree and pauses it at once, and each step then sets the tree's time from the runner's
 * elapsed total. Reaching the end or being killed makes the phase Done, and stepTweens() takes
 * such runners off the list and frees them. A tween that joins a sequence is no longer stepped
 * itself: its tree becomes a branch of the sequence's, and it lives as long as the sequence does.
 */
#include "engine/time/internal/tween_runner.h"

#include "engine/time/internal/frame_scheduler.h"
#include "engine/base/log.h"

#include <QEasingCurve>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPointF>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

#include <algorithm>
#include <climits>

namespace orb::internal {

namespace {

std::vector<TweenRunner*>& registry() {
  static std::vector<TweenRunner*> runners;  // creation order, which is also the stepping order
  return runners;
}

// Rounds to the nearest millisecond: 0.0166 s gives 16.6 + 0.5, cut to 17. Negative times become
// 0, and the upper bound keeps the cast within int.
int toMs(double seconds) { return int(std::clamp(seconds * 1000.0, 0.0, double(INT_MAX / 2)) + 0.5); }

// To the end value and back again within the duration: a blink.
qreal flash(qreal t) { return t < 0.5 ? 2 * t : 2 - 2 * t; }

QEasingCurve curveFor(Ease e) {
  switch (e) {
    case Ease::Linear: return QEasingCurve::Linear;
    case Ease::InSine: return QEasingCurve::InSine;
    case Ease::OutSine: return QEasingCurve::OutSine;
    case Ease::InOutSine: return QEasingCurve::InOutSine;
    case Ease::OutBack: return QEasingCurve::OutBack;
    case Ease::InOutBack: return QEasingCurve::InOutBack;
    case Ease::InQuad: return QEasingCurve::InQuad;
    case Ease::OutBounce: return QEasingCurve::OutBounce;
    case Ease::Flash: {
      QEasingCurve c;
      // The curve maps 0.25 to 0.5, 0.5 to 1 and 1 back to 0, so a flashing tween finishes on its
      // start value.
      c.setCustomType(flash);
      return c;
    }
    case Ease::Default:
    case Ease::OutQuad: break;
  }
  return QEasingCurve::OutQuad;
}

// Takes its start value once, when it first starts (after any delay), so loops and ping-pong legs
// replay between the same two values.
class PropertyTween : public QPropertyAnimation {
public:
  PropertyTween(QObject* target, const QByteArray& property, QVariant from, bool relative, QObject* parent)
      : QPropertyAnimation(target, property, parent), from_(std::move(from)), relative_(relative) {}

protected:
  void updateState(State newState, State oldState) override {
    // The inner animation of a ping-pong or a looping sequence is stopped and started again, so
    // captured_ limits this to the first start. Without it a relative tween from 10 by 5 would, on
    // its second start, read 15 as the start and add the end value 15 to it, giving 30.
    if (newState == Running && oldState == Stopped && !captured_ && targetObject()) {
      captured_ = true;
      const QVariant start = from_.isValid() ? from_ : targetObject()->property(propertyName().constData());
      setStartValue(start);
      if (relative_) {
        const QVariant by = endValue();
        if (start.metaType().id() == QMetaType::QPointF)
          setEndValue(start.toPointF() + by.toPointF());
        else
          setEndValue(start.toDouble() + by.toDouble());
      }
    }
    // Comes last because the base class takes the property's current value as the start if none
    // has been set by now.
    QPropertyAnimation::updateState(newState, oldState);
  }

private:
  QVariant from_;
  bool relative_;
  bool captured_ = false;
};

// Plays its inner animation forwards and backwards in turn, one leg per loop (-1: without end).
class PingPongAnimation : public QAbstractAnimation {
public:
  PingPongAnimation(QAbstractAnimation* inner, int legs, QObject* parent)
      : QAbstractAnimation(parent), inner_(inner), legs_(legs) {
    inner_->setParent(this);
  }
  // Three legs over a 200 ms inner animation last 600 ms. A negative result is Qt's sign for an
  // undetermined duration, which kill() tests for.
  int duration() const override { return legs_ < 0 ? -1 : legs_ * inner_->totalDuration(); }
  void setLegs(int legs) { legs_ = legs; }

protected:
  void updateCurrentTime(int t) override {
    const int d = inner_->totalDuration();
    int pos = 0;
    if (d > 0 && legs_ >= 0 && t >= legs_ * d) {
      // An odd number of legs finishes at the inner end, an even number back at the inner start.
      pos = legs_ % 2 ? d : 0;
    } else if (d > 0) {
      const int leg = t / d, local = t % d;
      // With a 200 ms inner animation, t = 250 is leg 1 with 50 ms gone, so the position is 150. A
      // zero-length inner animation skips this division and stays at 0.
      pos = leg % 2 ? d - local : local;
    }
    // Must precede setCurrentTime(): restarting a stopped animation rewinds it to 0, and the call
    // below then puts it at the right position.
    activateInner();
    inner_->setCurrentTime(pos);
  }
  void updateState(State newState, State oldState) override {
    if (newState == Stopped) {
      if (inner_->state() != Stopped) inner_->stop();
    } else if (oldState == Stopped) {
      // Starting the inner animation together with this one makes its tweens take their start
      // values now, not at the first time step.
      activateInner();
    }
  }

private:
  // The inner animation stops itself at its end; a backward leg needs it live again, stepped by hand.
  void activateInner() {
    if (inner_->state() != Stopped) return;
    inner_->start();
    if (inner_->state() == Running) inner_->pause();
  }
  QAbstractAnimation* inner_;
  int legs_;
};

// A zero-length step of a sequence that makes a call when the sequence passes it.
class CallbackAnimation : public QAbstractAnimation {
public:
  CallbackAnimation(std::function<void()> fn, QObject* parent) : QAbstractAnimation(parent), fn_(std::move(fn)) {}
  int duration() const override { return 0; }

protected:
  void updateCurrentTime(int) override {}
  void updateState(State newState, State oldState) override {
    // Pausing and resuming do not repeat the call, since only the change from Stopped to Running
    // counts. fn_ is kept, so a looping sequence makes the call again in each round.
    if (newState == Running && oldState == Stopped && fn_) runGuarded("tween callback", fn_);
  }

private:
  std::function<void()> fn_;
};

}  // namespace

TweenRunner::TweenRunner() { registry().push_back(this); }

TweenRunner* TweenRunner::createProperty(QObject* target, const char* property, QVariant end, double duration) {
  auto* r = new TweenRunner;
  r->target_ = target;
  // A non-empty name is also what marks this runner as a property tween; buildBody() treats an
  // empty one as a sequence.
  r->property_ = property;
  r->end_ = std::move(end);
  r->duration_ = duration;
  r->watch(target);
  return r;
}

TweenRunner* TweenRunner::createSequence() { return new TweenRunner; }

void TweenRunner::watch(QObject* object) {
  // The phase is looked at when the signal arrives, so losing the target of one member ends the
  // whole sequence it has joined by then. With this runner as the context, Qt drops the connection
  // if the runner goes first.
  if (object) connect(object, &QObject::destroyed, this, [this] { kill(false); });
}

void TweenRunner::linkTo(QObject* owner) { watch(owner); }

bool TweenRunner::live() const {
  // Nested sequences pass the question upwards until one that is not a member answers.
  if (phase_ == Phase::Member) return sequence_ && sequence_->live();
  return phase_ == Phase::Pending || phase_ == Phase::Playing;
}

bool TweenRunner::animates(const QObject* target) const {
  if (target_ == target) return true;
  return std::any_of(targets_.begin(), targets_.end(), [target](const auto& t) { return t == target; });
}

void TweenRunner::append(TweenRunner* member, bool withPrevious) {
  // Since members are refused on both sides, a tween has at most one sequence and no sequence can
  // end up inside itself.
  if (phase_ != Phase::Pending || member == this || member->phase_ != Phase::Pending) {
    log::warning(QStringLiteral("tween: only a tween that has not started can join a sequence that has not started"));
    return;
  }
  member->phase_ = Phase::Member;
  member->sequence_ = this;
  member->setParent(this);  // stays listed but is stepped only as part of this sequence
  if (member->target_) targets_.push_back(member->target_);
  // Copying the targets of a nested sequence lets animates() search one flat list. The copy stays
  // complete because the nested sequence is now a member and takes no more tweens.
  for (const auto& t : member->targets_) targets_.push_back(t);
  // Joining needs a preceding step with tweens in it. As the first entry, or after an interval or
  // callback, a joined tween opens a step of its own.
  if (withPrevious && !steps_.empty() && !steps_.back().members.empty())
    steps_.back().members.push_back(member);
  else
    steps_.push_back({{member}, 0, {}});
}

void TweenRunner::appendInterval(double seconds) { steps_.push_back({{}, seconds, {}}); }

void TweenRunner::appendCallback(std::function<void()> fn) { steps_.push_back({{}, 0, std::move(fn)}); }

// Animations are built without a parent; adding one to a group makes it the group's child.
QAbstractAnimation* TweenRunner::buildBody() {
  if (property_.isEmpty()) {
    auto* group = new QSequentialAnimationGroup;
    for (auto& s : steps_) {
      if (s.callback) {
        group->addAnimation(new CallbackAnimation(s.callback, nullptr));
      } else if (s.members.empty()) {
        group->addPause(toMs(s.interval));
      } else if (s.members.size() == 1) {
        // build() rather than begin(), so the member brings its own delay and loops into the group
        // while its phase stays Member.
        group->addAnimation(s.members.front()->build());
      } else {
        auto* together = new QParallelAnimationGroup;
        // The parallel group lasts as long as its longest member, and the next step waits for
        // that.
        for (auto* m : s.members) together->addAnimation(m->build());
        group->addAnimation(together);
      }
    }
    return group;
  }
  auto* anim = new PropertyTween(target_, property_, from_, relative_, nullptr);
  anim->setEndValue(end_);
  anim->setDuration(toMs(duration_));
  anim->setEasingCurve(curveFor(ease_));
  return anim;
}

// delay, then the body with its loops
QAbstractAnimation* TweenRunner::build() {
  QAbstractAnimation* body = buildBody();
  QAbstractAnimation* looped = body;
  // A loop count of 0 plays once and a negative one has no end. Ping-pong with a count of 1 is a
  // single forward leg, so it needs no wrapper.
  if (loopType_ == Loop::PingPong && loops_ != 1) {
    looped = new PingPongAnimation(body, loops_ == 0 ? 1 : loops_, nullptr);
  } else {
    body->setLoopCount(loops_ == 0 ? 1 : loops_);
  }
  // Kept apart from the delay wrapper so that kill() can cut the loops short. The delay lies
  // outside them and runs once: 0.5 s before three loops of 0.2 s makes 500 + 600 = 1100 ms.
  loopCarrier_ = looped;
  if (delay_ <= 0) return looped;
  auto* withDelay = new QSequentialAnimationGroup;
  withDelay->addPause(toMs(delay_));
  withDelay->addAnimation(looped);
  return withDelay;
}

void TweenRunner::begin() {
  phase_ = Phase::Playing;
  top_ = build();
  top_->setParent(this);
  // Connected before start(), because a zero-length animation already reaches its end inside that
  // call.
  connect(top_, &QAbstractAnimation::finished, this, [this] { finished(); });
  top_->start();  // takes the start values now
  if (top_->state() == QAbstractAnimation::Running) top_->pause();  // time comes from the game loop only
}

void TweenRunner::finished() {
  if (phase_ != Phase::Playing) return;
  // Set before the callback runs, so a kill() made from inside it cannot complete this tween a
  // second time.
  phase_ = Phase::Done;
  if (onComplete_) runGuarded("tween onComplete", onComplete_);
}

void TweenRunner::step(double gameDt, double realDt) {
  if (phase_ == Phase::Member) return;
  if (phase_ == Phase::Pending) begin();
  // begin() may already have finished a zero-length tween.
  if (phase_ != Phase::Playing) return;
  const double dt = ignoreTimeScale_ ? realDt : gameDt;
  if (dt <= 0) return;
  elapsed_ += dt;
  // Converting the running total keeps rounding errors from adding up: three steps of 1/60 s give
  // 50 ms, where three rounded steps of 17 would give 51.
  top_->setCurrentTime(toMs(elapsed_));
}

void TweenRunner::kill(bool complete) {
  if (phase_ == Phase::Member) {
    if (sequence_) sequence_->kill(complete);
    return;
  }
  if (!complete) {
    // Set before stop(), so that a finished signal sent while stopping is ignored and onComplete_
    // is not called.
    phase_ = Phase::Done;
    if (top_) top_->stop();
    return;
  }
  // A tween completed before its first step must still take its start value, as a relative end
  // value is worked out from it.
  if (phase_ == Phase::Pending) begin();
  if (phase_ != Phase::Playing) return;
  // For a property tween with a 0.5 s delay and endless 0.2 s loops, the total goes from -1 to 700
  // ms here, which gives the jump below a definite end.
  if (top_->totalDuration() < 0) {  // endless loops end after the current one
    if (auto* pp = dynamic_cast<PingPongAnimation*>(loopCarrier_))
      pp->setLegs(1);
    else
      loopCarrier_->setLoopCount(1);
  }
  top_->setCurrentTime(top_->totalDuration());
  finished();  // in case Qt had nothing left to finish
}

void stepTweens(double gameDt, double realDt) {
  auto& all = registry();
  // Tweens created while stepping start with the next frame.
  const size_t count = all.size();
  // Goes by index because callbacks may create tweens, and the growing vector would invalidate
  // iterators.
  for (size_t i = 0; i < count && i < all.size(); ++i) all[i]->step(gameDt, realDt);
  std::vector<TweenRunner*> done;
  std::erase_if(all, [&done](TweenRunner* r) {
    if (r->live()) return false;
    if (r->topLevel()) done.push_back(r);  // members go with their sequence
    return true;
  });
  // Freed only after the sweep: deleting a sequence deletes its members, and live() on a member
  // further down the list still reads that sequence.
  qDeleteAll(done);
}

std::vector<TweenRunner*> liveTweens() {
  std::vector<TweenRunner*> live;
  // Members are left out, so a sequence counts as one tween and is acted on as a whole.
  for (auto* r : registry())
    if (r->topLevel() && r->live()) live.push_back(r);
  return live;
}

bool anyLive(const std::function<bool(const TweenRunner&)>& match) {
  const auto& all = registry();
  return std::any_of(all.begin(), all.end(), [&](TweenRunner* r) { return r->topLevel() && r->live() && match(*r); });
}

int liveCount() {
  const auto& all = registry();
  return int(std::count_if(all.begin(), all.end(), [](TweenRunner* r) { return r->topLevel() && r->live(); }));
}

}  // namespace orb::internal
