/*
 * Converts between QDateTime and tick counts by splitting a moment into whole calendar days and
 * time of day. Both directions count days from firstJulianDay(), so a change to that origin would
 * shift all stored moments.
 */
#include "core/ticks.h"

#include <QDate>
#include <QTime>

#include "engine/time/wallclock.h"

namespace orb::ticks {

namespace {
qint64 firstJulianDay() { return QDate(1, 1, 1).toJulianDay(); }
}

qint64 fromDateTime(const QDateTime& moment)
{
    if (!moment.isValid())
        return 0;
    const QDateTime local = moment.toLocalTime();
    const qint64 days = local.date().toJulianDay() - firstJulianDay();
    // Noon on 2 January of year 1 gives 1 * 864,000,000,000 + 43,200,000 * 10,000 =
    // 1,296,000,000,000.
    return days * kPerDay + qint64(local.time().msecsSinceStartOfDay()) * kPerMillisecond;
}

QDateTime toDateTime(qint64 ticks)
{
    // Clamped before the split, because a negative count would give a negative remainder and so no
    // valid time of day.
    ticks = qMax<qint64>(ticks, 0);
    const qint64 days = ticks / kPerDay;
    const int msecs = int((ticks % kPerDay) / kPerMillisecond);
    return QDateTime(QDate::fromJulianDay(firstJulianDay() + days), QTime::fromMSecsSinceStartOfDay(msecs),
                     Qt::LocalTime);
}

qint64 now() { return fromDateTime(wallclock::now()); }

QString toText(qint64 ticks) { return QString::number(ticks); }

QString toText(const QDateTime& moment) { return toText(fromDateTime(moment)); }

std::optional<qint64> parse(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace orb::ticks
