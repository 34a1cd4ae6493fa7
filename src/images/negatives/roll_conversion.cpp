/*
 * Drives a roll of scans through two passes. Analyse decodes each scan at half size, samples it
 * and runs AnalyseRoll over the frames that could be read. Convert repeats that analysis and then
 * decodes each readable scan at full size and writes its positive. A scan that fails to decode
 * gets its message in FDecodeErrors and is skipped. Picked areas and exposures are therefore
 * renumbered to readable-only positions before AnalyseRoll, and the results are spread back to one
 * entry per scan. FStopped carries a stop from Analyse into Convert.
 */
#include "images/negatives/roll_conversion.h"

#include <QDir>
#include <QFileInfo>

namespace halvex::negatives {

int TRollOutcome::Written() const
{
    int n = 0;
    for (const TFrameOutcome &f : Frames)
        n += f.Positive.isEmpty() ? 0 : 1;
    return n;
}

TRollConverter::TRollConverter(QStringList Scans, TRollChoices Choices, TScanDecoder Decoder)
    : FScans(std::move(Scans)), FChoices(std::move(Choices)), FDecoder(std::move(Decoder))
{
    if (!FDecoder)
        FDecoder = [](const QString &Path, TDecodeSize Size) { return ReadNegativeScan(Path, Size); };
}

TRollAnalysis TRollConverter::Analyse(const TConversionProgress &Progress)
{
    FStopped = false;
    // One slot per scan; an empty slot means the scan decoded.
    FDecodeErrors.assign(size_t(FScans.size()), QString());
    std::vector<TFrameSample> samples;
    std::vector<size_t> readable; // index into FScans of each sample
    // A copy, so that renumbering never changes FChoices between calls.
    TRollChoices choices = FChoices;
    for (qsizetype i = 0; i < FScans.size(); ++i) {
        if (Progress.Stop && Progress.Stop()) {
            FStopped = true;
            // A stop yields an empty analysis; Convert tells it apart through FStopped.
            return {};
        }
        if (Progress.Step)
            Progress.Step(int(i), int(FScans.size()), QStringLiteral("Measuring %1").arg(QFileInfo(FScans[i]).fileName()));
        try {
            const TCameraImage image = FDecoder(FScans[i], TDecodeSize::Half);
            // Full-size pixels per pixel of a half-size decode, so picked areas given in full-size
            // pixels still fit.
            const int scale = 2;
            // Sampled with FChoices and the scan's own index, so AreaMeans hold the areas picked
            // on this scan. Their positions match PickedAreas, which renumbering leaves unchanged.
            samples.push_back(SampleFrame(image, scale, int(i), FChoices));
            readable.push_back(size_t(i));
        } catch (const ENegativeDecode &e) {
            // A picked area outside this scan's frame also lands here, so the scan is treated as
            // unreadable.
            FDecodeErrors[size_t(i)] = e.message();
        }
    }
    if (samples.empty())
        throw ENegativeDecode(FScans.isEmpty() ? QStringLiteral("The roll has no scans to convert.")
                                               : QStringLiteral("None of the roll's scans could be read: %1")
                                                     .arg(FDecodeErrors.front()));
    // The samples' frame numbers are positions among the readable frames.
    auto renumber = [&](TFrameArea &Area) {
        for (size_t k = 0; k < readable.size(); ++k)
            if (readable[k] == size_t(Area.Frame)) {
                Area.Frame = int(k);
                return;
            }
        // An area picked on a scan that could not be decoded stops the whole analysis, naming that
        // scan's error.
        throw ENegativeDecode(QStringLiteral("The area picked on %1 cannot be used: %2")
                                  .arg(QFileInfo(FScans[Area.Frame]).fileName(), FDecodeErrors[size_t(Area.Frame)]));
    };
    // Checked before renumbering, because renumber indexes FScans and FDecodeErrors by the area's
    // frame.
    for (const TFrameArea &area : FChoices.PickedAreas())
        if (area.Frame < 0 || area.Frame >= FScans.size())
            throw ENegativeDecode(QStringLiteral("The roll has no frame %1.").arg(area.Frame + 1));
    if (choices.BaseArea)
        renumber(*choices.BaseArea);
    for (TFrameArea &area : choices.NeutralAreas)
        renumber(area);
    // The exposures are rebuilt in readable order; a missing entry counts as 0 EV.
    choices.ExposureEV.clear();
    for (size_t k : readable)
        choices.ExposureEV.push_back(k < FChoices.ExposureEV.size() ? FChoices.ExposureEV[k] : 0.0);

    const TRollAnalysis compact = AnalyseRoll(samples, choices);
    // Back to one entry per scan; an unreadable frame gets an empty one.
    TRollAnalysis roll = compact;
    // An unreadable scan gets a default entry with zero shift and no flags.
    roll.Frames.assign(size_t(FScans.size()), TFrameAnalysis{});
    for (size_t k = 0; k < readable.size(); ++k)
        roll.Frames[readable[k]] = compact.Frames[k];
    return roll;
}

TRollOutcome TRollConverter::Convert(const QString &OutFolder, const TOutputOptions &Options,
                                     const TConversionProgress &Progress)
{
    TRollOutcome outcome;
    // Analyse runs again here, so it also fills FDecodeErrors for every scan before the loops
    // below read it.
    outcome.Analysis = Analyse(Progress);
    if (FStopped) {
        outcome.Stopped = true;
        return outcome;
    }
    if (!QDir().mkpath(OutFolder))
        throw EPositiveWrite(QStringLiteral("The folder %1 cannot be created.").arg(OutFolder));
    // The outcomes are filled first, so every scan, unreadable ones included, appears in the
    // result even after a stop.
    for (qsizetype i = 0; i < FScans.size(); ++i) {
        TFrameOutcome frame;
        frame.Scan = FScans[i];
        frame.Error = FDecodeErrors[size_t(i)];
        frame.Flags = outcome.Analysis.Frames[size_t(i)].Flags;
        frame.ExposureEV = outcome.Analysis.Frames[size_t(i)].AutoExposureEV;
        outcome.Frames.push_back(frame);
    }
    for (qsizetype i = 0; i < FScans.size(); ++i) {
        TFrameOutcome &frame = outcome.Frames[size_t(i)];
        if (!frame.Error.isEmpty())
            continue;
        if (Progress.Stop && Progress.Stop()) {
            outcome.Stopped = true;
            return outcome;
        }
        if (Progress.Step)
            Progress.Step(int(i), int(FScans.size()), QStringLiteral("Converting %1").arg(QFileInfo(FScans[i]).fileName()));
        const QString target = QDir(OutFolder).filePath(PositiveFileName(FScans[i], Options.Format));
        try {
            const TCameraImage image = FDecoder(FScans[i], TDecodeSize::Full);
            frame.CameraMake = image.CameraMake;
            frame.CameraModel = image.CameraModel;
            // The renderer gets the scan's own index into the full-length analysis; the EV matters
            // only for slides.
            const double ev = size_t(i) < FChoices.ExposureEV.size() ? FChoices.ExposureEV[size_t(i)] : 0.0;
            const TPositiveRenderer renderer(outcome.Analysis, int(i), FChoices.Kind, image.CameraToSrgb, ev);
            // False means a stop was asked for during writing; the frames already written stay.
            if (!WritePositive(image, renderer, target, Options, Progress.Stop)) {
                outcome.Stopped = true;
                return outcome;
            }
            frame.Positive = target;
        } catch (const ENegativeDecode &e) {
            frame.Error = e.message();
        } catch (const EPositiveWrite &e) {
            frame.Error = e.message();
        }
    }
    // A last step with Done equal to Total and an empty caption marks the end.
    if (Progress.Step)
        Progress.Step(int(FScans.size()), int(FScans.size()), QString());
    return outcome;
}

} // namespace halvex::negatives
