#pragma once

#include "images/negatives/scan_reading.h"

namespace halvex::negatives {

// A flatbed scanner's 16-bit RGB (or grey) TIFF of a negative. A TIFF with
// an ICC profile is linearised through the profile's tone curves (its
// primaries are kept: the inversion works on the scanner's own channels).
TCameraImage ReadTiffNegative(const QString &Path, TDecodeSize Size);

} // namespace halvex::negatives
