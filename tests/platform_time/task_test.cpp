/*
 * Checks when awaited tasks hand on their value, by completing a source from a frame update, a
 * timer, another thread or a network reply and comparing frame numbers. The routines write through
 * references to the test's locals, which are declared before the host so that they outlive it. The
 * frame count starts at zero, and a frame of -1 stands for a routine that has not resumed yet.
 */
#include "stepped_loop.h"

#include "engine/base/log.h"
#include "engine/time/task.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>
#include <thread>

using namespace orb;

namespace {

using TaskTest = SteppedLoop;

// Lives in a routine's coroutine frame, so its destructor reports the moment that frame is
// destroyed, finished or not.
struct Sentinel {
  bool* destroyed;
  ~Sentinel() { *destroyed = true; }
};

// Resumes with the task's value and notes the frame it resumed in.
template <class T>
Routine awaitInto(Task<T> task, T& value, qint64& frame) {
  value = co_await task;
  frame = GameLoop::instance().frameCount();
}

TEST_F(TaskTest, CompletionDuringAFrameResumesTheRoutineNextFrame) {
  TaskSource<int> source;
  int value = 0;
  qint64 frame = -1;
  RoutineHost host;
  host.start(awaitInto(source.task(), value, frame));
  step(3);
  // Frame 4 is the first of the next three steps. Completing inside its update must not resume the
  // routine at once, so 5 is expected.
  auto c = QObject::connect(&loop(), &GameLoop::update, [&](double) {
    if (loop().frameCount() == 4) source.complete(42);
  });
  step(3);
  // The lambda refers to this test's locals, while the loop is a singleton that outlives them.
  QObject::disconnect(c);
  EXPECT_TRUE(source.isDone());
  EXPECT_EQ(value, 42);
  EXPECT_EQ(frame, 5);
}

TEST_F(TaskTest, CompletionFromATimerResumesInTheFrameThatDeliversIt) {
  TaskSource<int> source;
  qint64 timerFrame = -1;
  QTimer::singleShot(0, [&] {
    timerFrame = loop().frameCount() + 1;  // delivered before the frame count moves on
    source.complete(7);
  });
  int value = 0;
  qint64 frame = -1;
  RoutineHost host;
  host.start(awaitInto(source.task(), value, frame));
  step(2);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(timerFrame, 1);
  EXPECT_EQ(frame, 1);
}

TEST_F(TaskTest, CompletionFromAnotherThreadContinuesOnTheMainThread) {
  TaskSource<QString> source;
  QString value;
  qint64 frame = -1;
  RoutineHost host;
  host.start(awaitInto(source.task(), value, frame));
  // The lambda copies the source, and completing the copy completes the task taken from the
  // original. After the join complete() has returned, so the -1 below shows that it only queued
  // the continuation.
  std::thread worker([source] { source.complete(QStringLiteral("from worker")); });
  worker.join();
  EXPECT_EQ(frame, -1);  // posted, not run on the worker
  step();
  EXPECT_EQ(value, "from worker");
  EXPECT_EQ(frame, 1);
}

TEST_F(TaskTest, StoppedRoutineIsNotTouchedByALaterCompletion) {
  TaskSource<int> source;
  bool destroyed = false, resumed = false;
  RoutineHost host;
  // What the routine needs is passed as parameters, which are kept in the coroutine frame;
  // captures would die with the temporary lambda at the end of this statement.
  auto id = host.start([](Task<int> t, bool* d, bool& r) -> Routine {
    Sentinel s{d};
    co_await t;
    r = true;
  }(source.task(), &destroyed, resumed));
  step();
  host.stop(id);
  EXPECT_TRUE(destroyed);
  source.complete(1);
  step(2);
  EXPECT_FALSE(resumed);
}

Task<int> plusOne(Task<int> t) {
  int r = co_await t;
  co_return r + 1;
}

Task<> afterFrames(int frames) {
  for (int i = 0; i < frames; ++i) co_await nextFrame();
}

// Task coroutines continue inside complete() with no step in between: 1 becomes 2 in the inner
// plusOne and 3 in the outer one. Only afterFrames needs frames, three of them, so it is still
// open after two.
TEST_F(TaskTest, TaskCoroutinesChainAndContinueWithThen) {
  TaskSource<int> source;
  Task<int> chained = plusOne(plusOne(source.task()));
  QObject context;
  int seen = 0;
  chained.then(&context, [&](const int& v) { seen = v; });
  EXPECT_FALSE(chained.isReady());
  source.complete(1);
  EXPECT_TRUE(chained.isReady());
  EXPECT_EQ(chained.result(), 3);
  EXPECT_EQ(seen, 3);

  int late = 0;
  chained.then(nullptr, [&](const int& v) { late = v; });  // already complete: at once
  EXPECT_EQ(late, 3);

  Task<> waited = afterFrames(3);
  bool done = false;
  waited.then(&context, [&] { done = true; });
  step(2);
  EXPECT_FALSE(done);
  step();
  EXPECT_TRUE(done);
}

TEST_F(TaskTest, ThenIsSkippedWhenItsContextIsGone) {
  TaskSource<> source;
  bool called = false;
  {
    QObject context;
    source.task().then(&context, [&] { called = true; });
  }
  source.complete();
  EXPECT_FALSE(called);
}

// No step is taken, so start() itself must run the routine to its end, in frame 0.
TEST_F(TaskTest, ReadyTaskDoesNotSuspend) {
  int value = 0;
  qint64 frame = -1;
  RoutineHost host;
  host.start(awaitInto(taskFromResult(5), value, frame));
  EXPECT_EQ(value, 5);
  EXPECT_EQ(frame, 0);
}

Task<int> failing(Task<int> t) {
  co_await t;
  throw std::runtime_error("no stream address");
}

// The exception from failing() is kept in its task: the then callback is skipped, while awaiting
// the task or reading its result throws it again.
TEST_F(TaskTest, FaultedTaskRethrowsWhereItIsAwaited) {
  log::Capture logged;
  TaskSource<int> source;
  Task<int> faulted = failing(source.task());
  bool caught = false, thenCalled = false;
  faulted.then(nullptr, [&](const int&) { thenCalled = true; });
  RoutineHost host;
  host.start([](Task<int> t, bool& c) -> Routine {
    try {
      co_await t;
    } catch (const std::runtime_error&) {
      c = true;
    }
  }(faulted, caught));
  source.complete(0);
  step();
  EXPECT_TRUE(faulted.isReady());
  EXPECT_TRUE(faulted.isFaulted());
  EXPECT_TRUE(caught);
  EXPECT_FALSE(thenCalled);
  EXPECT_THROW(faulted.result(), std::runtime_error);
  EXPECT_TRUE(logged.contains("no stream address"));
}

// Answers every request on 127.0.0.1 with a fixed body and closes the connection.
class LoopbackResponder : public QTcpServer {
public:
  LoopbackResponder() {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [s] {
          // A request header can arrive in pieces. Peeking leaves the bytes in the buffer, so the
          // next readyRead sees them again together with the rest.
          if (!s->peek(1 << 16).contains("\r\n\r\n")) return;
          s->readAll();
          s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
          s->disconnectFromHost();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    listen(QHostAddress::LocalHost, 0);
  }
};

TEST_F(TaskTest, RoutineAwaitingALoopbackReplyResumesInTheFrameAfterTheReply) {
  LoopbackResponder server;
  ASSERT_TRUE(server.isListening());
  QNetworkAccessManager network;
  TaskSource<QByteArray> source;
  qint64 replyFrame = -1;
  QNetworkReply* reply = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/ping").arg(server.serverPort()))));
  QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
    // No one is added here, unlike in the timer test, so resuming in the frame that delivers the
    // reply shows as replyFrame + 1.
    replyFrame = loop().frameCount();
    source.complete(reply->readAll());
    reply->deleteLater();
  });
  QByteArray body;
  qint64 resumedFrame = -1;
  RoutineHost host;
  host.start(awaitInto(source.task(), body, resumedFrame));

  // The reply takes real time, not game time, so the stepping is bounded by a wall clock of five
  // seconds.
  QElapsedTimer guard;
  guard.start();
  while (resumedFrame < 0 && guard.elapsed() < 5000) step();
  EXPECT_EQ(body, "hello");
  ASSERT_GE(replyFrame, 0);
  EXPECT_EQ(resumedFrame, replyFrame + 1);
}

}  // namespace
