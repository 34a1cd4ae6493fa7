#pragma once

#include <QFuture>
#include <QList>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "app/user_prompts.h"

#include "ui/grid_ex.h"
#include "ui/scroll_list_box.h"

class QAction;
class QFileDialog;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimeEdit;
class QToolButton;
class TAniCallout;
class TCameraBase;
class TSqlGridModel;
class TAniRectangle;
class TAppSettings;
class TExpander;
class TCameraClassList;
class TSerialPortBase;
class TSettingsForm;
class TWalkthrough;
struct TFilmInfo;

// The main window. It owns every long-lived object of the program (film
// database connection, settings store, and later the driver registry, port,
// image manager and metadata binder).
//
// Every component carries its name as objectName, so tests and other code
// can reach it with findChild<T *>("name"). The code is split by topic:
//   main_window.cpp           creation and destruction (FormCreate, FormDestroy)
//   main_window_layout.cpp    the widgets and their arrangement
//   main_window_actions.cpp   actions, main menu and popup menus
//   main_window_settings.cpp  LoadSettings, SaveSettings
//   main_window_lifecycle.cpp show, close, resize, the start procedure
//   main_window_hooks.cpp     entry points of flows built elsewhere
// A flow of its own (films, frames, images, embedding, ...) goes in a file
// of its own, main_window_<topic>.cpp, with its members in a section below.
class THalvexMainForm : public QMainWindow {
    Q_OBJECT
public:
    // FormCreate. When the film database cannot be opened the user is told
    // and StartupFailed() is true; the caller ends the process.
    explicit THalvexMainForm(QWidget *parent = nullptr);
    // FormDestroy, then the owned objects; the settings store goes last and
    // writes "settings.txt".
    ~THalvexMainForm() override;

    bool StartupFailed() const { return FStartupFailed; }

    // ---- Application context ------------------------------------------------
    // The film database connection; queries and models on it must be children
    // of the window (or released in FormDestroy) so they go before it closes.
    QSqlDatabase dbConnFilmData;
    // The driver registry, in its fixed order.
    std::unique_ptr<TCameraClassList> CameraClasses;
    // The one port to the camera adapter.
    std::unique_ptr<TSerialPortBase> FSerialPort;
    TAppSettings *AppSettings() const { return FAppSettings; }
    TSettingsForm *SettingsForm() const { return FSettingsForm; }
    // The preferences window registers itself on creation and leaves on destruction.
    void AttachSettingsForm(TSettingsForm *form) { FSettingsForm = form; }

    // Preferences and window geometry between the settings store and the
    // controls. The geometry is restored only while the window is hidden.
    void LoadSettings();
    void SaveSettings();

    // Diagnostic sink of camera detection; does nothing.
    void DebugLog(const QString &Msg) { Q_UNUSED(Msg); }

    // ---- Import task (camera import runs on a pool task) ----------------------
    // While the task is created, waiting or running, closing is refused.
    void SetSyncTask(const QFuture<void> &task) { FSyncTask = task; }
    QFuture<void> SyncTask() const { return FSyncTask; }
    bool IsSyncTaskActive() const;

    // ---- Start procedure (update check, walkthrough) --------------------------
    // How often the first showing scheduled the start procedure (0 or 1).
    int StartProcedureScheduleCount() const { return FStartProcedureScheduleCount; }
    static constexpr int kStartProcedureDelayMsec = 2000;

    // ---- Layout ----------------------------------------------------------------
    int MinImageInfoStripWidth() const { return FMinImageInfoStripWidth; }
    static constexpr int kTopRightButtonsMinWindowWidth = 1251;

    // ---- Entry points of flows built elsewhere (main_window_hooks.cpp) ---------
    virtual void CheckForUpdates(bool Automatic);
    // The main window's tour from its first step (main_window_walkthrough.cpp).
    virtual void ShowWalkthrough();

    // ---- Film import (main_window_import.cpp) -----------------------------------
    // The dialogs of the import flows; tests put scripted ones in.
    TUserPrompts &Prompts();
    void SetPrompts(std::unique_ptr<TUserPrompts> Prompts) { FPrompts = std::move(Prompts); }
    // Where "Choose a File..." and "Choose a Folder..." get their path (empty:
    // cancelled); unset, the file dialogs ask.
    std::function<QString()> DataFileChooser;
    std::function<QString()> DataFolderChooser;
    // Pause between drivers that did not answer during detection.
    int ImportRetryPauseMsec = 200;
    void actImportDataExecute();
    void actImportDataFromFileExecute();
    void actImportDataFromFolderExecute();
    void actReparseFilmExecute();
    void actReparseAllFilmsFromCameraExecute();
    // Offers a data file to the file-import drivers; true when one stored films.
    bool ImportDataFile(const QString &FileName, QString &CameraTypeTag);
    void ApplyDefaultRightsToFilm(int FilmID);
    // The duplicate decision: the preference, the answer kept for this
    // import, or the prompt window.
    void AskFilmOverwrite(const TFilmInfo &FilmInfo, bool &AllowOverwrite);

    // ---- Guided walkthrough (main_window_walkthrough.cpp) -------------------------
    TWalkthrough *Walkthrough() const { return FWalkthrough; }
    void AddWalkthroughStep(QWidget *Control, const QString &Text);
    void ShowWalkthroughStep(int Index);
    void HideWalkthrough();

    // ---- Film list, filters and archive (main_window_films.cpp) ----------------
    // The film query behind sgFilms: unarchived films read lazily.
    TSqlGridModel *qFilms = nullptr;
    // Rebuilds the film query from the filters and the sort order.
    void UpdateFilms();
    // Change handler of the six filter controls; the dates push each other.
    void ApplyFilmFilters(QObject *Sender);
    // After an import: the camera filter follows the imported camera and the
    // date filters let today's films in (empty tag: only the refresh).
    void AdjustFilmFiltersForImport(const QString &CameraTypeTag);
    // Unchecks the camera and date filters and refreshes.
    void ResetFilmFilters();
    // Closes the film and frame queries and clears the film selection
    // (during a camera import the film list stays closed).
    void CloseFilmQuery();
    // Selection of the film grid: display driver, frames, notes, actions.
    void sgFilmsSelChanged();
    void sgFilmsHeaderSortingChange();
    // The selected film's row in qFilms, -1 when none; its record.
    int SelectedFilmRow() const;
    QSqlRecord SelectedFilm() const;
    // Selects a film row (-1: none) and runs the selection handler.
    void SelectFilmRow(int Row);
    void ebRollNotesChange();
    void actArchiveSelectedFilmExecute();
    void actArchiveSelectedFilmAndEarlierExecute();
    void actUnarchiveFilmsExecute();
    // The "Films" expander's caption as UpdateFilms set it.
    QString FilmsCaption() const;

    // ---- Frame grid and frame details (main_window_frames.cpp) ----------------
    // The frame query behind sgFrames: included frames first.
    TSqlGridModel *qFrames = nullptr;
    // The driver that decodes the selected film's frames (never has a port).
    TCameraBase *DisplayCamera() const { return FDisplayCamera.get(); }
    // Releases the current display driver and lays out the frame grid for
    // the new one (none keeps the columns).
    void SetDisplayCamera(std::unique_ptr<TCameraBase> Camera);
    void OpenFrameQuery(qint64 FilmID);
    void CloseFrameQuery();
    // Reads the open film's frames again (after re-analysis or edits).
    void RefreshFrames();
    int SelectedFrameRow() const;
    // Fills the image-info strip (and later the editors and image roll
    // selection) from the selected frame.
    void UpdateFrameDetails();
    void sgFramesSelChanged();
    // The name=value value of a key of FFrameInfoValues; empty when missing.
    QString FrameInfoValue(const QString &Key) const;
    // Hands a file, folder or web address to the desktop to open.
    static void OpenFileOrURL(const QString &Path);
    // A picture of the program's own resources ("FLASH_ON", "FLASH_OFF").
    static bool LoadImageFromResource(QPixmap &Bitmap, const QString &ResName);

    // ---- Roll export (main_window_export.cpp) ------------------------------------
    QFileDialog *FilmExportSaveDialog = nullptr;
    void actExportSelectedRollExecute();
    // Steps after the dialog: writes the selected film's table to FileName
    // (extension completed from the file type) and tells the user.
    void ExportSelectedRollTo(const QString &FileName, int FilterIndex);

    // ---- Components --------------------------------------------------------------
    // Top toolbar
    QWidget *TopToolbar = nullptr;
    QToolButton *bbImportFilms = nullptr;
    QProgressBar *pbFilmImport = nullptr;
    QToolButton *bbShowFilmFilters = nullptr;
    QToolButton *bbLoadImageFiles = nullptr;
    QToolButton *bbSyncFilm = nullptr;
    QProgressBar *pbSync = nullptr;
    QWidget *layout_ImageOrder = nullptr;
    QToolButton *bbMoveImageToTop = nullptr;
    QToolButton *bbMoveImageUp = nullptr;
    QToolButton *bbMoveImageDown = nullptr;
    QToolButton *bbMoveImageToBottom = nullptr;
    QWidget *layout_Transformations = nullptr;
    QToolButton *bbRotateImageCCW = nullptr;
    QToolButton *bbRotateImageCW = nullptr;
    QWidget *layout_ApplyTransformations = nullptr;
    QToolButton *bbApplyTransformations = nullptr;
    QToolButton *bbCancelTransformations = nullptr;
    QWidget *Layout_TopRightButtons = nullptr;
    QToolButton *bbSettings = nullptr;
    QToolButton *bbCameraSetup = nullptr;

    // Left panel
    QWidget *LeftPanel = nullptr;
    QSplitter *LeftPanelSplitter = nullptr; // films above, frames and metadata below
    TExpander *expFilms = nullptr;
    TGridEx *sgFilms = nullptr;
    QWidget *aniFilmImport = nullptr;
    QLineEdit *ebRollNotes = nullptr;
    TGridEx *sgFrames = nullptr;
    TExpander *expMetadata = nullptr;
    QTabWidget *MetadataTabControl = nullptr;
    QLineEdit *ebMetaTitle = nullptr;
    QPlainTextEdit *moMetaDescription = nullptr;
    QPlainTextEdit *moKeywords = nullptr;
    QDateEdit *deFrameDate = nullptr;
    QTimeEdit *teFrameTime = nullptr;
    QCheckBox *cbTimestampWholeRoll = nullptr;
    QPlainTextEdit *moMetaSublocation = nullptr;
    QLineEdit *ebMetaCity = nullptr;
    QLineEdit *ebMetaCountry = nullptr;
    QLineEdit *ebMetaState = nullptr;
    QLineEdit *ebMetaAuthorName = nullptr;
    QPlainTextEdit *moMetaCopyright = nullptr;
    QLineEdit *ebMetaCreditLine = nullptr;
    QPlainTextEdit *moMetaContactInfo = nullptr;
    QCheckBox *cbApplyAuthorToWholeRoll = nullptr;
    QToolButton *bbSaveAuthorAsDefault = nullptr;

    // Centre and right: image roll, splitter, preview
    QSplitter *FrameRollSplitter = nullptr; // image roll | preview
    TScrollListBox *lbFrameRoll = nullptr;
    QWidget *PreviewPane = nullptr;
    QLabel *imgPreview = nullptr;
    QLabel *imgNoImageSelected = nullptr;
    QWidget *layoutImageInfoStrip = nullptr;
    QLabel *imgImageInfoFlash = nullptr;
    QLabel *lbImageInfoExpModeLetter = nullptr;
    QList<QLabel *> lbImageInfo; // lbImageInfo1 .. lbImageInfo9
    QLabel *lbImageInfoFlashExpComp = nullptr;
    QLabel *lbImageInfoFlashMode = nullptr;

    // Film filter callout
    TAniCallout *crFilmFilter = nullptr;
    QCheckBox *cbFilmFilterLimitByCamera = nullptr;
    QComboBox *cbFilmFilterCameraType = nullptr;
    QCheckBox *cbFilmFilterImportedAfter = nullptr;
    QDateEdit *deFilmFilterImportDateAfter = nullptr;
    QCheckBox *cbFilmFilterImportedBefore = nullptr;
    QDateEdit *deFilmFilterImportDateBefore = nullptr;

    // Overlays
    TAniRectangle *AniRectLoader = nullptr;

    // Actions
    QAction *actImportData = nullptr;
    QAction *actImportDataFromFile = nullptr;
    QAction *actImportDataFromFolder = nullptr;
    QAction *actReparseFilm = nullptr;
    QAction *actReparseAllFilmsFromCamera = nullptr;
    QAction *actArchiveSelectedFilm = nullptr;
    QAction *actArchiveSelectedFilmAndEarlier = nullptr;
    QAction *actUnarchiveFilms = nullptr;
    QAction *actExportSelectedRoll = nullptr;
    QAction *actLoadImages = nullptr;
    QAction *actMoveImageToTop = nullptr;
    QAction *actMoveImageUp = nullptr;
    QAction *actMoveImageDown = nullptr;
    QAction *actMoveImageToBottom = nullptr;
    QAction *actSortImagesByFilename = nullptr;
    QAction *actSortImagesByFileDate = nullptr;
    QAction *actDeleteImages = nullptr;
    QAction *actSyncImageMetadataRecords = nullptr;
    QAction *actEmbedImageMetadata = nullptr;
    QAction *actCameraSetup = nullptr;
    QAction *actPreferences = nullptr;
    QAction *actCheckForUpdates = nullptr;
    QAction *actQuit = nullptr;
    QAction *actShowWalkthrough = nullptr;
    QAction *actWatchVideoTutorials = nullptr;
    QAction *actGetMoreInformation = nullptr;
    QAction *actBuyAdapter = nullptr;
    QAction *actTroubleshooting = nullptr;
    QAction *actSuggestImprovement = nullptr;
    QAction *actLegalInformation = nullptr;
    QAction *actAbout = nullptr;
    QAction *actIncludeFrame = nullptr;
    QAction *actExcludeFrame = nullptr;
    QAction *actIncludeAllFrames = nullptr;
    QAction *actExcludeAllFrames = nullptr;

    // Menus
    QMenu *mnuHalvex = nullptr;
    QMenu *mnuFile = nullptr;
    QMenu *mnuImportFromDisk = nullptr;
    QMenu *mnuImages = nullptr;
    QMenu *mnuSortImages = nullptr;
    QMenu *mnuHelp = nullptr;
    QMenu *popupMenu_Films = nullptr;
    QMenu *popupMenu_Frames = nullptr;
    QMenu *popupMenu_FrameRoll = nullptr;

    // ---- State (names as the flows use them) ------------------------------------
    bool FRepeatedFormShow = false;
    bool FFilmOverwriteAllow = false;
    bool FFilmOverwritePersist = false;
    int FDeferFilmFilter = 0;
    bool FInhibitFrameRollChange = false;
    bool InhibitFrameInfoUpdate = false;
    bool FSkipImageDeletionWarning = false;
    QString FFilmSortQueryString;
    QString FImageRollDir;
    QList<qint32> FFrameIDsToSync;
    QStringList FFrameInfoValues;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // main_window.cpp
    bool OpenFilmDatabase();
    void CloseFilmDatabase();
    void FormDestroy();

    // main_window_layout.cpp
    void BuildLayout();
    QWidget *BuildToolbar();
    QWidget *BuildLeftPanel();
    QWidget *BuildMetadataTabs();
    QWidget *BuildPreviewPane();
    void BuildFilmFilterCallout();
    void PlaceOverlayProgressBars();

    // main_window_actions.cpp
    void CreateActions();
    void CreateMenus();
    void CreatePopupMenus();
    void ShowPreferences();

    // main_window_settings.cpp
    void SetFilmGridHeight(double height);
    void SetFrameRollWidth(double width);

    // main_window_lifecycle.cpp
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void FormResize();
    void UpdateImageInfoStripVisibility();
    void RunStartProcedure(bool updateCheckEnabled, bool walkthroughEnabled);

    bool FStartupFailed = false;
    TAppSettings *FAppSettings = nullptr;
    TSettingsForm *FSettingsForm = nullptr;
    QFuture<void> FSyncTask;
    QFuture<void> FStartProcedure;

    // main_window_films.cpp / main_window_frames.cpp
    void SetupFilmList();
    void SetupFrameGrid();
    void SetupRollExport();
    void sgFilmsMouseDown(const QPoint &Pos, Qt::KeyboardModifiers Modifiers);
    void sgFramesMouseDown(const QPoint &Pos);
    void sgFramesGetCellStyle(int Row, int Col, TCellLayout &CellLayout, bool &AllowDraw);
    void ConnectFilmFilterControls();
    // Restores the selected film after the film query was read again.
    void RefreshFilmQuery(int FallbackRow);
    void lbImageInfo9Click();
    std::unique_ptr<TCameraBase> FDisplayCamera;
    QString FImageInfo9Link;
    bool FFilmNotesSetByProgram = false; // the notes edit's tag
    bool FSilentFilmSelection = false;   // selection changes by the list itself
    // main_window_import.cpp / main_window_walkthrough.cpp
    void SetupFilmImport();
    // Lets a running import finish (its dialogs still answered) before the
    // objects it borrows go; closing is refused meanwhile, so only an
    // abnormal end gets here with a task running.
    void WaitForImportTask();
    void SetupWalkthrough();
    void ReparseFrames(const QString &SQL, const QList<QPair<QString, QVariant>> &Params);
    std::unique_ptr<TUserPrompts> FPrompts;
    TWalkthrough *FWalkthrough = nullptr;
    int FStartProcedureScheduleCount = 0;
    int FMinImageInfoStripWidth = 0;
};

// Lays out a window that has not been shown yet, so that child sizes are
// those it will show with.
void LayoutHiddenWindow(QWidget *window);
