/*
 * Keeps small decoded copies of a roll's scans and renders 8-bit sRGB or grey previews from them.
 * Load decodes each scan at half size once, subsamples it towards LongSide and records how many
 * full-size pixels one preview pixel covers. Update can then run with changed choices as often as
 * needed. It repeats the conversion's sampling, renumbering and AnalyseRoll steps on the small
 * copies, then renders every readable frame into its Picture. Load has to run first; without it
 * Update throws because there are no frames.
 */
#include "images/negatives/roll_preview.h"

#include "images/negatives/output_profiles.h"

#include <QFileInfo>

namespace halvex::negatives {

namespace {

// Every Step-th pixel of a half-size decode (a box average would be kinder
// to noise, but the preview only has to show the roll's look).
TCameraImage reduce(const TCameraImage &Image, int Step)
{
    TCameraImage small;
    // Integer division drops the leftover edge pixels; a 3000-wide image at step 3 gives 1000.
    small.Width = Image.Width / Step;
    small.Height = Image.Height / Step;
    small.CameraToSrgb = Image.CameraToSrgb;
    small.CameraMake = Image.CameraMake;
    small.CameraModel = Image.CameraModel;
    small.Pixels.resize(size_t(small.Width) * small.Height * 3);
    for (int y = 0; y < small.Height; ++y)
        for (int x = 0; x < small.Width; ++x) {
            const uint16_t *p = Image.Pixel(x * Step, y * Step);
            std::copy(p, p + 3, &small.Pixels[(size_t(y) * small.Width + x) * 3]);
        }
    return small;
}

} // namespace

void TRollPreview::Load(const QStringList &Scans, const TScanDecoder &Decoder, int LongSide,
                        const std::function<void(int, int)> &Step)
{
    FFrames.clear();
    for (qsizetype i = 0; i < Scans.size(); ++i) {
        TFrame frame;
        try {
            const TCameraImage half = Decoder ? Decoder(Scans[i], TDecodeSize::Half)
                                              : ReadNegativeScan(Scans[i], TDecodeSize::Half);
            // A half-size decode of 3000x2000 with LongSide 800 gives step 3 and a 1000x666
            // preview, so the long side stays at least LongSide.
            const int step = std::max(1, std::max(half.Width, half.Height) / std::max(1, LongSide));
            frame.Reduced = reduce(half, step);
            // Full-size pixels per preview pixel: 2 for the half-size decode times the step, which
            // is 6 here.
            frame.Scale = 2 * step;
        } catch (const ENegativeDecode &e) {
            // A failed frame is still stored, so FFrames indices stay those of Scans.
            frame.Error = e.message();
        }
        FFrames.push_back(std::move(frame));
        if (Step)
            Step(int(i) + 1, int(Scans.size()));
    }
}

void TRollPreview::Update(const TRollChoices &Choices)
{
    std::vector<TFrameSample> samples;
    std::vector<size_t> readable;
    for (size_t i = 0; i < FFrames.size(); ++i)
        if (FFrames[i].Error.isEmpty()) {
            // A picked area outside this frame throws from here and ends the update, unlike
            // conversion, which records it per frame.
            samples.push_back(SampleFrame(FFrames[i].Reduced, FFrames[i].Scale, int(i), Choices));
            readable.push_back(i);
        }
    if (samples.empty())
        throw ENegativeDecode(QStringLiteral("None of the roll's scans could be read."));
    // The analysis counts readable frames only; picked areas follow them.
    TRollChoices compact = Choices;
    auto renumber = [&](TFrameArea &Area) {
        // A frame number out of range, negative included, is not found either and throws the same
        // message.
        const auto at = std::find(readable.begin(), readable.end(), size_t(Area.Frame));
        if (at == readable.end())
            throw ENegativeDecode(QStringLiteral("An area was picked on a scan that cannot be read."));
        Area.Frame = int(at - readable.begin());
    };
    if (compact.BaseArea)
        renumber(*compact.BaseArea);
    for (TFrameArea &a : compact.NeutralAreas)
        renumber(a);
    compact.ExposureEV.clear();
    for (size_t i : readable)
        compact.ExposureEV.push_back(i < Choices.ExposureEV.size() ? Choices.ExposureEV[i] : 0.0);
    const TRollAnalysis found = AnalyseRoll(samples, compact);
    FAnalysis = found;
    // Back to one entry per scan, so the renderer below can use the scan's own index.
    FAnalysis.Frames.assign(FFrames.size(), TFrameAnalysis{});
    for (size_t k = 0; k < readable.size(); ++k)
        FAnalysis.Frames[readable[k]] = found.Frames[k];

    const bool grey = Choices.Kind == TFilmKind::BlackAndWhite;
    // The same output transform serves every frame: sRGB at 8 bits, grey for black-and-white film.
    const TOutputTransform transform(TOutputSpace::Srgb, grey, 8);
    for (size_t i = 0; i < FFrames.size(); ++i) {
        TFrame &frame = FFrames[i];
        if (!frame.Error.isEmpty())
            continue;
        const double ev = i < Choices.ExposureEV.size() ? Choices.ExposureEV[i] : 0.0;
        const TPositiveRenderer renderer(FAnalysis, int(i), Choices.Kind, frame.Reduced.CameraToSrgb, ev);
        QImage picture(frame.Reduced.Width, frame.Reduced.Height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        // Holds one row of Width pixels in the renderer's channel count.
        std::vector<float> row(size_t(frame.Reduced.Width) * renderer.Channels());
        for (int y = 0; y < frame.Reduced.Height; ++y) {
            renderer.RenderRow(frame.Reduced.Pixel(0, y), frame.Reduced.Width, row.data());
            transform.Apply(row.data(), picture.scanLine(y), frame.Reduced.Width);
        }
        // Replaced on every Update; failed frames keep their previous picture.
        frame.Picture = picture;
    }
}

} // namespace halvex::negatives
