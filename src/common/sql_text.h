#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace halvex {

// Stored date-time text: "yyyy-MM-dd hh:mm:ss.zzz", so that SQLite's date()
// and strftime() work on it. Reading accepts seconds without milliseconds and
// a "T" separator; an unreadable text gives an invalid QDateTime.
QString dateTimeToDbText(const QDateTime &dt);
QDateTime dbTextToDateTime(const QString &text);
// For binding: the text form, or SQL NULL for an invalid date-time.
QVariant dateTimeToDbValue(const QDateTime &dt);

// A wall-clock time read from a camera or a data file. A local time that does
// not exist (inside a daylight-saving gap) is still the time the camera wrote:
// it is kept as a zone-less value, which dateTimeToDbText writes as written.
// Invalid only when Date or Time is.
QDateTime wallClockDateTime(const QDate &Date, const QTime &Time);
// The date and time of a stored wall-clock text as written, never through
// the computer's zone (so a time in a daylight-saving gap reads back as it
// was stored). False for a text without a time or with a zone.
bool dbTextToWallClock(const QString &text, QDate &date, QTime &time);

// Frame statements for drivers that keep their frame columns in a list.
// Lines are joined with "\n"; parameters are the upper-cased column names.
//   INSERT INTO frames (\n a,b\n) values(\n :A,:B\n)
QString BuildFrameInsertSQL(const QStringList &columns);
//   UPDATE frames SET \n a=:A\n,\n b=:B\n  — the caller appends " WHERE id=:ID ".
QString BuildFrameUpdateSQL(const QStringList &columns);
// The insert's shape for any table (films rows).
QString BuildInsertSQL(const QString &table, const QStringList &columns);

} // namespace halvex
