/*
 * Pairs a roll's scanned images with its frame records and words how well they fit. PairRoll
 * applies the pairing rule: it sets aside leading images that stand for frame numbers before the
 * film's first frame, gives the rest, in order, to the included frames from the start frame on,
 * and notes the frames passed over without a scan. TRollPairing's accessors read that result back
 * as pairs or as one frame ID per image. PairImagesWithFrames and PairedFrameID apply the plain
 * index rule to an ID list that is already filtered, and the text functions report count
 * differences.
 */
#include "images/frame_matching.h"

namespace halvex {

QList<TImageFramePair> PairImagesWithFrames(const QStringList &ImageFilenames, const QList<qint32> &IncludedFrameIDs)
{
    QList<TImageFramePair> pairs;
    // Entries past the shorter list are dropped: 5 images and 3 IDs give 3 pairs.
    const qsizetype count = qMin(ImageFilenames.size(), IncludedFrameIDs.size());
    for (qsizetype i = 0; i < count; ++i)
        pairs.append({ImageFilenames.at(i), IncludedFrameIDs.at(i)});
    return pairs;
}

qint32 PairedFrameID(int Index, const QList<qint32> &IncludedFrameIDs)
{
    // A negative or too large Index gives 0, the same value FrameIDs uses for an image without a
    // frame.
    return Index >= 0 && Index < IncludedFrameIDs.size() ? IncludedFrameIDs.at(Index) : 0;
}

const TPairingFrame *TRollPairing::FrameOf(int ImageIndex) const
{
    if (ImageIndex < 0 || ImageIndex >= Images.size())
        return nullptr;
    const int frame = Images.at(ImageIndex).FrameIndex;
    // FrameIndex -1 marks an image that is not embedded, either a leading one or one past the last
    // candidate frame.
    return frame >= 0 ? &Frames.at(frame) : nullptr;
}

QList<TImageFramePair> TRollPairing::Pairs() const
{
    QList<TImageFramePair> pairs;
    for (int i = 0; i < Images.size(); ++i)
        if (const TPairingFrame *frame = FrameOf(i))
            pairs.append({Images.at(i).ImageFilename, frame->ID});
    return pairs;
}

QList<qint32> TRollPairing::FrameIDs() const
{
    QList<qint32> ids;
    for (int i = 0; i < Images.size(); ++i) {
        const TPairingFrame *frame = FrameOf(i);
        ids.append(frame ? frame->ID : 0);
    }
    return ids;
}

TRollPairing PairRoll(const QStringList &ImageFilenames, const QList<TPairingFrame> &Frames,
                      std::optional<int> StartFrame)
{
    TRollPairing pairing;
    pairing.Frames = Frames;
    if (StartFrame && !Frames.isEmpty())
        pairing.LeadingImages = qBound(0, Frames.first().Number - *StartFrame, int(ImageFilenames.size()));
    QList<int> candidates; // indexes of the frames that take images, in order
    for (int f = 0; f < Frames.size(); ++f)
        if (Frames.at(f).Included && (!StartFrame || Frames.at(f).Number >= *StartFrame))
            candidates.append(f);
    pairing.PairableFrames = int(candidates.size());
    pairing.PairableImages = int(ImageFilenames.size()) - pairing.LeadingImages;

    int nextFrame = 0; // the first frame not yet passed
    for (int i = 0; i < ImageFilenames.size(); ++i) {
        TPairedImage image;
        image.ImageFilename = ImageFilenames.at(i);
        // slot is the image's position among the pairable images. Leading images have a negative
        // slot, and images past the last candidate have no candidate to take.
        const int slot = i - pairing.LeadingImages;
        if (slot >= 0 && slot < candidates.size()) {
            image.FrameIndex = candidates.at(slot);
            // Every frame between the previous paired frame and this one is listed, excluded or
            // not. Example: frames 0 to 2 with frame 1 excluded, so the candidates are 0 and 2.
            // The first image takes frame 0 and nextFrame becomes 1; the second takes frame 2 and
            // gets NoScanBefore holding frame 1's number.
            for (; nextFrame < image.FrameIndex; ++nextFrame)
                image.NoScanBefore.append(Frames.at(nextFrame).Number);
            nextFrame = image.FrameIndex + 1;
        }
        pairing.Images.append(image);
    }
    // Candidates from the first slot with no image on are the included frames left without a scan:
    // 3 pairable images and 5 candidates leave slots 3 and 4.
    for (qsizetype slot = qMax(0, pairing.PairableImages); slot < candidates.size(); ++slot)
        pairing.FramesWithoutScan.append(candidates.at(slot));
    return pairing;
}

QString ExposureLine(const TPairingFrame &Frame)
{
    QStringList parts;
    for (const QString &part : {Frame.Shutter, Frame.Aperture})
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    return parts.join(QLatin1Char(' '));
}

QString NoScanText(const QList<int> &FrameNumbers)
{
    if (FrameNumbers.isEmpty())
        return {};
    QStringList runs;
    for (qsizetype i = 0; i < FrameNumbers.size();) {
        qsizetype end = i;
        // A run grows while each next number is exactly one more, so [1, 2, 3, 7] gives the runs
        // "1–3" and "7".
        while (end + 1 < FrameNumbers.size() && FrameNumbers.at(end + 1) == FrameNumbers.at(end) + 1)
            ++end;
        runs << (end > i ? QStringLiteral("%1\u2013%2").arg(FrameNumbers.at(i)).arg(FrameNumbers.at(end))
                         : QString::number(FrameNumbers.at(i)));
        i = end + 1;
    }
    // Singular or plural follows the count of numbers, not of runs: [4, 5] gives "Frames 4–5: no
    // scan".
    return (FrameNumbers.size() == 1 ? QStringLiteral("Frame ") : QStringLiteral("Frames ")) +
           runs.join(QStringLiteral(", ")) + QStringLiteral(": no scan");
}

QString MismatchBarText(const TRollPairing &Pairing)
{
    if (!Pairing.Mismatch())
        return {};
    const int frames = Pairing.PairableFrames;
    const int images = qMax(0, Pairing.PairableImages);
    const QString counts = QStringLiteral("%1 %2 for %3 included %4: ")
                               .arg(images)
                               .arg(images == 1 ? QStringLiteral("image") : QStringLiteral("images"))
                               .arg(frames)
                               .arg(frames == 1 ? QStringLiteral("frame") : QStringLiteral("frames"));
    // Example: 14 images for 12 frames say the last 2 images will not be embedded; 10 images for
    // 12 frames say the last 2 frames get no scan.
    if (images > frames) {
        const int extra = images - frames;
        return counts + (extra == 1 ? QStringLiteral("the last image will not be embedded.")
                                    : QStringLiteral("the last %1 images will not be embedded.").arg(extra));
    }
    const int missing = frames - images;
    return counts + (missing == 1 ? QStringLiteral("the last frame gets no scan.")
                                  : QStringLiteral("the last %1 frames get no scan.").arg(missing));
}

TFrameMismatchTexts FrameMismatchTexts(int FrameCount, int ImageCount)
{
    TFrameMismatchTexts texts;
    // Equal counts take the fewer-images texts.
    texts.TooManyImages = FrameCount < ImageCount;
    texts.NumFrames = QString::number(FrameCount);
    texts.NumImages = QString::number(ImageCount);
    texts.ChooseAnotherHeader = QStringLiteral("Choose another image folder");
    texts.ChooseAnotherExplanation = QStringLiteral("Select another folder containing %1 images").arg(FrameCount);
    if (texts.TooManyImages) {
        texts.Explanation = QStringLiteral("The selected folder contains more images than there are frame records on "
                                           "this roll of film. Please choose one of the options below.");
        texts.ContinueAsIsHeader = QStringLiteral("Remove extra image files");
        texts.ContinueAsIsExplanation =
            QStringLiteral("Select image files to be excluded, right-click and choose \"Exclude from Embedding\"");
    } else {
        texts.Explanation = QStringLiteral("The selected folder contains fewer images than there are frame records on "
                                           "this roll of film. Please choose one of the options below.");
        texts.ContinueAsIsHeader = QStringLiteral("Select data to sync");
        texts.ContinueAsIsExplanation =
            QStringLiteral("Highlight the frame data to be excluded, right-click and choose \"Exclude\"");
    }
    return texts;
}

} // namespace halvex
