#pragma once
// For benchmarks: the game loop on the real clock, one frame per 1/60 s, as the program runs it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

#include "engine/time/gameloop.h"

namespace orbbench {

// Runs frames until done() holds; false when limitSeconds passed first.
inline bool runUntil(const std::function<bool()>& done, double limitSeconds)
{
    QElapsedTimer t, frame;
    t.start();
    frame.start();
    while (!done()) {
        if (t.elapsed() > limitSeconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        if (frame.elapsed() >= 16)
            orb::GameLoop::instance().tick(frame.restart() / 1000.0);
    }
    return true;
}

} // namespace orbbench
