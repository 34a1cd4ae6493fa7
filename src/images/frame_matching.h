#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Pairing scans with frames: image i of the roll belongs to the i-th frame
// included for embedding (in frame-number order).
namespace halvex {

struct TImageFramePair {
    QString ImageFilename;
    qint32 FrameID = 0;
};

// The pairs of a roll; images or frames beyond the shorter list stay unpaired.
QList<TImageFramePair> PairImagesWithFrames(const QStringList &ImageFilenames, const QList<qint32> &FrameIDsToSync);

// The frame paired with roll position Index; 0 when there is none.
qint32 PairedFrameID(int Index, const QList<qint32> &FrameIDsToSync);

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
