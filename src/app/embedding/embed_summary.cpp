/*
 * Builds the texts shown before and after an embedding run from plain counts and strings, so no
 * widget is needed. EmbedQuestionText asks before the run. EmbedSummaryText reports the written,
 * failed and skipped scans, then the first error and the state of the backup.
 * EmbedSummaryIsWarning decides whether that report is shown as a warning. Folders are shown with
 * the platform's native separators.
 */
#include "app/embedding/embed_summary.h"

#include "app/embedding/embed_run.h"

#include <QDir>

namespace halvex {

namespace {

// Only a count of exactly one is singular; zero reads "0 scans".
QString Scans(int Count)
{
    return Count == 1 ? QStringLiteral("1 scan") : QStringLiteral("%1 scans").arg(Count);
}

} // namespace

QString EmbedQuestionText(int ScanCount, const QString &Folder)
{
    return QStringLiteral("Embed data into %1 in %2?").arg(Scans(ScanCount), QDir::toNativeSeparators(Folder));
}

QString EmbedSummaryText(const TEmbedSummaryInput &Input)
{
    const QString folder = QDir::toNativeSeparators(Input.Folder);
    QString text = Input.Stopped ? QStringLiteral("Embedding was cancelled. ") : QString();
    text += QStringLiteral("Data was embedded into %1 in %2.").arg(Scans(Input.Written), folder);
    if (Input.Failed > 0)
        text += QStringLiteral(" Failed: %1.").arg(Input.Failed);
    // Scans before the start frame or after the cancel were not touched.
    const int skipped = Input.RollImages - Input.Written - Input.Failed;
    // Example: 36 images, 30 written and 2 failed give " Skipped: 4."; a zero or negative
    // difference adds nothing.
    if (skipped > 0)
        text += QStringLiteral(" Skipped: %1.").arg(skipped);
    if (Input.ChangedDuringRun)
        text += QStringLiteral("\r\n\r\n") + QLatin1String(kChangedDuringRunText);
    const QString backup =
        QDir::toNativeSeparators(Input.Folder + QLatin1Char('/') + QLatin1String(TEmbedRun::kBackupFolderName));
    text += QStringLiteral("\r\n\r\n");
    // The cause is shown only when something failed; a single failure stands alone, more are
    // prefixed "The first: ".
    if (Input.Failed > 0 && !Input.FirstError.isEmpty())
        text += (Input.Failed == 1 ? QString() : QStringLiteral("The first: ")) + Input.FirstError
                + QStringLiteral("\r\n\r\n");
    // Exactly one backup sentence ends the text. "Turned off" wins over a backup error, and with
    // no error and no copies made the copies from earlier runs are named instead.
    if (!Input.BackupEnabled)
        text += QStringLiteral("No backup was made: it is turned off in Preferences.");
    else if (!Input.BackupError.isEmpty())
        text += QStringLiteral("No backup was made: ") + Input.BackupError;
    else if (Input.BackedUp > 0)
        text += QStringLiteral("The untouched scans were copied to %1 first.").arg(backup);
    else
        text += QStringLiteral("The backup copies from before are kept in %1.").arg(backup);
    return text;
}

bool EmbedSummaryIsWarning(const TEmbedSummaryInput &Input)
{
    // A backup error counts only while backup is enabled, matching the branch order in
    // EmbedSummaryText.
    return Input.Failed > 0 || Input.Stopped || Input.ChangedDuringRun
           || (Input.BackupEnabled && !Input.BackupError.isEmpty());
}

} // namespace halvex
