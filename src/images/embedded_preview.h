#pragma once

#include <QByteArray>
#include <QString>

namespace halvex {

// The largest preview image a camera file carries (raw files and DNG hold
// one or more JPEGs made by the camera), as its encoded bytes; empty when
// the file has none or cannot be read. No raw decoding: the camera's own
// rendering is what the window shows. A JPEG preview comes as the JPEG
// itself (never wrapped in a TIFF), so it can be decoded at a fraction of its
// size. Safe to call from any thread.
// Error says why a file could not be read (libexiv2's words).
QByteArray ReadLargestPreview(const QString &ImageFilename, QString &Error);

} // namespace halvex
