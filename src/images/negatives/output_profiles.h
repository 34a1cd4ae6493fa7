#pragma once

#include "images/negatives/negative_types.h"

#include <QByteArray>

#include <array>
#include <memory>
#include <vector>

namespace halvex::negatives {

// Turns rows of linear sRGB (or linear grey) floats into the output colour
// space through LittleCMS, and gives that space's ICC profile.
class TOutputTransform {
public:
    // Grey: one channel in and out. Bits: 16 for TIFF, 8 for JPEG.
    TOutputTransform(TOutputSpace Space, bool Grey, int Bits);
    ~TOutputTransform();
    TOutputTransform(const TOutputTransform &) = delete;
    TOutputTransform &operator=(const TOutputTransform &) = delete;

    void Apply(const float *In, void *Out, int Pixels) const;
    QByteArray IccProfile() const;
    int Channels() const { return FGrey ? 1 : 3; }

private:
    void *FInput = nullptr;  // cmsHPROFILE
    void *FOutput = nullptr; // cmsHPROFILE
    bool FGrey;
    int FBits;
    // From LittleCMS: linear sRGB to the output's linear primaries (with
    // its white's adaptation), and the output's curve as a table over
    // linear values; applied here, since a transform from linear floats
    // evaluates the curves (pow) for every pixel.
    std::array<double, 9> FMatrix{};
    std::vector<uint16_t> FCurve;
};

} // namespace halvex::negatives
