#pragma once
// The per-frame queues behind routines and timed calls. Only the game loop drives them.
#include "engine/time/routine.h"
#include "engine/time/timedcalls.h"

#include <map>

namespace orb::internal {

// One started routine, or one plain coroutine (a Task coroutine) waiting on the frame clock.
struct RoutineState {
  std::coroutine_handle<> resumeHandle;
  Routine::Handle routine;  // empty for a plain coroutine: its frame frees itself
  RoutineHost* host = nullptr;
  RoutineHost::Id id = 0;

  WaitKind kind = WaitKind::NextFrame;
  double until = 0;
  std::function<bool()> condition;
  bool woken = false;
  bool running = false;
  bool stopped = false;

  void stop();  // destroys the frame now, or after the current resume returns if it is running
};

class RoutineScheduler {
public:
  static RoutineScheduler& instance();
  void wait(std::shared_ptr<RoutineState> state);
  void runPass();        // everything but end-of-frame waiters
  void runEndOfFrame();
  static void resume(const std::shared_ptr<RoutineState>& state);

private:
  static bool due(const std::shared_ptr<RoutineState>& s);
  static void finish(const std::shared_ptr<RoutineState>& s);  // stops it and drops it from its host
  std::vector<std::shared_ptr<RoutineState>> waiting_, endOfFrame_, pass_;
};

class TimedCallScheduler {
public:
  static TimedCallScheduler& instance();
  TimedCalls::Id add(TimedCalls* owner, double seconds, double interval, bool repeat, std::function<void()> fn, Clock clock);
  void remove(TimedCalls::Id id);
  void runDue();

private:
  struct Entry {
    TimedCalls* owner;
    double due, interval;
    bool repeat;
    Clock clock;
    std::function<void()> fn;
  };
  static double now(Clock clock);
  std::map<TimedCalls::Id, Entry> entries_;
  TimedCalls::Id lastId_ = 0;
};

// Runs fn, logging (not propagating) whatever it throws; where names the kind of callback.
void runGuarded(const char* where, const std::function<void()>& fn);
void logCurrentException(const char* where);

}  // namespace orb::internal
