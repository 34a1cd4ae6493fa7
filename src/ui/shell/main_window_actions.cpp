// Actions, the main menu and the popup menus. An action stays disabled until
// the flow behind it exists; the flow's file enables it and connects it.
#include "ui/shell/main_window.h"

#include "ui/shell/settings_form.h"
#include "ui/ui_icons.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace {

QAction *MakeAction(QObject *owner, const char *name, const QString &caption, const QString &icon = {},
                    bool enabled = false)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setMenuRole(QAction::NoRole);
    if (!icon.isEmpty())
        action->setIcon(HalvexIcon(icon));
    action->setEnabled(enabled);
    return action;
}

} // namespace

void THalvexMainForm::CreateActions()
{
    // Film import
    actImportData = MakeAction(this, "actImportData", QStringLiteral("Import Data"), QStringLiteral("import"));
    actImportDataFromFile = MakeAction(this, "actImportDataFromFile", QStringLiteral("Choose a File..."));
    actImportDataFromFolder = MakeAction(this, "actImportDataFromFolder", QStringLiteral("Choose a Folder..."));
    actNewRoll = MakeAction(this, "actNewRoll", QStringLiteral("New Roll..."));
    actReparseFilm = MakeAction(this, "actReparseFilm", QStringLiteral("Re-analyze Selected Film"));
    actReparseAllFilmsFromCamera =
        MakeAction(this, "actReparseAllFilmsFromCamera", QStringLiteral("Re-analyze All Films"));

    // Film list
    actArchiveSelectedFilm = MakeAction(this, "actArchiveSelectedFilm", QStringLiteral("Archive Selected Film"));
    actArchiveSelectedFilmAndEarlier =
        MakeAction(this, "actArchiveSelectedFilmAndEarlier", QStringLiteral("Archive Film #N and Earlier"));
    actUnarchiveFilms = MakeAction(this, "actUnarchiveFilms", QStringLiteral("Unarchive All Films"));
    actExportSelectedRoll = MakeAction(this, "actExportSelectedRoll", QStringLiteral("Export Selected Roll"));
    actGeotagFromGpx = MakeAction(this, "actGeotagFromGpx", QStringLiteral("Geotag from GPX Log..."));
    actContactSheet = MakeAction(this, "actContactSheet", QStringLiteral("Contact Sheet..."));

    // Image roll
    actLoadImages = MakeAction(this, "actLoadImages", QStringLiteral("Load Images"), QStringLiteral("images"));
    actMoveImageToTop = MakeAction(this, "actMoveImageToTop", QStringLiteral("Move to Top"), QStringLiteral("top"));
    actMoveImageUp = MakeAction(this, "actMoveImageUp", QStringLiteral("Move Up"), QStringLiteral("up"));
    actMoveImageDown = MakeAction(this, "actMoveImageDown", QStringLiteral("Move Down"), QStringLiteral("down"));
    actMoveImageToBottom =
        MakeAction(this, "actMoveImageToBottom", QStringLiteral("Move to Bottom"), QStringLiteral("bottom"));
    actSortImagesByFilename = MakeAction(this, "actSortImagesByFilename", QStringLiteral("By File Name"));
    actSortImagesByFileDate = MakeAction(this, "actSortImagesByFileDate", QStringLiteral("By File Date"));
    actExcludeImages = MakeAction(this, "actExcludeImages", QStringLiteral("Exclude from Embedding"));
    actReverseImageOrder = MakeAction(this, "actReverseImageOrder", QStringLiteral("Reverse Order"));
    actStartAtFrame = MakeAction(this, "actStartAtFrame", QStringLiteral("Start at Frame..."));
    actStartAtFrame->setIconText(actStartAtFrame->text()); // a button keeps the dots: it asks first
    actCopyMetadataAcrossImages =
        MakeAction(this, "actCopyMetadataAcrossImages", QStringLiteral("Sync Metadata across Images"));
    actCopyMetadataAcrossImages->setToolTip(
        QStringLiteral("Copies the metadata of the first selected image to the other selected images"));
    actEmbedImageMetadata =
        MakeAction(this, "actEmbedImageMetadata", QStringLiteral("Embed Data"), QStringLiteral("embed"));

    // Frame grid
    actIncludeFrame = MakeAction(this, "actIncludeFrame", QStringLiteral("Include"));
    actExcludeFrame = MakeAction(this, "actExcludeFrame", QStringLiteral("Exclude"));
    actIncludeFrame->setCheckable(true);
    actExcludeFrame->setCheckable(true);
    auto *inclusion = new QActionGroup(this);
    inclusion->addAction(actIncludeFrame);
    inclusion->addAction(actExcludeFrame);
    actIncludeAllFrames = MakeAction(this, "actIncludeAllFrames", QStringLiteral("Include All"));
    actExcludeAllFrames = MakeAction(this, "actExcludeAllFrames", QStringLiteral("Exclude All"));

    // Application
    actCameraSetup = MakeAction(this, "actCameraSetup", QStringLiteral("Camera Setup"), QStringLiteral("camera"));
    actPreferences =
        MakeAction(this, "actPreferences", QStringLiteral("Preferences"), QStringLiteral("settings"), true);
    actPreferences->setShortcut(QKeySequence::Preferences);
    connect(actPreferences, &QAction::triggered, this, &THalvexMainForm::ShowPreferences);
    actQuit = MakeAction(this, "actQuit", QStringLiteral("Quit"), {}, true);
    actQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(actQuit, &QAction::triggered, this, &QWidget::close);
    actCheckForUpdates = MakeAction(this, "actCheckForUpdates", QStringLiteral("Check for Updates"));

    // Help
    actShowWalkthrough = MakeAction(this, "actShowWalkthrough", QStringLiteral("Show walkthrough"));
    actWatchVideoTutorials = MakeAction(this, "actWatchVideoTutorials", QStringLiteral("Watch video tutorials"));
    actGetMoreInformation = MakeAction(this, "actGetMoreInformation", QStringLiteral("Get more information"));
    actBuyAdapter = MakeAction(this, "actBuyAdapter", QStringLiteral("Buy Halvex camera adapter"));
    actTroubleshooting = MakeAction(this, "actTroubleshooting", QStringLiteral("Troubleshooting"));
    actSuggestImprovement = MakeAction(this, "actSuggestImprovement", QStringLiteral("Suggest an improvement"));
    actLegalInformation = MakeAction(this, "actLegalInformation", QStringLiteral("Legal Information"));
    actAbout = MakeAction(this, "actAbout", QStringLiteral("About"));
}

void THalvexMainForm::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    mnuHalvex = bar->addMenu(QStringLiteral("Halvex"));
    mnuHalvex->setObjectName(QStringLiteral("mnuHalvex"));
    mnuHalvex->addAction(actCameraSetup);
    mnuHalvex->addAction(actPreferences);
    mnuHalvex->addSeparator();
    mnuHalvex->addAction(actQuit);

    mnuFile = bar->addMenu(QStringLiteral("File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFile->addAction(actImportData);
    mnuFile->addAction(actNewRoll);
    mnuImportFromDisk = mnuFile->addMenu(QStringLiteral("Import from Disk"));
    mnuImportFromDisk->setObjectName(QStringLiteral("mnuImportFromDisk"));
    mnuImportFromDisk->addAction(actImportDataFromFile);
    mnuImportFromDisk->addAction(actImportDataFromFolder);
    mnuFile->addSeparator();
    mnuFile->addAction(actArchiveSelectedFilm);
    mnuFile->addAction(actArchiveSelectedFilmAndEarlier);
    mnuFile->addAction(actUnarchiveFilms);
    mnuFile->addSeparator();
    mnuFile->addAction(actExportSelectedRoll);
    mnuFile->addAction(actGeotagFromGpx);
    mnuFile->addAction(actContactSheet);

    mnuImages = bar->addMenu(QStringLiteral("Images"));
    mnuImages->setObjectName(QStringLiteral("mnuImages"));
    mnuImages->addAction(actLoadImages);
    mnuImages->addSeparator();
    mnuImages->addActions({actMoveImageToTop, actMoveImageUp, actMoveImageDown, actMoveImageToBottom});
    mnuImages->addActions({actReverseImageOrder, actStartAtFrame});
    mnuImages->addSeparator();
    mnuSortImages = mnuImages->addMenu(QStringLiteral("Sort"));
    mnuSortImages->setObjectName(QStringLiteral("mnuSortImages"));
    mnuSortImages->addActions({actSortImagesByFilename, actSortImagesByFileDate});
    mnuImages->addSeparator();
    mnuImages->addAction(actCopyMetadataAcrossImages);
    mnuImages->addAction(actExcludeImages);
    mnuImages->addSeparator();
    mnuImages->addAction(actEmbedImageMetadata);

    mnuHelp = bar->addMenu(QStringLiteral("Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelp->addActions({actShowWalkthrough, actWatchVideoTutorials, actGetMoreInformation, actBuyAdapter,
                         actTroubleshooting, actSuggestImprovement, actLegalInformation});
    mnuHelp->addSeparator();
    mnuHelp->addAction(actCheckForUpdates);
    mnuHelp->addSeparator();
    mnuHelp->addAction(actAbout);
}

void THalvexMainForm::CreatePopupMenus()
{
    popupMenu_Films = new QMenu(this);
    popupMenu_Films->setObjectName(QStringLiteral("popupMenu_Films"));
    popupMenu_Films->addAction(actNewRoll);
    popupMenu_Films->addSeparator();
    popupMenu_Films->addActions({actArchiveSelectedFilm, actArchiveSelectedFilmAndEarlier, actUnarchiveFilms});
    popupMenu_Films->addSeparator();
    popupMenu_Films->addAction(actGeotagFromGpx);
    popupMenu_Films->addAction(actContactSheet);
    popupMenu_Films->addSeparator();
    popupMenu_Films->addActions({actReparseFilm, actReparseAllFilmsFromCamera});

    popupMenu_Frames = new QMenu(this);
    popupMenu_Frames->setObjectName(QStringLiteral("popupMenu_Frames"));
    popupMenu_Frames->addActions({actIncludeFrame, actExcludeFrame});
    popupMenu_Frames->addSeparator();
    popupMenu_Frames->addActions({actIncludeAllFrames, actExcludeAllFrames});

    popupMenu_FrameRoll = new QMenu(this);
    popupMenu_FrameRoll->setObjectName(QStringLiteral("popupMenu_FrameRoll"));
    popupMenu_FrameRoll->addActions({actMoveImageToTop, actMoveImageUp, actMoveImageDown, actMoveImageToBottom});
    popupMenu_FrameRoll->addActions({actReverseImageOrder, actStartAtFrame});
    popupMenu_FrameRoll->addSeparator();
    popupMenu_FrameRoll->addMenu(mnuSortImages);
    popupMenu_FrameRoll->addSeparator();
    popupMenu_FrameRoll->addAction(actCopyMetadataAcrossImages);
    popupMenu_FrameRoll->addSeparator();
    popupMenu_FrameRoll->addAction(actExcludeImages);
}

void THalvexMainForm::ShowPreferences()
{
    TSettingsForm form;
    form.SetPreferences(FPreferences);
    form.exec(); // closing it by any means keeps the changes
    SetPreferences(form.Preferences());
}
