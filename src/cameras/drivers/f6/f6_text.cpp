#include "cameras/drivers/f6/f6_text.h"

#include <cmath>

namespace halvex::f6 {

const QStringList &FrameColumns()
{
    static const QStringList columns{
        QStringLiteral("frame_number"),         QStringLiteral("lens"),
        QStringLiteral("is_bulb"),              QStringLiteral("shutter_speed_exif"),
        QStringLiteral("shutter_speed_text"),   QStringLiteral("aperture_exif"),
        QStringLiteral("aperture_text"),        QStringLiteral("focal_length_exif"),
        QStringLiteral("focal_length_text"),    QStringLiteral("metering_mode_exif"),
        QStringLiteral("metering_mode_text"),   QStringLiteral("exposure_mode_exif"),
        QStringLiteral("exposure_mode_text"),   QStringLiteral("exposure_mode_letter"),
        QStringLiteral("flash_exif"),           QStringLiteral("flash_sync_mode_text"),
        QStringLiteral("flash_metering_mode_text"), QStringLiteral("flash_exp_comp"),
        QStringLiteral("exp_comp_exif"),        QStringLiteral("exp_comp_text"),
        QStringLiteral("ev_diff"),              QStringLiteral("mult_exposure"),
        QStringLiteral("ae_lock"),              QStringLiteral("vr"),
        QStringLiteral("frame_date"),           QStringLiteral("raw_data"),
    };
    return columns;
}

void KeepEmptyTexts(QList<QPair<QString, QVariant>> &Columns)
{
    static const QString empty = QString::fromLatin1("", 0);
    for (auto &column : Columns)
        if (column.second.metaType().id() == QMetaType::QString && column.second.toString().isNull())
            column.second = empty;
}

QString OneDecimal(double v)
{
    QString text = QString::number(v, 'f', 1);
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
    if (!current.isEmpty())
        parts.append(current);
    return parts;
}

bool ReadNumber(const QString &Text, double &Value)
{
    bool ok = false;
    // QString::toDouble reads the C locale's form only, which is the camera's.
    const double v = Text.trimmed().toDouble(&ok);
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
    return qint64(std::nearbyint(v));
}

} // namespace halvex::f6
