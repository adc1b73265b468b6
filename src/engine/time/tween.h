#pragma once
// Tweens: animations of QObject (view-model) properties, built from Qt's animation classes
// (QPropertyAnimation, QSequentialAnimationGroup, QParallelAnimationGroup, QPauseAnimation) so Qt does the
// interpolation and easing. A starter returns a Tween handle; its setters may be chained until the next
// frame, when the tween starts (and takes the property's value then as its start, unless from() was set;
// with a delay, when the delay is over). Ease, delay, loops, from and relative count only until then.
// Tweens advance in the frame's tween step by game time, or by real time with ignoreTimeScale(true).
// Ids group tweens for isRunning/kill/complete by id. A tween whose target or linked owner is destroyed
// is killed without completing. onComplete runs when the tween reaches its end or is completed by id.
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

namespace orb {

namespace internal { class TweenRunner; }
namespace tweens { class Sequence; }

enum class Ease { Default /*out-quad*/, Linear, InSine, OutSine, InOutSine, OutBack, InOutBack, Flash, OutQuad, InQuad, OutBounce };
enum class Loop { Restart, PingPong /*there and back: each loop is one leg*/ };

class Tween {
public:
  Tween() = default;  // refers to nothing

  Tween& ease(Ease e);
  Tween& delay(double seconds);           // once, before the first loop
  Tween& loops(int count /* -1 infinite */, Loop type = Loop::Restart);
  Tween& id(const QString& id);
  Tween& onComplete(std::function<void()> fn);
  Tween& linkTo(QObject* owner);
  Tween& from(QVariant startValue);
  Tween& relative(bool byOffset = true);  // the end value is an offset from the start value (numbers, points)
  Tween& ignoreTimeScale(bool ignore);

  bool isRunning() const;                  // pending or playing
  void kill(bool complete = false);        // complete: jump to the end values and run onComplete

private:
  explicit Tween(internal::TweenRunner* r);
  QPointer<internal::TweenRunner> runner_;
  friend class internal::TweenRunner;
  friend class tweens::Sequence;
};

namespace tweens {
Tween to(QObject* target, const char* property, QVariant endValue, double duration);
Tween move(QObject* target, QPointF to, double duration);     // "pos"
Tween moveX(QObject* target, double x, double duration);      // "x"
Tween moveY(QObject* target, double y, double duration);      // "y"
Tween scale(QObject* target, double s, double duration);      // "scale"
Tween fade(QObject* target, double opacity, double duration); // "opacity"
Tween color(QObject* target, QColor c, double duration);      // "color"
Tween rotate(QObject* target, double degrees, double duration); // "rotation"
Tween fill(QObject* target, double amount, double duration);  // "fillAmount"

// Tweens played one after another; join() plays with the previous step. Tweens handed to a sequence
// play only as part of it; the sequence's own settings (id, loops, link) apply to the whole.
class Sequence {
public:
  Sequence& append(Tween t);
  Sequence& join(Tween t);
  Sequence& interval(double seconds);
  Sequence& callback(std::function<void()> fn);
  Sequence& id(const QString& id);
  Sequence& loops(int count, Loop type = Loop::Restart);
  Sequence& linkTo(QObject* owner);
  Tween start();  // starts with the next frame, like any tween

private:
  friend Sequence sequence();
  Sequence();
  Tween group_;
};
Sequence sequence();

bool isRunning(const QString& id);
int kill(const QString& id, bool complete = false);  // how many were killed
int complete(const QString& id);                      // end values, onComplete, removed; how many
int killTarget(QObject* target, bool complete = false);
int runningCount();
void killAll();  // tests and quitting: kills every tween without completing
}  // namespace tweens

}  // namespace orb
