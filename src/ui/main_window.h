#pragma once

#include <QFuture>
#include <QList>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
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
class TAniRectangle;
class TAppSettings;
class TExpander;
class TCameraClassList;
class TSerialPortBase;
class TSettingsForm;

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
    virtual void ShowWalkthrough();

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
    QTableView *sgFilms = nullptr;
    QWidget *aniFilmImport = nullptr;
    QLineEdit *ebRollNotes = nullptr;
    QTableView *sgFrames = nullptr;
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
    QListWidget *lbFrameRoll = nullptr;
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
    int FStartProcedureScheduleCount = 0;
    int FMinImageInfoStripWidth = 0;
};

// Lays out a window that has not been shown yet, so that child sizes are
// those it will show with.
void LayoutHiddenWindow(QWidget *window);
