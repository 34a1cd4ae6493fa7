#pragma once

#include "cameras/camera_base.h"
#include "common/halvex_error.h"

#include <QDateTime>
#include <QString>
#include <optional>

// A typed or logged value that cannot be stored; the message names the value.
HALVEX_DECLARE_ERROR(ELoggedValue);

// Typed or logged texts of one frame turned into the frames columns the way
// the drivers store theirs: an EXIF rational or code for embedding and a
// display text for the grid and the image-info strip. Each function returns
// every column of its value, so writing its result over a frame replaces the
// old value whole. Empty text and placeholders ("Av", "Tv", "S", "A", "-",
// "--") mean unknown and give SQL NULLs. A text that is no such value raises
// ELoggedValue, whose message quotes it.
namespace halvex::logged {

// "1/125", "1/2.5", seconds "2\"", "0.5\"", "30\"", "2s", a bare number of
// seconds ("2", "0.008"), "B" or "Bulb".
// -> is_bulb, shutter_speed_exif ("1/125", "20/10"), shutter_speed_text ("1/125", "2\"", "Bulb").
TSQLParams ShutterColumns(const QString &Text);
// "2.8", "f2.8", "f/2.8", "F2.8" -> aperture_exif ("28/10"), aperture_text ("F/2.8").
TSQLParams ApertureColumns(const QString &Text);
// "50", "50mm", "50 mm" (0 = not set) -> focal_length_exif ("500/10"), focal_length_text ("50mm").
TSQLParams FocalLengthColumns(const QString &Text);
// "+1/3", "-2/3", "+1 1/3", "-1 1/2", "+2", "0.7", "-1.3 EV"
// -> exp_comp_exif (SRational "4/3", "-7/10"), exp_comp_text ("+1 1/3 EV").
TSQLParams CompensationColumns(const QString &Text);
// true/false, yes/no, on/off, 1/0 -> flash_exif ("1" fired, "0" not).
TSQLParams FlashColumns(const QString &Text);
TSQLParams FlashColumns(std::optional<bool> Fired);
// The lens's name -> lens.
TSQLParams LensColumns(const QString &Text);
// The frame's note -> exif_description (embedded as the image description).
TSQLParams NoteColumns(const QString &Text);
// Local capture time (wall clock) -> frame_date and date_origin 'user'; an
// invalid date-time clears both.
TSQLParams DateColumns(const QDateTime &LocalTime);
// "yyyy-MM-dd HH:mm[:ss]" (also with "T") as typed, read as a local wall clock.
TSQLParams DateColumns(const QString &Text);
// Decimal degrees, checked against the globe -> latitude, longitude. Both or
// neither: NULL for both when either is missing.
TSQLParams PositionColumns(std::optional<double> Latitude, std::optional<double> Longitude);

// The local wall-clock time of a typed text, invalid for empty text;
// ELoggedValue when it is no date-time.
QDateTime ParseLocalDateTime(const QString &Text);

// The names scripts use for one frame value ("shutter", "aperture",
// "focal_length", "compensation", "flash", "lens", "note", "date",
// "latitude", "longitude"), in that order.
QStringList FrameValueKeys();
// The columns of one value given by its key (letter case aside); latitude
// and longitude alone write their own column. ELoggedValue for an unknown
// key or a bad value.
TSQLParams FrameValueColumns(const QString &Key, const QString &Text);

} // namespace halvex::logged
