/*
 * Turns a frame's 16-bit camera values into linear sRGB or grey for printing. The constructor does
 * all the log and power work once, filling one light table per 16-bit value and channel. For
 * black-and-white it fills a single table indexed by the sum of the three channels. RenderRow then
 * only looks values up, applies the camera's 3x3 matrix and the paper curve, so a row costs a few
 * multiplies per pixel. Slides skip density altogether and also skip the paper curve.
 */
#include "images/negatives/positive_rendering.h"

#include <algorithm>
#include <cmath>

namespace halvex::negatives {

namespace {

constexpr double kMiddleGrey = 0.18;
// Floor for normalised values so that a camera value of 0 gives a finite log10 instead of minus
// infinity.
constexpr double kMinLinear = 1.0 / 65535.0;

// y = x^p / (x^p + K): middle grey in, middle grey out, highlights rolled
// off towards paper white instead of clipped.
constexpr double kPaperContrast = 1.2;
// Chosen so that PaperCurve(0.18) = 0.18: with p = 0.18^1.2, p / (p + p·(1/0.18 − 1)) = 0.18. K
// works out near 0.58, so Y = 1 prints at about 0.63.
const double kPaperK = std::pow(kMiddleGrey, kPaperContrast) * (1 / kMiddleGrey - 1);

} // namespace

double TPositiveRenderer::PaperCurve(double Y)
{
    // The log2 below would be minus infinity or NaN for zero or negative input, so these return
    // black.
    if (Y <= 0)
        return 0;
    // exp2/log2 rather than pow: glibc's pow takes a slow path for many
    // inputs, and this runs once per pixel.
    const double p = std::exp2(kPaperContrast * std::log2(Y));
    // For positive Y the result rises towards 1 but never reaches it, which the gamut step in
    // RenderRow relies on.
    return p / (p + kPaperK);
}

TPositiveRenderer::TPositiveRenderer(const TRollAnalysis &Roll, int Frame, TFilmKind Kind,
                                     const TMatrix3 &CameraToSrgb, double ExposureEV)
    : FKind(Kind), FMatrix(CameraToSrgb)
{
    // A frame index outside the analysis (for example −1) prints with no density shift.
    const double shift =
        Frame >= 0 && size_t(Frame) < Roll.Frames.size() ? Roll.Frames[size_t(Frame)].DensityShift : 0.0;
    const double invGamma = 1.0 / kNegativeGamma;
    if (Kind == TFilmKind::BlackAndWhite) {
        // Black-and-white uses only the green base; the density of the mean grey against it prints
        // as 0.18 where it equals the frame's shift. A density 0.6·log10 2 ≈ 0.18 above the shift
        // doubles the light.
        const double logBase = std::log10(Roll.Base[1]);
        FLight[0].resize(3 * 65535 + 1);
        for (size_t sum = 0; sum < FLight[0].size(); ++sum) {
            const double grey = std::max(double(sum) / (3.0 * 65535.0), kMinLinear);
            FLight[0][sum] = float(kMiddleGrey * std::pow(10.0, (logBase - std::log10(grey) - shift) * invGamma));
        }
        return;
    }
    // ExposureEV enters only for slides; for negatives the user's exposure is already folded into
    // the frame's DensityShift.
    const double slideGain = std::pow(2.0, ExposureEV);
    for (int c = 0; c < 3; ++c) {
        const double logBase = std::log10(Roll.Base[size_t(c)]);
        // One entry per possible 16-bit value, so RenderRow indexes the table directly with the
        // pixel's channel.
        FLight[size_t(c)].resize(65536);
        for (int v = 0; v < 65536; ++v) {
            const double value = std::max(v / 65535.0, kMinLinear);
            double light;
            if (Kind == TFilmKind::Slide) {
                light = value / Roll.Base[size_t(c)] * slideGain;
            } else {
                // The balanced density from TRollAnalysis; green keeps slope 1 and offset 0.
                const double balanced = Roll.Slope[size_t(c)] * (logBase - std::log10(value)) + Roll.Offset[size_t(c)];
                light = kMiddleGrey * std::pow(10.0, (balanced - shift) * invGamma);
            }
            FLight[size_t(c)][size_t(v)] = float(light);
        }
    }
}

void TPositiveRenderer::RenderRow(const uint16_t *In, int Width, float *Out) const
{
    for (int x = 0; x < Width; ++x) {
        const uint16_t *p = In + size_t(x) * 3;
        if (FKind == TFilmKind::BlackAndWhite) {
            // The three channels are widened before summing; the sum is at most 3·65535, which is
            // the table's last index.
            Out[x] = float(PaperCurve(FLight[0][size_t(p[0]) + p[1] + p[2]]));
            continue;
        }
        const double light[3] = {FLight[0][p[0]], FLight[1][p[1]], FLight[2][p[2]]};
        TRgb rgb;
        for (int r = 0; r < 3; ++r)
            rgb[size_t(r)] = std::max(0.0, FMatrix[size_t(r) * 3] * light[0] + FMatrix[size_t(r) * 3 + 1] * light[1] +
                                               FMatrix[size_t(r) * 3 + 2] * light[2]);
        if (FKind == TFilmKind::Colour) {
            // The print curve on luminance keeps the hues the matrix gave.
            const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
            const double printed = PaperCurve(y);
            // Scaling all three channels by one gain sets luminance to the printed value and keeps
            // the channel ratios.
            const double gain = y > 0 ? printed / y : 0.0;
            double top = 0;
            for (double &v : rgb)
                top = std::max(top, v *= gain);
            if (top > 1) {
                // Out of gamut: towards grey at the same luminance, not clipped.
                const double keep = (1 - printed) / (top - printed);
                for (double &v : rgb)
                    v = printed + (v - printed) * keep;
            }
        }
        for (int c = 0; c < 3; ++c)
            Out[x * 3 + c] = float(rgb[size_t(c)]);
    }
}

} // namespace halvex::negatives
