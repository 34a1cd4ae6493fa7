/*
 * Turns the locale's short date format into an SQLite strftime pattern and into a Qt pattern with
 * a four-digit year, and formats dates, times and stored date-time texts with them. Nothing is
 * cached: each call reads the format from the QLocale it is given. Stored texts that parse neither
 * as a wall clock nor as a zoned date-time come back unchanged.
 */
#include "app/library/date_time_formatter.h"

#include "common/sql_text.h"

#include <QRegularExpression>

QString TDateTimeFormatter::ShortDateSqliteFormat(const QLocale &Locale)
{
    // Lower-casing first lets "M", "d" and "y" runs of any case match the lower-case patterns:
    // "dd.MM.yy" becomes "dd.mm.yy".
    QString format = Locale.dateFormat(QLocale::ShortFormat).toLower();
    // Quoted literals and '%' would confuse strftime; the pattern keeps the
    // date codes and separators only.
    format.remove(QLatin1Char('\''));
    // Escaping '%' must come before the codes are inserted, or their own '%' would be doubled too.
    format.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QRegularExpression months(QStringLiteral("[m]+"));
    static const QRegularExpression days(QStringLiteral("[d]+"));
    static const QRegularExpression years(QStringLiteral("[y]+"));
    format.replace(months, QStringLiteral("%m"));
    format.replace(days, QStringLiteral("%d"));
    // Every year run becomes "%Y", so "dd.mm.yy" ends as "%d.%m.%Y".
    format.replace(years, QStringLiteral("%Y"));
    return format;
}

QString TDateTimeFormatter::ShortDateFormat(const QLocale &Locale)
{
    QString format = Locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year is ambiguous in a library spanning decades.
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(shortYear, QStringLiteral("yyyy"));
    return format;
}

QString TDateTimeFormatter::FormatShortDate(const QDate &Date, const QLocale &Locale)
{
    return Locale.toString(Date, ShortDateFormat(Locale));
}

QString TDateTimeFormatter::FormatShortDateTime(const QDate &Date, const QTime &Time, const QLocale &Locale)
{
    const QString time = Locale.toString(Time, QLocale::ShortFormat);
    return FormatShortDate(Date, Locale) + QLatin1Char(' ') + time;
}

namespace {

// A stored date-time as its wall clock: a time inside a daylight-saving gap
// stays as stored.
bool StoredWallClock(const QString &Stored, QDate &Date, QTime &Time)
{
    // The wall-clock reading is tried first; only if it fails is the text read as a zoned
    // date-time, whose validity decides the result.
    if (halvex::dbTextToWallClock(Stored, Date, Time))
        return true;
    const QDateTime zoned = halvex::dbTextToDateTime(Stored);
    Date = zoned.date();
    Time = zoned.time();
    return zoned.isValid();
}

} // namespace

QString TDateTimeFormatter::FormatStoredDateTime(const QString &Stored, const QLocale &Locale)
{
    QDate date;
    QTime time;
    // A text that does not parse is shown as stored rather than blank.
    return StoredWallClock(Stored, date, time) ? FormatShortDateTime(date, time, Locale) : Stored;
}

QString TDateTimeFormatter::FormatStoredDate(const QString &Stored, const QLocale &Locale)
{
    QDate date;
    QTime time;
    return StoredWallClock(Stored, date, time) ? FormatShortDate(date, Locale) : Stored;
}
