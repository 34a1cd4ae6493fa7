#pragma once

#include "images/negatives/positive_file.h"
#include "images/negatives/scan_reading.h"

#include <QStringList>

#include <functional>

namespace halvex::negatives {

// Decodes one scan; the default reads it in this process. A caller may run
// it in a worker process instead, so a crashing decoder costs one frame.
using TScanDecoder = std::function<TCameraImage(const QString &Path, TDecodeSize Size)>;

struct TFrameOutcome {
    QString Scan;
    QString Positive; // written file, empty when none
    QString Error;    // why this frame has no positive
    QStringList Flags;
    double ExposureEV = 0; // the automatic exposure correction found
    QString CameraMake;    // the digitising camera, as the scan names it
    QString CameraModel;
};

struct TRollOutcome {
    TRollAnalysis Analysis;
    std::vector<TFrameOutcome> Frames;
    bool Stopped = false;
    int Written() const;
};

// Progress: frames done of all, in two passes (analysis, then writing).
struct TConversionProgress {
    std::function<void(int Done, int Total, const QString &Caption)> Step;
    std::function<bool()> Stop;
};

// Converts a roll's scans with one base and balance for the whole roll.
// Frames whose scan cannot be decoded are reported and left out of the
// analysis; the others are converted. Raises ENegativeDecode when no frame
// can be read or the choices do not fit the roll.
class TRollConverter {
public:
    TRollConverter(QStringList Scans, TRollChoices Choices, TScanDecoder Decoder = {});

    // The first pass alone: the roll's base, balance and exposures.
    TRollAnalysis Analyse(const TConversionProgress &Progress = {});
    // Both passes, writing into OutFolder (created when missing).
    TRollOutcome Convert(const QString &OutFolder, const TOutputOptions &Options,
                         const TConversionProgress &Progress = {});

private:
    QStringList FScans;
    TRollChoices FChoices;
    TScanDecoder FDecoder;
    std::vector<QString> FDecodeErrors;
    bool FStopped = false;
};

} // namespace halvex::negatives
