// The main window's guided tour for a first-time user.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_widgets.h"

#include "ui/controls/grid_ex.h"
#include "ui/controls/scroll_list_box.h"

#include "app/app_settings.h"
#include "ui/help/walkthrough.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>

// Creates the tour, owned by the window, adds its steps in the order they are shown, and only then
// enables the menu action. Closing the tour writes skip_walkthrough; FormShow reads it, and once
// it is set the tour no longer starts by itself, though the menu action still shows it.
void THalvexMainForm::SetupWalkthrough()
{
    FWalkthrough = new TWalkthrough(this);
    FWalkthrough->OnClosed = [this] {
        if (FAppSettings)
            FAppSettings->WriteValue(QStringLiteral("skip_walkthrough"), true);
    };
    // Hidden at once; it appears later through the start procedure or the menu action.
    HideWalkthrough();

    AddWalkthroughStep(FW->Shell.bbImportFilms,
                       QStringLiteral("With your camera and Halvex adapter connected, start by "
                                      "importing your film data."));
    AddWalkthroughStep(FW->Films.sgFilms,
                       QStringLiteral("When import is completed, your film roll data will be shown here."));
    // Two steps can point at the same control; each step is shown with its own text.
    AddWalkthroughStep(FW->Films.sgFilms,
                       QStringLiteral("No adapter? File > Import from Disk reads data files and phone logbooks; "
                                      "File > New Roll... starts a roll you note yourself."));
    AddWalkthroughStep(FW->Films.ebRollNotes, QStringLiteral("You can add optional roll notes by typing them here."));
    AddWalkthroughStep(FW->Frames.sgFrames, QStringLiteral("Choose a film roll above to see all available frames."));
    AddWalkthroughStep(FW->Metadata.MetadataTabControl,
                       QStringLiteral("Choose a frame above then use these fields to fill in "
                                      "additional metadata, if desired."));
    AddWalkthroughStep(FW->Shell.bbLoadImageFiles,
                       QStringLiteral("With a selected film roll, click here to select a folder "
                                      "with scanned images."));
    AddWalkthroughStep(FW->ImageRoll.lbFrameRoll,
                       QStringLiteral("After images are loaded, use this list to reorder them if required."));
    AddWalkthroughStep(FW->ImageRoll.imgPreview,
                       QStringLiteral("This area will show a preview of the selected image."));
    AddWalkthroughStep(FW->Embed.bbEmbed,
                       QStringLiteral("Click here to embed the metadata into the corresponding image "
                                      "files to complete the process."));
    AddWalkthroughStep(FW->CameraSetup.bbCameraSetup,
                       QStringLiteral("If desired, connect your camera and click here to change "
                                      "camera settings."));

    // Enabled only after the steps exist, so the menu never opens an empty tour.
    FW->Shell.actShowWalkthrough->setEnabled(true);
    connect(FW->Shell.actShowWalkthrough, &QAction::triggered, this, &THalvexMainForm::ShowWalkthrough);
}

// Each of these forwarders checks FWalkthrough, because it exists only after SetupWalkthrough has
// run. A call made earlier, such as ShowWalkthrough from the start procedure, does nothing.
void THalvexMainForm::AddWalkthroughStep(QWidget *Control, const QString &Text)
{
    if (FWalkthrough)
        FWalkthrough->AddWalkthroughStep(Control, Text);
}

void THalvexMainForm::ShowWalkthrough()
{
    if (FWalkthrough)
        FWalkthrough->ShowWalkthrough();
}

void THalvexMainForm::ShowWalkthroughStep(int Index)
{
    if (FWalkthrough)
        FWalkthrough->ShowWalkthroughStep(Index);
}

void THalvexMainForm::HideWalkthrough()
{
    if (FWalkthrough)
        FWalkthrough->HideWalkthrough();
}
