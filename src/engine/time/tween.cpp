/*
 * Chained setters and shortcuts over TweenRunner. A Tween is a handle whose setters write straight
 * into its runner, and with no runner they do nothing; a Sequence wraps the handle of a runner
 * that collects steps. Creating a tween already lists it for the game loop, so the settings have
 * to be made before its first step. The kill functions go through the runners that are live and
 * not part of a sequence.
 */
#include "engine/time/tween.h"

#include "engine/time/internal/tween_runner.h"
#include "engine/base/log.h"

namespace orb {

using internal::TweenRunner;

Tween::Tween(TweenRunner* r) : runner_(r) {}

Tween& Tween::ease(Ease e) {
  if (runner_) runner_->ease_ = e;
  return *this;
}
Tween& Tween::delay(double seconds) {
  if (runner_) runner_->delay_ = seconds;
  return *this;
}
Tween& Tween::loops(int count, Loop type) {
  if (runner_) {
    runner_->loops_ = count;
    runner_->loopType_ = type;
  }
  return *this;
}
Tween& Tween::id(const QString& id) {
  if (runner_) runner_->id_ = id;
  return *this;
}
Tween& Tween::onComplete(std::function<void()> fn) {
  // Read when the tween ends, so it can still be set or replaced while the tween plays.
  if (runner_) runner_->onComplete_ = std::move(fn);
  return *this;
}
Tween& Tween::linkTo(QObject* owner) {
  // Each call adds another owner, and the first of them to be destroyed kills the tween.
  if (runner_) runner_->linkTo(owner);
  return *this;
}
Tween& Tween::from(QVariant startValue) {
  if (runner_) runner_->from_ = std::move(startValue);
  return *this;
}
Tween& Tween::relative(bool byOffset) {
  if (runner_) runner_->relative_ = byOffset;
  return *this;
}
Tween& Tween::ignoreTimeScale(bool ignore) {
  // Looked up at every step, so a change during play switches clocks from the elapsed time reached
  // so far.
  if (runner_) runner_->ignoreTimeScale_ = ignore;
  return *this;
}

bool Tween::isRunning() const { return runner_ && runner_->live(); }

void Tween::kill(bool complete) {
  if (runner_) runner_->kill(complete);
}

namespace tweens {

Tween to(QObject* target, const char* property, QVariant endValue, double duration) {
  if (!target) {
    log::warning(QStringLiteral("tween: no target for \"%1\"").arg(QLatin1String(property)));
    // The empty handle can still be chained, and append() or join() passes over it.
    return {};
  }
  return TweenRunner::createProperty(target, property, std::move(endValue), duration)->handle();
}

// The property is looked up by name at run time, so the target must have one spelled exactly like
// this.
Tween move(QObject* t, QPointF p, double d) { return to(t, "pos", p, d); }
Tween moveX(QObject* t, double x, double d) { return to(t, "x", x, d); }
Tween moveY(QObject* t, double y, double d) { return to(t, "y", y, d); }
Tween scale(QObject* t, double s, double d) { return to(t, "scale", s, d); }
Tween fade(QObject* t, double opacity, double d) { return to(t, "opacity", opacity, d); }
Tween color(QObject* t, QColor c, double d) { return to(t, "color", c, d); }
Tween rotate(QObject* t, double degrees, double d) { return to(t, "rotation", degrees, d); }
Tween fill(QObject* t, double amount, double d) { return to(t, "fillAmount", amount, d); }

Sequence::Sequence() : group_(TweenRunner::createSequence()->handle()) {}
Sequence sequence() { return Sequence(); }

Sequence& Sequence::append(Tween t) {
  // The tween's handle stays usable, but killing through it now kills the whole sequence.
  if (group_.runner_ && t.runner_) group_.runner_->append(t.runner_, false);
  return *this;
}
Sequence& Sequence::join(Tween t) {
  if (group_.runner_ && t.runner_) group_.runner_->append(t.runner_, true);
  return *this;
}
Sequence& Sequence::interval(double seconds) {
  if (group_.runner_) group_.runner_->appendInterval(seconds);
  return *this;
}
Sequence& Sequence::callback(std::function<void()> fn) {
  if (group_.runner_) group_.runner_->appendCallback(std::move(fn));
  return *this;
}
Sequence& Sequence::id(const QString& id) {
  group_.id(id);
  return *this;
}
Sequence& Sequence::loops(int count, Loop type) {
  group_.loops(count, type);
  return *this;
}
Sequence& Sequence::linkTo(QObject* owner) {
  group_.linkTo(owner);
  return *this;
}
// Starts nothing itself: the runner has been listed since construction and begins at its first
// step, after which append() and join() are refused with a warning.
Tween Sequence::start() { return group_; }

namespace {
// Acts on a snapshot: completing one tween may create others, which are not affected. Runners are
// freed only by the loop's tween step, so the snapshot stays valid.
template <class Match>
int killMatching(Match match, bool complete) {
  int n = 0;
  for (auto* r : internal::liveTweens()) {
    // Checked again because the onComplete of a tween killed earlier in this loop may have ended
    // this one, which then is not counted.
    if (!r->live() || !match(*r)) continue;
    r->kill(complete);
    ++n;
  }
  return n;
}
}  // namespace

bool isRunning(const QString& id) {
  return internal::anyLive([&id](const TweenRunner& r) { return r.hasId(id); });
}

int kill(const QString& id, bool complete) {
  // An id given to a member is not found here; only that of the sequence around it is.
  return killMatching([&id](const TweenRunner& r) { return r.hasId(id); }, complete);
}

int complete(const QString& id) { return kill(id, true); }

int killTarget(QObject* target, bool complete) {
  // A sequence matches if one of its members animates the target, and then all of it is killed.
  return killMatching([target](const TweenRunner& r) { return r.animates(target); }, complete);
}

int runningCount() { return internal::liveCount(); }

void killAll() {
  // Properties stay where they are and no onComplete is called.
  killMatching([](const TweenRunner&) { return true; }, false);
}

}  // namespace tweens
}  // namespace orb
