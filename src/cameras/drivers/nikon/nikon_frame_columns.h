#pragma once

#include <QStringList>

namespace halvex::nikon {

// The shooting-data columns of a frame that the F100 and F6 records both
// fill, in the order their statements bind them.
inline const QStringList &ShootingDataColumns()
{
    static const QStringList columns{
        QStringLiteral("frame_number"),       QStringLiteral("lens"),
        QStringLiteral("is_bulb"),            QStringLiteral("shutter_speed_exif"),
        QStringLiteral("shutter_speed_text"), QStringLiteral("aperture_exif"),
        QStringLiteral("aperture_text"),      QStringLiteral("focal_length_exif"),
        QStringLiteral("focal_length_text"),  QStringLiteral("metering_mode_exif"),
        QStringLiteral("metering_mode_text"), QStringLiteral("exposure_mode_exif"),
        QStringLiteral("exposure_mode_text"), QStringLiteral("exposure_mode_letter"),
        QStringLiteral("flash_exif"),         QStringLiteral("flash_sync_mode_text"),
        QStringLiteral("flash_metering_mode_text"), QStringLiteral("flash_exp_comp"),
        QStringLiteral("exp_comp_exif"),      QStringLiteral("exp_comp_text"),
        QStringLiteral("ev_diff"),
    };
    return columns;
}

} // namespace halvex::nikon
