#pragma once
// Scopes: the moment a piece of asynchronous work belongs to. A screen visit (shown → hidden), a signed-in
// player (signed in → signed out or another player), a game (started → cleared) each is a Scope that its
// owner begins and ends. Everything started in a scope — routines, timed calls, the continuations of tasks
// (network replies, downloads, keychain answers) — is cancelled when the scope ends: a continuation never
// runs for a scope that has ended, so the code behind it needs no "is it still the same player/screen/game"
// check of its own. A scope may lie inside another (a visit's work for the signed-in player): it then also
// ends when the outer one ends. Work started while a scope is not open is dropped unrun.
//
//   visit_.begin();                                    // the screen shows
//   visit_.then(db->readRows(), [this](auto rows) { fill(rows); });
//   visit_.after(1.5, [this] { blink(); });
//   visit_.start(countUp());                           // a routine; its frame goes when the visit ends
//   const Rows rows = co_await player_.watch(db->readRows());   // in a coroutine: ends it with the scope
//   visit_.end();                                      // the screen hides: none of them runs again
#include "engine/time/routine.h"
#include "engine/time/task.h"
#include "engine/time/timedcalls.h"

#include <QObject>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace orb {

class Scope {
public:
  // Whether the scope a ticket was taken in is still the open one (a later begin() makes a new one).
  class Ticket {
  public:
    Ticket() = default;
    bool isValid() const { return !token_.expired(); }
    explicit operator bool() const { return isValid(); }

  private:
    friend class Scope;
    explicit Ticket(std::weak_ptr<int> token) : token_(std::move(token)) {}
    std::weak_ptr<int> token_;
  };

  Scope() = default;
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope();  // ends it, and leaves its outer scope

  // Opens a new scope, ending the one that was open; with `outer`, it also ends when `outer` ends (an outer
  // scope that is not open ends it at once: nothing outlives the moment it was made for).
  void begin();
  void begin(Scope& outer);
  // Cancels everything started in it and in the scopes inside it. Ending an ended scope does nothing.
  void end();
  bool isOpen() const { return bool(token_); }
  Ticket ticket() const { return Ticket(token_); }

  RoutineHost::Id start(Routine routine);  // 0 (the routine dropped) when not open
  TimedCalls::Id after(double seconds, std::function<void()> fn, Clock clock = Clock::Game);
  TimedCalls::Id every(double seconds, std::function<void()> fn, Clock clock = Clock::Game);
  void stop(RoutineHost::Id id) { routines_.stop(id); }
  void cancel(TimedCalls::Id id) { calls_.cancel(id); }
  bool isRunning(RoutineHost::Id id) const { return routines_.isRunning(id); }
  int pendingCount() const { return routines_.runningCount() + calls_.pendingCount(); }

  // Calls fn with the task's result once it completes, unless this scope has ended by then.
  template <class T>
  void then(const Task<T>& task, typename Task<T>::Callback fn) const {
    if (context_) task.then(context_.get(), std::move(fn));
  }
  // The task's outcome while this scope is open: when the scope ends first, the returned task faults with
  // ScopeEnded at once, so a coroutine awaiting it unwinds there and never runs its continuation.
  template <class T>
  Task<T> watch(const Task<T>& task) {
    TaskSource<T> source;
    if (!isOpen()) {
      source.fail(std::make_exception_ptr(ScopeEnded{}));
      return source.task();
    }
    task.whenSettled([task, source, ticket = ticket()] {
      if (!ticket || source.isDone()) return;
      if (task.isFaulted()) source.fail(task.error());
      else if constexpr (std::is_void_v<T>) source.complete();
      else source.complete(task.result());
    });
    addEnding([source] {
      if (!source.isDone()) source.fail(std::make_exception_ptr(ScopeEnded{}));
    }, [source] { return source.isDone(); });
    return source.task();
  }
  // fn wrapped so that it does nothing once this scope has ended: for callbacks handed to other components.
  template <class F>
  auto guard(F fn) const {
    return [ticket = ticket(), fn = std::move(fn)](auto&&... args) {
      if (ticket) fn(std::forward<decltype(args)>(args)...);
    };
  }

private:
  std::shared_ptr<int> token_;
  std::unique_ptr<QObject> context_;  // the guard of task continuations; deleted when the scope ends
  RoutineHost routines_;
  TimedCalls calls_;
  Scope* outer_ = nullptr;
  std::vector<Scope*> inner_;
  struct Ending {
    std::function<void()> run;
    std::function<bool()> spent;  // nothing left to cancel
  };
  std::vector<Ending> endings_;
  void addEnding(std::function<void()> run, std::function<bool()> spent);
  void leaveOuter();
};

}  // namespace orb
