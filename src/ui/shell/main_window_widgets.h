#pragma once

#include "ui/camera_setup/camera_setup_controller.h"
#include "ui/help/help_menu_controller.h"
#include "ui/import/camera_import_controller.h"
#include "ui/import/file_import_controller.h"
#include "ui/library/film_list_controller.h"
#include "ui/library/frame_grid_controller.h"
#include "ui/metadata/metadata_controller.h"
#include "ui/scans/embed_controller.h"
#include "ui/scans/image_roll_controller.h"

class QAction;
class QMenu;
class QSplitter;
class QToolButton;
class QWidget;
class TAniCallout;
class TExpander;

// What only the window itself drives: its panels, dividers and menus, the
// toolbar buttons that stand for a flow's action, and the actions of flows
// that are lent nothing but their action.
struct TShellWidgets {
    // Toolbar
    QWidget *TopToolbar = nullptr;
    QToolButton *bbImportFilms = nullptr;
    QToolButton *bbShowFilmFilters = nullptr;
    QToolButton *bbLoadImageFiles = nullptr;
    QWidget *layout_ImageOrder = nullptr;
    QToolButton *bbMoveImageToTop = nullptr;
    QToolButton *bbMoveImageUp = nullptr;
    QToolButton *bbMoveImageDown = nullptr;
    QToolButton *bbMoveImageToBottom = nullptr;
    QWidget *Layout_TopRightButtons = nullptr;
    QToolButton *bbSettings = nullptr;

    // Panels and dividers
    QWidget *LeftPanel = nullptr;
    QSplitter *BodySplitter = nullptr;      // left panel | image roll and preview
    QSplitter *LeftPanelSplitter = nullptr; // films above, frames and metadata below
    QSplitter *FramesSplitter = nullptr;    // frames above, metadata below
    TExpander *expMetadata = nullptr;
    QSplitter *FrameRollSplitter = nullptr; // image roll | preview
    QWidget *PreviewPane = nullptr;
    QWidget *layoutImageInfoStrip = nullptr;
    TAniCallout *crFilmFilter = nullptr;

    // Actions
    QAction *actNewRoll = nullptr;
    QAction *actGeotagFromGpx = nullptr;
    QAction *actContactSheet = nullptr;
    QAction *actFindFilms = nullptr; // opens the film filter
    QAction *actConvertNegatives = nullptr;
    QAction *actPreferences = nullptr;
    QAction *actQuit = nullptr;
    QAction *actShowWalkthrough = nullptr;
    QAction *actIncludeAllFrames = nullptr;
    QAction *actExcludeAllFrames = nullptr;

    // Menus
    QMenu *mnuHalvex = nullptr;
    QMenu *mnuFile = nullptr;
    QMenu *mnuImportFromDisk = nullptr;
    QMenu *mnuImages = nullptr;
    QMenu *mnuSortImages = nullptr;
    QMenu *mnuHelp = nullptr;
};

// Every widget of the main window, each declared once: in the struct of the
// flow that drives it, or in the shell's. The layout code fills them; a flow
// that also drives another flow's widget is lent it in LendSharedWidgets.
struct TMainWindowWidgets {
    TShellWidgets Shell;
    TFilmListWidgets Films;
    TFrameGridWidgets Frames;
    TImageRollWidgets ImageRoll;
    TMetadataWidgets Metadata;
    TEmbedWidgets Embed;
    TCameraImportWidgets CameraImport;
    TFileImportWidgets FileImport;
    THelpMenuWidgets Help;
    TCameraSetupWidgets CameraSetup;
};
