#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Where a frame's date came from, stored in frames.date_origin. Only a
// recorded or typed date says when the picture was taken; a body without a
// clock leaves the download time, which is never embedded or geotagged.
namespace halvex {

inline constexpr char kDateOriginCamera[] = "camera";     // recorded by the body
inline constexpr char kDateOriginUser[] = "user";         // typed ("Timestamp All", the date editor)
inline constexpr char kDateOriginDownload[] = "download"; // only when the film was read

// False only for "download": a date of no stated origin (a row written by
// other means than a driver or the editors) counts as recorded.
bool IsCaptureTime(const QString &DateOrigin);

// The roll's time zone as the user typed it: an offset ("+02:00", "-0530",
// "UTC+1") or a zone name ("Europe/Zurich"). The offset from UTC in seconds
// at the wall-clock time WallClock; nothing when the text names no zone.
std::optional<int> TimeZoneOffsetAt(const QString &TimeZone, const QDateTime &WallClock);
// True when the text is empty or names a zone.
bool IsValidTimeZone(const QString &TimeZone);
// "+02:00" for 7200 seconds.
QString OffsetText(int OffsetSeconds);

} // namespace halvex
