/*
 * Turns a stored frame row and its film row into the ordered name/value pairs of the image-info
 * strip. FieldText reads any column as text, empty when it is absent or NULL. ShootingDetails
 * builds the pairs from the frame's columns and adds the ISO from the film row.
 */
#include "cameras/drivers/nikon/nikon_image_details.h"

#include "cameras/camera_base.h"

namespace halvex::nikon {

QString FieldText(const QSqlRecord &Row, const QString &Name)
{
    const int index = Row.indexOf(Name);
    // indexOf returns -1 for a column the record does not have.
    return index < 0 || Row.isNull(index) ? QString() : Row.value(index).toString();
}

QList<QPair<QString, QString>> ShootingDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo)
{
    const QString modeLetter = FieldText(FrameInfo, QStringLiteral("exposure_mode_letter"));
    // An empty or non-numeric flash_exif parses as 0 and counts as not fired.
    const bool flashFired = FieldText(FrameInfo, QStringLiteral("flash_exif")).toInt() != 0;
    QList<QPair<QString, QString>> details{
        {QStringLiteral("exp_mode_letter"), modeLetter},
        {QStringLiteral("flash"), flashFired ? QStringLiteral("1") : QStringLiteral("0")},
    };
    // The flash compensation pair appears only for a fired flash.
    if (flashFired)
        details.append({QStringLiteral("flash_exp_comp"), FieldText(FrameInfo, QStringLiteral("flash_exp_comp"))});
    details.append({QStringLiteral("flash_mode"), FieldText(FrameInfo, QStringLiteral("flash_sync_mode_text"))});
    details.append({QStringLiteral("1"), FieldText(FrameInfo, QStringLiteral("shutter_speed_text"))});
    details.append({QStringLiteral("2"), FieldText(FrameInfo, QStringLiteral("aperture_text"))});
    details.append({QStringLiteral("3"), FieldText(FrameInfo, QStringLiteral("metering_mode_text"))});
    details.append({QStringLiteral("4"), FieldText(FrameInfo, QStringLiteral("focal_length_text"))});
    // In manual mode the meter's difference tells more than the compensation.
    const bool manual = modeLetter.toUpper() == QLatin1String("M");
    details.append({QStringLiteral("6"), manual ? FieldText(FrameInfo, QStringLiteral("ev_diff"))
                                                : FieldText(FrameInfo, QStringLiteral("exp_comp_text"))});
    // The meter-deviation marker is added only when a manual frame actually has an ev_diff.
    if (manual && !FieldText(FrameInfo, QStringLiteral("ev_diff")).isEmpty())
        details.append({QLatin1String(kMeterDeviationKey), QStringLiteral("1")});
    const QString iso = FieldText(FilmInfo, QStringLiteral("iso"));
    // A film without an ISO gets no "8" pair; "100" becomes "ISO 100".
    if (!iso.isEmpty())
        details.append({QStringLiteral("8"), QStringLiteral("ISO ") + iso});
    return details;
}

} // namespace halvex::nikon
