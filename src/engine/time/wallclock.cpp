/*
 * Gives the system's local time until a start moment is injected, then that moment plus the real
 * time the game loop has counted since.
 */
#include "engine/time/wallclock.h"

#include <cmath>
#include <optional>

#include "engine/time/gameloop.h"

namespace orb::wallclock {

namespace {
struct Injected {
    QDateTime start;
    double realTimeAtStart = 0;
};
std::optional<Injected>& injected()
{
    // Function-local, so it is built at first use, whatever the order of static initialisation.
    static std::optional<Injected> value;
    return value;
}
} // namespace

QDateTime now()
{
    const std::optional<Injected>& i = injected();
    if (!i)
        return QDateTime::currentDateTime();
    const double elapsed = GameLoop::instance().realTime() - i->realTimeAtStart;
    return i->start.addMSecs(qint64(std::llround(elapsed * 1000.0)));
}

void setForTest(const QDateTime& start) { injected() = Injected{start, GameLoop::instance().realTime()}; }

void resetForTest() { injected().reset(); }

} // namespace orb::wallclock
