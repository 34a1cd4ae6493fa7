/*
 * Turns data-file bytes into text lines and parses their fields. Reads are bounded by
 * kMaxDataFileSize or kHeadBytes. Decoding chooses UTF-8, UTF-16 or Latin-1. The number and date
 * parsers return false when a field cannot be read.
 */
#include "cameras/drivers/data_file/data_file_text.h"

#include "common/sql_text.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

namespace halvex::datafile {

QString DecodeText(const QByteArray &Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Bytes.mid(3));
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        // The decoder takes the byte order from the mark itself, so both FF FE and FE FF input
        // decode correctly.
        QStringDecoder decoder(QStringConverter::Utf16); // reads and drops the mark
        return decoder.decode(Bytes);
    }
    // With the stateless flag, hasError covers the whole buffer, so an incomplete sequence at the
    // end also falls back to Latin-1, which accepts every byte.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(Bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(Bytes);
}

QString JsonErrorText(const QByteArray &Bytes, const QJsonParseError &Error)
{
    const qsizetype offset = qBound(qsizetype(0), qsizetype(Error.offset), Bytes.size());
    // Example: bytes "{\n  x" with offset 4 put lineStart at 2 and line at 2, and the two
    // characters before the offset give column 3.
    const qsizetype lineStart = offset == 0 ? 0 : Bytes.lastIndexOf('\n', offset - 1) + 1;
    const int line = int(Bytes.left(offset).count('\n')) + 1;
    // Columns count characters, as an editor shows them.
    const int column = int(QString::fromUtf8(Bytes.mid(lineStart, offset - lineStart)).size()) + 1;
    // A file cut short fails where its text ends, whatever Qt calls it.
    const bool endsEarly = Bytes.mid(offset).trimmed().isEmpty();
    return QStringLiteral("not JSON: %1 at line %2, column %3")
        .arg(endsEarly ? QStringLiteral("ends early") : Error.errorString())
        .arg(line)
        .arg(column);
}

QStringList SplitLines(const QString &Text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = Text.size();
    // A terminator at the very end adds no empty last line: "a\r\nb\n" gives ["a", "b"], "a\n\nb"
    // keeps the empty middle line, and empty text gives no lines.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(Text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && Text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(Text.mid(start));
    return lines;
}

bool ReadTextLines(const QString &FileName, QStringList &Lines)
{
    Lines.clear();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDataFileSize)
        return false;
    // Reading one byte past the limit catches a file whose reported size was within the limit but
    // that actually holds more.
    const QByteArray bytes = file.read(kMaxDataFileSize + 1);
    if (bytes.size() > kMaxDataFileSize)
        return false;
    Lines = SplitLines(DecodeText(bytes));
    return true;
}

bool ReadHeadLines(const QString &FileName, int Count, QStringList &Lines)
{
    Lines.clear();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The last line may be cut off where kHeadBytes ends.
    Lines = SplitLines(DecodeText(file.read(kHeadBytes))).mid(0, Count);
    return true;
}

bool ParseDecimal(const QString &Text, double &Value)
{
    const QString text = Text.trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    // The C locale is tried first so "5.6" parses on every machine; a user locale with a decimal
    // comma then also accepts "5,6".
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    double v = c.toDouble(text, &ok);
    if (!ok) {
        QLocale user;
        user.setNumberOptions(QLocale::RejectGroupSeparator);
        v = user.toDouble(text, &ok);
    }
    // Infinity and NaN are refused, and Value changes only on success.
    if (!ok || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

qint64 RoundHalfEven(double Value)
{
    // Far beyond any camera value; keeps the conversion defined for garbage.
    constexpr double limit = 1e15;
    // Clamping before floor keeps the final qint64 conversion within range.
    Value = std::clamp(Value, -limit, limit);
    const double down = std::floor(Value);
    const double diff = Value - down;
    double result = down;
    // Examples: 2.5 gives 2 and 3.5 gives 4. For -2.5, floor is -3 and fmod gives -1, so the
    // result is -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(down, 2.0) != 0.0))
        result = down + 1.0;
    return qint64(result);
}

QString Tenths(double Value)
{
    // Example: 5.6 gives "56/10"; 0.25 gives 2.5 tenths, which rounds to the even "2/10".
    return QString::number(RoundHalfEven(Value * 10.0)) + QStringLiteral("/10");
}

namespace {

bool parseIntegers(const QString &Text, QChar Separator, int Expected, QList<int> &Values)
{
    const QStringList parts = Text.split(Separator);
    // The part count is checked before Values is cleared, so a two-part date such as "5/12" is
    // refused and Values keeps its old contents.
    if (parts.size() != Expected)
        return false;
    Values.clear();
    for (const QString &part : parts) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok)
            return false;
        Values.append(v);
    }
    return true;
}

} // namespace

bool DecodeFrameDateTime(const QString &Date, const QString &Time, QDateTime &FrameDateTime)
{
    const QString date = Date.trimmed();
    const QString time = Time.trimmed();
    if (date.isEmpty() || time.isEmpty())
        return false;
    QList<int> ymd;
    QList<int> hm;
    if (!parseIntegers(date, QLatin1Char('/'), 3, ymd) || !parseIntegers(time, QLatin1Char(':'), 2, hm))
        return false;
    int year = ymd.at(0);
    if (year < 0)
        return false;
    // Examples: "23/4/5" becomes 2023-04-05 and year 0 becomes 2000, while "1999/4/5" stays in
    // 1999.
    if (year < 1900)
        year += 2000;
    const QDate d(year, ymd.at(1), ymd.at(2));
    // Seconds are always 0, because the fields carry only hours and minutes.
    const QTime t(hm.at(0), hm.at(1), 0);
    if (!d.isValid() || !t.isValid())
        return false;
    FrameDateTime = halvex::wallClockDateTime(d, t);
    return FrameDateTime.isValid();
}

} // namespace halvex::datafile
