/*
 * Keeps a component's own list of pending call ids beside the shared TimedCallScheduler.
 * Scheduling adds to both, and cancelling removes from both, which lets the destructor withdraw
 * whatever is still pending.
 */
#include "engine/time/timedcalls.h"

#include "engine/time/internal/frame_scheduler.h"

#include <algorithm>

namespace orb {

using internal::TimedCallScheduler;

TimedCalls::~TimedCalls() { cancelAll(); }

TimedCalls::Id TimedCalls::schedule(double seconds, bool repeat, std::function<void()> fn, Clock clock) {
  // The function is dropped unscheduled; 0 tells the caller so.
  if (closed_) return 0;
  const Id id = TimedCallScheduler::instance().add(this, seconds, seconds, repeat, std::move(fn), clock);
  ids_.push_back(id);
  return id;
}

TimedCalls::Id TimedCalls::after(double seconds, std::function<void()> fn, Clock clock) {
  return schedule(seconds, false, std::move(fn), clock);
}

TimedCalls::Id TimedCalls::every(double seconds, std::function<void()> fn, Clock clock) {
  return schedule(seconds, true, std::move(fn), clock);
}

void TimedCalls::cancel(Id id) {
  // Looking in ids_ first keeps one component from cancelling another's call by its id.
  auto it = std::find(ids_.begin(), ids_.end(), id);
  if (it == ids_.end()) return;  // not ours, or already run
  ids_.erase(it);
  TimedCallScheduler::instance().remove(id);
}

void TimedCalls::cancelAll() {
  for (Id id : ids_) TimedCallScheduler::instance().remove(id);
  ids_.clear();
}

void TimedCalls::close() {
  // Set before cancelling, so a call requested during the cancelling is refused too.
  closed_ = true;
  cancelAll();
}

bool TimedCalls::isPending(Id id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }

}  // namespace orb
