#pragma once
// Timed calls: run a function once after a delay, or repeatedly, on the game clock (scaled, frozen while
// paused) or the real clock. The calls belong to the TimedCalls member of a component and are cancelled
// with it. Due calls run in the frame's timed-call step (see gameloop.h), earliest deadline first;
// a call made for 0 s runs in the next frame's step. A repeating call runs at most once per frame and
// keeps its cadence; if it falls a whole interval behind, it skips ahead rather than bursting.
#include <QtGlobal>

#include <functional>
#include <vector>

namespace orb {

enum class Clock { Game, Real };

namespace internal { class TimedCallScheduler; }

class TimedCalls {
public:
  using Id = quint64;

  TimedCalls() = default;
  TimedCalls(const TimedCalls&) = delete;
  TimedCalls& operator=(const TimedCalls&) = delete;
  ~TimedCalls();  // cancels all

  Id after(double seconds, std::function<void()> fn, Clock clock = Clock::Game);
  Id every(double seconds, std::function<void()> fn, Clock clock = Clock::Game);  // first call after one interval
  void cancel(Id id);
  void cancelAll();
  // Cancels all and refuses new calls for good (their owner is going): after() and every() then return 0.
  void close();
  int pendingCount() const { return int(ids_.size()); }
  bool isPending(Id id) const;

private:
  friend class internal::TimedCallScheduler;
  Id schedule(double seconds, bool repeat, std::function<void()> fn, Clock clock);
  std::vector<Id> ids_;
  bool closed_ = false;
};

}  // namespace orb
