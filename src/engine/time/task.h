#pragma once
// Tasks: asynchronous operations with a result that always continue on the main (GUI) thread.
//
// A Task<T> is a copyable handle to shared state. It is completed either by a TaskSource<T> from callback
// code (network replies, processes, other threads) or by being the return type of a coroutine:
//
//   Task<int> f() { int r = co_await g(); co_return r + 1; }
//
// Timing, so that frame-stepped tests are exact:
// - complete() on the main thread completes at once; from any other thread it is posted to the main
//   thread's event queue and completes when that is processed (in stepped mode: at the start of a frame).
// - A Task coroutine awaiting a task continues inside that task's completion.
// - A routine awaiting a task resumes in the first routine pass after the completion: a reply processed at
//   the start of frame N resumes its routine in frame N; a completion during update() or a timed call of
//   frame N resumes it in frame N+1. A routine stopped meanwhile is not touched.
// - then(context, fn) calls fn at completion (at once if already complete) unless context is gone
//   (a null context: always).
// An exception escaping a Task coroutine faults the task: awaiting it rethrows, result() throws, then()
// callbacks are not called, and the error is logged (except ScopeEnded: work whose scope ended, see scope.h).
#include "engine/time/routine.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace orb {

namespace internal {
template <class T>
using TaskValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

bool onMainThread();
void postToMainThread(std::function<void()> fn);
void logTaskError(std::exception_ptr error);

template <class T>
struct TaskState {
  std::optional<TaskValue<T>> value;
  std::exception_ptr error;
  std::vector<std::function<void()>> continuations;

  bool done() const { return value.has_value() || error; }
  void finish() {
    auto pending = std::move(continuations);
    continuations.clear();
    for (auto& fn : pending) fn();
  }
  void complete(TaskValue<T> v) {
    if (done()) return;  // the first completion wins
    value.emplace(std::move(v));
    finish();
  }
  void fail(std::exception_ptr e) {
    if (done()) return;
    error = e;
    logTaskError(e);
    finish();
  }
};

template <class T> struct TaskPromise;
template <class T> struct TaskPromiseBase;
}  // namespace internal

template <class T = void>
class Task {
public:
  using promise_type = internal::TaskPromise<T>;
  using Callback = std::conditional_t<std::is_void_v<T>, std::function<void()>, std::function<void(const internal::TaskValue<T>&)>>;

  Task() : s_(std::make_shared<internal::TaskState<T>>()) {}  // a task that never completes

  bool isReady() const { return s_->done(); }
  bool isFaulted() const { return bool(s_->error); }
  std::exception_ptr error() const { return s_->error; }

  // Calls fn once the task completes or faults (at once if it already has).
  void whenSettled(std::function<void()> fn) const {
    if (s_->done()) fn(); else s_->continuations.push_back(std::move(fn));
  }

  // Only once ready. Rethrows the error of a faulted task.
  decltype(auto) result() const {
    if (s_->error) std::rethrow_exception(s_->error);
    if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*s_->value);
  }

  void then(QObject* context, Callback fn) const {
    auto run = [s = s_.get(), guard = QPointer<QObject>(context), guarded = context != nullptr, fn = std::move(fn)] {
      if (s->error || (guarded && !guard)) return;
      if constexpr (std::is_void_v<T>) fn(); else fn(*s->value);
    };
    if (s_->done()) run(); else s_->continuations.push_back(std::move(run));
  }

  struct Awaiter {
    std::shared_ptr<internal::TaskState<T>> s;
    bool await_ready() const noexcept { return s->done(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
      s->continuations.push_back(internal::suspendRoutineUntilWoken(h.promise()));
    }
    void await_suspend(std::coroutine_handle<> h) { s->continuations.push_back([h] { h.resume(); }); }
    T await_resume() const {
      if (s->error) std::rethrow_exception(s->error);
      if constexpr (!std::is_void_v<T>) return *s->value;
    }
  };
  Awaiter operator co_await() const { return Awaiter{s_}; }

private:
  explicit Task(std::shared_ptr<internal::TaskState<T>> s) : s_(std::move(s)) {}
  std::shared_ptr<internal::TaskState<T>> s_;
  template <class> friend class TaskSource;
  template <class> friend struct internal::TaskPromiseBase;
  template <class U> friend Task<U> taskFromResult(U value);
  friend Task<void> completedTask();
};

// Completes a Task from callback code; callable from any thread (see the timing notes above).
template <class T = void>
class TaskSource {
public:
  TaskSource() : s_(std::make_shared<internal::TaskState<T>>()) {}
  Task<T> task() const { return Task<T>(s_); }
  bool isDone() const { return s_->done(); }  // main thread

  template <class U = T, std::enable_if_t<!std::is_void_v<U>, int> = 0>
  void complete(U value) const { deliver(internal::TaskValue<T>(std::move(value))); }
  template <class U = T, std::enable_if_t<std::is_void_v<U>, int> = 0>
  void complete() const { deliver(std::monostate{}); }
  // Faults the task (main thread); awaiting it rethrows `error`.
  void fail(std::exception_ptr error) const { s_->fail(error); }

private:
  void deliver(internal::TaskValue<T> v) const {
    if (internal::onMainThread()) { s_->complete(std::move(v)); return; }
    internal::postToMainThread([s = s_, v = std::move(v)]() mutable { s->complete(std::move(v)); });
  }
  std::shared_ptr<internal::TaskState<T>> s_;
};

template <class T>
Task<T> taskFromResult(T value) {
  auto s = std::make_shared<internal::TaskState<T>>();
  s->value.emplace(std::move(value));
  return Task<T>(std::move(s));
}
inline Task<void> completedTask() {
  auto s = std::make_shared<internal::TaskState<void>>();
  s->value.emplace();
  return Task<void>(std::move(s));
}

namespace internal {
// Task coroutines start at once and free their own frame when they finish.
template <class T>
struct TaskPromiseBase {
  std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
  Task<T> get_return_object() { return Task<T>(state); }
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() { state->fail(std::current_exception()); }
};
template <class T>
struct TaskPromise : TaskPromiseBase<T> {
  void return_value(T v) { this->state->complete(std::move(v)); }
};
template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
  void return_void() { this->state->complete(std::monostate{}); }
};
}  // namespace internal

}  // namespace orb
