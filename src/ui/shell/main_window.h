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

#include "app/preferences.h"
#include "app/user_prompts.h"
#include "ui/import/import_services.h"
#include "ui/prompts/prompts_forwarder.h"

#include "ui/controls/grid_ex.h"
#include "ui/controls/scroll_list_box.h"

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
class TCameraImportController;
class TCameraSetupController;
class TEmbedController;
class TFileImportController;
class TFilmListController;
class TFilmSelection;
class TFrameGridController;
class TImageManager;
class TImageRollController;
class TFilmDataController;
class TFrameEditController;
class TNewRollController;
class TMetadataController;
class THelpMenuController;
class TRollExportController;
class TContactSheetController;
class TGeotagController;
class TCameraBase;
class TSqlGridModel;
class TAniRectangle;
class TAppSettings;
class TExpander;
class TCameraClassList;
class TSerialPortBase;
class TWalkthrough;
struct TFilmInfo;

// The main window. It owns every long-lived object of the program (film
// database connection, settings store, and later the driver registry, port,
// image manager and metadata binder).
//
// It is a shell: it owns the layout, the actions and menus, and routes them
// to one controller per flow (film list, frame grid, camera import, file
// import, roll export, ...), each in files of its own with the widgets it
// drives handed over at creation. Every component carries its name as
// objectName, so tests can reach it with findChild<T *>("name").
//   main_window.cpp             creation and destruction (FormCreate, FormDestroy)
//   main_window_layout.cpp      the widgets and their arrangement
//   main_window_actions.cpp     actions, main menu and popup menus
//   main_window_controllers.cpp the controllers and what they are lent
//   main_window_settings.cpp    preferences and window geometry
//   main_window_lifecycle.cpp   show, close, resize, the start procedure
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
    // The preferences the flows read, loaded at creation; setting them
    // stores them in the settings store. The Preferences window edits a copy.
    const TPreferences &Preferences() const { return FPreferences; }
    void SetPreferences(const TPreferences &Preferences);

    // ---- Import task (camera import runs on a pool task) ----------------------
    // While the task is created, waiting or running, closing is refused.
    bool IsTaskRunning() const;
    // SIGTERM/SIGINT: close without any modal question; a running import
    // ends first, then the window closes and writes its settings.
    void CloseUnattended();

    // ---- Start procedure (update check, walkthrough) --------------------------
    // How often the first showing scheduled the start procedure (0 or 1).
    int StartProcedureScheduleCount() const { return FStartProcedureScheduleCount; }
    static constexpr int kStartProcedureDelayMsec = 2000;

    // ---- Layout ----------------------------------------------------------------
    int MinImageInfoStripWidth() const { return FMinImageInfoStripWidth; }
    static constexpr int kTopRightButtonsMinWindowWidth = 1251;

    // ---- Entry points of flows built elsewhere ------------------------------------
    // The update check (help_menu_controller), manual or automatic.
    virtual void CheckForUpdates(bool Automatic);
    // The main window's tour from its first step (main_window_walkthrough.cpp).
    virtual void ShowWalkthrough();

    // ---- The flows' controllers (nullptr when the film database failed) ---------
    TFilmListController *Films() const { return FFilms; }
    TFilmSelection *Selection() const { return FSelection; }
    TFrameGridController *Frames() const { return FFrames; }
    TCameraImportController *CameraImport() const { return FCameraImport; }
    TFileImportController *FileImport() const { return FFileImport; }
    TRollExportController *RollExport() const { return FRollExport; }
    TGeotagController *Geotag() const { return FGeotag; }
    TContactSheetController *ContactSheet() const { return FContactSheet; }
    TImageRollController *ImageRoll() const { return FImageRoll; }
    // Metadata editing, default rights, and RequireReEmbed for every flow.
    TMetadataController *Metadata() const { return FMetadata; }
    TImageManager *ImageManager() const { return FImageManager; }
    THelpMenuController *Help() const { return FHelp; }
    TCameraSetupController *CameraSetup() const { return FCameraSetup; }
    TEmbedController *Embed() const { return FEmbed; }
    TNewRollController *NewRoll() const { return FNewRoll; }
    TFrameEditController *FrameEdit() const { return FFrameEdit; }

    // The dialogs of the flows; tests put scripted ones in.
    TUserPrompts &Prompts();
    void SetPrompts(std::unique_ptr<TUserPrompts> Prompts) { FPrompts = std::move(Prompts); }

    // ---- Guided walkthrough (main_window_walkthrough.cpp) -------------------------
    TWalkthrough *Walkthrough() const { return FWalkthrough; }
    void AddWalkthroughStep(QWidget *Control, const QString &Text);
    void ShowWalkthroughStep(int Index);
    void HideWalkthrough();

    // ---- Components --------------------------------------------------------------
    // Top toolbar
    QWidget *TopToolbar = nullptr;
    QToolButton *bbImportFilms = nullptr;
    QToolButton *bbCancelImport = nullptr; // shown while a camera import runs
    QProgressBar *pbFilmImport = nullptr;
    QToolButton *bbShowFilmFilters = nullptr;
    QToolButton *bbLoadImageFiles = nullptr;
    QToolButton *bbEmbed = nullptr;
    QProgressBar *pbEmbed = nullptr;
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
    QSplitter *FramesSplitter = nullptr;    // frames above, metadata below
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
    QLabel *lbPairedFrame = nullptr;
    QWidget *layoutMismatchBar = nullptr; // above the roll while the counts differ
    QLabel *lbMismatchBar = nullptr;
    QToolButton *bbResolveMismatch = nullptr;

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
    QAction *actNewRoll = nullptr;
    QAction *actGeotagFromGpx = nullptr;
    QAction *actContactSheet = nullptr;
    QAction *actLoadImages = nullptr;
    QAction *actMoveImageToTop = nullptr;
    QAction *actMoveImageUp = nullptr;
    QAction *actMoveImageDown = nullptr;
    QAction *actMoveImageToBottom = nullptr;
    QAction *actSortImagesByFilename = nullptr;
    QAction *actSortImagesByFileDate = nullptr;
    QAction *actExcludeImages = nullptr;
    QAction *actReverseImageOrder = nullptr;
    QAction *actStartAtFrame = nullptr;
    QAction *actCopyMetadataAcrossImages = nullptr;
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

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // main_window.cpp
    // The reason when the library cannot be opened, empty when it is open.
    QString OpenFilmDatabase();
    void CloseFilmDatabase();
    void FormDestroy();

    // main_window_layout.cpp
    void BuildLayout();
    QWidget *BuildToolbar();
    QWidget *BuildLeftPanel();
    QWidget *BuildMetadataTabs();
    QWidget *BuildPreviewPane();
    QWidget *BuildMismatchBar();
    void BuildFilmFilterCallout();
    void PlaceOverlayProgressBars();

    // main_window_actions.cpp
    void CreateActions();
    void CreateMenus();
    void CreatePopupMenus();
    void ShowPreferences();

    // main_window_settings.cpp: the geometry is restored once, before the
    // window shows; a shown window keeps what the user made of it.
    void RestoreGeometry();
    void SaveWindowSettings();
    void SetFilmGridHeight(double height);
    void SetFrameRollWidth(double width);
    void SetFrameGridHeight(double height);

    // main_window_lifecycle.cpp
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void FormResize();
    void UpdateImageInfoStripVisibility();
    void RunStartProcedure(bool updateCheckEnabled, bool walkthroughEnabled);

    bool FStartupFailed = false;
    bool FRepeatedFormShow = false;
    TAppSettings *FAppSettings = nullptr;
    TPreferences FPreferences;
    // Film filter controls, persisted in this order.
    QList<QWidget *> FPersistentControls;
    bool FUnattendedClose = false;

    // main_window_controllers.cpp
    void CreateControllers();
    void SetupWalkthrough();

    TImportServices FImportServices;
    TFilmListController *FFilms = nullptr;
    TFilmSelection *FSelection = nullptr; // over FFilms and FFrames, for the other controllers
    TFrameGridController *FFrames = nullptr;
    TCameraImportController *FCameraImport = nullptr;
    TFileImportController *FFileImport = nullptr;
    TRollExportController *FRollExport = nullptr;
    TGeotagController *FGeotag = nullptr;
    TContactSheetController *FContactSheet = nullptr;
    TImageRollController *FImageRoll = nullptr;
    TMetadataController *FMetadata = nullptr;
    TFilmDataController *FFilmData = nullptr;
    TFrameEditController *FFrameEdit = nullptr;
    TNewRollController *FNewRoll = nullptr;
    TImageManager *FImageManager = nullptr;
    std::unique_ptr<TPromptsForwarder> FPromptsForwarder;
    THelpMenuController *FHelp = nullptr;
    TCameraSetupController *FCameraSetup = nullptr;
    TEmbedController *FEmbed = nullptr;
    std::unique_ptr<TUserPrompts> FPrompts;
    TWalkthrough *FWalkthrough = nullptr;
    int FStartProcedureScheduleCount = 0;
    int FMinImageInfoStripWidth = 0;
};

// Lays out a window that has not been shown yet, so that child sizes are
// those it will show with.
void LayoutHiddenWindow(QWidget *window);
