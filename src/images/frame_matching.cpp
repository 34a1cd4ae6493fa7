#include "images/frame_matching.h"

namespace halvex {

QList<TImageFramePair> PairImagesWithFrames(const QStringList &ImageFilenames, const QList<qint32> &FrameIDsToSync)
{
    QList<TImageFramePair> pairs;
    const qsizetype count = qMin(ImageFilenames.size(), FrameIDsToSync.size());
    for (qsizetype i = 0; i < count; ++i)
        pairs.append({ImageFilenames.at(i), FrameIDsToSync.at(i)});
    return pairs;
}

qint32 PairedFrameID(int Index, const QList<qint32> &FrameIDsToSync)
{
    return Index >= 0 && Index < FrameIDsToSync.size() ? FrameIDsToSync.at(Index) : 0;
}

TFrameMismatchTexts FrameMismatchTexts(int FrameCount, int ImageCount)
{
    TFrameMismatchTexts texts;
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
