/*
 * Formats catalogue values and checks typed values without widgets. formatOne scans a pattern for
 * the first placeholder with an allowed conversion letter and lets a callback render it, while pad
 * applies width and alignment. The other functions convert text, map day numbers to dates and
 * bound list sizes.
 */
#include "csm/csm_value_text.h"

#include <QDate>
#include <QRegularExpression>

namespace {

// The one placeholder of Pattern replaced through Render(flags, width).
template <class TRender>
QString formatOne(const QString &Pattern, const QString &Kinds, TRender Render)
{
    QString out;
    bool used = false;
    for (int i = 0; i < Pattern.size(); ++i) {
        const QChar c = Pattern[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // '%%' gives one '%' and leaves the placeholder unused.
        if (i + 1 < Pattern.size() && Pattern[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int j = i + 1;
        bool left = false, zero = false;
        while (j < Pattern.size() && (Pattern[j] == QLatin1Char('-') || Pattern[j] == QLatin1Char('0'))) {
            (Pattern[j] == QLatin1Char('-') ? left : zero) = true;
            ++j;
        }
        int width = 0, digits = 0;
        // At most two width digits are read: '%123d' stops at '3', which is no conversion letter,
        // so the whole text stays literal.
        while (j < Pattern.size() && Pattern[j].isDigit() && digits < 2) {
            width = width * 10 + Pattern[j].digitValue();
            ++j;
            ++digits;
        }
        // A second placeholder is copied as text, as is a '%' whose flags and width reach the end
        // of the pattern.
        if (used || j >= Pattern.size() || !Kinds.contains(Pattern[j])) {
            out += c; // not a placeholder we fill: literal text
            continue;
        }
        out += Render(left, zero, width);
        used = true;
        i = j;
    }
    return out;
}

QString pad(const QString &Text, bool Left, QChar Fill, int Width)
{
    if (Text.size() >= Width)
        return Text;
    // Left alignment always pads with spaces, so '0' has no effect together with '-'.
    return Left ? Text.leftJustified(Width, QLatin1Char(' ')) : Text.rightJustified(Width, Fill);
}

} // namespace

QString FormatCSMInt(const QString &Pattern, qint64 Value)
{
    return formatOne(Pattern, QStringLiteral("diu"), [Value](bool Left, bool Zero, int Width) {
        QString digits = QString::number(Value < 0 ? -Value : Value);
        if (Zero && !Left)
            digits = digits.rightJustified(Width - (Value < 0 ? 1 : 0), QLatin1Char('0'));
        if (Value < 0)
            digits.prepend(QLatin1Char('-'));
        return pad(digits, Left, QLatin1Char(' '), Width);
    });
}

QString FormatCSMText(const QString &Pattern, const QString &Value)
{
    return formatOne(Pattern, QStringLiteral("s"),
                     [&Value](bool Left, bool, int Width) { return pad(Value, Left, QLatin1Char(' '), Width); });
}

QString ShortenCSMLabel(const QString &Text)
{
    return Text.size() > 25 ? Text.left(22) + QStringLiteral("...") : Text;
}

std::optional<int> CSMTextToInt(const QString &Text)
{
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool TCSMEditCheck::IsValid(const QString &Text) const
{
    const QString text = Text.trimmed();
    if (!CheckPattern.isEmpty()) {
        // An invalid pattern rejects every text; without anchors the pattern may match anywhere in
        // the text.
        const QRegularExpression re(CheckPattern, QRegularExpression::CaseInsensitiveOption);
        if (!re.isValid() || !re.match(text).hasMatch())
            return false;
    }
    if (CheckIntBounds) {
        bool ok = false;
        // Text outside the 64-bit range fails conversion and is rejected.
        const qint64 value = text.toLongLong(&ok);
        if (!ok || value < IntMin || value > IntMax)
            return false;
    }
    return true;
}

QDate CSMDayToDate(qint64 Day)
{
    return QDate(1899, 12, 30).addDays(Day);
}

QDate ClampCSMDate(const QDate &Date, qint64 MinDay, qint64 MaxDay)
{
    // A date that falls on a bound is kept.
    if (MinDay != 0 && Date < CSMDayToDate(MinDay))
        return CSMDayToDate(MinDay);
    if (MaxDay != 0 && Date > CSMDayToDate(MaxDay))
        return CSMDayToDate(MaxDay);
    return Date;
}

qint64 CSMIntListCount(qint64 Min, qint64 Max)
{
    if (Min > Max)
        return 0;
    // Example: Min 1 and Max 20000 give 10000 entries.
    return qMin(Max - Min + 1, kMaxIntListEntries);
}
