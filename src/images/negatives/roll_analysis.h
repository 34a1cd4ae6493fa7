#pragma once

#include "images/negatives/negative_types.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace halvex::negatives {

// What the roll's analysis keeps of one frame: a sample of the picture's
// camera values (log10), the film base seen in its rebate, and the means of
// the areas the user picked on it. Taken from a reduced decode.
struct TFrameSample {
    std::vector<std::array<float, 3>> LogValues; // log10 of camera values, 1 = white level
    std::optional<TRgb> RebateBase;              // camera values of the unexposed film around the picture
    // Means of the picked areas (PickedAreas order) that lie on this frame.
    std::vector<std::optional<TRgb>> AreaMeans;
};

// The user's choices for a roll that the analysis needs.
struct TRollChoices {
    TFilmKind Kind = TFilmKind::Colour;
    std::optional<TFrameArea> BaseArea;  // unexposed film picked by the user
    std::vector<TFrameArea> NeutralAreas; // grey areas (two or more for the channel balance)
    bool AutoExposure = true;
    std::vector<double> ExposureEV; // per frame, added to the automatic one; may be shorter

    // The base area (when picked) followed by the neutral areas.
    std::vector<TFrameArea> PickedAreas() const;
};

// Samples decoded frame FrameIndex. Scale: full-size pixels per pixel of
// Image (2 for a half-size decode), so picked areas stay in the frame's own
// pixels. Raises ENegativeDecode for a picked area outside the frame.
TFrameSample SampleFrame(const TCameraImage &Image, int Scale, int FrameIndex, const TRollChoices &Choices);

struct TFrameAnalysis {
    double DensityShift = 0; // balanced density printed as middle grey
    double AutoExposureEV = 0;
    QStringList Flags;       // why the frame stands out, for the user
};

// One film base and one channel balance for the whole roll; per frame only
// the exposure differs. Balanced density of channel c:
//   B_c = Slope_c * log10(Base_c / x_c) + Offset_c   (green: slope 1, offset 0)
struct TRollAnalysis {
    TRgb Base{1, 1, 1};
    TRgb Slope{1, 1, 1};
    TRgb Offset{0, 0, 0};
    bool BaseFromRebate = false;
    std::vector<TFrameAnalysis> Frames;
};

// The density slope of a print's middle grey per EV of exposure.
inline constexpr double kNegativeGamma = 0.6;

// Raises ENegativeDecode when the choices name an area of a frame that is
// not in the roll.
TRollAnalysis AnalyseRoll(const std::vector<TFrameSample> &Samples, const TRollChoices &Choices);

} // namespace halvex::negatives
