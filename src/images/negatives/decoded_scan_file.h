#pragma once

#include "images/negatives/negative_types.h"

#include <QString>

namespace halvex::negatives {

// A decoded scan as the raw decoder's worker process hands it over: a small
// header (size, matrix, camera, scan exposure) and the pixels, in one file.
// Raise ENegativeDecode when the file cannot be written or is not whole.
void WriteDecodedScan(const TCameraImage &Image, const QString &Path);
TCameraImage ReadDecodedScan(const QString &Path);

} // namespace halvex::negatives
