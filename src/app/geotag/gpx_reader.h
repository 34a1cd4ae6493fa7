#pragma once

#include "common/halvex_error.h"

#include <QIODevice>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

// A GPX file that cannot be read or is no GPX; the message names the file.
HALVEX_DECLARE_ERROR(EGpxError);

// One timed track point: UTC milliseconds since the epoch, signed degrees.
struct TGpxPoint {
    qint64 UtcMsec = 0;
    double Latitude = 0;
    double Longitude = 0;
    std::optional<double> Elevation; // metres; none when the point has none (or an unreadable one)
};

namespace halvex {

// Streams the track points of a GPX 1.0 or 1.1 file (every trkpt of every
// track and segment, in file order) to Sink. Points without a time are
// skipped; any other fault (unreadable file, broken XML, no gpx root, a
// point's time or position that cannot be read) raises EGpxError. Memory
// does not grow with the file's size.
// Memory stays bounded whatever the input: a single XML token over 64 KB,
// nesting deeper than 256 elements or a time text over 64 characters is an
// error, and a message quotes at most the start of what it could not read.
// Returns the number of points handed to Sink.
qint64 ReadGpxTrackPoints(const QString &Path, const std::function<void(const TGpxPoint &)> &Sink);
// The same from an open device; Path names it in messages.
qint64 ReadGpxTrackPoints(QIODevice &Source, const QString &Path,
                          const std::function<void(const TGpxPoint &)> &Sink);

// An xsd:dateTime as GPX writes it ("2024-06-01T10:15:30Z", optional
// fraction, "Z" or an offset; none means UTC) as UTC milliseconds.
std::optional<qint64> ParseGpxTime(QStringView Text);

} // namespace halvex
