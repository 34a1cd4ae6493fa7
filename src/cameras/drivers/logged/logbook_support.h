#pragma once

#include "cameras/drivers/logged/logbook_formats.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// What the logbook parsers share.
namespace halvex::logbook {

// Where each frame value came from in the file, for messages ("shutter",
// "Shutter column"); a null name for a value the format lacks.
struct TFrameKeys {
    const char *Shutter;
    const char *Aperture;
    const char *FocalLength;
    const char *Compensation;
};

// Converts every value as it would be stored; ELogbookError "WhereOf(key):
// message" for the first that cannot be (key "position" for the position).
void CheckFrame(const TLoggedFrame &Frame, const TFrameKeys &Keys,
                const std::function<QString(const QString &Key)> &WhereOf);

// "Olympus OM-2n" -> make "Olympus", model "OM-2n"; "null X" (a logbook's
// missing make) -> model "X" alone.
void SplitCameraName(const QString &Name, QString &Make, QString &Model);

// "60° 10' 10.272\" N", "57deg 42' 3\"" (with Ref "North"/"S"...), or
// signed decimal degrees. Nothing for empty text; false when unreadable.
bool ParseCoordinate(const QString &Text, const QString &Ref, std::optional<double> &Degrees);
// "60° 10' 10.272\" N 24° 56' 7.62\" E" -> both; false when unreadable.
bool ParsePosition(const QString &Text, std::optional<double> &Latitude, std::optional<double> &Longitude);

// A local wall-clock date-time from text; ELogbookError naming Where when it
// is not one. Invalid for empty text.
QDateTime LocalDateTime(const QString &Text, const QString &Where);

// “text”, as messages quote values.
QString Quoted(const QString &Text);

} // namespace halvex::logbook
