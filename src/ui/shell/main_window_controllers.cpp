// The flows' controllers: what each is lent and how the window routes
// between them.
#include "ui/shell/main_window.h"

#include "ui/import/camera_import_controller.h"
#include "ui/camera_setup/camera_setup_controller.h"
#include "ui/scans/contact_sheet_controller.h"
#include "ui/controls/ani_callout.h"
#include "ui/prompts/dialog_prompts.h"
#include "ui/scans/embed_controller.h"
#include "ui/shell/film_selection.h"
#include "ui/import/file_import_controller.h"
#include "ui/metadata/film_data_controller.h"
#include "ui/library/film_list_controller.h"
#include "ui/metadata/frame_edit_controller.h"
#include "ui/library/frame_grid_controller.h"
#include "ui/geotag/geotag_controller.h"
#include "ui/scans/image_roll_controller.h"
#include "ui/metadata/metadata_controller.h"
#include "ui/logged_rolls/new_roll_controller.h"
#include "ui/prompts/prompts_forwarder.h"
#include "ui/controls/grid_ex.h"
#include "ui/help/help_menu_controller.h"
#include "ui/library/roll_export_controller.h"
#include "ui/controls/scroll_list_box.h"

#include "app/app_settings.h"
#include "app/library/sql_grid_model.h"
#include "images/image_manager.h"

#include <QAction>
#include <QMenu>

namespace {

// The film and frame side of the window as the image roll sees it.
class TFilmSideOfWindow : public QObject, public TImageRollFilmSide {
public:
    TFilmSideOfWindow(TFilmListController &Films, TFrameGridController &Frames, TMetadataController &Metadata,
                      QObject *Parent)
        : QObject(Parent), FFilms(Films), FFrames(Frames), FMetadata(Metadata)
    {
    }

    qint64 SelectedFilmID() const override
    {
        return FFilms.SelectedFilm().value(QStringLiteral("id")).toLongLong();
    }
    QList<qint32> IncludedFrameIDs() const override { return FFrames.IncludedFrameIDs(); }
    int FrameRowCount() const override { return FFrames.Model()->rowCount(); }
    void SelectFrameRow(int Row) override { FFrames.SelectFrameRow(Row); }
    void FilmDataChanged() override { FFilms.RefreshSelectedFilm(); }
    void ReloadFrames(int KeepRow) override { FFrames.ReloadFrames(KeepRow); }
    void RequireReEmbed() override { FMetadata.RequireReEmbed(); }

private:
    TFilmListController &FFilms;
    TFrameGridController &FFrames;
    TMetadataController &FMetadata;
};

// The selection as the film list and the frame grid publish it.
class TWindowFilmSelection : public TFilmSelection {
public:
    TWindowFilmSelection(TFilmListController &Films, TFrameGridController &Frames, QObject *Parent)
        : TFilmSelection(Parent), FFilms(Films), FFrames(Frames)
    {
        connect(&Films, &TFilmListController::FilmSelected, this, &TFilmSelection::FilmSelected);
    }

    QSqlRecord SelectedFilm() const override { return FFilms.SelectedFilm(); }
    int SelectedFrameRow() const override { return FFrames.SelectedFrameRow(); }
    QList<qint32> IncludedFrameIDs() const override { return FFrames.IncludedFrameIDs(); }
    void RefreshSelectedFilm() override { FFilms.RefreshSelectedFilm(); }
    void ReloadFrames(int KeepRow) override { FFrames.ReloadFrames(KeepRow); }

private:
    TFilmListController &FFilms;
    TFrameGridController &FFrames;
};

} // namespace

TUserPrompts &THalvexMainForm::Prompts()
{
    if (!FPrompts)
        FPrompts = std::make_unique<TDialogPrompts>();
    return *FPrompts;
}

void THalvexMainForm::CreateControllers()
{
    TFrameGridWidgets frameWidgets;
    frameWidgets.sgFrames = sgFrames;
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
    FPromptsForwarder = std::make_unique<TPromptsForwarder>([this]() -> TUserPrompts & { return Prompts(); });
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
    filmWidgets.actReparseFilm = actReparseFilm;
    filmWidgets.actReparseAllFilmsFromCamera = actReparseAllFilmsFromCamera;
    filmWidgets.popupMenu_Films = popupMenu_Films;
    FFilms = new TFilmListController(filmWidgets, dbConnFilmData, *CameraClasses, *FFrames, this);
    FSelection = new TWindowFilmSelection(*FFilms, *FFrames, this);

    // The image roll: scans paired with the included frames, the preview.
    FImageManager = new TImageManager(this);
    TImageRollWidgets rollWidgets;
    rollWidgets.lbFrameRoll = lbFrameRoll;
    rollWidgets.imgPreview = imgPreview;
    rollWidgets.imgNoImageSelected = imgNoImageSelected;
    rollWidgets.layout_Transformations = layout_Transformations;
    rollWidgets.layout_ApplyTransformations = layout_ApplyTransformations;
    rollWidgets.bbRotateImageCCW = bbRotateImageCCW;
    rollWidgets.bbRotateImageCW = bbRotateImageCW;
    rollWidgets.bbApplyTransformations = bbApplyTransformations;
    rollWidgets.bbCancelTransformations = bbCancelTransformations;
    rollWidgets.actLoadImages = actLoadImages;
    rollWidgets.actMoveImageToTop = actMoveImageToTop;
    rollWidgets.actMoveImageUp = actMoveImageUp;
    rollWidgets.actMoveImageDown = actMoveImageDown;
    rollWidgets.actMoveImageToBottom = actMoveImageToBottom;
    rollWidgets.actSortImagesByFilename = actSortImagesByFilename;
    rollWidgets.actSortImagesByFileDate = actSortImagesByFileDate;
    rollWidgets.actExcludeImages = actExcludeImages;
    rollWidgets.actCopyMetadataAcrossImages = actCopyMetadataAcrossImages;
    rollWidgets.actEmbedImageMetadata = actEmbedImageMetadata;
    rollWidgets.popupMenu_FrameRoll = popupMenu_FrameRoll;
    rollWidgets.actReverseImageOrder = actReverseImageOrder;
    rollWidgets.actStartAtFrame = actStartAtFrame;
    rollWidgets.layoutMismatchBar = layoutMismatchBar;
    rollWidgets.lbMismatchBar = lbMismatchBar;
    rollWidgets.bbResolveMismatch = bbResolveMismatch;
    rollWidgets.lbPairedFrame = lbPairedFrame;
    // The metadata panel; it owns the rule that clears the embedded state.
    TMetadataWidgets metaWidgets;
    metaWidgets.MetadataTabControl = MetadataTabControl;
    metaWidgets.ebMetaTitle = ebMetaTitle;
    metaWidgets.moMetaDescription = moMetaDescription;
    metaWidgets.moKeywords = moKeywords;
    metaWidgets.deFrameDate = deFrameDate;
    metaWidgets.teFrameTime = teFrameTime;
    metaWidgets.cbTimestampWholeRoll = cbTimestampWholeRoll;
    metaWidgets.moMetaSublocation = moMetaSublocation;
    metaWidgets.ebMetaCity = ebMetaCity;
    metaWidgets.ebMetaCountry = ebMetaCountry;
    metaWidgets.ebMetaState = ebMetaState;
    metaWidgets.ebMetaLatitude = ebMetaLatitude;
    metaWidgets.ebMetaLongitude = ebMetaLongitude;
    metaWidgets.ebMetaAuthorName = ebMetaAuthorName;
    metaWidgets.moMetaCopyright = moMetaCopyright;
    metaWidgets.ebMetaCreditLine = ebMetaCreditLine;
    metaWidgets.moMetaContactInfo = moMetaContactInfo;
    metaWidgets.cbApplyAuthorToWholeRoll = cbApplyAuthorToWholeRoll;
    metaWidgets.bbSaveAuthorAsDefault = bbSaveAuthorAsDefault;
    metaWidgets.sgFrames = sgFrames;
    metaWidgets.lbFrameRoll = lbFrameRoll;
    metaWidgets.bbEmbed = bbEmbed;
    metaWidgets.AniRectLoader = AniRectLoader;
    metaWidgets.actCopyMetadataAcrossImages = actCopyMetadataAcrossImages;
    metaWidgets.actEmbedImageMetadata = actEmbedImageMetadata;
    FMetadata = new TMetadataController(metaWidgets, dbConnFilmData, *FAppSettings, *FFilms, *FFrames,
                                        [this]() -> TUserPrompts & { return Prompts(); }, this);

    FFilmData = new TFilmDataController(MetadataTabControl, dbConnFilmData,
                                        [this]() -> TUserPrompts & { return Prompts(); }, this);
    FFilmData->OnChanged = [this] { FMetadata->ShowReEmbedNeeded(); };
    connect(FFilms, &TFilmListController::FilmSelected, FFilmData,
            [this](const QSqlRecord &Film) { FFilmData->FilmSelected(Film); });

    // Shooting data of hand-logged frames, beside the film's own data.
    FFrameEdit = new TFrameEditController(MetadataTabControl, dbConnFilmData,
                                          [this]() -> TUserPrompts & { return Prompts(); }, this);
    FFrameEdit->OnChanged = [this] {
        FFrames->RefreshFrameValues();
        FFrames->UpdateFrameDetails();
        FMetadata->ShowReEmbedNeeded();
    };
    connect(FFilms, &TFilmListController::FilmSelected, FFrameEdit,
            [this](const QSqlRecord &Film) { FFrameEdit->FilmSelected(Film); });

    auto *filmSide = new TFilmSideOfWindow(*FFilms, *FFrames, *FMetadata, this);
    FImageRoll = new TImageRollController(rollWidgets, *filmSide, *FImageManager, dbConnFilmData,
                                          *FPromptsForwarder, this);
    connect(FFilms, &TFilmListController::FilmSelected, FImageRoll, [this] { FImageRoll->FilmSelected(); });
    FMetadata->PairedFrameIDs = [this] { return FImageRoll->Pairing().FrameIDs(); };
    // Frames read again (inclusion, re-analysis, edits): the tiles' labels follow.
    connect(FFrames->Model(), &QAbstractItemModel::modelReset, FImageRoll, &TImageRollController::RefreshPairing);
    FFrames->OnFrameSelected = [this](int Row, bool Included) {
        FMetadata->FrameSelected();
        FFrameEdit->FrameSelected(FFrames->FrameIDAt(Row));
        FImageRoll->SelectImageForFrameRow(Row, Included);
    };
    const auto includeSelectedFrame = [this](bool Include) {
        const int row = FFrames->SelectedFrameRow();
        if (row >= 0)
            FImageRoll->SetFrameIncluded(FFrames->FrameIDAt(row), Include, row);
    };
    for (QAction *action : {actIncludeFrame, actExcludeFrame, actIncludeAllFrames, actExcludeAllFrames})
        action->setEnabled(true);
    connect(actIncludeFrame, &QAction::triggered, this, [includeSelectedFrame] { includeSelectedFrame(true); });
    connect(actExcludeFrame, &QAction::triggered, this, [includeSelectedFrame] { includeSelectedFrame(false); });
    connect(actIncludeAllFrames, &QAction::triggered, this, [this] { FImageRoll->SetAllFramesIncluded(true); });
    connect(actExcludeAllFrames, &QAction::triggered, this, [this] { FImageRoll->SetAllFramesIncluded(false); });

    TEmbedWidgets embedWidgets;
    embedWidgets.actEmbedImageMetadata = actEmbedImageMetadata;
    embedWidgets.bbEmbed = bbEmbed;
    embedWidgets.pbEmbed = pbEmbed;
    embedWidgets.AniRectLoader = AniRectLoader;
    embedWidgets.sgFrames = sgFrames;
    embedWidgets.lbFrameRoll = lbFrameRoll;
    embedWidgets.LockedActions = {actImportData, actNewRoll, actImportDataFromFile, actImportDataFromFolder, actReparseFilm,
                                  actReparseAllFilmsFromCamera, actArchiveSelectedFilm,
                                  actArchiveSelectedFilmAndEarlier, actUnarchiveFilms, actLoadImages,
                                  actMoveImageToTop, actMoveImageUp, actMoveImageDown, actMoveImageToBottom,
                                  actSortImagesByFilename, actSortImagesByFileDate, actExcludeImages,
                                  actReverseImageOrder, actStartAtFrame,
                                  actCopyMetadataAcrossImages, actIncludeFrame, actExcludeFrame, actContactSheet,
                                  actIncludeAllFrames, actExcludeAllFrames, actGeotagFromGpx};
    embedWidgets.LockedWidgets = {sgFilms, sgFrames, lbFrameRoll, bbShowFilmFilters, crFilmFilter, bbResolveMismatch,
                                  MetadataTabControl, layout_Transformations};
    FEmbed = new TEmbedController(
        embedWidgets, *FSelection, *FImageRoll, dbConnFilmData, *CameraClasses,
        [this]() -> TUserPrompts & { return Prompts(); },
        [this] { return FPreferences.BackupImagesBeforeEmbedding; }, this);
    FEmbed->SetStockKeywordEnabled([this] { return FPreferences.EmbedFilmStockKeyword; });
    FEmbed->SetSidecarNaming([this] { return FPreferences.RawSidecarNaming; });

    FNewRoll = new TNewRollController(actNewRoll, dbConnFilmData, *FFilms,
                                      [this]() -> TUserPrompts & { return Prompts(); }, this);
    FRollExport = new TRollExportController(actExportSelectedRoll, dbConnFilmData, *FSelection, this);
    FGeotag = new TGeotagController(actGeotagFromGpx, dbConnFilmData, *FSelection, this);
    FGeotag->OnFilmChanged = [this] { FMetadata->ShowReEmbedNeeded(); };
    FGeotag->Prompts = [this]() -> TUserPrompts & { return Prompts(); };
    // Offered while the selected film has scans in the roll and no embedding
    // rewrites them; checked again after the roll's loads and exclusions, and
    // whenever a menu that holds it opens.
    FContactSheet = new TContactSheetController(actContactSheet, dbConnFilmData, *FSelection, *FImageRoll,
                                                [this] { return FEmbed && FEmbed->IsRunning(); }, this);
    const auto updateContactSheet = [this] { FContactSheet->UpdateEnabled(); };
    connect(FFilms, &TFilmListController::FilmSelected, FContactSheet, updateContactSheet);
    for (QAction *rollChange : {actLoadImages, actExcludeImages})
        connect(rollChange, &QAction::triggered, FContactSheet, updateContactSheet);
    connect(mnuFile, &QMenu::aboutToShow, FContactSheet, updateContactSheet);
    connect(popupMenu_Films, &QMenu::aboutToShow, FContactSheet, updateContactSheet);

    FImportServices.FilmDB = dbConnFilmData;
    FImportServices.Classes = CameraClasses.get();
    FImportServices.Port = FSerialPort.get();
    FImportServices.Settings = FAppSettings;
    FImportServices.Preferences = &FPreferences;
    FImportServices.Prompts = [this]() -> TUserPrompts & { return Prompts(); };
    FImportServices.Films = FFilms;
    FImportServices.DialogParent = this;

    TCameraImportWidgets importWidgets;
    importWidgets.actImportData = actImportData;
    importWidgets.actImportDataFromFile = actImportDataFromFile;
    importWidgets.actImportDataFromFolder = actImportDataFromFolder;
    importWidgets.bbShowFilmFilters = bbShowFilmFilters;
    importWidgets.pbFilmImport = pbFilmImport;
    importWidgets.bbCancelImport = bbCancelImport;
    importWidgets.aniFilmImport = aniFilmImport;
    importWidgets.lbImportProgress = lbImportProgress;
    importWidgets.actCameraSetup = actCameraSetup;
    FCameraImport = new TCameraImportController(importWidgets, FImportServices, this);

    TFileImportWidgets fileWidgets;
    fileWidgets.actImportDataFromFile = actImportDataFromFile;
    fileWidgets.actImportDataFromFolder = actImportDataFromFolder;
    fileWidgets.pbFilmImport = pbFilmImport;
    FFileImport = new TFileImportController(fileWidgets, FImportServices, this);

    THelpMenuWidgets helpWidgets;
    helpWidgets.actWatchVideoTutorials = actWatchVideoTutorials;
    helpWidgets.actGetMoreInformation = actGetMoreInformation;
    helpWidgets.actBuyAdapter = actBuyAdapter;
    helpWidgets.actTroubleshooting = actTroubleshooting;
    helpWidgets.actSuggestImprovement = actSuggestImprovement;
    helpWidgets.actLegalInformation = actLegalInformation;
    helpWidgets.actCheckForUpdates = actCheckForUpdates;
    helpWidgets.actAbout = actAbout;
    FHelp = new THelpMenuController(
        helpWidgets, *FAppSettings, [this]() -> TUserPrompts & { return Prompts(); },
        [this](bool automatic) { CheckForUpdates(automatic); }, this);
    TCameraSetupWidgets setupWidgets;
    setupWidgets.actCameraSetup = actCameraSetup;
    setupWidgets.bbCameraSetup = bbCameraSetup;
    setupWidgets.actImportData = actImportData;
    FCameraSetup = new TCameraSetupController(setupWidgets, FImportServices, [this] { return IsTaskRunning(); },
                                              this);
}
