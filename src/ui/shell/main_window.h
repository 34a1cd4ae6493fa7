#pragma once

#include <QList>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

#include "app/preferences.h"
#include "app/user_prompts.h"
#include "ui/import/import_services.h"
#include "ui/prompts/prompts_forwarder.h"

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
class TConvertNegativesController;
class TGeotagController;
class TAppSettings;
class TCameraClassList;
class TSerialPortBase;
class TWalkthrough;
struct TMainWindowWidgets;

// The main window. It owns every long-lived object of the program (film
// database connection, settings store, and later the driver registry, port,
// image manager and metadata binder).
//
// It is a shell: it owns the layout, the actions and menus, and routes them
// to one controller per flow (film list, frame grid, camera import, file
// import, roll export, ...), each in files of its own with the widgets it
// drives handed over at creation (main_window_widgets.h); no widget is public.
// Every component carries its name as objectName, so tests reach it with
// findChild<T *>("name").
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
    // A camera import or camera setup ran: the cable reminder applies on quit.
    void NoteCameraUsed() { FCameraUsed = true; }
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
    TConvertNegativesController *ConvertNegatives() const { return FConvertNegatives; }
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
    QWidget *BuildArchiveBar();
    void AssignShortcuts();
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
    void SetLeftPanelWidth(double width);
    void SetFrameGridHeight(double height);

    // main_window_lifecycle.cpp
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void FormResize();
    void UpdateImageInfoStripVisibility();
    void RunStartProcedure(bool updateCheckEnabled, bool walkthroughEnabled);

    // Every widget, filled by the layout code; the flows get their parts.
    std::unique_ptr<TMainWindowWidgets> FW;
    bool FStartupFailed = false;
    QString FUpgradeCopy; // the library as it was before this start upgraded it
    bool FRepeatedFormShow = false;
    TAppSettings *FAppSettings = nullptr;
    TPreferences FPreferences;
    // Film filter controls, persisted in this order.
    QList<QWidget *> FPersistentControls;
    bool FUnattendedClose = false;
    bool FCameraUsed = false;

    // main_window_controllers.cpp
    void CreateControllers();
    void LendSharedWidgets();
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
    TConvertNegativesController *FConvertNegatives = nullptr;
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
