#pragma once

#include <QDate>
#include <QString>
#include <optional>

// Texts and checks of the value controls that need no widget.

// The catalogue's display format with one placeholder: "%d" (also "%i", "%u")
// for an integer, "%s" for a text, optionally with "-" (left-align), "0"
// (zero-pad) and a width up to 99; "%%" is a percent sign. Anything else is
// copied as written, so a malformed pattern can never read beyond its value.
QString FormatCSMInt(const QString &Pattern, qint64 Value);
QString FormatCSMText(const QString &Pattern, const QString &Value);

// A list label: texts longer than 25 characters show their first 22 and "...".
QString ShortenCSMLabel(const QString &Text);

// The text of a value edit is valid when it contains a match of CheckPattern
// (letters without regard to case; no pattern: anything) and, with bounds,
// is an integer within them. Text is taken trimmed.
struct TCSMEditCheck {
    QString CheckPattern;
    bool CheckIntBounds = false;
    qint64 IntMin = 0;
    qint64 IntMax = 0;

    bool IsValid(const QString &Text) const;
};

// An integer value typed as text; none when the text does not convert to a
// signed 32-bit number.
std::optional<int> CSMTextToInt(const QString &Text);

// Whole days on the date-time scale with day 0 on 30 December 1899.
QDate CSMDayToDate(qint64 Day);
// Date clamped to the bounds given as day numbers; a bound of 0 is no bound.
QDate ClampCSMDate(const QDate &Date, qint64 MinDay, qint64 MaxDay);

// An "int_list" range: the integers Min..Max, at most kMaxIntListEntries of
// them (a wrong catalogue row must not fill the memory); empty when Min > Max.
inline constexpr qint64 kMaxIntListEntries = 10000;
qint64 CSMIntListCount(qint64 Min, qint64 Max);
