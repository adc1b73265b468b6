#pragma once
// Helpers shared by the engine-layer service tests.
#include "engine/time/task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QString>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace orbtest {

// Runs the event loop until cond holds or ms pass; returns cond().
template<class F> bool spinUntil(F cond, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!cond() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

template<class T> bool waitFor(const orb::Task<T>& task, int ms = 5000)
{
    return spinUntil([&] { return task.isReady(); }, ms);
}

} // namespace orbtest
