#include "app/library/date_time_formatter.h"

#include <QRegularExpression>

QString TDateTimeFormatter::ShortDateSqliteFormat(const QLocale &Locale)
{
    QString format = Locale.dateFormat(QLocale::ShortFormat).toLower();
    // Quoted literals and '%' would confuse strftime; the pattern keeps the
    // date codes and separators only.
    format.remove(QLatin1Char('\''));
    format.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QRegularExpression months(QStringLiteral("[m]+"));
    static const QRegularExpression days(QStringLiteral("[d]+"));
    static const QRegularExpression years(QStringLiteral("[y]+"));
    format.replace(months, QStringLiteral("%m"));
    format.replace(days, QStringLiteral("%d"));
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
