#include "common/local_date_text.h"

#include "common/sql_text.h"

#include <QDateTime>

namespace halvex {

namespace {

// Count digits at Pos, or -1.
int Digits(const QString &Text, qsizetype Pos, int Count)
{
    int value = 0;
    for (int i = 0; i < Count; ++i) {
        const char16_t c = Text.at(Pos + i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The stored form without a zone ("yyyy-MM-dd", then " hh:mm", ":ss" and a
// fraction, "T" allowed for the blank); false for anything else.
bool ParsePlain(const QString &Text, int &Year, int &Month, int &Day, int &Hour, int &Minute, int &Second)
{
    const qsizetype n = Text.size();
    if (n < 10 || Text.at(4) != u'-' || Text.at(7) != u'-')
        return false;
    Year = Digits(Text, 0, 4);
    Month = Digits(Text, 5, 2);
    Day = Digits(Text, 8, 2);
    Hour = Minute = Second = 0;
    if (Year < 0 || Month < 0 || Day < 0)
        return false;
    if (n == 10)
        return true;
    if (n < 16 || (Text.at(10) != u' ' && Text.at(10) != u'T') || Text.at(13) != u':')
        return false;
    Hour = Digits(Text, 11, 2);
    Minute = Digits(Text, 14, 2);
    if (Hour < 0 || Minute < 0)
        return false;
    if (n == 16)
        return true;
    if (n < 19 || Text.at(16) != u':')
        return false;
    Second = Digits(Text, 17, 2);
    if (Second < 0)
        return false;
    if (n == 19)
        return true;
    return n > 20 && Text.at(19) == u'.'; // the fraction's digits are checked apart
}

bool AllDigits(const QString &Text, qsizetype From)
{
    for (qsizetype i = From; i < Text.size(); ++i)
        if (Text.at(i).unicode() < u'0' || Text.at(i).unicode() > u'9')
            return false;
    return true;
}

void AppendTwo(QString &Out, int Value)
{
    Out.append(QChar(u'0' + Value / 10));
    Out.append(QChar(u'0' + Value % 10));
}

QString FullConversion(const QString &Text)
{
    const QDateTime dt = dbTextToDateTime(Text);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : Text;
}

} // namespace

TLocalDateText::TLocalDateText()
    : FZone(QTimeZone::systemTimeZone())
{
}

bool TLocalDateText::NearTransition(qint64 Day, int Year)
{
    auto it = FTransitionDays.find(Year);
    if (it == FTransitionDays.end()) {
        QSet<qint64> days;
        // A day early and late, so the UTC instant's date covers the local one.
        const QDateTime from(QDate(Year, 1, 1).addDays(-2), QTime(0, 0), QTimeZone::utc());
        const QDateTime to(QDate(Year, 12, 31).addDays(2), QTime(0, 0), QTimeZone::utc());
        for (const QTimeZone::OffsetData &change : FZone.transitions(from, to)) {
            const qint64 utcDay = change.atUtc.toUTC().date().toJulianDay();
            for (qint64 d = utcDay - 1; d <= utcDay + 1; ++d)
                days.insert(d);
        }
        it = FTransitionDays.insert(Year, days);
    }
    return it->contains(Day);
}

QString TLocalDateText::Format(const QString &Text)
{
    int year, month, day, hour, minute, second;
    // Outside the years every platform's local time handles alike, and
    // without zone data, the full conversion decides.
    if (!FZone.isValid() || !ParsePlain(Text, year, month, day, hour, minute, second) || !AllDigits(Text, 20)
        || year < 1971 || year > 2036 || !QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return FullConversion(Text);
    const QDate date(year, month, day);
    if (NearTransition(date.toJulianDay(), year))
        return FullConversion(Text);
    QString out;
    out.reserve(19);
    out.append(QString::number(year));
    out.append(u'-');
    AppendTwo(out, month);
    out.append(u'-');
    AppendTwo(out, day);
    out.append(u' ');
    AppendTwo(out, hour);
    out.append(u':');
    AppendTwo(out, minute);
    out.append(u':');
    AppendTwo(out, second);
    return out;
}

} // namespace halvex
