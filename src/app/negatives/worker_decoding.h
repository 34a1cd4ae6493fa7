#pragma once

#include "images/negatives/roll_conversion.h"

namespace halvex {

// The scan decoder that runs halvex-raw-decoder (beside our executable) for
// each scan, so a raw that crashes LibRaw costs that frame only. Raises
// ENegativeDecode with the user's text.
negatives::TScanDecoder WorkerScanDecoder();

// Where halvex-raw-decoder is looked for.
QString RawDecoderProgram();

} // namespace halvex
