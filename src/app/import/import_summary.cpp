/*
 * Builds the user texts for imports. The helpers in import_texts turn counts into sentences, and
 * BuildImportSummary assembles the end-of-download box from a TImportSummaryInput. It also decides
 * whether to ask about erasing or to erase without asking, returning that as two flags for the
 * caller that shows the box.
 */
#include "app/import/import_summary.h"

namespace halvex::import_texts {

QString NewRecords(int Count)
{
    // Only a count of exactly one takes the singular; zero and negative counts take the plural, so
    // 0 gives "0 new film records were".
    return Count == 1 ? QStringLiteral("1 new film record was") : QStringLiteral("%1 new film records were").arg(Count);
}

QString FilmDataDeleted(const QString &CameraFullName, const QString &Extra)
{
    return QStringLiteral("Film data has been deleted from your ") + CameraFullName + QLatin1Char('.') + Extra;
}

QString FolderImported(int Count)
{
    return QStringLiteral("Import was completed, %1 imported from the folder.").arg(NewRecords(Count));
}

QString ImportCancelled(int Count)
{
    return QStringLiteral("The import was cancelled. %1 imported.").arg(NewRecords(Count));
}

QString FilmsNotStored(int Count)
{
    return QStringLiteral("WARNING: %1 in your camera could not be stored. Erasing the camera would lose "
                          "%2; keep the data and try the import again.")
        .arg(Count == 1 ? QStringLiteral("1 film") : QStringLiteral("%1 films").arg(Count),
             Count == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

QString FilmsIncomplete(int Count)
{
    return QStringLiteral("WARNING: %1 in your camera %2 incomplete in the library. Erasing the camera "
                          "would lose %3 missing frames; keep the data and import again.")
        .arg(Count == 1 ? QStringLiteral("1 film") : QStringLiteral("%1 films").arg(Count),
             Count == 1 ? QStringLiteral("is") : QStringLiteral("are"),
             Count == 1 ? QStringLiteral("its") : QStringLiteral("their"));
}

} // namespace halvex::import_texts

TImportSummary BuildImportSummary(const TImportSummaryInput &Input)
{
    using namespace halvex::import_texts;
    const QString paragraph = QStringLiteral("\r\n\r\n");

    TImportSummary summary;
    // The driver's extra prompt comes first; the disconnect hint is appended only for cameras with
    // direct download.
    summary.Extra = Input.ExtraAfterImportPrompt;
    if (Input.SupportsDirectFilmDownload)
        summary.Extra += QLatin1String(kDisconnectCamera);

    QString msg = QStringLiteral("Import was completed.");
    if (Input.DownloadInterrupted)
        msg += paragraph + QLatin1String(kInterrupted) + paragraph;
    if (Input.RollsAccepted <= 0)
        msg += QStringLiteral(" No new film records were found.");
    else
        msg += QStringLiteral(" %1 imported.").arg(NewRecords(Input.RollsAccepted));
    // Frames are mentioned only when at least one new film was accepted; for example, 2 films
    // holding 30 frames add " They hold 30 frames.".
    if (Input.RollsAccepted > 0 && Input.FramesAccepted >= 0)
        msg += Input.FramesAccepted == 1 ? QStringLiteral(" They hold 1 frame.")
                                         : QStringLiteral(" They hold %1 frames.").arg(Input.FramesAccepted);
    if (!Input.DriverMessage.isEmpty())
        msg += paragraph + Input.DriverMessage;

    // Branch order matters: an interrupted read rules out every erase path, then missing films
    // rule it out, and only after that does the preference word decide. With the word "never",
    // abandoned or incomplete films fall through to the last branch, which only notes that the
    // records remain.
    if (Input.DownloadInterrupted) {
        // Never erase a camera whose memory was not read to its end.
        if (Input.SupportsFilmDeletion)
            msg += paragraph + QLatin1String(kDataRemains);
    } else if (Input.SupportsFilmDeletion && (Input.FilmsAbandoned > 0 || Input.FilmsLeftIncomplete > 0)
               && Input.DeletionWord != QLatin1String("never")) {
        // Erasing would lose frames the library does not have: not offered.
        if (Input.FilmsAbandoned > 0)
            msg += paragraph + FilmsNotStored(Input.FilmsAbandoned);
        if (Input.FilmsLeftIncomplete > 0)
            msg += paragraph + FilmsIncomplete(Input.FilmsLeftIncomplete);
        msg += paragraph + QLatin1String(kDataRemains);
    } else if (Input.SupportsFilmDeletion && Input.RollsDownloaded > 0) {
        // Only "prompt" sets AskToDelete and adds the question; a word other than the three known
        // ones leaves the message unchanged and both flags false.
        if (Input.DeletionWord == QLatin1String("prompt")) {
            msg += paragraph
                   + QStringLiteral("Your camera storage contains %1. Do you want to delete this data? "
                                    "This will help free more storage.")
                         .arg(Input.RollsDownloaded == 1 ? QStringLiteral("1 film roll")
                                                         : QStringLiteral("%1 film rolls").arg(Input.RollsDownloaded))
                   + paragraph + QLatin1String(kNoKeepsData);
            summary.AskToDelete = true;
        } else if (Input.DeletionWord == QLatin1String("always")) {
            summary.DeleteWithoutAsking = true;
        } else if (Input.DeletionWord == QLatin1String("never")) {
            // Example: "never" with 5 rolls read and none accepted adds "Your camera storage
            // contains 5 previously imported films." before the note that the records remain.
            if (Input.RollsAccepted == 0)
                msg += QStringLiteral(" Your camera storage contains %1 previously imported films.")
                           .arg(Input.RollsDownloaded);
            msg += QStringLiteral(" These film records are remaining in your camera.");
        }
    }
    summary.Message = msg;
    return summary;
}
