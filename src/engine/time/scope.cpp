#include "engine/time/scope.h"

#include <algorithm>

namespace orb {

Scope::~Scope() {
  end();
  // Inner scopes that outlive this one simply lose their outer link.
  for (Scope* inner : inner_) inner->outer_ = nullptr;
}

void Scope::begin() {
  end();
  token_ = std::make_shared<int>(0);
  context_ = std::make_unique<QObject>();
}

void Scope::begin(Scope& outer) {
  begin();
  if (!outer.isOpen()) {
    end();
    return;
  }
  outer_ = &outer;
  outer.inner_.push_back(this);
}

void Scope::end() {
  leaveOuter();
  if (!token_) return;
  token_.reset();
  context_.reset();
  routines_.stopAll();
  calls_.cancelAll();
  // Watched tasks fault last: the coroutines they unwind find this scope already ended.
  const auto endings = std::move(endings_);
  endings_.clear();
  for (const Ending& e : endings) e.run();
  // An inner scope's end takes it off inner_, so work on a copy.
  const auto inner = inner_;
  for (Scope* s : inner) s->end();
}

void Scope::leaveOuter() {
  if (!outer_) return;
  auto& list = outer_->inner_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  outer_ = nullptr;
}

void Scope::addEnding(std::function<void()> run, std::function<bool()> spent) {
  // Settled watches are dropped as new ones come, so a long scope keeps only what is still on its way.
  std::erase_if(endings_, [](const Ending& e) { return e.spent(); });
  endings_.push_back({std::move(run), std::move(spent)});
}

RoutineHost::Id Scope::start(Routine routine) {
  if (!isOpen()) return 0;  // the routine's frame goes with `routine`
  return routines_.start(std::move(routine));
}

TimedCalls::Id Scope::after(double seconds, std::function<void()> fn, Clock clock) {
  return isOpen() ? calls_.after(seconds, std::move(fn), clock) : 0;
}

TimedCalls::Id Scope::every(double seconds, std::function<void()> fn, Clock clock) {
  return isOpen() ? calls_.every(seconds, std::move(fn), clock) : 0;
}

}  // namespace orb
