#pragma once

#include "images/negatives/negative_types.h"

#include <QString>

namespace halvex::negatives {

// How much of the scan to decode: the roll's analysis needs a quarter of the
// pixels (2x2 sensor blocks, no demosaicing), the conversion all of them.
enum class TDecodeSize { Full, Half };

// Reads a camera raw or DNG through LibRaw as linear, unclipped camera RGB
// with one fixed scale for every frame (no per-frame maximum, no white
// balance, no matrix), or a 16-bit TIFF, linearised through its ICC
// profile's tone curves when it carries one. Raises ENegativeDecode.
TCameraImage ReadNegativeScan(const QString &Path, TDecodeSize Size = TDecodeSize::Full);

// Whether the file is read as a TIFF rather than through LibRaw.
bool IsPlainTiff(const QString &Path);

} // namespace halvex::negatives
