#pragma once
// One tween (a property animation or a sequence) from creation to its end, and the list of live tweens
// the game loop steps each frame. Qt's animation classes interpolate; a runner only feeds them time.
#include "engine/time/tween.h"

#include <QAbstractAnimation>
#include <QByteArray>

#include <vector>

namespace orb::internal {

class TweenRunner : public QObject {
  enum class Phase { Pending, Playing, Member, Done };

public:
  static TweenRunner* createProperty(QObject* target, const char* property, QVariant end, double duration);
  static TweenRunner* createSequence();
  Tween handle() { return Tween(this); }

  bool live() const;
  bool topLevel() const { return phase_ != Phase::Member; }
  bool hasId(const QString& id) const { return !id_.isEmpty() && id_ == id; }
  bool animates(const QObject* target) const;
  void kill(bool complete);
  void step(double gameDt, double realDt);  // starts a pending tween, then advances it

  // Settings; they count until the tween starts.
  Ease ease_ = Ease::Default;
  double delay_ = 0;
  int loops_ = 1;
  Loop loopType_ = Loop::Restart;
  QString id_;
  std::function<void()> onComplete_;
  QVariant from_;
  bool relative_ = false;
  bool ignoreTimeScale_ = false;
  void linkTo(QObject* owner);

  // Sequences.
  void append(TweenRunner* member, bool withPrevious);
  void appendInterval(double seconds);
  void appendCallback(std::function<void()> fn);

private:
  struct SequenceStep {
    std::vector<TweenRunner*> members;  // played together
    double interval = 0;
    std::function<void()> callback;
  };

  TweenRunner();
  void watch(QObject* object);  // its destruction kills the tween
  void begin();
  void finished();
  QAbstractAnimation* build();
  QAbstractAnimation* buildBody();

  Phase phase_ = Phase::Pending;
  TweenRunner* sequence_ = nullptr;  // the sequence a member plays in
  // A property tween.
  QPointer<QObject> target_;
  QByteArray property_;
  QVariant end_;
  double duration_ = 0;
  // A sequence.
  std::vector<SequenceStep> steps_;
  std::vector<QPointer<QObject>> targets_;
  // While playing.
  QAbstractAnimation* top_ = nullptr;
  QAbstractAnimation* loopCarrier_ = nullptr;
  double elapsed_ = 0;
};

void stepTweens(double gameDt, double realDt);
std::vector<TweenRunner*> liveTweens();  // a snapshot, for acting on several
bool anyLive(const std::function<bool(const TweenRunner&)>& match);
int liveCount();

}  // namespace orb::internal
