#pragma once

#include "support/synthetic_roll.h"

#include <QString>

#include <vector>

// Scores positives against the known scene with CIEDE2000 after the same
// global fit for every converter: three channel gains and one monotone tone
// curve on luminance, so the print's contrast is not counted. Per frame
// everything is fitted per frame; for the roll the gains are fitted once
// for all frames, so colour drift between frames counts.
namespace scoring {

using synthetic::TRgb;

struct TFrameSamples {
    std::vector<TRgb> Output;    // linear sRGB of the converter, per score point
    std::vector<TRgb> Reference; // the scene's linear sRGB there
};

struct TScores {
    std::vector<double> PerFrame; // mean ΔE00 of each frame, fitted alone
    double PerFrameMean = 0;
    double Roll = 0;              // mean ΔE00 with one balance for the roll
};

TScores Score(const std::vector<TFrameSamples> &Frames);

double DeltaE2000(const TRgb &LinearA, const TRgb &LinearB);

// A 16-bit TIFF positive (sRGB-encoded RGB or grey) as linear values.
struct TPositive {
    int Width = 0, Height = 0, Channels = 0;
    std::vector<double> Linear;
    TRgb At(int X, int Y) const;
};
TPositive ReadPositive(const QString &Path, bool LinearEncoding = false);

// The samples of one frame of a synthetic roll: Pixel gives linear sRGB of
// the image at a pixel.
template <typename PixelFn>
TFrameSamples Sample(const synthetic::TRollSpec &Spec, synthetic::TScene Scene, PixelFn Pixel);

} // namespace scoring

#include "support/colour_scoring_sample.h"
