/*
 * Turns the texts a photographer typed or logged for one frame into frames-table column
 * parameters. Each *Columns function trims its text and treats empty or placeholder text as
 * unknown, giving typed NULLs for every one of its columns. Otherwise it parses the text with
 * positiveNumber, ParseDecimal or a regex and checks it against the datafile limits. It returns an
 * EXIF rational or code together with a display text, and throws ELoggedValue quoting the original
 * text on failure. FrameValueColumns maps a script key to one of these functions. The only shared
 * state is function-local static word lists and regexes.
 */
#include "cameras/drivers/logged/logged_values.h"

#include "cameras/drivers/data_file/data_file_text.h"
#include "common/capture_time.h"
#include "common/sql_text.h"

#include <QRegularExpression>
#include <cmath>
#include <numeric>

using halvex::datafile::ParseDecimal;
using halvex::datafile::RoundHalfEven;
using halvex::datafile::Tenths;

namespace halvex::logged {

namespace {

// Null QVariants that still carry a QString or double type, so a column bound with them is NULL
// but typed.
QVariant nullText() { return QVariant(QMetaType::fromType<QString>()); }
QVariant nullReal() { return QVariant(QMetaType::fromType<double>()); }

// Wraps the text in curly quotes, as every ELoggedValue message here quotes the offending value.
QString quoted(const QString &Text) { return QStringLiteral("\u201C%1\u201D").arg(Text); }

// Logbooks write these where the camera chose the value itself.
bool isPlaceholder(const QString &Text)
{
    // Matched after lowercasing, so "Av", "TV" and "NULL" all count. Callers test this before
    // stripping any suffix of their own, so a lone "s" is unknown rather than a shutter time.
    static const QStringList placeholders{QStringLiteral("av"), QStringLiteral("tv"), QStringLiteral("s"),
                                          QStringLiteral("a"),  QStringLiteral("-"),  QStringLiteral("--"),
                                          QStringLiteral("null")};
    return Text.isEmpty() || placeholders.contains(Text.toLower());
}

// A plain positive decimal with "." or the user's separator, nothing else.
bool positiveNumber(const QString &Text, double &Value)
{
    // Accepts digits with an optional "." or "," and optional fraction digits ("2", "2.", "2,5"),
    // or a separator followed by digits (".5"). Signs, exponents and inner blanks are rejected.
    // ParseDecimal must also read the text, and the value must exceed zero, so "0" and "0.0" fail.
    static const QRegularExpression form(QStringLiteral(R"re(^\d+(?:[.,]\d*)?$|^[.,]\d+$)re"));
    return form.match(Text).hasMatch() && ParseDecimal(Text, Value) && Value > 0;
}

// "10/1250" style rational for 1/Denominator, exact for whole denominators.
QString reciprocalRational(double Denominator)
{
    // A whole denominator gives "1/N": 125 -> "1/125". Anything else goes to tenths: 2.5 is not
    // within 1e-9 of 2, so it gives "10/25".
    const qint64 whole = RoundHalfEven(Denominator);
    if (std::fabs(Denominator - double(whole)) < 1e-9)
        return QStringLiteral("1/%1").arg(whole);
    return QStringLiteral("10/%1").arg(RoundHalfEven(Denominator * 10.0));
}

// Seconds as written by the drivers: whole seconds "N/1", else tenths.
QString secondsRational(double Seconds)
{
    // A whole number of seconds gives "N/1" (2 -> "2/1"); otherwise the value is passed to Tenths.
    const qint64 whole = RoundHalfEven(Seconds);
    if (std::fabs(Seconds - double(whole)) < 1e-9)
        return QStringLiteral("%1/1").arg(whole);
    return Tenths(Seconds);
}

// Six significant digits with trailing zeros dropped: 125 -> "125", 2.5 -> "2.5".
QString shortNumber(double Value) { return QString::number(Value, 'g', 6); }

TSQLParams shutterSeconds(double Seconds, const QString &Text)
{
    // Rejects zero, negative and over-long times against kMaxSeconds before any division by
    // Seconds.
    if (Seconds <= 0 || Seconds > datafile::kMaxSeconds)
        throw ELoggedValue(QStringLiteral("The shutter speed %1 is out of range.").arg(quoted(Text)));
    // Below a third of a second a logbook means a fraction: 0.008 is 1/125.
    if (Seconds < 0.3) {
        // A denominator of 10 or more is rounded to a whole number, and a smaller one to tenths.
        // For example, 0.008 gives 125, so "1/125", and 0.25 gives 4, so "1/4". 0.15 gives 6.67,
        // rounded to 6.7, so exif "10/67" and text "1/6.7".
        const double denominator = 1.0 / Seconds;
        const double rounded = denominator >= 10 ? double(RoundHalfEven(denominator))
                                                 : double(RoundHalfEven(denominator * 10)) / 10;
        return {{QStringLiteral("is_bulb"), false},
                {QStringLiteral("shutter_speed_exif"), reciprocalRational(rounded)},
                {QStringLiteral("shutter_speed_text"), QStringLiteral("1/") + shortNumber(rounded)}};
    }
    if (RoundHalfEven(Seconds * 10.0) == 0)
        throw ELoggedValue(QStringLiteral("The shutter speed %1 is out of range.").arg(quoted(Text)));
    // The text is rounded to tenths and marked with a double quote: 2 -> "2\"", and 1.25 gives
    // 12.5, which half-even rounds to 12, so "1.2\"". The EXIF value keeps the unrounded seconds.
    return {{QStringLiteral("is_bulb"), false},
            {QStringLiteral("shutter_speed_exif"), secondsRational(Seconds)},
            {QStringLiteral("shutter_speed_text"), shortNumber(double(RoundHalfEven(Seconds * 10.0)) / 10)
                                                       + QLatin1Char('"')}};
}

} // namespace

TSQLParams ShutterColumns(const QString &Text)
{
    const QString s = Text.trimmed();
    // All three columns go NULL, so a stored bulb flag or speed is cleared as well.
    if (isPlaceholder(s))
        return {{QStringLiteral("is_bulb"), nullText()},
                {QStringLiteral("shutter_speed_exif"), nullText()},
                {QStringLiteral("shutter_speed_text"), nullText()}};
    // "B" and "Bulb" in any letter case. There is no EXIF time, and the text is always "Bulb".
    if (s.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0
        || s.compare(QLatin1String("Bulb"), Qt::CaseInsensitive) == 0)
        return {{QStringLiteral("is_bulb"), true},
                {QStringLiteral("shutter_speed_exif"), nullText()},
                {QStringLiteral("shutter_speed_text"), QStringLiteral("Bulb")}};
    double value = 0;
    // The denominator after "1/" must be a plain positive number no larger than kMaxSeconds. It is
    // not rounded, so "1/2.5" gives exif "10/25" and text "1/2.5". "1/0" fails positiveNumber.
    if (s.startsWith(QLatin1String("1/"))) {
        if (!positiveNumber(s.mid(2).trimmed(), value) || value > datafile::kMaxSeconds)
            throw ELoggedValue(QStringLiteral("%1 is not a shutter speed.").arg(quoted(Text)));
        return {{QStringLiteral("is_bulb"), false},
                {QStringLiteral("shutter_speed_exif"), reciprocalRational(value)},
                {QStringLiteral("shutter_speed_text"), QStringLiteral("1/") + shortNumber(value)}};
    }
    QString seconds = s;
    // Drops one trailing double quote or lowercase "s" ("2s", "30\""). A bare number is seconds,
    // so "0.008" reaches shutterSeconds and becomes 1/125.
    if (seconds.endsWith(QLatin1Char('"')) || seconds.endsWith(QLatin1Char('s')))
        seconds.chop(1);
    if (!positiveNumber(seconds.trimmed(), value))
        throw ELoggedValue(QStringLiteral("%1 is not a shutter speed.").arg(quoted(Text)));
    return shutterSeconds(value, Text);
}

TSQLParams ApertureColumns(const QString &Text)
{
    QString s = Text.trimmed();
    if (isPlaceholder(s))
        return {{QStringLiteral("aperture_exif"), nullText()}, {QStringLiteral("aperture_text"), nullText()}};
    // "f2.8", "F2.8" and "f/2.8" all come down to "2.8". A lone "f" leaves empty text, which fails
    // positiveNumber and throws.
    if (s.startsWith(QLatin1Char('f'), Qt::CaseInsensitive))
        s = s.mid(1);
    if (s.startsWith(QLatin1Char('/')))
        s = s.mid(1);
    double value = 0;
    // Also rejects values that round to zero tenths, such as "0.04", which would otherwise display
    // as "F/0".
    if (!positiveNumber(s.trimmed(), value) || value > datafile::kMaxFNumber || RoundHalfEven(value * 10) == 0)
        throw ELoggedValue(QStringLiteral("%1 is not an aperture.").arg(quoted(Text)));
    // Tenths receives the parsed value, while the text is rounded to tenths: "2.8" -> "F/2.8".
    return {{QStringLiteral("aperture_exif"), Tenths(value)},
            {QStringLiteral("aperture_text"), QStringLiteral("F/") + shortNumber(double(RoundHalfEven(value * 10)) / 10)}};
}

TSQLParams FocalLengthColumns(const QString &Text)
{
    QString s = Text.trimmed();
    // The "mm" suffix is removed before the placeholder test, so "-- mm" and "0 mm" also mean
    // unknown.
    if (s.endsWith(QLatin1String("mm"), Qt::CaseInsensitive))
        s = s.chopped(2).trimmed();
    double value = 0;
    // Only the exact text "0" means not set. "0.0" is not a positive number and throws.
    if (isPlaceholder(s) || s == QLatin1String("0"))
        return {{QStringLiteral("focal_length_exif"), nullText()}, {QStringLiteral("focal_length_text"), nullText()}};
    if (!positiveNumber(s, value) || value > datafile::kMaxFocalLength || RoundHalfEven(value * 10) == 0)
        throw ELoggedValue(QStringLiteral("%1 is not a focal length.").arg(quoted(Text)));
    return {{QStringLiteral("focal_length_exif"), Tenths(value)},
            {QStringLiteral("focal_length_text"), shortNumber(double(RoundHalfEven(value * 10)) / 10) + QStringLiteral("mm")}};
}

TSQLParams CompensationColumns(const QString &Text)
{
    QString s = Text.trimmed();
    if (s.endsWith(QLatin1String("EV"), Qt::CaseInsensitive))
        s = s.chopped(2).trimmed();
    if (isPlaceholder(s))
        return {{QStringLiteral("exp_comp_exif"), nullText()}, {QStringLiteral("exp_comp_text"), nullText()}};
    // The fraction form has an optional sign, an optional whole part of one or two digits followed
    // by blanks, then numerator/denominator of one or two digits each: "+1 1/3", "-2/3".
    static const QRegularExpression fraction(QStringLiteral(R"re(^([+-\x{2212}]?)\s*(?:(\d{1,2})\s+)?(\d{1,2})/(\d{1,2})$)re"));
    static const QRegularExpression whole(QStringLiteral(R"re(^([+-\x{2212}]?)\s*(\d{1,2}(?:[.,]\d{1,2})?)$)re"));
    const auto bad = [&] { return ELoggedValue(QStringLiteral("%1 is not an exposure compensation.").arg(quoted(Text))); };
    if (const QRegularExpressionMatch m = fraction.match(s); m.hasMatch()) {
        // Any captured sign other than "+" makes the value negative.
        const bool negative = !m.captured(1).isEmpty() && m.captured(1) != QLatin1String("+");
        const qint64 wholePart = m.captured(2).toLongLong();
        const qint64 numerator = m.captured(3).toLongLong();
        const qint64 denominator = m.captured(4).toLongLong();
        // A zero denominator is refused. With a whole part the fraction must be proper, so "1 4/3"
        // is refused, while a bare "4/3" passes.
        if (denominator == 0 || (wholePart != 0 && numerator >= denominator))
            throw bad();
        // Reduces the fraction. "+1 1/3" gives total 4 and gcd 1, so "4/3". "-2/4" gives total 2
        // and gcd 2, so "-1/2". Zero is forced to "0/1": "0/3" has gcd 3, but reducedDenominator
        // is set to 1.
        qint64 total = wholePart * denominator + numerator;
        const qint64 divisor = std::gcd(total, denominator);
        const qint64 reducedDenominator = total == 0 ? 1 : denominator / divisor;
        total = total == 0 ? 0 : total / divisor;
        if (double(total) / double(reducedDenominator) > datafile::kMaxEV)
            throw bad();
        // The display text keeps the digits as written, unreduced: "-2/4" shows as "-2/4 EV", and
        // zero shows without a sign, as "0/3 EV".
        QString written = m.captured(2).isEmpty() ? QString() : m.captured(2) + QLatin1Char(' ');
        written += m.captured(3) + QLatin1Char('/') + m.captured(4);
        const QString sign = total == 0 ? QString() : negative ? QStringLiteral("-") : QStringLiteral("+");
        return {{QStringLiteral("exp_comp_exif"),
                 QStringLiteral("%1%2/%3").arg(negative && total != 0 ? QStringLiteral("-") : QString()).arg(total).arg(reducedDenominator)},
                {QStringLiteral("exp_comp_text"), sign + written + QStringLiteral(" EV")}};
    }
    // The decimal form is stored in tenths. For example, "0.7" -> "7/10" and "+0.7 EV", "-1.3" ->
    // "-13/10" and "-1.3 EV", and "+2" -> "2/1" and "+2 EV". Zero shows as "0 EV" with no sign.
    if (const QRegularExpressionMatch m = whole.match(s); m.hasMatch()) {
        double value = 0;
        // A text the regex admits but ParseDecimal cannot read is still refused.
        if (!ParseDecimal(m.captured(2), value))
            throw bad();
        const bool negative = !m.captured(1).isEmpty() && m.captured(1) != QLatin1String("+");
        const qint64 tenths = RoundHalfEven(value * 10) * (negative ? -1 : 1);
        const bool wholeEV = tenths % 10 == 0;
        const QString exif = wholeEV ? QStringLiteral("%1/1").arg(tenths / 10) : QStringLiteral("%1/10").arg(tenths);
        QString text = wholeEV ? QString::number(tenths / 10) : QString::number(double(tenths) / 10, 'f', 1);
        if (tenths > 0)
            text.prepend(QLatin1Char('+'));
        return {{QStringLiteral("exp_comp_exif"), exif}, {QStringLiteral("exp_comp_text"), text + QStringLiteral(" EV")}};
    }
    // Neither form matched, for example "1/3/4" or "abc".
    throw bad();
}

TSQLParams FlashColumns(std::optional<bool> Fired)
{
    if (!Fired)
        return {{QStringLiteral("flash_exif"), nullText()}};
    // Stored as the text "1" or "0", not as a number.
    return {{QStringLiteral("flash_exif"), *Fired ? QStringLiteral("1") : QStringLiteral("0")}};
}

TSQLParams FlashColumns(const QString &Text)
{
    const QString s = Text.trimmed().toLower();
    // Only empty text means unknown here. Placeholders such as "-" are not in either word list and
    // throw.
    if (s.isEmpty())
        return FlashColumns(std::nullopt);
    static const QStringList on{QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("on"),
                                QStringLiteral("1"), QStringLiteral("fired")};
    static const QStringList off{QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("off"),
                                 QStringLiteral("0"), QStringLiteral("none")};
    // Matched whole after lowercasing, so "Yes" and "FIRED" count.
    if (on.contains(s))
        return FlashColumns(true);
    if (off.contains(s))
        return FlashColumns(false);
    throw ELoggedValue(QStringLiteral("%1 is not a flash setting (on or off).").arg(quoted(Text)));
}

TSQLParams LensColumns(const QString &Text)
{
    const QString s = Text.trimmed();
    // Trimmed, and empty becomes NULL, so blanks alone clear the lens.
    return {{QStringLiteral("lens"), s.isEmpty() ? nullText() : QVariant(s)}};
}

TSQLParams NoteColumns(const QString &Text)
{
    const QString s = Text.trimmed();
    // Same trimming and NULL rule as the lens.
    return {{QStringLiteral("exif_description"), s.isEmpty() ? nullText() : QVariant(s)}};
}

TSQLParams DateColumns(const QDateTime &LocalTime)
{
    // Both columns go NULL together, so no date origin is left behind without a date.
    if (!LocalTime.isValid())
        return {{QStringLiteral("frame_date"), nullText()}, {QStringLiteral("date_origin"), nullText()}};
    // The origin is always the user marker, since these times are typed or logged rather than read
    // from a camera.
    return {{QStringLiteral("frame_date"), LocalTime},
            {QStringLiteral("date_origin"), QString::fromLatin1(kDateOriginUser)}};
}

QDateTime ParseLocalDateTime(const QString &Text)
{
    const QString s = Text.trimmed();
    if (s.isEmpty())
        return {};
    // Year-month-day with an optional time after a blank or "T", and optional seconds.
    static const QRegularExpression form(
        QStringLiteral(R"re(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?$)re"));
    const QRegularExpressionMatch m = form.match(s);
    // Missing time parts read as 0, so a bare date means midnight, and missing seconds become :00.
    // An unmatched text, or fields like month 13 or 25:00, give a null or invalid QDate or QTime.
    // The throw below fires whenever wallClockDateTime's result is invalid.
    const QDate date = m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
    const QTime time = m.hasMatch() ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()) : QTime();
    const QDateTime local = wallClockDateTime(date, time);
    if (!local.isValid())
        throw ELoggedValue(QStringLiteral("%1 is not a date and time (year-month-day hours:minutes).").arg(quoted(Text)));
    return local;
}

TSQLParams DateColumns(const QString &Text) { return DateColumns(ParseLocalDateTime(Text)); }

TSQLParams PositionColumns(std::optional<double> Latitude, std::optional<double> Longitude)
{
    // Either coordinate missing clears both, so a frame never keeps half a position.
    if (!Latitude || !Longitude)
        return {{QStringLiteral("latitude"), nullReal()}, {QStringLiteral("longitude"), nullReal()}};
    // The bounds are inclusive, so 90 and -180 are accepted, while NaN and infinity are not.
    if (!std::isfinite(*Latitude) || std::fabs(*Latitude) > 90)
        throw ELoggedValue(QStringLiteral("The latitude %1 lies off the globe.").arg(*Latitude));
    if (!std::isfinite(*Longitude) || std::fabs(*Longitude) > 180)
        throw ELoggedValue(QStringLiteral("The longitude %1 lies off the globe.").arg(*Longitude));
    return {{QStringLiteral("latitude"), *Latitude}, {QStringLiteral("longitude"), *Longitude}};
}

QStringList FrameValueKeys()
{
    // The same names, in the same order, that FrameValueColumns dispatches on, and the list its
    // error message shows.
    return {QStringLiteral("shutter"), QStringLiteral("aperture"), QStringLiteral("focal_length"),
            QStringLiteral("compensation"), QStringLiteral("flash"), QStringLiteral("lens"),
            QStringLiteral("note"), QStringLiteral("date"), QStringLiteral("latitude"), QStringLiteral("longitude")};
}

TSQLParams FrameValueColumns(const QString &Key, const QString &Text)
{
    // Keys are trimmed and compared in lowercase, so " Shutter" works.
    const QString key = Key.trimmed().toLower();
    if (key == QLatin1String("shutter"))
        return ShutterColumns(Text);
    if (key == QLatin1String("aperture"))
        return ApertureColumns(Text);
    if (key == QLatin1String("focal_length"))
        return FocalLengthColumns(Text);
    if (key == QLatin1String("compensation"))
        return CompensationColumns(Text);
    if (key == QLatin1String("flash"))
        return FlashColumns(Text);
    if (key == QLatin1String("lens"))
        return LensColumns(Text);
    if (key == QLatin1String("note"))
        return NoteColumns(Text);
    if (key == QLatin1String("date"))
        return DateColumns(Text);
    // Each coordinate here writes only its own column under the key, unlike PositionColumns.
    // ParseDecimal is used instead of positiveNumber, so a sign is allowed wherever ParseDecimal
    // reads one. The limit is inclusive.
    if (key == QLatin1String("latitude") || key == QLatin1String("longitude")) {
        const QString s = Text.trimmed();
        if (s.isEmpty())
            return {{key, nullReal()}};
        double value = 0;
        const double limit = key == QLatin1String("latitude") ? 90 : 180;
        if (!ParseDecimal(s, value) || std::fabs(value) > limit)
            throw ELoggedValue(QStringLiteral("%1 is not a %2 in decimal degrees.").arg(quoted(Text), key));
        return {{key, value}};
    }
    // The message quotes the given key and lists every accepted one.
    throw ELoggedValue(QStringLiteral("%1 is not a frame value; use one of: %2.")
                           .arg(quoted(Key), FrameValueKeys().join(QStringLiteral(", "))));
}

} // namespace halvex::logged
