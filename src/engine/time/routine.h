#pragma once
// Routines: work spread over several frames, written as C++20 coroutines.
//
//   Routine fadeIn() { co_await waitSeconds(0.5); ...; co_await nextFrame(); ... }
//   routines_.start(fadeIn());
//
// A routine belongs to the RoutineHost of its component and is resumed by the game loop (see gameloop.h
// for where in the frame). Every wait suspends at least until the next routine pass, so a loop around
// an await always yields. A stopped routine never resumes: its frame, and with it its locals, is destroyed
// at once (or, when it stops itself, as soon as it reaches its next await). An exception thrown inside a
// routine is logged and ends that routine only.
#include <QtGlobal>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace orb {

// Thrown into work whose scope ended (scope.h): it unwinds the coroutines awaiting that work without running
// their continuations. Cancellation, not failure: it is never logged.
struct ScopeEnded {};

namespace internal {
struct RoutineState;
struct FrameWait;
class RoutineScheduler;
}

class Routine {
public:
  struct promise_type {
    std::shared_ptr<internal::RoutineState> state;  // set when a host starts the routine
    Routine get_return_object() noexcept;
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  Routine& operator=(Routine&&) = delete;
  ~Routine();  // a routine never handed to a host is simply discarded

private:
  explicit Routine(Handle h) noexcept : handle_(h) {}
  Handle handle_;
  friend class RoutineHost;
};

namespace internal {
enum class WaitKind { NextFrame, EndOfFrame, GameSeconds, RealSeconds, Condition, Wake };

// The awaitable behind nextFrame() & co. Works in routines and in Task coroutines.
struct FrameWait {
  WaitKind kind;
  double until = 0;  // deadline on the game or real clock
  std::function<bool()> condition;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_suspend(std::coroutine_handle<> h);  // a non-routine coroutine: resumed by the loop as is
  void await_resume() const noexcept {}
};

// For awaitables of other kinds (tasks): suspends the routine until the returned callback is called;
// it then resumes in the next routine pass. The callback is safe to call after the routine was stopped.
std::function<void()> suspendRoutineUntilWoken(Routine::promise_type& promise);
}  // namespace internal

internal::FrameWait nextFrame();
internal::FrameWait endOfFrame();
internal::FrameWait waitSeconds(double gameSeconds);
internal::FrameWait waitRealSeconds(double realSeconds);
internal::FrameWait waitUntil(std::function<bool()> condition);

// The routines of one component; a member of that component.
class RoutineHost {
public:
  using Id = quint64;

  RoutineHost() = default;
  RoutineHost(const RoutineHost&) = delete;
  RoutineHost& operator=(const RoutineHost&) = delete;
  ~RoutineHost();  // stops all

  Id start(Routine routine);  // runs it at once up to its first await; ids are never reused
  void stop(Id id);
  void stopAll();
  // Stops all and refuses new ones for good (their owner is going): start() then discards the routine
  // unrun and returns 0.
  void close();
  bool isClosed() const { return closed_; }
  bool isRunning(Id id) const;
  int runningCount() const;

private:
  friend class internal::RoutineScheduler;
  std::vector<std::shared_ptr<internal::RoutineState>> routines_;
  bool closed_ = false;
};

}  // namespace orb
