#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// The user's date formats where SQL and captions need them.
class TDateTimeFormatter {
public:
    // The locale's short date format as an SQLite strftime pattern: runs of
    // "m", "d", "y" (any case) become "%m", "%d", "%Y"; everything else stays.
    // "M/d/yyyy" gives "%m/%d/%Y".
    static QString ShortDateSqliteFormat(const QLocale &Locale = QLocale());
    // Kept for callers that refresh formats after a locale change; the
    // formats are read from the locale each time.
    static void UpdateFormats() {}
    // The locale's short date format with a four-digit year.
    static QString ShortDateFormat(const QLocale &Locale = QLocale());
    static QString FormatShortDate(const QDate &Date, const QLocale &Locale = QLocale());
    // Short date and short time (whole minutes or seconds, never fractions).
    static QString FormatShortDateTime(const QDate &Date, const QTime &Time, const QLocale &Locale = QLocale());
    // A stored date-time text as FormatShortDateTime shows it; a text that
    // is no date-time comes back as it is.
    static QString FormatStoredDateTime(const QString &Stored, const QLocale &Locale = QLocale());
    // A stored date-time text's date as FormatShortDate shows it.
    static QString FormatStoredDate(const QString &Stored, const QLocale &Locale = QLocale());
};
