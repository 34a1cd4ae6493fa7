/*
 * Formats and reads the texts of F6 frame data for the download and the data-file import, and
 * gives both of them one frames column list. The functions keep no state except two statics that
 * are built on first use.
 */
#include "cameras/drivers/f6/f6_text.h"

#include "cameras/drivers/nikon/nikon_frame_columns.h"

#include <cmath>

namespace halvex::f6 {

const QStringList &FrameColumns()
{
    // Built once: the shared Nikon shooting columns, then the five F6 items, in the order the rows
    // are written.
    static const QStringList columns =
        halvex::nikon::ShootingDataColumns() +
        QStringList{QStringLiteral("mult_exposure"), QStringLiteral("ae_lock"), QStringLiteral("vr"),
                    QStringLiteral("frame_date"), QStringLiteral("raw_data")};
    return columns;
}

void KeepEmptyTexts(QList<QPair<QString, QVariant>> &Columns)
{
    static const QString empty = QString::fromLatin1("", 0);
    // Only QString-typed values are touched, so an Absent() item, which carries no type, stays
    // NULL.
    for (auto &column : Columns)
        if (column.second.metaType().id() == QMetaType::QString && column.second.toString().isNull())
            column.second = empty;
}

QString OneDecimal(double v)
{
    QString text = QString::number(v, 'f', 1);
    // QString::number writes '.' in every locale; -0.04 rounds to "-0.0", which is shown as "0.0".
    if (text == QLatin1String("-0.0"))
        text = QStringLiteral("0.0");
    return text;
}

QString LensText(int F1, int F2, double A1, double A2)
{
    if (F1 == 0 || F2 == 0)
        return QString();
    QString text;
    if (F1 == F2)
        text = QString::number(F1);
    else
        text = QStringLiteral("%1-%2").arg(std::min(F1, F2)).arg(std::max(F1, F2));
    text += QStringLiteral("mm");
    // 28, 105, 3.5, 4.5 gives "28-105mm F/3.5-4.5"; 50, 50, 1.4, 1.4 fails both tests below and
    // gives "50mm F/1.4".
    if (A1 != 0 && A2 != 0) {
        if (A1 < A2)
            text += QStringLiteral(" F/%1-%2").arg(OneDecimal(A1), OneDecimal(A2));
        else if (F1 > F2)
            text += QStringLiteral(" F/%1-%2").arg(OneDecimal(A2), OneDecimal(A1));
        else
            text += QStringLiteral(" F/%1").arg(OneDecimal(A1));
    }
    return text;
}

QString HMS(int Hours, int Minutes, int Seconds)
{
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return two(Hours) + QLatin1Char(':') + two(Minutes) + QLatin1Char(':') + two(Seconds);
}

QStringList SplitFields(const QString &Text, const QString &Separators)
{
    QStringList parts;
    QString current;
    for (const QChar c : Text) {
        if (Separators.contains(c)) {
            parts.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // "a,,b," gives a, an empty part and b; an empty text gives no parts.
    if (!current.isEmpty())
        parts.append(current);
    return parts;
}

bool ReadNumber(const QString &Text, double &Value)
{
    bool ok = false;
    // QString::toDouble reads the C locale's form only, which is the camera's.
    const double v = Text.trimmed().toDouble(&ok);
    // Infinities and NaN are rejected; on any failure Value keeps what it held.
    if (!ok || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

bool ReadInteger(const QString &Text, int &Value)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok, 10);
    if (!ok)
        return false;
    Value = v;
    return true;
}

qint64 RoundEven(double v)
{
    // Under the default rounding mode, nearbyint gives 2 for 2.5 and 4 for 3.5.
    return qint64(std::nearbyint(v));
}

} // namespace halvex::f6
