#pragma once

#include "images/negatives/roll_analysis.h"

#include <vector>

namespace halvex::negatives {

// Turns one frame's camera-linear rows into linear sRGB (or grey) rows:
// density against the roll's base, the roll's channel balance, the frame's
// exposure, back to light, the camera's matrix, then a paper-like curve.
// A slide is only balanced on the light through clear film and exposed.
class TPositiveRenderer {
public:
    TPositiveRenderer(const TRollAnalysis &Roll, int Frame, TFilmKind Kind, const TMatrix3 &CameraToSrgb,
                      double ExposureEV);

    // In: Width camera RGB pixels; Out: Width x Channels() floats.
    void RenderRow(const uint16_t *In, int Width, float *Out) const;
    int Channels() const { return FKind == TFilmKind::BlackAndWhite ? 1 : 3; }

    // The print curve on linear luminance: middle grey stays, the shoulder
    // rolls off to white, the toe stays clear of black.
    static double PaperCurve(double Y);

private:
    // Light per camera value, one table per channel (for black-and-white
    // one table over the sum of the three channels).
    std::array<std::vector<float>, 3> FLight;
    TFilmKind FKind;
    TMatrix3 FMatrix;
};

} // namespace halvex::negatives
