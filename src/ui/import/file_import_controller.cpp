/*
 * Runs the file and folder imports on the UI thread. Each chosen data file goes through
 * ImportDataFile, which builds a TDataFileImport from the borrowed class list, database and port,
 * and hands its duplicate questions to FOverwrite. FOverwrite is reset once per user action, so an
 * "Apply to all" answer covers every file of one folder import but never the next import. After
 * films are stored, the film list through TFilmListSide either narrows its filters to the camera
 * type or resets them, and one summary message goes out through the prompts service. Errors of a
 * single file are collected, while any other exception ends the run.
 */
#include "ui/import/file_import_controller.h"

#include "app/import/data_file_import.h"
#include "app/import/folder_import_tally.h"
#include "app/import/import_summary.h"
#include "app/user_prompts.h"
#include "common/halvex_error.h"
#include "ui/library/film_list_side.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QProgressBar>

// W is copied, but FServices and FOverwrite keep references to Services, so the services object
// must outlive this controller. Both actions are enabled here and stay enabled.
TFileImportController::TFileImportController(const TFileImportWidgets &Widgets, const TImportServices &Services,
                                             QObject *Parent)
    : QObject(Parent), W(Widgets), FServices(Services), FOverwrite(Services)
{
    W.actImportDataFromFile->setEnabled(true);
    W.actImportDataFromFolder->setEnabled(true);
    connect(W.actImportDataFromFile, &QAction::triggered, this, &TFileImportController::actImportDataFromFileExecute);
    connect(W.actImportDataFromFolder, &QAction::triggered, this,
            &TFileImportController::actImportDataFromFolderExecute);
}

// CameraTypeTag is cleared first, so a false result, or a missing class list, always leaves it
// empty. Note may be null (the header's default); it is passed on to the driver unchanged.
bool TFileImportController::ImportDataFile(const QString &FileName, QString &CameraTypeTag, QString *Note)
{
    CameraTypeTag.clear();
    if (!FServices.Classes)
        return false;
    TDataFileImport import(*FServices.Classes, FServices.FilmDB, FServices.Port);
    import.DefaultRights = FServices.DefaultRights();
    import.OnFilmAlreadyExists = [this](const TFilmInfo &FilmInfo, bool &AllowOverwrite) {
        AllowOverwrite = FOverwrite.Decide(FilmInfo);
    };
    return import.ImportDataFile(FileName, CameraTypeTag, Note);
}

void TFileImportController::actImportDataFromFileExecute()
{
    // DataFileChooser, when set, replaces the dialog. Otherwise the filter joins the drivers' name
    // patterns with spaces, the form a Qt file dialog filter expects inside the parentheses.
    const QString fileName = DataFileChooser ? DataFileChooser()
                                             : QFileDialog::getOpenFileName(FServices.DialogParent,
                                                                            QStringLiteral("Choose a File"), QString(),
                                                                            QStringLiteral("Film data files (%1)").arg(TDataFileImport::DataFileNameFilters().join(QLatin1Char(' '))));
    // An empty name means the user cancelled, so nothing is reset or shown.
    if (fileName.isEmpty())
        return;
    TUserPrompts &prompts = FServices.Prompts();
    TFilmListSide &films = *FServices.Films;
    // The reset happens before importing, so an "Apply to all" answer from an earlier import does
    // not answer this file's duplicates.
    FOverwrite.Reset();
    try {
        QString tag;
        QString note;
        if (ImportDataFile(fileName, tag, &note)) {
            // An empty tag gives no camera type to narrow to, so the filters are cleared rather
            // than adjusted.
            if (tag.isEmpty())
                films.ResetFilmFilters();
            else
                films.AdjustFilmFiltersForImport(tag);
            // An incomplete file is stored as far as it goes: the user learns what is missing.
            QString text = QString::fromLatin1(halvex::import_texts::kFileImported);
            // The driver's note follows the fixed text after one blank line.
            if (!note.isEmpty())
                text += QStringLiteral("\r\n\r\n") + note;
            prompts.ShowMessage(TUserPrompts::Kind::Information, text);
        } else {
            // Reached when the driver stored nothing, for example when every film was already
            // stored or was skipped at the duplicate question.
            prompts.ShowMessage(TUserPrompts::Kind::Information,
                                QString::fromLatin1(halvex::import_texts::kFileNothingNew));
        }
    } catch (const ENotFilmData &e) {
        // Not "nothing new": that is for a file whose films are all in the library.
        prompts.ShowMessage(TUserPrompts::Kind::Warning,
                            QLatin1String(halvex::import_texts::kNoFilmDataInFile) + e.message());
    } catch (const std::exception &e) {
        // This catches any other failure, including one from the filter adjustment or the success
        // message above.
        prompts.ShowMessage(TUserPrompts::Kind::Error, UserErrorText(e));
        // Films stored before the failure stay: let the list show them.
        try {
            // The refresh has its own try, so a second failure is shown too instead of leaving the
            // slot.
            films.UpdateFilms();
        } catch (const std::exception &again) {
            prompts.ShowMessage(TUserPrompts::Kind::Error, UserErrorText(again));
        }
    }
}

void TFileImportController::actImportDataFromFolderExecute()
{
    // As with the file import, DataFolderChooser replaces the dialog when set, and an empty result
    // means cancelled.
    const QString folder = DataFolderChooser ? DataFolderChooser()
                                             : QFileDialog::getExistingDirectory(FServices.DialogParent,
                                                                                 QStringLiteral("Choose a Folder"));
    if (folder.isEmpty())
        return;
    TUserPrompts &prompts = FServices.Prompts();
    TFilmListSide &films = *FServices.Films;
    // With no data files the progress bar stays hidden, the loop does not run and the tally stays
    // at zero, which leads to the "nothing new" message below.
    const QStringList files = TDataFileImport::DataFilesInFolder(folder);
    if (!files.isEmpty()) {
        W.pbFilmImport->setValue(0);
        W.pbFilmImport->show();
        FOverwrite.Reset();
    }

    TFolderImportTally tally;
    // TFolderImportTally decides, from what FileExamined recorded, whether the filters are reset
    // or narrowed to the one camera type it reports.
    const auto followImports = [&films, &tally] {
        if (tally.ResetFilters())
            films.ResetFilmFilters();
        else
            films.AdjustFilmFiltersForImport(tally.CameraTypeTag());
    };
    QStringList rejected;
    QStringList unread; // files that hold no film data, each with why
    QStringList notes;  // about files stored incomplete
    try {
        for (int i = 0; i < files.size(); ++i) {
            QString tag;
            QString note;
            bool imported = false;
            try {
                // Only these two exceptions are kept per file. Any other leaves the loop for the
                // outer catch, and the remaining files are not read.
                imported = ImportDataFile(files[i], tag, &note);
            } catch (const EDataFileRejected &e) {
                // A refused file is reported, the other files are still read.
                rejected << e.message();
            } catch (const ENotFilmData &e) {
                unread << e.message();
            }
            // A note is kept whenever the driver gave one, prefixed by the file's path in native
            // separators.
            if (!note.isEmpty())
                notes << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(files[i]), note);
            // Every examined file reaches the tally, imported or not, with whatever tag the driver
            // set.
            tally.FileExamined(imported, tag);
            // Integer percent after each file: with 3 files the bar shows 33, 66, then 100.
            W.pbFilmImport->setValue((i + 1) * 100 / int(files.size()));
        }
    } catch (const std::exception &e) {
        W.pbFilmImport->hide();
        prompts.ShowMessage(TUserPrompts::Kind::Error, UserErrorText(e));
        // The files imported before the failing one stay: let the list show them.
        if (tally.Count() > 0) {
            try {
                followImports();
            } catch (const std::exception &again) {
                prompts.ShowMessage(TUserPrompts::Kind::Error, UserErrorText(again));
            }
        }
        return;
    }
    W.pbFilmImport->hide();

    // The list of unreadable files is built once, beginning with a blank line, and appended to
    // whichever message is shown.
    const QString unreadList = unread.isEmpty() ? QString()
                                                : QStringLiteral("\r\n\r\n") +
                                                      QLatin1String(halvex::import_texts::kFilesWithoutFilmData) +
                                                      unread.join(QStringLiteral("\r\n"));
    // Refused files get their own error message first. It carries the unreadable list, which is
    // why the summary below leaves that list out when anything was refused.
    if (!rejected.isEmpty())
        prompts.ShowMessage(TUserPrompts::Kind::Error, QLatin1String(halvex::import_texts::kImportError) +
                                                           rejected.join(QStringLiteral("\r\n")) + unreadList);
    try {
        // With nothing stored and some files refused, the error above already said everything.
        // Otherwise the "nothing new" text becomes a warning if some files held no film data.
        if (tally.Count() == 0) {
            if (!rejected.isEmpty())
                return;
            prompts.ShowMessage(unread.isEmpty() ? TUserPrompts::Kind::Information : TUserPrompts::Kind::Warning,
                                QString::fromLatin1(halvex::import_texts::kFolderNothingNew) + unreadList);
            return;
        }
        followImports();
        // The summary counts what the tally counted; notes about incomplete files follow after a
        // blank line.
        QString text = halvex::import_texts::FolderImported(tally.Count());
        if (!notes.isEmpty())
            text += QStringLiteral("\r\n\r\n") + notes.join(QStringLiteral("\r\n"));
        if (rejected.isEmpty())
            text += unreadList;
        // Warning only when unreadable files are listed in this message, that is when some exist
        // and none was refused; e.g. 2 unread and 1 rejected gives Information here.
        prompts.ShowMessage(unread.isEmpty() || !rejected.isEmpty() ? TUserPrompts::Kind::Information
                                                                    : TUserPrompts::Kind::Warning,
                            text);
    } catch (const std::exception &e) {
        // Failures of the filter adjustment or of the summary itself are reported here.
        prompts.ShowMessage(TUserPrompts::Kind::Error, UserErrorText(e));
    }
}
