/*
 * Ties coroutine frames to the frame scheduler through a shared RoutineState. start() moves the
 * coroutine handle into such a state, lists it with the host and resumes it; each frame wait then
 * writes its condition into the state and passes it to RoutineScheduler. Stopping first takes the
 * state off the host's list and clears its host pointer, then stops it.
 */
#include "engine/time/routine.h"

#include "engine/time/gameloop.h"
#include "engine/time/internal/frame_scheduler.h"

#include <algorithm>

namespace orb {

using internal::RoutineScheduler;
using internal::RoutineState;
using internal::WaitKind;

namespace {
// Shared by all hosts and raised before use, so the first id is 1 and 0 is left for a refused
// start.
RoutineHost::Id g_lastRoutineId = 0;
}

Routine Routine::promise_type::get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }

void Routine::promise_type::unhandled_exception() noexcept { internal::logCurrentException("routine"); }

Routine::~Routine() {
  // Empty once start() has taken the handle over, so the frame is not destroyed twice.
  if (handle_) handle_.destroy();
}

namespace internal {

void FrameWait::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  const auto& s = h.promise().state;
  s->kind = kind;
  s->until = until;
  s->condition = std::move(condition);
  RoutineScheduler::instance().wait(s);
}

void FrameWait::await_suspend(std::coroutine_handle<> h) {
  // Other coroutines have no lasting state, so each wait makes a new one without host or id.
  auto s = std::make_shared<RoutineState>();
  s->resumeHandle = h;
  s->kind = kind;
  s->until = until;
  s->condition = std::move(condition);
  RoutineScheduler::instance().wait(std::move(s));
}

std::function<void()> suspendRoutineUntilWoken(Routine::promise_type& promise) {
  const auto& s = promise.state;
  s->kind = WaitKind::Wake;
  s->woken = false;
  RoutineScheduler::instance().wait(s);
  // The weak reference keeps a pending callback from holding on to the state of a routine that has
  // ended.
  return [weak = std::weak_ptr<RoutineState>(s)] {
    if (auto s = weak.lock(); s && !s->stopped) s->woken = true;
  };
}

}  // namespace internal

internal::FrameWait nextFrame() { return {WaitKind::NextFrame, 0, {}}; }
internal::FrameWait endOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
// The deadline is fixed by this call, not by the await: made at 10 s for 2 s, it is 12 s even if
// awaited at 11 s.
internal::FrameWait waitSeconds(double s) { return {WaitKind::GameSeconds, GameLoop::instance().time() + s, {}}; }
internal::FrameWait waitRealSeconds(double s) { return {WaitKind::RealSeconds, GameLoop::instance().realTime() + s, {}}; }
internal::FrameWait waitUntil(std::function<bool()> c) { return {WaitKind::Condition, 0, std::move(c)}; }

RoutineHost::~RoutineHost() { stopAll(); }

RoutineHost::Id RoutineHost::start(Routine routine) {
  if (closed_) return 0;  // the routine's frame goes with `routine`
  auto s = std::make_shared<RoutineState>();
  s->routine = std::exchange(routine.handle_, {});
  s->resumeHandle = s->routine;
  s->host = this;
  s->id = ++g_lastRoutineId;
  // Must be set before the resume, because the first await reads the state from the promise.
  s->routine.promise().state = s;
  routines_.push_back(s);
  RoutineScheduler::resume(s);
  return s->id;
}

void RoutineHost::stop(Id id) {
  auto it = std::find_if(routines_.begin(), routines_.end(), [id](const auto& s) { return s->id == id; });
  if (it == routines_.end()) return;
  auto s = *it;  // keep the state alive while its frame goes
  routines_.erase(it);
  s->host = nullptr;
  s->stop();
}

void RoutineHost::stopAll() {
  // Destroying a frame runs the destructors of its locals, which may call this host; by then its
  // list is already empty.
  auto all = std::move(routines_);
  routines_.clear();
  for (auto& s : all) {
    s->host = nullptr;
    s->stop();
  }
}

void RoutineHost::close() {
  // Set first, so that a start() made while the routines are being stopped is refused.
  closed_ = true;
  stopAll();
}

bool RoutineHost::isRunning(Id id) const {
  return std::any_of(routines_.begin(), routines_.end(), [id](const auto& s) { return s->id == id && !s->stopped; });
}

int RoutineHost::runningCount() const {
  return int(std::count_if(routines_.begin(), routines_.end(), [](const auto& s) { return !s->stopped; }));
}

}  // namespace orb
