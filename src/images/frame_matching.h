#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Pairing scans with frames: image i of the roll belongs to the i-th frame
// included for embedding (in frame-number order).
namespace halvex {

struct TImageFramePair {
    QString ImageFilename;
    qint32 FrameID = 0;
};

// The pairs of a roll; images or frames beyond the shorter list stay unpaired.
QList<TImageFramePair> PairImagesWithFrames(const QStringList &ImageFilenames, const QList<qint32> &IncludedFrameIDs);

// The frame paired with roll position Index; 0 when there is none.
qint32 PairedFrameID(int Index, const QList<qint32> &IncludedFrameIDs);

// A frame of the film as the pairing sees it, in frame-number order.
struct TPairingFrame {
    qint32 ID = 0;
    int Number = 0;
    bool Included = true; // sync = 1
    QString Shutter;      // shutter_speed_text
    QString Aperture;     // aperture_text
    QString Date;         // frame_date as stored; empty when none
};

// What one image of the roll receives.
struct TPairedImage {
    QString ImageFilename;
    int FrameIndex = -1;          // into the frames given; -1: not embedded
    QList<int> NoScanBefore;      // numbers of the frames without a scan just before this image
};

// The whole roll's pairing: every image of the roll, in roll order.
struct TRollPairing {
    QList<TPairedImage> Images;
    QList<TPairingFrame> Frames;
    int LeadingImages = 0;        // images standing for frames before the film's first (start frame)
    int PairableFrames = 0;       // included frames from the start frame on
    int PairableImages = 0;       // images after the leading ones
    QList<int> FramesWithoutScan; // indexes of the included frames after the last image

    bool Mismatch() const { return PairableFrames != PairableImages; }
    const TPairingFrame *FrameOf(int ImageIndex) const;
    // The pairs that embedding writes, in roll order.
    QList<TImageFramePair> Pairs() const;
    // Frame id per image; 0 for an image that is not embedded.
    QList<qint32> FrameIDs() const;
};

// The one pairing rule. Without a start frame image i belongs to the i-th
// included frame. With one, the first image belongs to that frame number:
// when it lies before the film's first frame, the images standing for the
// missing numbers are not embedded (blank frames 00, 0, E); frames before it
// get no scan. Excluded frames never take an image.
TRollPairing PairRoll(const QStringList &ImageFilenames, const QList<TPairingFrame> &Frames,
                      std::optional<int> StartFrame);

// "1/250 f/8": the short line a tile shows.
QString ExposureLine(const TPairingFrame &Frame);

// "Frame 5: no scan", "Frames 1–3, 7: no scan"; empty for no numbers.
QString NoScanText(const QList<int> &FrameNumbers);

// The bar above the roll when the counts differ; empty when they match.
QString MismatchBarText(const TRollPairing &Pairing);

// What the mismatch window says when the counts differ.
struct TFrameMismatchTexts {
    bool TooManyImages = false; // more images than included frames
    QString NumFrames;
    QString NumImages;
    QString Explanation;
    QString ChooseAnotherHeader;
    QString ChooseAnotherExplanation;
    QString ContinueAsIsHeader;
    QString ContinueAsIsExplanation;
};

TFrameMismatchTexts FrameMismatchTexts(int FrameCount, int ImageCount);

} // namespace halvex
