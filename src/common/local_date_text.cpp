#include "common/local_date_text.h"

#include <ctime>

namespace halvex {

namespace {

// Count digits at Pos, or -1.
int Digits(std::string_view Text, size_t Pos, int Count)
{
    int value = 0;
    for (int i = 0; i < Count; ++i) {
        const char c = Text[Pos + i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

struct TPlainDateTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// The stored form without a zone ("yyyy-MM-dd", then " hh:mm", ":ss" and a
// fraction of digits, "T" allowed for the blank); false for anything else.
bool ParsePlain(std::string_view Text, TPlainDateTime &Out)
{
    const size_t n = Text.size();
    if (n < 10 || Text[4] != '-' || Text[7] != '-')
        return false;
    Out.Year = Digits(Text, 0, 4);
    Out.Month = Digits(Text, 5, 2);
    Out.Day = Digits(Text, 8, 2);
    if (Out.Year < 0 || Out.Month < 0 || Out.Day < 0)
        return false;
    if (n == 10)
        return true;
    if (n < 16 || (Text[10] != ' ' && Text[10] != 'T') || Text[13] != ':')
        return false;
    Out.Hour = Digits(Text, 11, 2);
    Out.Minute = Digits(Text, 14, 2);
    if (Out.Hour < 0 || Out.Minute < 0)
        return false;
    if (n == 16)
        return true;
    if (n < 19 || Text[16] != ':')
        return false;
    Out.Second = Digits(Text, 17, 2);
    if (Out.Second < 0)
        return false;
    if (n == 19)
        return true;
    if (n == 20 || Text[19] != '.')
        return false;
    for (size_t i = 20; i < n; ++i)
        if (Text[i] < '0' || Text[i] > '9')
            return false;
    return true;
}

bool IsLeap(int Year)
{
    return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

bool ValidDate(int Year, int Month, int Day)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Month < 1 || Month > 12 || Day < 1)
        return false;
    return Day <= kDays[Month - 1] + (Month == 2 && IsLeap(Year) ? 1 : 0);
}

// Julian day number of a proleptic Gregorian date.
long JulianDay(int Year, int Month, int Day)
{
    const int a = (14 - Month) / 12;
    const long y = long(Year) + 4800 - a;
    const int m = Month + 12 * a - 3;
    return Day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Seconds since the epoch of 00:00 UTC on Julian day Day.
time_t UtcMidnight(long Day)
{
    return time_t(Day - 2440588) * 86400;
}

long LocalOffset(time_t At)
{
    struct tm local {};
    localtime_r(&At, &local);
    return local.tm_gmtoff;
}

void PutTwo(char *At, int Value)
{
    At[0] = char('0' + Value / 10);
    At[1] = char('0' + Value % 10);
}

} // namespace

TLocalDateText::TLocalDateText()
{
    tzset(); // localtime_r need not read the zone itself
}

bool TLocalDateText::NearTransition(long Day, int Year)
{
    auto it = FTransitionDays.find(Year);
    if (it == FTransitionDays.end()) {
        std::set<long> days;
        // Twice a day from two days early to two days late, so a UTC instant's
        // date covers the local one; an offset that changes between two
        // readings marks the days around them.
        const long first = JulianDay(Year, 1, 1) - 2;
        const long last = JulianDay(Year, 12, 31) + 2;
        long previous = LocalOffset(UtcMidnight(first));
        for (long day = first; day <= last; ++day) {
            for (const time_t at : {UtcMidnight(day) + 43200, UtcMidnight(day + 1)}) {
                const long offset = LocalOffset(at);
                if (offset != previous)
                    for (long d = day - 1; d <= day + 2; ++d)
                        days.insert(d);
                previous = offset;
            }
        }
        it = FTransitionDays.emplace(Year, std::move(days)).first;
    }
    return it->second.count(Day) != 0;
}

bool TLocalDateText::Append(std::string_view Text, std::string &Out)
{
    TPlainDateTime t;
    // Outside the years every platform's local time handles alike the full
    // conversion decides.
    if (!ParsePlain(Text, t) || t.Year < 1971 || t.Year > 2036 || !ValidDate(t.Year, t.Month, t.Day) || t.Hour > 23
        || t.Minute > 59 || t.Second > 59)
        return false;
    const long day = JulianDay(t.Year, t.Month, t.Day);
    if (NearTransition(day, t.Year)) {
        // The full conversion keeps a time the clocks skip as stored: the
        // time exists when one of the offsets in force within two days
        // around it gives this wall time back.
        const time_t wall = UtcMidnight(day) + t.Hour * 3600 + t.Minute * 60 + t.Second;
        bool exists = false;
        for (int quarter = -8; quarter <= 8 && !exists; ++quarter) {
            const time_t at = wall - LocalOffset(wall + quarter * 21600);
            struct tm local {};
            localtime_r(&at, &local);
            exists = local.tm_year + 1900 == t.Year && local.tm_mon + 1 == t.Month && local.tm_mday == t.Day
                     && local.tm_hour == t.Hour && local.tm_min == t.Minute && local.tm_sec == t.Second;
        }
        if (!exists) {
            Out.append(Text);
            return true;
        }
    }
    char text[] = "yyyy-MM-dd HH:mm:ss";
    PutTwo(text, t.Year / 100);
    PutTwo(text + 2, t.Year % 100);
    PutTwo(text + 5, t.Month);
    PutTwo(text + 8, t.Day);
    PutTwo(text + 11, t.Hour);
    PutTwo(text + 14, t.Minute);
    PutTwo(text + 17, t.Second);
    Out.append(text, sizeof(text) - 1);
    return true;
}

} // namespace halvex
