/*
 * Converts date-times to and from the stored text form, and builds INSERT and UPDATE statements
 * from column lists. Values are written in local time, with one exception: wallClockDateTime marks
 * a local time inside a daylight-saving gap with a one-second offset, and dateTimeToDbText
 * recognises that mark and writes the time unshifted. Reading goes through parseDbText. A
 * zone-less text becomes a local QDateTime, a text with Z or an offset is converted to local time,
 * and dbTextToWallClock hands back the parsed parts untouched.
 */
#include "common/sql_text.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace halvex {

namespace {
// The offset that marks a wall-clock value in a daylight-saving gap: one
// second, which no real time zone uses.
constexpr int kWallClockMarkerOffset = 1;
} // namespace

QString dateTimeToDbText(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    // A wall-clock value kept in a daylight-saving gap (wallClockDateTime)
    // is written as it reads, never shifted.
    if (dt.timeSpec() == Qt::OffsetFromUTC && dt.offsetFromUtc() == kWallClockMarkerOffset)
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

QDateTime wallClockDateTime(const QDate &Date, const QTime &Time)
{
    if (!Date.isValid() || !Time.isValid())
        return {};
    QDateTime local(Date, Time);
    // A local time the clocks skip comes back either invalid or moved, so comparing its date and
    // time with the inputs detects the gap.
    if (local.isValid() && local.time() == Time && local.date() == Date)
        return local;
    return QDateTime(Date, Time, Qt::OffsetFromUTC, kWallClockMarkerOffset);
}

QVariant dateTimeToDbValue(const QDateTime &dt)
{
    return dt.isValid() ? QVariant(dateTimeToDbText(dt)) : QVariant(QMetaType::fromType<QString>());
}

namespace {

// The parts of a stored date-time text as written; Zone is "", "Z" or an
// offset. False when the text is not of the stored form.
bool parseDbText(const QString &text, QDate &date, QTime &time, QString &zone, bool &hasTime)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)?\s*(Z|[+-]\d{2}:?\d{2})?$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The fraction is padded or cut to three digits: ".5" gives 500 ms and ".12345" gives 123 ms.
    const int msec = m.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt();
    // Missing hour, minute or second captures read as 0, so a date-only text gets 00:00:00.
    time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    zone = m.captured(8);
    hasTime = m.capturedLength(4) > 0;
    return date.isValid() && time.isValid();
}

} // namespace

QDateTime dbTextToDateTime(const QString &text)
{
    QDate date;
    QTime time;
    QString zone;
    bool hasTime = false;
    if (!parseDbText(text, date, time, zone, hasTime))
        return {};
    if (zone.isEmpty())
        return QDateTime(date, time);
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        // "+05:30" and "+0530" both reduce to "0530", which gives (5*60 + 30)*60 = 19800 seconds.
        offset = (digits.left(2).toInt() * 60 + digits.mid(2).toInt()) * 60;
        if (zone.startsWith(QLatin1Char('-')))
            offset = -offset;
    }
    // The instant is moved to local time, so callers get the same kind of value as from a
    // zone-less text.
    return QDateTime(date, time, QTimeZone(offset)).toLocalTime();
}

bool dbTextToWallClock(const QString &text, QDate &date, QTime &time)
{
    QString zone;
    bool hasTime = false;
    // Only a zone-less text that includes a time returns true. A successful parse still fills date
    // and time even when the result is false.
    return parseDbText(text, date, time, zone, hasTime) && hasTime && zone.isEmpty();
}

QString BuildInsertSQL(const QString &table, const QStringList &columns)
{
    QStringList parameters;
    parameters.reserve(columns.size());
    // Each parameter is its column name in upper case, the same naming that BuildFrameUpdateSQL
    // binds.
    for (const QString &column : columns)
        parameters.append(column.toUpper());
    return QStringList{QStringLiteral("INSERT INTO %1 (").arg(table),
                       columns.join(QLatin1Char(',')),
                       QStringLiteral(") values("),
                       QLatin1Char(':') + parameters.join(QLatin1String(",:")),
                       QStringLiteral(") ")}
        .join(QLatin1Char('\n'));
}

QString BuildFrameInsertSQL(const QStringList &columns)
{
    return BuildInsertSQL(QStringLiteral("frames"), columns);
}

QString BuildFrameUpdateSQL(const QStringList &columns)
{
    QStringList lines{QStringLiteral("UPDATE frames SET ")};
    for (const QString &column : columns) {
        lines.append(column + QStringLiteral("=:") + column.toUpper());
        lines.append(QStringLiteral(","));
    }
    // A "," line follows every column. The last one is replaced by " " so no trailing comma
    // remains. With no columns, only the "UPDATE frames SET " line is left.
    if (lines.size() > 1)
        lines.last() = QStringLiteral(" ");
    return lines.join(QLatin1Char('\n'));
}

} // namespace halvex
