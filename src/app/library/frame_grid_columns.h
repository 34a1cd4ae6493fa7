#pragma once

#include "app/library/sql_grid_model.h"
#include "cameras/camera_base.h"

#include <QLocale>

// The display text of a frames value in a column of the given format.
QVariant FormatFrameGridValue(TColumnFormat Format, const QVariant &Value, const QLocale &Locale = QLocale());

// Every body's frame grid has the same columns under the same headers, in
// one order: "#", "Date/Time", "Shutter", "Aperture", "Focal Length",
// "Exp. Comp.", "Flash", "Lens", "Latitude", "Longitude", "Include". The
// columns a driver lays out are shown (its own term for one, such as "Tv",
// becomes the header's tooltip); the others are hidden by default, for the
// column chooser.
QList<TGridColumn> ToGridColumns(const QList<TFrameGridColumn> &Columns);

// Headers of the position columns, which the grid shows by default only
// for a film with positions.
inline constexpr const char *kLatitudeHeader = "Latitude";
inline constexpr const char *kLongitudeHeader = "Longitude";

// An exposure value with its sign and unit: "+0.7 EV", "−1.3 EV" (a true
// minus sign), "0.0 EV" for zero, always one decimal.
QString FormatSignedEV(double Value);
// The same for a stored or displayed compensation: a rational ("-2/3"), a
// decimal ("+0.7", "-0.3EV") or a whole and a fraction ("+1 1/3 EV"). A
// text that is none of these (a manual-mode "-.- EV") comes back as it is.
QString FormatSignedEVText(const QString &Text);

// A frame's exposure compensation as every view shows it: from the exact
// stored rational (exp_comp_exif) where there is one, else from its text
// (exp_comp_text); empty when there is neither.
QString FormatCompensation(const QVariant &Exif, const QVariant &Text);

// Latitude and longitude as "48.1374° N" and "11.5755° E" (four decimals,
// about ten metres).
QString FormatLatitude(double Degrees);
QString FormatLongitude(double Degrees);
