#include "engine/time/internal/frame_scheduler.h"

#include "engine/time/gameloop.h"
#include "engine/base/log.h"

#include <algorithm>
#include <exception>

namespace orb::internal {

namespace {
// Frame times are sums of 1/60 steps; a deadline within this much counts as reached.
constexpr double kTimeEpsilon = 1e-7;
}

void logCurrentException(const char* where) {
  QString what = QStringLiteral("unknown exception");
  try {
    throw;
  } catch (const ScopeEnded&) {
    return;  // work whose scope ended: cancelled, not failed
  } catch (const std::exception& e) {
    what = QString::fromUtf8(e.what());
  } catch (...) {
  }
  log::error(QStringLiteral("%1 ended by an exception: %2").arg(QLatin1String(where), what));
}

void runGuarded(const char* where, const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    logCurrentException(where);
  }
}

void RoutineState::stop() {
  stopped = true;
  condition = nullptr;
  if (running || !routine) return;  // a running routine is destroyed when its resume returns
  auto h = std::exchange(routine, {});
  h.destroy();  // releases the routine's locals; its promise drops its reference to this state
}

RoutineScheduler& RoutineScheduler::instance() {
  static RoutineScheduler scheduler;
  return scheduler;
}

void RoutineScheduler::wait(std::shared_ptr<RoutineState> state) {
  (state->kind == WaitKind::EndOfFrame ? endOfFrame_ : waiting_).push_back(std::move(state));
}

bool RoutineScheduler::due(const std::shared_ptr<RoutineState>& s) {
  const auto& loop = GameLoop::instance();
  switch (s->kind) {
    case WaitKind::NextFrame:
    case WaitKind::EndOfFrame: return true;
    case WaitKind::GameSeconds: return loop.time() + kTimeEpsilon >= s->until;
    case WaitKind::RealSeconds: return loop.realTime() + kTimeEpsilon >= s->until;
    case WaitKind::Wake: return s->woken;
    case WaitKind::Condition:
      try {
        return s->condition();
      } catch (...) {
        logCurrentException("routine condition");
        finish(s);
        return false;
      }
  }
  return false;
}

void RoutineScheduler::finish(const std::shared_ptr<RoutineState>& s) {
  RoutineHost* host = std::exchange(s->host, nullptr);
  s->stop();
  if (host) std::erase(host->routines_, s);
}

void RoutineScheduler::resume(const std::shared_ptr<RoutineState>& s) {
  s->condition = nullptr;
  s->woken = false;
  s->running = true;
  s->resumeHandle.resume();
  s->running = false;
  if (!s->routine) return;
  if (s->routine.done() || s->stopped) finish(s);
}

void RoutineScheduler::runPass() {
  // Waiters added while the pass runs go to the fresh list and wait for the next pass.
  pass_.swap(waiting_);
  for (auto& s : pass_) {
    if (s->stopped) continue;
    if (due(s)) {
      resume(s);
    } else if (!s->stopped) {
      waiting_.push_back(std::move(s));
    }
  }
  pass_.clear();
}

void RoutineScheduler::runEndOfFrame() {
  std::vector<std::shared_ptr<RoutineState>> pass;
  pass.swap(endOfFrame_);
  for (auto& s : pass)
    if (!s->stopped) resume(s);
}

TimedCallScheduler& TimedCallScheduler::instance() {
  static TimedCallScheduler scheduler;
  return scheduler;
}

double TimedCallScheduler::now(Clock clock) {
  const auto& loop = GameLoop::instance();
  return clock == Clock::Game ? loop.time() : loop.realTime();
}

TimedCalls::Id TimedCallScheduler::add(TimedCalls* owner, double seconds, double interval, bool repeat,
                                       std::function<void()> fn, Clock clock) {
  const TimedCalls::Id id = ++lastId_;
  entries_.emplace(id, Entry{owner, now(clock) + std::max(0.0, seconds), std::max(0.0, interval), repeat, clock, std::move(fn)});
  return id;
}

void TimedCallScheduler::remove(TimedCalls::Id id) { entries_.erase(id); }

void TimedCallScheduler::runDue() {
  // Only calls that existed when the step began may run in it: ids grow, so the newest id marks them.
  const TimedCalls::Id newest = lastId_;
  struct Due {
    double at;
    TimedCalls::Id id;
  };
  std::vector<Due> due;
  for (const auto& [id, e] : entries_)
    if (id <= newest && now(e.clock) + kTimeEpsilon >= e.due) due.push_back({e.due, id});
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at != b.at ? a.at < b.at : a.id < b.id; });

  for (const Due& d : due) {
    auto it = entries_.find(d.id);
    if (it == entries_.end()) continue;  // cancelled by an earlier call of this step
    Entry& e = it->second;
    std::function<void()> fn;
    if (e.repeat) {
      fn = e.fn;  // the call may cancel itself; keep a copy to run
      const double t = now(e.clock);
      e.due += e.interval;
      if (e.due + kTimeEpsilon <= t) e.due = t + e.interval;  // fell a whole interval behind: skip ahead
    } else {
      fn = std::move(e.fn);
      std::erase(e.owner->ids_, d.id);
      entries_.erase(it);
    }
    runGuarded("timed call", fn);
  }
}

}  // namespace orb::internal
