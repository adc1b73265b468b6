#include "stepped_loop.h"

#include "engine/base/log.h"
#include "engine/time/scope.h"

#include <functional>

using namespace orb;

namespace {

using ScopeTest = SteppedLoop;

// Each kind of work a scope can hold, started in it: whether it ran after its scope ended is the question.
struct WorkCase {
  const char* name;
  std::function<void(Scope&, TaskSource<int>&, bool& ran)> startIn;
};
void PrintTo(const WorkCase& c, std::ostream* os) { *os << c.name; }

class ScopedWork : public SteppedLoop, public ::testing::WithParamInterface<WorkCase> {};

Task<void> awaitWatched(Scope& scope, Task<int> reply, bool& ran) {
  co_await scope.watch(reply);
  ran = true;
}

TEST_P(ScopedWork, NeverRunsOnceItsScopeHasEnded) {
  log::Capture logged;
  for (const bool endFirst : {false, true}) {
    SCOPED_TRACE(endFirst ? "scope ended before the reply" : "scope open at the reply");
    Scope scope;
    scope.begin();
    TaskSource<int> reply;
    bool ran = false;
    GetParam().startIn(scope, reply, ran);
    step();
    if (endFirst) scope.end();
    reply.complete(1);
    step(90);
    EXPECT_EQ(ran, !endFirst);
    // A new visit of the same scope does not bring the old work back.
    scope.begin();
    step(90);
    EXPECT_EQ(ran, !endFirst);
  }
  EXPECT_FALSE(logged.contains("exception")) << "a cancellation is not logged as a failure";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ScopedWork,
    ::testing::Values(
        WorkCase{"then", [](Scope& s, TaskSource<int>& r, bool& ran) { s.then(r.task(), [&ran](int) { ran = true; }); }},
        WorkCase{"guard", [](Scope& s, TaskSource<int>& r, bool& ran) {
                   r.task().then(nullptr, s.guard([&ran](int) { ran = true; }));
                 }},
        WorkCase{"watch in a task coroutine",
                 [](Scope& s, TaskSource<int>& r, bool& ran) { awaitWatched(s, r.task(), ran); }},
        WorkCase{"routine awaiting the reply", [](Scope& s, TaskSource<int>& r, bool& ran) {
                   s.start([](Task<int> t, bool& ran) -> Routine {
                     co_await t;
                     ran = true;
                   }(r.task(), ran));
                 }},
        WorkCase{"timed call", [](Scope& s, TaskSource<int>&, bool& ran) { s.after(1.0, [&ran] { ran = true; }); }}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST_F(ScopeTest, InnerScopeEndsWithItsOuterAndNotTheOtherWay) {
  Scope player, visit;
  player.begin();
  visit.begin(player);
  visit.end();
  EXPECT_TRUE(player.isOpen());
  visit.begin(player);
  player.end();
  EXPECT_FALSE(visit.isOpen());
  // Inside an outer scope that is not open, nothing can start.
  visit.begin(player);
  EXPECT_FALSE(visit.isOpen());
  bool ran = false;
  EXPECT_EQ(visit.after(0, [&ran] { ran = true; }), 0u);
  step(2);
  EXPECT_FALSE(ran);
}

TEST_F(ScopeTest, AWatchedFailureStillReachesTheAwaiter) {
  Scope scope;
  scope.begin();
  TaskSource<int> reply;
  bool caught = false;
  [](Scope& s, Task<int> t, bool& caught) -> Task<void> {
    try {
      co_await s.watch(t);
    } catch (const std::runtime_error&) {
      caught = true;
    }
  }(scope, reply.task(), caught);
  reply.fail(std::make_exception_ptr(std::runtime_error("refused")));
  EXPECT_TRUE(caught);
}

TEST_F(ScopeTest, TicketTellsTheVisitItWasTakenIn) {
  Scope scope;
  EXPECT_FALSE(scope.ticket());
  scope.begin();
  const Scope::Ticket first = scope.ticket();
  EXPECT_TRUE(first);
  scope.begin();
  EXPECT_FALSE(first);
  EXPECT_TRUE(scope.ticket());
}

}  // namespace
