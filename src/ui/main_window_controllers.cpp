// The flows' controllers: what each is lent and how the window routes
// between them.
#include "ui/main_window.h"

#include "ui/camera_import_controller.h"
#include "ui/camera_setup_controller.h"
#include "ui/dialog_prompts.h"
#include "ui/file_import_controller.h"
#include "ui/film_list_controller.h"
#include "ui/frame_grid_controller.h"
#include "ui/roll_export_controller.h"

// Builds the dialog-based prompts on the first call only, then hands back that same object on
// every later call.
TUserPrompts &THalvexMainForm::Prompts()
{
    if (!FPrompts)
        FPrompts = std::make_unique<TDialogPrompts>();
    return *FPrompts;
}

// The order of creation matters: the film list controller takes the frame grid controller, and the
// roll export controller and the import services take the film list controller, so each must exist
// before the next. CameraClasses is dereferenced, so it must already be set.
void THalvexMainForm::CreateControllers()
{
    TFrameGridWidgets frameWidgets;
    frameWidgets.sgFrames = sgFrames;
    frameWidgets.lbFrameRoll = lbFrameRoll;
    frameWidgets.imgImageInfoFlash = imgImageInfoFlash;
    frameWidgets.lbImageInfoExpModeLetter = lbImageInfoExpModeLetter;
    frameWidgets.lbImageInfo = lbImageInfo;
    frameWidgets.lbImageInfoFlashExpComp = lbImageInfoFlashExpComp;
    frameWidgets.lbImageInfoFlashMode = lbImageInfoFlashMode;
    frameWidgets.actIncludeFrame = actIncludeFrame;
    frameWidgets.actExcludeFrame = actExcludeFrame;
    frameWidgets.actReparseFilm = actReparseFilm;
    frameWidgets.actReparseAllFilmsFromCamera = actReparseAllFilmsFromCamera;
    frameWidgets.popupMenu_Frames = popupMenu_Frames;
    // Prompts are lent as a callable, not as an object, so the dialog prompts are built only when
    // a controller first asks for them.
    FFrames = new TFrameGridController(frameWidgets, dbConnFilmData, *CameraClasses,
                                       [this]() -> TUserPrompts & { return Prompts(); }, this);

    TFilmListWidgets filmWidgets;
    filmWidgets.sgFilms = sgFilms;
    filmWidgets.expFilms = expFilms;
    filmWidgets.ebRollNotes = ebRollNotes;
    filmWidgets.cbFilmFilterLimitByCamera = cbFilmFilterLimitByCamera;
    filmWidgets.cbFilmFilterCameraType = cbFilmFilterCameraType;
    filmWidgets.cbFilmFilterImportedAfter = cbFilmFilterImportedAfter;
    filmWidgets.deFilmFilterImportDateAfter = deFilmFilterImportDateAfter;
    filmWidgets.cbFilmFilterImportedBefore = cbFilmFilterImportedBefore;
    filmWidgets.deFilmFilterImportDateBefore = deFilmFilterImportDateBefore;
    filmWidgets.actArchiveSelectedFilm = actArchiveSelectedFilm;
    filmWidgets.actArchiveSelectedFilmAndEarlier = actArchiveSelectedFilmAndEarlier;
    filmWidgets.actUnarchiveFilms = actUnarchiveFilms;
    filmWidgets.actExportSelectedRoll = actExportSelectedRoll;
    // The two re-analysis actions are lent to both the frame grid and the film list controllers,
    // so either one may change their state.
    filmWidgets.actReparseFilm = actReparseFilm;
    filmWidgets.actReparseAllFilmsFromCamera = actReparseAllFilmsFromCamera;
    filmWidgets.popupMenu_Films = popupMenu_Films;
    FFilms = new TFilmListController(filmWidgets, dbConnFilmData, *CameraClasses, *FFrames, this);

    FRollExport = new TRollExportController(actExportSelectedRoll, dbConnFilmData, *FFilms, this);

    // One set of services is filled here and handed to the camera import, file import and camera
    // setup controllers.
    FImportServices.FilmDB = dbConnFilmData;
    FImportServices.Classes = CameraClasses.get();
    FImportServices.Port = FSerialPort.get();
    FImportServices.Settings = FAppSettings;
    // Returns FSettingsForm as it is at the moment of the call, so a settings form that is created
    // later is still reached.
    FImportServices.Preferences = [this] { return FSettingsForm; };
    // Goes through Prompts(), so the shared dialog prompts are created lazily, just as for the
    // frame grid.
    FImportServices.Prompts = [this]() -> TUserPrompts & { return Prompts(); };
    FImportServices.Films = FFilms;
    FImportServices.DialogParent = this;

    TCameraImportWidgets importWidgets;
    importWidgets.actImportData = actImportData;
    importWidgets.actImportDataFromFile = actImportDataFromFile;
    importWidgets.actImportDataFromFolder = actImportDataFromFolder;
    importWidgets.bbShowFilmFilters = bbShowFilmFilters;
    importWidgets.pbFilmImport = pbFilmImport;
    importWidgets.aniFilmImport = aniFilmImport;
    importWidgets.actCameraSetup = actCameraSetup;
    FCameraImport = new TCameraImportController(importWidgets, FImportServices, this);

    TFileImportWidgets fileWidgets;
    // The file and folder import actions and the import progress bar are lent to both import
    // controllers.
    fileWidgets.actImportDataFromFile = actImportDataFromFile;
    fileWidgets.actImportDataFromFolder = actImportDataFromFolder;
    fileWidgets.pbFilmImport = pbFilmImport;
    FFileImport = new TFileImportController(fileWidgets, FImportServices, this);

    TCameraSetupWidgets setupWidgets;
    setupWidgets.actCameraSetup = actCameraSetup;
    setupWidgets.bbCameraSetup = bbCameraSetup;
    setupWidgets.actImportData = actImportData;
    // The setup controller asks whether a sync task is active through this callable, so the answer
    // is read at the time it asks.
    FCameraSetup = new TCameraSetupController(setupWidgets, FImportServices, [this] { return IsSyncTaskActive(); },
                                              this);
}
