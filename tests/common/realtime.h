#pragma once
// For tests with real players and servers: step the game loop while real time passes, because the players decode
// and the servers answer on their own threads.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

#include "engine/time/gameloop.h"

namespace orbtest {

// Steps until done() holds; false when timeoutMs passed first.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
        orb::GameLoop::instance().step();
    }
    return true;
}

} // namespace orbtest
