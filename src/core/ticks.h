#pragma once
// Moments stored on the phone are the decimal text of a tick count: 100-nanosecond intervals since midnight,
// 1 January of year 1 (proleptic Gregorian), on the phone's local wall clock. These helpers are the one place
// that converts between that count and QDateTime. Qt keeps milliseconds, so sub-millisecond ticks are dropped.
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace orb::ticks {

inline constexpr qint64 kPerMillisecond = 10'000;
inline constexpr qint64 kPerDay = 864'000'000'000;

// The local wall-clock reading of `moment` as ticks; 0 for an invalid moment.
qint64 fromDateTime(const QDateTime& moment);
// Local time; counts below 0 read as the first moment of year 1.
QDateTime toDateTime(qint64 ticks);
// The wall clock (platform/wallclock.h) as ticks.
qint64 now();

// The stored text form: the count in decimal, no separators.
QString toText(qint64 ticks);
QString toText(const QDateTime& moment);
// nullopt for text that is not a decimal 64-bit count.
std::optional<qint64> parse(const QString& text);

} // namespace orb::ticks
