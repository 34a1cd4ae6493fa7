// Actions, the main menu and the popup menus. An action stays disabled until
// the flow behind it exists; the flow's file enables it and connects it.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_widgets.h"

#include "ui/shell/settings_form.h"
#include "ui/ui_icons.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace {

// Builds one entry of the window's action set. Passing the window as owner makes Qt delete the
// action with it, and the objectName lets tests reach it with findChild. Only actFindFilms,
// actPreferences and actQuit pass enabled as true below; every other action starts disabled.
QAction *MakeAction(QObject *owner, const char *name, const QString &caption, const QString &icon = {},
                    bool enabled = false)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    // Keeps the action where the menus put it. Qt's default text-heuristic role would move entries
    // captioned like "Preferences", "Quit" or "About" into the application menu on macOS.
    action->setMenuRole(QAction::NoRole);
    // An empty icon name means no icon, and HalvexIcon is not called for it.
    if (!icon.isEmpty())
        action->setIcon(HalvexIcon(icon));
    action->setEnabled(enabled);
    return action;
}

} // namespace

// Must run first in the constructor. BuildLayout, CreateMenus, CreatePopupMenus and
// AssignShortcuts all read the action pointers stored in FW here, and any of them running earlier
// would find them null. Only Preferences and Quit are connected in this file.
void THalvexMainForm::CreateActions()
{
    // Film import
    FW->CameraImport.actImportData =
        MakeAction(this, "actImportData", QStringLiteral("Import Data"), QStringLiteral("import"));
    FW->FileImport.actImportDataFromFile =
        MakeAction(this, "actImportDataFromFile", QStringLiteral("Choose a File..."));
    FW->FileImport.actImportDataFromFolder =
        MakeAction(this, "actImportDataFromFolder", QStringLiteral("Choose a Folder..."));
    FW->Shell.actNewRoll = MakeAction(this, "actNewRoll", QStringLiteral("New Roll..."));
    FW->Frames.actReparseFilm = MakeAction(this, "actReparseFilm", QStringLiteral("Re-analyze Selected Film"));
    FW->Frames.actReparseAllFilmsFromCamera =
        MakeAction(this, "actReparseAllFilmsFromCamera", QStringLiteral("Re-analyze All Films"));

    // Film list
    FW->Films.actArchiveSelectedFilm =
        MakeAction(this, "actArchiveSelectedFilm", QStringLiteral("Archive Selected Film"));
    // A fixed caption: the menu does not grow with the roll's name.
    FW->Films.actArchiveSelectedFilmAndEarlier =
        MakeAction(this, "actArchiveSelectedFilmAndEarlier", QStringLiteral("Archive This and Earlier Films"));
    FW->Films.actUnarchiveSelectedFilm =
        MakeAction(this, "actUnarchiveSelectedFilm", QStringLiteral("Unarchive Selected Film"));
    FW->Films.actUnarchiveFilms = MakeAction(this, "actUnarchiveFilms", QStringLiteral("Unarchive All Films"));
    FW->Films.actExportSelectedRoll = MakeAction(this, "actExportSelectedRoll", QStringLiteral("Export Selected Roll"));
    FW->Shell.actGeotagFromGpx = MakeAction(this, "actGeotagFromGpx", QStringLiteral("Geotag from GPX Log..."));
    FW->Shell.actContactSheet = MakeAction(this, "actContactSheet", QStringLiteral("Contact Sheet..."));
    FW->Shell.actFindFilms = MakeAction(this, "actFindFilms", QStringLiteral("Find Films..."), {}, true);
    FW->Shell.actConvertNegatives = MakeAction(this, "actConvertNegatives", QStringLiteral("Convert Negatives…"));

    // Image roll
    FW->ImageRoll.actLoadImages =
        MakeAction(this, "actLoadImages", QStringLiteral("Load Images"), QStringLiteral("images"));
    FW->ImageRoll.actMoveImageToTop =
        MakeAction(this, "actMoveImageToTop", QStringLiteral("Move to Top"), QStringLiteral("top"));
    FW->ImageRoll.actMoveImageUp = MakeAction(this, "actMoveImageUp", QStringLiteral("Move Up"), QStringLiteral("up"));
    FW->ImageRoll.actMoveImageDown =
        MakeAction(this, "actMoveImageDown", QStringLiteral("Move Down"), QStringLiteral("down"));
    FW->ImageRoll.actMoveImageToBottom =
        MakeAction(this, "actMoveImageToBottom", QStringLiteral("Move to Bottom"), QStringLiteral("bottom"));
    FW->ImageRoll.actSortImagesByFilename = MakeAction(this, "actSortImagesByFilename", QStringLiteral("By File Name"));
    FW->ImageRoll.actSortImagesByFileDate = MakeAction(this, "actSortImagesByFileDate", QStringLiteral("By File Date"));
    FW->ImageRoll.actExcludeImages = MakeAction(this, "actExcludeImages", QStringLiteral("Exclude from Embedding"));
    FW->ImageRoll.actReverseImageOrder = MakeAction(this, "actReverseImageOrder", QStringLiteral("Reverse Order"));
    FW->ImageRoll.actStartAtFrame = MakeAction(this, "actStartAtFrame", QStringLiteral("Start at Frame..."));
    // Without an explicit icon text, Qt derives one from the caption and strips a trailing "...".
    // This keeps the full caption on tool buttons.
    FW->ImageRoll.actStartAtFrame->setIconText(
        FW->ImageRoll.actStartAtFrame->text()); // a button keeps the dots: it asks first
    FW->Metadata.actCopyMetadataAcrossImages =
        MakeAction(this, "actCopyMetadataAcrossImages", QStringLiteral("Sync Metadata across Images"));
    // AssignShortcuts later rewrites the tooltips of six actions only. This one is not among them,
    // so the text set here stays.
    FW->Metadata.actCopyMetadataAcrossImages->setToolTip(
        QStringLiteral("Copies the metadata of the first selected image to the other selected images"));
    FW->Embed.actEmbedImageMetadata =
        MakeAction(this, "actEmbedImageMetadata", QStringLiteral("Embed Data"), QStringLiteral("embed"));

    // Frame grid
    FW->Frames.actIncludeFrame = MakeAction(this, "actIncludeFrame", QStringLiteral("Include"));
    FW->Frames.actExcludeFrame = MakeAction(this, "actExcludeFrame", QStringLiteral("Exclude"));
    // Both entries must be checkable for the exclusive group to show which one applies to the
    // current frame.
    FW->Frames.actIncludeFrame->setCheckable(true);
    FW->Frames.actExcludeFrame->setCheckable(true);
    // A QActionGroup is exclusive by default, so at most one of Include and Exclude is checked.
    // For example, with Include checked, triggering Exclude unchecks Include. The group is a child
    // of the window and goes with it.
    auto *inclusion = new QActionGroup(this);
    inclusion->addAction(FW->Frames.actIncludeFrame);
    inclusion->addAction(FW->Frames.actExcludeFrame);
    FW->Shell.actIncludeAllFrames = MakeAction(this, "actIncludeAllFrames", QStringLiteral("Include All"));
    FW->Shell.actExcludeAllFrames = MakeAction(this, "actExcludeAllFrames", QStringLiteral("Exclude All"));

    // Application
    FW->CameraSetup.actCameraSetup =
        MakeAction(this, "actCameraSetup", QStringLiteral("Camera Setup"), QStringLiteral("camera"));
    FW->Shell.actPreferences =
        MakeAction(this, "actPreferences", QStringLiteral("Preferences"), QStringLiteral("settings"), true);
    // The platform's standard Preferences key, so the binding can differ between systems or be
    // absent.
    FW->Shell.actPreferences->setShortcut(QKeySequence::Preferences);
    // Preferences belong to the window itself rather than to a flow, which is why this action is
    // wired here and enabled from the start.
    connect(FW->Shell.actPreferences, &QAction::triggered, this, &THalvexMainForm::ShowPreferences);
    FW->Shell.actQuit = MakeAction(this, "actQuit", QStringLiteral("Quit"), {}, true);
    FW->Shell.actQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // close() sends a close event, so the window's closeEvent still decides whether quitting goes
    // ahead; closing is refused while the import task is created, waiting or running.
    connect(FW->Shell.actQuit, &QAction::triggered, this, &QWidget::close);
    FW->Help.actCheckForUpdates = MakeAction(this, "actCheckForUpdates", QStringLiteral("Check for Updates"));

    // Help
    FW->Shell.actShowWalkthrough = MakeAction(this, "actShowWalkthrough", QStringLiteral("Show walkthrough"));
    FW->Help.actWatchVideoTutorials =
        MakeAction(this, "actWatchVideoTutorials", QStringLiteral("Watch video tutorials"));
    FW->Help.actGetMoreInformation = MakeAction(this, "actGetMoreInformation", QStringLiteral("Get more information"));
    FW->Help.actBuyAdapter = MakeAction(this, "actBuyAdapter", QStringLiteral("Buy Halvex camera adapter"));
    FW->Help.actTroubleshooting = MakeAction(this, "actTroubleshooting", QStringLiteral("Troubleshooting"));
    FW->Help.actSuggestImprovement =
        MakeAction(this, "actSuggestImprovement", QStringLiteral("Suggest an improvement"));
    FW->Help.actLegalInformation = MakeAction(this, "actLegalInformation", QStringLiteral("Legal Information"));
    FW->Help.actAbout = MakeAction(this, "actAbout", QStringLiteral("About"));
}

// Runs after CreateMenus and CreatePopupMenus, once every action exists. The standard keys used
// here (New, Print, Find) resolve to whatever the platform defines.
void THalvexMainForm::AssignShortcuts()
{
    FW->CameraImport.actImportData->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    FW->Shell.actNewRoll->setShortcut(QKeySequence::New);
    FW->ImageRoll.actLoadImages->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    FW->Embed.actEmbedImageMetadata->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    FW->Shell.actContactSheet->setShortcut(QKeySequence::Print);
    FW->Shell.actFindFilms->setShortcut(QKeySequence::Find);
    // The toolbar's tooltips name them.
    for (QAction *action : {FW->CameraImport.actImportData, FW->ImageRoll.actLoadImages,
                            FW->Embed.actEmbedImageMetadata, FW->Shell.actContactSheet, FW->Shell.actNewRoll,
                            FW->Shell.actFindFilms})
        action->setToolTip(QStringLiteral("%1 (%2)").arg(
            action->text().remove(QLatin1Char('&')), action->shortcut().toString(QKeySequence::NativeText)));
}

// Fills the menu bar in the order Halvex, File, Images, Help. menuBar() creates the bar on its
// first call. Each action object may sit in several menus, so enabling or disabling it in one
// place updates every menu and popup that holds it.
void THalvexMainForm::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    // Camera setup, preferences and quit are grouped under a menu named after the program. Because
    // their role is NoRole, they stay here on macOS as well.
    FW->Shell.mnuHalvex = bar->addMenu(QStringLiteral("Halvex"));
    FW->Shell.mnuHalvex->setObjectName(QStringLiteral("mnuHalvex"));
    FW->Shell.mnuHalvex->addAction(FW->CameraSetup.actCameraSetup);
    FW->Shell.mnuHalvex->addAction(FW->Shell.actPreferences);
    FW->Shell.mnuHalvex->addSeparator();
    FW->Shell.mnuHalvex->addAction(FW->Shell.actQuit);

    FW->Shell.mnuFile = bar->addMenu(QStringLiteral("File"));
    FW->Shell.mnuFile->setObjectName(QStringLiteral("mnuFile"));
    FW->Shell.mnuFile->addAction(FW->CameraImport.actImportData);
    FW->Shell.mnuFile->addAction(FW->Shell.actNewRoll);
    // The submenu is created and owned by the File menu. Its pointer is kept in FW so it can be
    // reached by objectName and through the widgets struct.
    FW->Shell.mnuImportFromDisk = FW->Shell.mnuFile->addMenu(QStringLiteral("Import from Disk"));
    FW->Shell.mnuImportFromDisk->setObjectName(QStringLiteral("mnuImportFromDisk"));
    FW->Shell.mnuImportFromDisk->addAction(FW->FileImport.actImportDataFromFile);
    FW->Shell.mnuImportFromDisk->addAction(FW->FileImport.actImportDataFromFolder);
    FW->Shell.mnuFile->addSeparator();
    FW->Shell.mnuFile->addAction(FW->Shell.actFindFilms);
    FW->Shell.mnuFile->addSeparator();
    FW->Shell.mnuFile->addAction(FW->Films.actExportSelectedRoll);
    FW->Shell.mnuFile->addAction(FW->Shell.actGeotagFromGpx);
    FW->Shell.mnuFile->addAction(FW->Shell.actContactSheet);
    // Archiving stays away from the import entries.
    FW->Shell.mnuFile->addSeparator();
    FW->Shell.mnuFile->addAction(FW->Films.actArchiveSelectedFilm);
    FW->Shell.mnuFile->addAction(FW->Films.actArchiveSelectedFilmAndEarlier);
    FW->Shell.mnuFile->addAction(FW->Films.actUnarchiveSelectedFilm);
    FW->Shell.mnuFile->addAction(FW->Films.actUnarchiveFilms);

    FW->Shell.mnuImages = bar->addMenu(QStringLiteral("Images"));
    FW->Shell.mnuImages->setObjectName(QStringLiteral("mnuImages"));
    FW->Shell.mnuImages->addAction(FW->ImageRoll.actLoadImages);
    FW->Shell.mnuImages->addSeparator();
    FW->Shell.mnuImages->addActions({FW->ImageRoll.actMoveImageToTop, FW->ImageRoll.actMoveImageUp,
                                     FW->ImageRoll.actMoveImageDown, FW->ImageRoll.actMoveImageToBottom});
    FW->Shell.mnuImages->addActions({FW->ImageRoll.actReverseImageOrder, FW->ImageRoll.actStartAtFrame});
    FW->Shell.mnuImages->addSeparator();
    // The Sort submenu is stored in FW because CreatePopupMenus inserts the same menu object into
    // the image roll's popup. This is why CreateMenus must run before CreatePopupMenus; otherwise
    // a null menu would be added there.
    FW->Shell.mnuSortImages = FW->Shell.mnuImages->addMenu(QStringLiteral("Sort"));
    FW->Shell.mnuSortImages->setObjectName(QStringLiteral("mnuSortImages"));
    FW->Shell.mnuSortImages->addActions({FW->ImageRoll.actSortImagesByFilename, FW->ImageRoll.actSortImagesByFileDate});
    FW->Shell.mnuImages->addSeparator();
    FW->Shell.mnuImages->addAction(FW->Metadata.actCopyMetadataAcrossImages);
    FW->Shell.mnuImages->addAction(FW->ImageRoll.actExcludeImages);
    FW->Shell.mnuImages->addAction(FW->Shell.actConvertNegatives);
    FW->Shell.mnuImages->addSeparator();
    FW->Shell.mnuImages->addAction(FW->Embed.actEmbedImageMetadata);

    FW->Shell.mnuHelp = bar->addMenu(QStringLiteral("Help"));
    FW->Shell.mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    FW->Shell.mnuHelp->addActions({FW->Shell.actShowWalkthrough, FW->Help.actWatchVideoTutorials,
                                   FW->Help.actGetMoreInformation, FW->Help.actBuyAdapter, FW->Help.actTroubleshooting,
                                   FW->Help.actSuggestImprovement, FW->Help.actLegalInformation});
    FW->Shell.mnuHelp->addSeparator();
    FW->Shell.mnuHelp->addAction(FW->Help.actCheckForUpdates);
    FW->Shell.mnuHelp->addSeparator();
    FW->Shell.mnuHelp->addAction(FW->Help.actAbout);
}

// The popups are parented to the window, so they are deleted with it. They reuse the existing
// action objects instead of copies, so each popup entry follows the enabled and checked state that
// its flow sets on the action.
void THalvexMainForm::CreatePopupMenus()
{
    FW->Films.popupMenu_Films = new QMenu(this);
    FW->Films.popupMenu_Films->setObjectName(QStringLiteral("popupMenu_Films"));
    FW->Films.popupMenu_Films->addAction(FW->Shell.actNewRoll);
    FW->Films.popupMenu_Films->addSeparator();
    FW->Films.popupMenu_Films->addActions(
        {FW->Films.actArchiveSelectedFilm, FW->Films.actArchiveSelectedFilmAndEarlier,
         FW->Films.actUnarchiveSelectedFilm, FW->Films.actUnarchiveFilms});
    FW->Films.popupMenu_Films->addSeparator();
    FW->Films.popupMenu_Films->addAction(FW->Shell.actGeotagFromGpx);
    FW->Films.popupMenu_Films->addAction(FW->Shell.actContactSheet);
    FW->Films.popupMenu_Films->addSeparator();
    // The re-analyze actions belong to the frame grid's part of FW, but they appear on the film
    // list's popup.
    FW->Films.popupMenu_Films->addActions({FW->Frames.actReparseFilm, FW->Frames.actReparseAllFilmsFromCamera});

    FW->Frames.popupMenu_Frames = new QMenu(this);
    FW->Frames.popupMenu_Frames->setObjectName(QStringLiteral("popupMenu_Frames"));
    FW->Frames.popupMenu_Frames->addActions({FW->Frames.actIncludeFrame, FW->Frames.actExcludeFrame});
    FW->Frames.popupMenu_Frames->addSeparator();
    FW->Frames.popupMenu_Frames->addActions({FW->Shell.actIncludeAllFrames, FW->Shell.actExcludeAllFrames});

    FW->ImageRoll.popupMenu_FrameRoll = new QMenu(this);
    FW->ImageRoll.popupMenu_FrameRoll->setObjectName(QStringLiteral("popupMenu_FrameRoll"));
    FW->ImageRoll.popupMenu_FrameRoll->addActions({FW->ImageRoll.actMoveImageToTop, FW->ImageRoll.actMoveImageUp,
                                                   FW->ImageRoll.actMoveImageDown, FW->ImageRoll.actMoveImageToBottom});
    FW->ImageRoll.popupMenu_FrameRoll->addActions({FW->ImageRoll.actReverseImageOrder, FW->ImageRoll.actStartAtFrame});
    FW->ImageRoll.popupMenu_FrameRoll->addSeparator();
    // The same Sort submenu object as in the Images menu, so both places show identical entries.
    FW->ImageRoll.popupMenu_FrameRoll->addMenu(FW->Shell.mnuSortImages);
    FW->ImageRoll.popupMenu_FrameRoll->addSeparator();
    FW->ImageRoll.popupMenu_FrameRoll->addAction(FW->Metadata.actCopyMetadataAcrossImages);
    FW->ImageRoll.popupMenu_FrameRoll->addSeparator();
    FW->ImageRoll.popupMenu_FrameRoll->addAction(FW->ImageRoll.actExcludeImages);
}

// The dialog works on a copy of the preferences. FPreferences stays as it was until SetPreferences
// receives the dialog's result, and SetPreferences also stores that result in the settings store.
// The form lives on the stack and is destroyed when this method returns.
void THalvexMainForm::ShowPreferences()
{
    TSettingsForm form;
    form.SetPreferences(FPreferences);
    form.exec(); // closing it by any means keeps the changes
    SetPreferences(form.Preferences());
}
