#include "common/delphi_datetime.h"

#include <cmath>

namespace halvex {

namespace {
constexpr qint64 kMsecsPerDay = 24LL * 60 * 60 * 1000;
const QDate kEpoch(1899, 12, 30);
} // namespace

// Days before the epoch keep the time of day as a positive fraction of a
// negative day count (-1.25 is 1899-12-29 06:00), as the day-count format has it.
double toDelphiDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0.0;
    const QDateTime local = dt.toLocalTime();
    const qint64 days = kEpoch.daysTo(local.date());
    const double fraction = double(local.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime fromDelphiDateTime(double days)
{
    if (!std::isfinite(days))
        return {};
    double whole = std::trunc(days);
    qint64 msecs = std::llround(std::fabs(days - whole) * double(kMsecsPerDay));
    if (msecs >= kMsecsPerDay) { // rounding reached the next midnight
        msecs -= kMsecsPerDay;
        whole += days >= 0 ? 1 : -1;
    }
    const QDate date = kEpoch.addDays(qint64(whole));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

} // namespace halvex
