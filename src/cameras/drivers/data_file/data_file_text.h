#pragma once

#include <QDateTime>
#include <QJsonParseError>
#include <QString>
#include <QStringList>

// Reading and field parsing shared by the drivers that import text files
// written by camera accessories and light meters.
namespace halvex::datafile {

// Film files hold a few kilobytes; anything far larger is not one.
inline constexpr qint64 kMaxDataFileSize = 4 * 1024 * 1024;
// What is read when only the first lines are needed.
inline constexpr qint64 kHeadBytes = 64 * 1024;

// Decodes a file's bytes: a UTF-8 or UTF-16 byte-order mark decides; without
// one the bytes are UTF-8 when they are valid UTF-8, otherwise Latin-1.
QString DecodeText(const QByteArray &Bytes);
// Lines split at CR LF, LF or CR, without their line ends.
QStringList SplitLines(const QString &Text);
// All lines of a file; false when it cannot be read or is too large.
bool ReadTextLines(const QString &FileName, QStringList &Lines);
// The first lines of a file, from at most kHeadBytes; false when unreadable.
bool ReadHeadLines(const QString &FileName, int Count, QStringList &Lines);

// Why Bytes are not JSON, with the place in the file: "not JSON: ends early
// at line 1, column 48", "not JSON: illegal value at line 3, column 7".
QString JsonErrorText(const QByteArray &Bytes, const QJsonParseError &Error);

// A decimal number written with "." or with the user's locale's separator
// (files travel between machines); group separators are refused.
bool ParseDecimal(const QString &Text, double &Value);
// Nearest integer, halves to even.
qint64 RoundHalfEven(double Value);

// Bounds of plausible camera values. A number outside them is a damaged
// field: it is stored as missing, and costs neither the frame nor the film.
inline constexpr double kMaxSeconds = 1e5;       // exposure time, or the denominator of 1/x
inline constexpr double kMaxFNumber = 1000;
inline constexpr double kMaxFocalLength = 10000; // mm
inline constexpr double kMaxEV = 100;
// A shutter value (seconds or denominator) that gives a non-zero rational.
inline bool PlausibleShutterValue(double Value)
{
    return Value > 0 && Value <= kMaxSeconds && RoundHalfEven(Value * 10.0) != 0;
}
// round(Value × 10) + "/10", the EXIF rational form used for tenths.
QString Tenths(double Value);

// year/month/day and hour:minute; a year below 1900 is taken as 2000 + year.
bool DecodeFrameDateTime(const QString &Date, const QString &Time, QDateTime &FrameDateTime);

} // namespace halvex::datafile
