/*
 * Non-template helpers for tasks: the thread check, the queued hop to the main thread and error
 * logging.
 */
#include "engine/time/task.h"

#include "engine/time/internal/frame_scheduler.h"

#include <QCoreApplication>
#include <QThread>

namespace orb::internal {

bool onMainThread() { return !qApp || QThread::currentThread() == qApp->thread(); }

void postToMainThread(std::function<void()> fn) {
  QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

void logTaskError(std::exception_ptr error) {
  try {
    // Rethrown because logCurrentException() is given no argument and needs the error to be the
    // one in flight.
    std::rethrow_exception(error);
  } catch (...) {
    logCurrentException("task");
  }
}

}  // namespace orb::internal
