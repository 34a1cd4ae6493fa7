// Getting films into the library: "Import Data" from the connected camera on
// a pool task, "Choose a File..." and "Choose a Folder..." for data files,
// and re-analysis of stored frame records.
#include "ui/main_window.h"

#include "app/app_settings.h"
#include "app/camera_import.h"
#include "app/data_file_import.h"
#include "app/default_rights.h"
#include "app/folder_import_tally.h"
#include "app/import_summary.h"
#include "app/sql_grid_model.h"
#include "cameras/camera_class_list.h"
#include "common/halvex_error.h"
#include "ui/dialog_prompts.h"
#include "ui/film_overwrite_prompt_form.h"
#include "ui/settings_form.h"
#include "ui/ux_ani.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent>

namespace {

// Buttons captions for actImportData: the idle one, the one while the camera connects, and the one
// while films download; the view switches between them as the camera import reports its stages.
const char *const kImportFilmCaption = "Import Film";
const char *const kConnectingCaption = "Connecting...";
const char *const kImportingCaption = "Importing...";
const char *const kReanalyzed = "Data has been re-analyzed.";

// The busy indicator shows fully transparent when a download starts and fades in over 0.5 s to 40%
// opacity only after 1000 ms, so a download that ends sooner never makes it visible.
constexpr int kBusyFadeDelayMsec = 1000;
constexpr double kBusyFadeSeconds = 0.5;
constexpr double kBusyOpacity = 0.4;

// EHalvexError carries its own message; any other std::exception falls back to what(), read as
// UTF-8.
QString ErrorText(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const EHalvexError *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

// The window as a camera import sees it. Every call arrives on the UI thread.
class TMainFormImportView : public TCameraImportView {
public:
    // W is a QPointer, so once the window is destroyed every callback below does nothing and the
    // answers fall back to their defaults.
    explicit TMainFormImportView(THalvexMainForm *Window) : W(Window) {}

    // Clears the remembered overwrite answer so an "apply to all" from an earlier import does not
    // carry into this one, then locks the import controls until ImportRestored.
    void ImportStarting() override
    {
        if (!W)
            return;
        W->FFilmOverwriteAllow = false;
        W->FFilmOverwritePersist = false;
        W->actImportData->setText(QString::fromLatin1(kConnectingCaption));
        SetImportControlsEnabled(false);
        W->pbFilmImport->hide();
    }

    void DownloadStarting() override
    {
        if (!W)
            return;
        // The task writes the films table now: the list lets go of it.
        W->CloseFilmQuery();
        // With the films query closed, the selection handler runs so what follows the film
        // selection matches the now empty list.
        W->sgFilmsSelChanged();
        W->actImportData->setText(QString::fromLatin1(kImportingCaption));
        QWidget *busy = W->aniFilmImport;
        TUXAni *animator = TUXAni::AnimatorOf(busy);
        animator->SetOpacity(0.0);
        busy->setEnabled(true);
        busy->show();
        // fadeTicket counts download starts and ends: each bumps it, and the delayed fade runs
        // only if the ticket is still its own. Example: start sets 1, end sets 2, next start sets
        // 3; the first timer then reads 3, not 1, and skips the fade.
        const int ticket = busy->property("fadeTicket").toInt() + 1;
        busy->setProperty("fadeTicket", ticket);
        // The timer uses busy as its context object, so it is dropped if the widget is destroyed
        // first.
        QTimer::singleShot(kBusyFadeDelayMsec, busy, [busy, ticket] {
            if (busy->property("fadeTicket").toInt() == ticket && busy->isVisible())
                TUXAni::AnimatorOf(busy)->EaseIn(kBusyFadeSeconds, kBusyOpacity);
        });
    }

    void DownloadEnded() override
    {
        if (!W)
            return;
        QWidget *busy = W->aniFilmImport;
        // Bumping the ticket cancels a fade that is still waiting, and opacity goes back to 0 so
        // the next start begins transparent.
        busy->setProperty("fadeTicket", busy->property("fadeTicket").toInt() + 1);
        TUXAni::AnimatorOf(busy)->SetOpacity(0.0);
        busy->hide();
        busy->setEnabled(false);
        // Lets the hidden indicator repaint at once, before the import goes on.
        QCoreApplication::processEvents();
    }

    void ProgressStart() override
    {
        if (!W)
            return;
        W->pbFilmImport->setValue(0);
        W->pbFilmImport->show();
    }
    // Percent is rounded to the nearest whole value, e.g. 49.6 shows as 50.
    void Progress(double Percent) override
    {
        if (W)
            W->pbFilmImport->setValue(qRound(Percent));
    }
    void ProgressComplete() override
    {
        if (W)
            W->pbFilmImport->hide();
    }

    // With the window gone the answer is false: the existing film is not overwritten.
    bool AskFilmOverwrite(const TFilmInfo &FilmInfo) override
    {
        bool allow = false;
        if (W)
            W->AskFilmOverwrite(FilmInfo, allow);
        return allow;
    }

    void AfterAddFilm(int FilmID) override
    {
        if (W)
            W->ApplyDefaultRightsToFilm(FilmID);
    }

    // The deletion word comes from the open settings form first, then from the stored
    // "auto_delete_film_data" setting, and is "prompt" when neither is there.
    QString FilmDataDeletionWord() override
    {
        if (!W)
            return {};
        if (TSettingsForm *preferences = W->SettingsForm())
            return preferences->FilmDataDeleteWord();
        return W->AppSettings() ? W->AppSettings()->ReadValue(QStringLiteral("auto_delete_film_data"), "prompt")
                                : QStringLiteral("prompt");
    }

    void ImportFinished(const QString &CameraTypeTag) override
    {
        if (!W)
            return;
        // A failure while adjusting the filters is shown to the user and not passed back into the
        // import.
        try {
            W->AdjustFilmFiltersForImport(CameraTypeTag);
        } catch (const std::exception &e) {
            W->Prompts().ShowMessage(TUserPrompts::Kind::Error, ErrorText(e));
        }
    }

    void ImportRestored() override
    {
        if (!W)
            return;
        W->actImportData->setText(QString::fromLatin1(kImportFilmCaption));
        SetImportControlsEnabled(true);
    }

private:
    // The file and folder imports and the filter button are locked along with Import Data, so no
    // second import can start over a running one.
    void SetImportControlsEnabled(bool Enabled)
    {
        W->actImportData->setEnabled(Enabled);
        W->actImportDataFromFolder->setEnabled(Enabled);
        W->actImportDataFromFile->setEnabled(Enabled);
        W->bbShowFilmFilters->setEnabled(Enabled);
    }

    QPointer<THalvexMainForm> W;
};

} // namespace

// The prompts object is created on first use and kept for the window's life; every message in this
// file goes through it.
TUserPrompts &THalvexMainForm::Prompts()
{
    if (!FPrompts)
        FPrompts = std::make_unique<TDialogPrompts>();
    return *FPrompts;
}

void THalvexMainForm::SetupFilmImport()
{
    // actReparseFilm is connected below but is not among the actions enabled here.
    for (QAction *action : {actImportData, actImportDataFromFile, actImportDataFromFolder,
                            actReparseAllFilmsFromCamera})
        action->setEnabled(true);
    connect(actImportData, &QAction::triggered, this, &THalvexMainForm::actImportDataExecute);
    connect(actImportDataFromFile, &QAction::triggered, this, &THalvexMainForm::actImportDataFromFileExecute);
    connect(actImportDataFromFolder, &QAction::triggered, this, &THalvexMainForm::actImportDataFromFolderExecute);
    connect(actReparseFilm, &QAction::triggered, this, &THalvexMainForm::actReparseFilmExecute);
    connect(actReparseAllFilmsFromCamera, &QAction::triggered, this,
            &THalvexMainForm::actReparseAllFilmsFromCameraExecute);
}

// ---- Import Data ------------------------------------------------------------------

void THalvexMainForm::WaitForImportTask()
{
    // Runs the event loop in 20 ms slices until the task ends, so callbacks the task sends to the
    // UI thread keep running while this waits.
    while (IsSyncTaskActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void THalvexMainForm::actImportDataExecute()
{
    // Returns without a word while an import runs or when no camera classes or serial port are
    // set.
    if (IsSyncTaskActive() || !CameraClasses || !FSerialPort)
        return; // one import at a time
    // The lambda holds both shared pointers, so the view and the import live until the task
    // finishes, whatever happens to this scope.
    auto view = std::make_shared<TMainFormImportView>(this);
    auto import = std::make_shared<TCameraImport>(*FSerialPort, *CameraClasses, dbConnFilmData.databaseName(),
                                                  Prompts(), *view);
    import->SetRetryPauseMsec(ImportRetryPauseMsec);
    // The window cannot close while the task runs, so what it lends stays.
    SetSyncTask(QtConcurrent::run([import, view] { import->Run(); }));
}

void THalvexMainForm::AskFilmOverwrite(const TFilmInfo &FilmInfo, bool &AllowOverwrite)
{
    // The settings form's radio button is used when the form exists; otherwise the stored
    // "skip_existing_films" setting, which defaults to true.
    const bool skipExisting = FSettingsForm ? FSettingsForm->rbSkipExistingFilmDownload->isChecked()
                                            : FAppSettings->ReadValue(QStringLiteral("skip_existing_films"), true);
    if (skipExisting) {
        AllowOverwrite = false;
        return;
    }
    // After an answer with "apply to all", that answer is reused without asking until a new import
    // resets FFilmOverwritePersist. Example: Yes plus apply to all overwrites every later
    // duplicate film of that import.
    if (FFilmOverwritePersist) {
        AllowOverwrite = FFilmOverwriteAllow;
        return;
    }
    bool applyToAll = false;
    AllowOverwrite = TFilmOverwritePromptForm::Ask(this, FilmInfo, applyToAll);
    FFilmOverwriteAllow = AllowOverwrite;
    FFilmOverwritePersist = applyToAll;
}

void THalvexMainForm::ApplyDefaultRightsToFilm(int FilmID)
{
    if (FAppSettings)
        ::ApplyDefaultRightsToFilm(dbConnFilmData, *FAppSettings, FilmID);
}

// ---- Data files --------------------------------------------------------------------

bool THalvexMainForm::ImportDataFile(const QString &FileName, QString &CameraTypeTag)
{
    // The tag is cleared first, so a false return, including the one without camera classes, never
    // leaves an old tag behind.
    CameraTypeTag.clear();
    if (!CameraClasses)
        return false;
    // The serial port may be null here; the import calls back to apply default rights to each
    // added film and to ask about films already stored.
    TDataFileImport import(*CameraClasses, dbConnFilmData, FSerialPort.get());
    import.AfterAddFilm = [this](int FilmID) { ApplyDefaultRightsToFilm(FilmID); };
    import.OnFilmAlreadyExists = [this](const TFilmInfo &FilmInfo, bool &AllowOverwrite) {
        AskFilmOverwrite(FilmInfo, AllowOverwrite);
    };
    return import.ImportDataFile(FileName, CameraTypeTag);
}

void THalvexMainForm::actImportDataFromFileExecute()
{
    // A DataFileChooser, when set, replaces the file dialog; the dialog offers only *.txt files.
    const QString fileName = DataFileChooser
                                 ? DataFileChooser()
                                 : QFileDialog::getOpenFileName(this, QStringLiteral("Choose a File"), QString(),
                                                                QStringLiteral("Film data files (*.txt)"));
    // An empty name means the choice was cancelled.
    if (fileName.isEmpty())
        return;
    // Earlier overwrite answers do not apply to this file.
    FFilmOverwritePersist = false;
    try {
        QString tag;
        if (ImportDataFile(fileName, tag)) {
            // A successful import without a camera type tag resets the filters; with a tag they
            // are adjusted to that camera type.
            if (tag.isEmpty())
                ResetFilmFilters();
            else
                AdjustFilmFiltersForImport(tag);
            Prompts().ShowMessage(TUserPrompts::Kind::Confirmation,
                                  QString::fromLatin1(halvex::import_texts::kFileImported));
        } else {
            Prompts().ShowMessage(TUserPrompts::Kind::Confirmation,
                                  QString::fromLatin1(halvex::import_texts::kFileNothingNew));
        }
    } catch (const std::exception &e) {
        Prompts().ShowMessage(TUserPrompts::Kind::Error, ErrorText(e));
        // Films stored before the failure stay: let the list show them.
        try {
            UpdateFilms();
        } catch (const std::exception &) {
        }
    }
}

void THalvexMainForm::actImportDataFromFolderExecute()
{
    const QString folder = DataFolderChooser
                               ? DataFolderChooser()
                               : QFileDialog::getExistingDirectory(this, QStringLiteral("Choose a Folder"));
    if (folder.isEmpty())
        return;
    // The progress bar and the overwrite reset happen only when the folder holds data files; an
    // empty folder goes straight to the "nothing new" message.
    const QStringList files = TDataFileImport::DataFilesInFolder(folder);
    if (!files.isEmpty()) {
        pbFilmImport->setValue(0);
        pbFilmImport->show();
        FFilmOverwritePersist = false;
    }

    TFolderImportTally tally;
    // The tally decides after the loop whether to reset the filters or to adjust them to one
    // camera type tag.
    const auto followImports = [this, &tally] {
        if (tally.ResetFilters())
            ResetFilmFilters();
        else
            AdjustFilmFiltersForImport(tally.CameraTypeTag());
    };
    try {
        for (int i = 0; i < files.size(); ++i) {
            QString tag;
            const bool imported = ImportDataFile(files[i], tag);
            tally.FileExamined(imported, tag);
            // Progress is whole percent of files done, e.g. the second of three files gives
            // 2*100/3 = 66.
            pbFilmImport->setValue((i + 1) * 100 / int(files.size()));
        }
    } catch (const std::exception &e) {
        pbFilmImport->hide();
        Prompts().ShowMessage(TUserPrompts::Kind::Error, ErrorText(e));
        // The files imported before the failing one stay: let the list show them.
        if (tally.Count() > 0) {
            try {
                followImports();
            } catch (const std::exception &) {
            }
        }
        return;
    }
    pbFilmImport->hide();

    try {
        // When the tally counts nothing there is no filter change, only the "nothing new" message.
        if (tally.Count() == 0) {
            Prompts().ShowMessage(TUserPrompts::Kind::Confirmation,
                                  QString::fromLatin1(halvex::import_texts::kFolderNothingNew));
            return;
        }
        followImports();
        Prompts().ShowMessage(TUserPrompts::Kind::Confirmation, halvex::import_texts::FolderImported(tally.Count()));
    } catch (const std::exception &e) {
        Prompts().ShowMessage(TUserPrompts::Kind::Error, ErrorText(e));
    }
}

// ---- Re-analysis --------------------------------------------------------------------

void THalvexMainForm::actReparseFilmExecute()
{
    const QSqlRecord film = SelectedFilm();
    // Needs a displaying camera to decode with and a selected film.
    if (!FDisplayCamera || film.isEmpty())
        return;
    ReparseFrames(QStringLiteral("SELECT id,raw_data FROM frames WHERE film_id=:FILM_ID"),
                  {{QStringLiteral("FILM_ID"), film.value(QStringLiteral("id"))}});
}

void THalvexMainForm::actReparseAllFilmsFromCameraExecute()
{
    if (!FDisplayCamera)
        return;
    // Covers every frame of every film whose camera type tag matches the camera now displayed.
    ReparseFrames(QStringLiteral("SELECT frames.id,frames.raw_data FROM frames JOIN films ON "
                                 "frames.film_id=films.id WHERE films.camera_type_tag=:CTYPE"),
                  {{QStringLiteral("CTYPE"), FDisplayCamera->CameraClass().GetCameraTypeTag()}});
}

void THalvexMainForm::ReparseFrames(const QString &SQL, const QList<QPair<QString, QVariant>> &Params)
{
    // The records are read first: decoding writes to the same table.
    QList<QPair<int, QByteArray>> records;
    {
        QSqlQuery query(dbConnFilmData);
        bool ok = query.prepare(SQL);
        // Parameter names are given without the colon; it is added here, so "FILM_ID" binds
        // :FILM_ID.
        for (const auto &[name, value] : Params)
            query.bindValue(QLatin1Char(':') + name, value);
        // A failed prepare keeps ok false, so exec is skipped and the prepare error is the one
        // shown.
        ok = ok && query.exec();
        if (!ok) {
            Prompts().ShowMessage(TUserPrompts::Kind::Error, query.lastError().text());
            return;
        }
        while (query.next())
            records.append({query.value(0).toInt(), query.value(1).toByteArray()});
    }
    try {
        // Stops at the first frame the camera reports it could not re-analyze; the refresh and the
        // message still follow.
        for (const auto &[frameID, rawData] : records)
            if (!FDisplayCamera->ReparseFrameData(frameID, rawData))
                break;
        RefreshFrames();
        UpdateFrameDetails();
        Prompts().ShowMessage(TUserPrompts::Kind::Information, QString::fromLatin1(kReanalyzed));
    } catch (const std::exception &) {
        // Re-analysis is a maintenance tool: a record it cannot decode ends it quietly.
    }
}
