#pragma once
// The wall clock the game reads for stored moments (the last free spin, notification fire times). In the
// program it is the system's local time. A test sets a starting moment; from then on the clock moves with the
// game loop's real time, so stepping the loop by twelve hours moves the wall clock by twelve hours too.
#include <QDateTime>

namespace orb::wallclock {

QDateTime now();

// Tests: the clock reads `start` now and follows the loop's real time from here on.
void setForTest(const QDateTime& start);
// Back to the system clock.
void resetForTest();

} // namespace orb::wallclock
