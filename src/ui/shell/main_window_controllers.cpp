// The flows' controllers: what each is lent and how the window routes
// between them.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_widgets.h"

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
#include "ui/negatives/convert_negatives_controller.h"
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
    // Holds references only, so the three controllers must outlive this object; parenting it to
    // the window, as CreateControllers does, keeps it alive no longer than they are.
    TFilmSideOfWindow(TFilmListController &Films, TFrameGridController &Frames, TMetadataController &Metadata,
                      QObject *Parent)
        : QObject(Parent), FFilms(Films), FFrames(Frames), FMetadata(Metadata)
    {
    }

    qint64 SelectedFilmID() const override
    {
        // With no film selected the record has no "id" field, and the invalid QVariant that
        // value() returns converts to 0.
        return FFilms.SelectedFilm().value(QStringLiteral("id")).toLongLong();
    }
    QList<qint32> IncludedFrameIDs() const override { return FFrames.IncludedFrameIDs(); }
    // Counts every row of the grid's model, included or not, unlike IncludedFrameIDs.
    int FrameRowCount() const override { return FFrames.Model()->rowCount(); }
    void SelectFrameRow(int Row) override { FFrames.SelectFrameRow(Row); }
    void FilmDataChanged() override { FFilms.RefreshSelectedFilm(); }
    void ReloadFrames(int KeepRow) override { FFrames.ReloadFrames(KeepRow); }
    // Frame and roll edits made from the image roll reach the metadata panel through this call,
    // which clears or flags the embedded state.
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
        // Signal-to-signal forwarding: each FilmSelected from the film list is re-emitted by this
        // object, so listeners of TFilmSelection hear every selection.
        connect(&Films, &TFilmListController::FilmSelected, this, &TFilmSelection::FilmSelected);
    }

    QSqlRecord SelectedFilm() const override { return FFilms.SelectedFilm(); }
    int SelectedFrameRow() const override { return FFrames.SelectedFrameRow(); }
    QSqlRecord SelectedFrame() const override
    {
        // The grid's row may be -1 or stale after a reload, so it is checked against the model's
        // current row count; either case yields an empty record instead of reading out of range.
        const int row = FFrames.SelectedFrameRow();
        return row >= 0 && row < FFrames.Model()->rowCount() ? FFrames.Model()->Record(row) : QSqlRecord();
    }
    QList<qint32> IncludedFrameIDs() const override { return FFrames.IncludedFrameIDs(); }
    void RefreshSelectedFilm() override { FFilms.RefreshSelectedFilm(); }
    void ReloadFrames(int KeepRow) override { FFrames.ReloadFrames(KeepRow); }
    void RefreshFrameValues() override { FFrames.RefreshFrameValues(); }

private:
    TFilmListController &FFilms;
    TFrameGridController &FFrames;
};

} // namespace

// Created on first use; every controller gets a lambda that calls this method instead of a
// reference, so none of them needs the prompts object to exist at construction.
TUserPrompts &THalvexMainForm::Prompts()
{
    if (!FPrompts)
        FPrompts = std::make_unique<TDialogPrompts>();
    return *FPrompts;
}

// A widget is declared in the struct of the flow that owns it; these are the
// ones another flow also drives.
void THalvexMainForm::LendSharedWidgets()
{
    // Copies pointers from the owning flow's struct into a borrower's, so it must run after the
    // layout has created these widgets and before any controller reads them; a later reassignment
    // in the owner would not reach the borrower.
    TMainWindowWidgets &w = *FW;
    // Re-analysis is the frame grid's; the film list offers it for the selected film.
    w.Films.actReparseFilm = w.Frames.actReparseFilm;
    w.Films.actReparseAllFilmsFromCamera = w.Frames.actReparseAllFilmsFromCamera;
    // The metadata panel's roll-wide save and copy fly between these.
    w.Metadata.sgFrames = w.Frames.sgFrames;
    w.Metadata.lbFrameRoll = w.ImageRoll.lbFrameRoll;
    w.Metadata.bbEmbed = w.Embed.bbEmbed;
    w.Metadata.AniRectLoader = w.Embed.AniRectLoader;
    w.Metadata.actEmbedImageMetadata = w.Embed.actEmbedImageMetadata;
    w.Embed.sgFrames = w.Frames.sgFrames;
    w.Embed.lbFrameRoll = w.ImageRoll.lbFrameRoll;
    // The roll's popup menu holds copying and embedding.
    w.ImageRoll.actCopyMetadataAcrossImages = w.Metadata.actCopyMetadataAcrossImages;
    w.ImageRoll.actEmbedImageMetadata = w.Embed.actEmbedImageMetadata;
    // A camera import and a file import share the port's actions and the bar.
    w.CameraImport.actImportDataFromFile = w.FileImport.actImportDataFromFile;
    w.CameraImport.actImportDataFromFolder = w.FileImport.actImportDataFromFolder;
    w.CameraImport.actCameraSetup = w.CameraSetup.actCameraSetup;
    w.CameraImport.bbShowFilmFilters = w.Shell.bbShowFilmFilters;
    // The file import reports its progress on the camera import's overlay bar, which sits on the
    // toolbar's import button.
    w.FileImport.pbFilmImport = w.CameraImport.pbFilmImport;
    w.CameraSetup.actImportData = w.CameraImport.actImportData;
}

// Order matters throughout: the frame grid first, because the film list, the selection and the
// image roll take it; the selection before the metadata panel, export, geotag and embed
// controllers; the image roll before the embed and contact sheet controllers; and the import
// services only once FFilms exists.
void THalvexMainForm::CreateControllers()
{
    LendSharedWidgets();
    // Wraps the same lazy Prompts() call for the image roll, which takes a prompts object rather
    // than a lambda.
    FPromptsForwarder = std::make_unique<TPromptsForwarder>([this]() -> TUserPrompts & { return Prompts(); });
    FFrames = new TFrameGridController(
        FW->Frames, dbConnFilmData, *CameraClasses, [this]() -> TUserPrompts & { return Prompts(); }, this);

    FFilms = new TFilmListController(FW->Films, dbConnFilmData, *CameraClasses, *FFrames, this);
    FSelection = new TWindowFilmSelection(*FFilms, *FFrames, this);

    FImageManager = new TImageManager(this);
    // The metadata panel; it owns the rule that clears the embedded state.
    FMetadata = new TMetadataController(FW->Metadata, dbConnFilmData, *FAppSettings, *FSelection,
                                        [this]() -> TUserPrompts & { return Prompts(); }, this);

    FFilmData = new TFilmDataController(
        FW->Metadata.MetadataTabControl, dbConnFilmData, [this]() -> TUserPrompts & { return Prompts(); }, this);
    // Editing the film's own data marks the embedded metadata as out of date.
    FFilmData->OnChanged = [this] { FMetadata->ShowReEmbedNeeded(); };
    // FFilmData is the context object, so this connection is dropped if that controller is
    // destroyed before the film list.
    connect(FFilms, &TFilmListController::FilmSelected, FFilmData,
            [this](const QSqlRecord &Film) { FFilmData->FilmSelected(Film); });

    // Shooting data of hand-logged frames, beside the film's own data.
    FFrameEdit = new TFrameEditController(
        FW->Metadata.MetadataTabControl, dbConnFilmData, [this]() -> TUserPrompts & { return Prompts(); }, this);
    // A hand-logged frame edit changes values shown in the grid and its detail strip, so both are
    // refreshed before the re-embed flag is raised.
    FFrameEdit->OnChanged = [this] {
        FFrames->RefreshFrameValues();
        FFrames->UpdateFrameDetails();
        FMetadata->ShowReEmbedNeeded();
    };
    connect(FFilms, &TFilmListController::FilmSelected, FFrameEdit,
            [this](const QSqlRecord &Film) { FFrameEdit->FilmSelected(Film); });

    // The image roll: scans paired with the included frames, the preview.
    auto *filmSide = new TFilmSideOfWindow(*FFilms, *FFrames, *FMetadata, this);
    FImageRoll =
        new TImageRollController(FW->ImageRoll, *filmSide, *FImageManager, dbConnFilmData, *FPromptsForwarder, this);
    connect(FFilms, &TFilmListController::FilmSelected, FImageRoll, [this] { FImageRoll->FilmSelected(); });
    // A callback instead of a copy: the metadata panel asks for the pairing each time, so it
    // always sees the roll's current state.
    FMetadata->PairedFrameIDs = [this] { return FImageRoll->Pairing().FrameIDs(); };
    // Frames read again (inclusion, re-analysis, edits): the tiles' labels follow.
    connect(FFrames->Model(), &QAbstractItemModel::modelReset, FImageRoll, &TImageRollController::RefreshPairing);
    // One frame selection fans out to three listeners: the metadata panel, the frame editor with
    // the frame's ID, and the image roll, which picks the scan paired with that row.
    FFrames->OnFrameSelected = [this](int Row, bool Included) {
        FMetadata->FrameSelected();
        FFrameEdit->FrameSelected(FFrames->FrameIDAt(Row));
        FImageRoll->SelectImageForFrameRow(Row, Included);
    };
    // A row below 0 means nothing is selected, and the action then does nothing; the row is passed
    // along so the roll can keep it.
    const auto includeSelectedFrame = [this](bool Include) {
        const int row = FFrames->SelectedFrameRow();
        if (row >= 0)
            FImageRoll->SetFrameIncluded(FFrames->FrameIDAt(row), Include, row);
    };
    // These four actions are turned on here, once their handlers exist.
    for (QAction *action : {FW->Frames.actIncludeFrame, FW->Frames.actExcludeFrame, FW->Shell.actIncludeAllFrames,
                            FW->Shell.actExcludeAllFrames})
        action->setEnabled(true);
    connect(FW->Frames.actIncludeFrame, &QAction::triggered, this,
            [includeSelectedFrame] { includeSelectedFrame(true); });
    connect(FW->Frames.actExcludeFrame, &QAction::triggered, this,
            [includeSelectedFrame] { includeSelectedFrame(false); });
    connect(FW->Shell.actIncludeAllFrames, &QAction::triggered, this,
            [this] { FImageRoll->SetAllFramesIncluded(true); });
    connect(FW->Shell.actExcludeAllFrames, &QAction::triggered, this,
            [this] { FImageRoll->SetAllFramesIncluded(false); });

    // Both the camera import and the camera setup note that the camera was used.
    for (QAction *cameraAction : {FW->CameraImport.actImportData, FW->CameraSetup.actCameraSetup})
        connect(cameraAction, &QAction::triggered, this, &THalvexMainForm::NoteCameraUsed);
    // The lists are stored in FW->Embed before TEmbedController is built from that struct, so they
    // must be filled first.
    FW->Embed.LockedActions = {FW->CameraImport.actImportData,
                               FW->Shell.actNewRoll,
                               FW->FileImport.actImportDataFromFile,
                               FW->FileImport.actImportDataFromFolder,
                               FW->Frames.actReparseFilm,
                               FW->Frames.actReparseAllFilmsFromCamera,
                               FW->Films.actArchiveSelectedFilm,
                               FW->Films.actArchiveSelectedFilmAndEarlier,
                               FW->Films.actUnarchiveFilms,
                               FW->ImageRoll.actLoadImages,
                               FW->ImageRoll.actMoveImageToTop,
                               FW->ImageRoll.actMoveImageUp,
                               FW->ImageRoll.actMoveImageDown,
                               FW->ImageRoll.actMoveImageToBottom,
                               FW->ImageRoll.actSortImagesByFilename,
                               FW->ImageRoll.actSortImagesByFileDate,
                               FW->ImageRoll.actExcludeImages,
                               FW->ImageRoll.actReverseImageOrder,
                               FW->ImageRoll.actStartAtFrame,
                               FW->Metadata.actCopyMetadataAcrossImages,
                               FW->Frames.actIncludeFrame,
                               FW->Frames.actExcludeFrame,
                               FW->Shell.actContactSheet,
                               FW->Shell.actIncludeAllFrames,
                               FW->Shell.actExcludeAllFrames,
                               FW->Shell.actGeotagFromGpx};
    FW->Embed.LockedWidgets = {FW->Films.sgFilms,
                               FW->Frames.sgFrames,
                               FW->ImageRoll.lbFrameRoll,
                               FW->Shell.bbShowFilmFilters,
                               FW->Shell.crFilmFilter,
                               FW->ImageRoll.bbResolveMismatch,
                               FW->Metadata.MetadataTabControl,
                               FW->ImageRoll.layout_Transformations};
    FEmbed = new TEmbedController(
        FW->Embed, *FSelection, *FImageRoll, dbConnFilmData, *CameraClasses,
        [this]() -> TUserPrompts & { return Prompts(); }, [this] { return FPreferences.BackupImagesBeforeEmbedding; },
        this);
    FEmbed->SetStockKeywordEnabled([this] { return FPreferences.EmbedFilmStockKeyword; });
    FEmbed->SetSidecarNaming([this] { return FPreferences.RawSidecarNaming; });

    FNewRoll = new TNewRollController(
        FW->Shell.actNewRoll, dbConnFilmData, *FFilms, [this]() -> TUserPrompts & { return Prompts(); }, this);
    FRollExport = new TRollExportController(FW->Films.actExportSelectedRoll, dbConnFilmData, *FSelection, this);
    FGeotag = new TGeotagController(FW->Shell.actGeotagFromGpx, dbConnFilmData, *FSelection, this);
    FGeotag->OnFilmChanged = [this] { FMetadata->ShowReEmbedNeeded(); };
    FGeotag->Prompts = [this]() -> TUserPrompts & { return Prompts(); };
    // Offered while the selected film has scans in the roll and no embedding
    // rewrites them; checked again after the roll's loads and exclusions, and
    // whenever a menu that holds it opens.
    FContactSheet = new TContactSheetController(
        FW->Shell.actContactSheet, dbConnFilmData, *FSelection, *FImageRoll,
        [this] { return FEmbed && FEmbed->IsRunning(); }, this);
    // The enabled state is recomputed on demand: at film selection, after loading or excluding
    // images, and as either menu opens.
    const auto updateContactSheet = [this] { FContactSheet->UpdateEnabled(); };
    connect(FFilms, &TFilmListController::FilmSelected, FContactSheet, updateContactSheet);
    for (QAction *rollChange : {FW->ImageRoll.actLoadImages, FW->ImageRoll.actExcludeImages})
        connect(rollChange, &QAction::triggered, FContactSheet, updateContactSheet);
    connect(FW->Shell.mnuFile, &QMenu::aboutToShow, FContactSheet, updateContactSheet);
    connect(FW->Films.popupMenu_Films, &QMenu::aboutToShow, FContactSheet, updateContactSheet);

    // After a conversion switches the roll, the image roll reloads for the selected film and the
    // embedded state is flagged.
    FConvertNegatives = new TConvertNegativesController(FW->Shell.actConvertNegatives, dbConnFilmData, *FSelection, this);
    FConvertNegatives->Prompts = [this]() -> TUserPrompts & { return Prompts(); };
    FConvertNegatives->OnRollSwitched = [this] {
        FImageRoll->FilmSelected();
        FMetadata->ShowReEmbedNeeded();
    };

    // One set of services shared by the camera import, file import and camera setup controllers;
    // it must be complete before they are constructed.
    FImportServices.FilmDB = dbConnFilmData;
    FImportServices.Classes = CameraClasses.get();
    FImportServices.Port = FSerialPort.get();
    FImportServices.Settings = FAppSettings;
    FImportServices.Preferences = &FPreferences;
    FImportServices.Prompts = [this]() -> TUserPrompts & { return Prompts(); };
    FImportServices.Films = FFilms;
    FImportServices.DialogParent = this;

    FCameraImport = new TCameraImportController(FW->CameraImport, FImportServices, this);
    FFileImport = new TFileImportController(FW->FileImport, FImportServices, this);

    FHelp = new THelpMenuController(
        FW->Help, *FAppSettings, [this]() -> TUserPrompts & { return Prompts(); },
        [this](bool automatic) { CheckForUpdates(automatic); }, this);
    // Camera setup asks the window whether a task is running before it acts.
    FCameraSetup = new TCameraSetupController(
        FW->CameraSetup, FImportServices, [this] { return IsTaskRunning(); }, this);
}
