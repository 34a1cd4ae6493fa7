#pragma once

#include "common/halvex_error.h"

#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Raised with the user's text when a scan of a negative cannot be read.
HALVEX_DECLARE_ERROR(ENegativeDecode);
// Raised with the user's text when a positive cannot be written.
HALVEX_DECLARE_ERROR(EPositiveWrite);

namespace halvex::negatives {

using TRgb = std::array<double, 3>;
using TMatrix3 = std::array<double, 9>; // row-major

// A scan of one frame in the digitising camera's own linear RGB, before any
// white balance or colour matrix: 65535 is the sensor's white level.
struct TCameraImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint16_t> Pixels; // RGB interleaved
    // Camera RGB (white-balanced) to linear sRGB; identity for a flatbed TIFF.
    TMatrix3 CameraToSrgb{1, 0, 0, 0, 1, 0, 0, 0, 1};
    QString CameraMake;
    QString CameraModel;
    // Shutter time x ISO / f-number^2 of the scan, 0 when the file does not say.
    double ScanExposure = 0;

    const uint16_t *Pixel(int X, int Y) const { return &Pixels[(size_t(Y) * Width + X) * 3]; }
};

enum class TFilmKind { Colour, BlackAndWhite, Slide };
enum class TOutputSpace { Srgb, AdobeRgb, ProPhoto, Linear };
enum class TOutputFormat { Tiff, Jpeg };

// An area of one frame of the roll, in the frame's pixels.
struct TFrameArea {
    int Frame = -1; // index in the roll
    QRect Rect;
};

} // namespace halvex::negatives
