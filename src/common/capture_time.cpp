/*
 * Reads a frame's date-origin tag and the roll's typed time zone. TimeZoneOffsetAt first tries
 * FixedOffset, which handles UTC, GMT, Z and numeric offsets. Only after that does it look up a
 * system zone name, taking that zone's offset at the given wall-clock reading so daylight saving
 * counts. IsValidTimeZone calls it with the current time, and OffsetText turns seconds back into
 * ±hh:mm.
 */
#include "common/capture_time.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace halvex {

bool IsCaptureTime(const QString &DateOrigin)
{
    return DateOrigin != QLatin1String(kDateOriginDownload);
}

namespace {

// "+2", "+02", "+0200", "+02:00", optionally after "UTC" or "GMT".
std::optional<int> FixedOffset(const QString &Text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(?:UTC|GMT)?\s*([+-])(\d{1,2})(?::?(\d{2}))?$)"), QRegularExpression::CaseInsensitiveOption);
    const QString text = Text.trimmed();
    if (text.compare(QLatin1String("UTC"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("GMT"), Qt::CaseInsensitive) == 0 || text == QLatin1String("Z"))
        return 0;
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The greedy one- or two-digit hour takes "05" from "+0530", and the minute group takes "30".
    // A missing minute group counts as zero minutes.
    const int hours = m.captured(2).toInt();
    const int minutes = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // Offsets beyond 14 hours are rejected.
    if (hours > 14 || minutes > 59)
        return std::nullopt;
    // For example, "+05:30" gives 5*3600 + 30*60 = 19800 seconds, and the sign capture negates
    // that for "-".
    const int seconds = hours * 3600 + minutes * 60;
    return m.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

} // namespace

std::optional<int> TimeZoneOffsetAt(const QString &TimeZone, const QDateTime &WallClock)
{
    const QString text = TimeZone.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (const auto fixed = FixedOffset(text))
        return fixed;
    // Only a name the system knows: Qt would read other words as POSIX rules.
    if (!QTimeZone::isTimeZoneIdAvailable(text.toUtf8()))
        return std::nullopt;
    const QTimeZone zone(text.toUtf8());
    if (!zone.isValid())
        return std::nullopt;
    // The wall-clock reading as it was in that zone.
    const QDateTime there(WallClock.date(), WallClock.time(), zone);
    return zone.offsetFromUtc(there);
}

bool IsValidTimeZone(const QString &TimeZone)
{
    const QString text = TimeZone.trimmed();
    // An empty text is accepted, meaning the roll has no zone.
    return text.isEmpty() || TimeZoneOffsetAt(text, QDateTime::currentDateTime()).has_value();
}

QString OffsetText(int OffsetSeconds)
{
    // a is the offset in whole minutes: -19800 gives 330, printed as "-05:30". Any leftover
    // seconds are dropped.
    const int a = std::abs(OffsetSeconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(OffsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

} // namespace halvex
