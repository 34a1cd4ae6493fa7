#pragma once

#include "images/negatives/roll_conversion.h"

#include <QImage>

namespace halvex::negatives {

// Small positives of a whole roll that follow every change of the choices:
// each scan is decoded once (half size) and kept reduced; the roll's
// analysis and the pictures are made again from those on each change.
class TRollPreview {
public:
    // Decodes the scans; a scan that cannot be read keeps its message and
    // stays out of the analysis. Step is told after each scan.
    void Load(const QStringList &Scans, const TScanDecoder &Decoder, int LongSide,
              const std::function<void(int Done, int Total)> &Step = {});
    // The analysis for Choices and the pictures (sRGB, 8-bit). Raises
    // ENegativeDecode when the choices do not fit the roll.
    void Update(const TRollChoices &Choices);

    int Frames() const { return int(FFrames.size()); }
    const QImage &Picture(int Frame) const { return FFrames[size_t(Frame)].Picture; }
    const QString &Error(int Frame) const { return FFrames[size_t(Frame)].Error; }
    // Full-size pixels of the scan per pixel of its picture.
    int Scale(int Frame) const { return FFrames[size_t(Frame)].Scale; }
    const TRollAnalysis &Analysis() const { return FAnalysis; }

private:
    struct TFrame {
        TCameraImage Reduced;
        int Scale = 1;
        QString Error;
        QImage Picture;
    };
    std::vector<TFrame> FFrames;
    TRollAnalysis FAnalysis;
};

} // namespace halvex::negatives
