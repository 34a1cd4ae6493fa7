#pragma once

#include <QString>

// What the window says before and after "Embed Data", built without widgets.
namespace halvex {

// "Embed data into 36 scans in FOLDER?"
QString EmbedQuestionText(int ScanCount, const QString &Folder);

// Said when the film or its frames changed while its scans were written.
inline constexpr char kChangedDuringRunText[] =
    "Edits came in during the run, so the scans may hold older data: the film is not marked embedded. "
    "Embed again to write the edits.";

struct TEmbedSummaryInput {
    QString Folder;       // the roll's folder, as the user sees it
    int RollImages = 0;   // scans in the roll
    int Written = 0;
    int Failed = 0;       // tried and not written ("Ignore", or the one that stopped the run)
    QString FirstError;   // the first that failed and why ("scan2.jpg: ...")
    bool Stopped = false; // the user cancelled at an error
    bool ChangedDuringRun = false; // edits came in while the scans were written
    bool BackupEnabled = true;
    int BackedUp = 0;     // copies this run made
    QString BackupError;  // why the backup failed, when the user went on without it
};

// How many scans were written, failed (with the first cause) and skipped,
// and where the backup is.
QString EmbedSummaryText(const TEmbedSummaryInput &Input);
// Whether anything went wrong: a failed scan, a cancel or a backup that failed.
bool EmbedSummaryIsWarning(const TEmbedSummaryInput &Input);

} // namespace halvex
