#pragma once

#include <QString>

// What the user is told after a camera import, and whether the camera's film
// memory is to be erased. Built without widgets so every wording is testable.
namespace halvex::import_texts {

inline constexpr char kImportError[] = "There was an error while importing film data.\r\n\r\n";
inline constexpr char kNotDownloaded[] =
    "Film data could not be downloaded. Please power cycle your camera and try again.";
// Said instead of kNotDownloaded when the line went away during the download.
inline constexpr char kAdapterDisconnected[] = "The camera adapter was disconnected.";
inline constexpr char kNotDeleted[] = "Film data could not be deleted. Please power cycle your camera and try again.";
// Nothing is erased behind the user's back, at the next import or later.
inline constexpr char kDataRemains[] = "Your film data remains in your camera.";
// Said with the erase question, so that No needs no second box.
inline constexpr char kNoKeepsData[] = "No keeps the film data in your camera.";
inline constexpr char kDisconnectCamera[] =
    "\r\n\r\nIMPORTANT: please disconnect your camera from the cable at this time. Leaving your camera connected may "
    "deplete camera battery even if the camera is turned off.";
inline constexpr char kInterrupted[] =
    "NOTE: Not all film records may have been downloaded due a camera registry error. You may need to power-cycle "
    "and reconnect your camera before proceeding.";

// Data-file imports.
inline constexpr char kFileImported[] = "Film data has been imported.";
inline constexpr char kFileNothingNew[] = "No new film data has been found in the specified file.";
inline constexpr char kFolderNothingNew[] = "No new film records were found in specified folder.";
// Before "FILE: why" for a file no driver recognised.
inline constexpr char kNoFilmDataInFile[] = "This file holds no film data Halvex can read.\r\n\r\n";
// Before the list of such files in a folder, one "FILE: why" a line.
inline constexpr char kFilesWithoutFilmData[] = "These files hold no film data Halvex can read:\r\n";

// "1 new film record was", "3 new film records were".
QString NewRecords(int Count);
// "Film data has been deleted from your <full name>." + extra.
QString FilmDataDeleted(const QString &CameraFullName, const QString &Extra);
// "Import was completed, <n> new film records were imported from the folder."
// (singular for one)
QString FolderImported(int Count);
// "The import was cancelled. <n> new film records were imported." (singular for one)
QString ImportCancelled(int Count);
// "<n> films ... could not be stored ..." after a download that gave films up.
QString FilmsNotStored(int Count);
// "<n> films ... are incomplete in the library ..." after a download that
// left films incomplete.
QString FilmsIncomplete(int Count);

} // namespace halvex::import_texts

// The facts the summary is built from.
struct TImportSummaryInput {
    QString ExtraAfterImportPrompt;       // the driver's GetExtraAfterImportPrompt
    bool SupportsDirectFilmDownload = true;
    bool SupportsFilmDeletion = true;
    bool DownloadInterrupted = false;     // LastFilmDataDownloadInterrupted
    QString DriverMessage;                // the driver's TakeLastErrorMessage, shown as it is
    int RollsDownloaded = 0;
    int RollsAccepted = 0;
    // Frames of the accepted films; not told when negative (unknown).
    int FramesAccepted = -1;
    // Films the driver began and gave up (cut or corrupt), and films the
    // library holds only in part (stored incomplete, or skipped as a
    // duplicate of an incomplete copy): their frames exist only in the
    // camera, so the camera is neither erased nor offered to be.
    int FilmsAbandoned = 0;
    int FilmsLeftIncomplete = 0;
    // The auto_delete_film_data preference: "prompt", "never" or "always";
    // any other word neither asks nor erases.
    QString DeletionWord;
};

struct TImportSummary {
    QString Message; // the summary proper
    QString Extra;   // appended to the last message of the dialogue
    // "prompt": ask Message + Extra as a Yes/No question (default No); Yes
    // erases, No keeps the data (the question says so: no second box).
    bool AskToDelete = false;
    // "always": erase without asking.
    bool DeleteWithoutAsking = false;
    // Neither happens unless every film the camera holds is stored complete
    // in the library: not after an interrupted download, a film given up or
    // one left incomplete. Otherwise Message + Extra is shown as a notice.
};

TImportSummary BuildImportSummary(const TImportSummaryInput &Input);
