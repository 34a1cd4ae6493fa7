#pragma once

#include "images/negatives/positive_rendering.h"

#include <QString>

#include <functional>

namespace halvex::negatives {

struct TOutputOptions {
    TOutputFormat Format = TOutputFormat::Tiff;
    TOutputSpace Space = TOutputSpace::Srgb;
    bool Overwrite = false;
};

// Renders Image into the positive Target: 16-bit TIFF (RGB or grey) or a
// JPEG, with the output space's ICC profile. The file is written as a
// hidden work copy beside Target and renamed over it only when complete;
// Stop (asked between rows) or a failure leaves no file behind. Returns
// false when stopped. Raises EPositiveWrite with the user's text, also when
// Target exists and Overwrite is off.
bool WritePositive(const TCameraImage &Image, const TPositiveRenderer &Renderer, const QString &Target,
                   const TOutputOptions &Options, const std::function<bool()> &Stop = {});

// "NAME.tif" or "NAME.jpg" for the scan NAME.EXT.
QString PositiveFileName(const QString &ScanPath, TOutputFormat Format);

} // namespace halvex::negatives
