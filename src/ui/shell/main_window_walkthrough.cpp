// The main window's guided tour for a first-time user.
#include "ui/shell/main_window.h"

#include "app/app_settings.h"
#include "ui/help/walkthrough.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>

void THalvexMainForm::SetupWalkthrough()
{
    FWalkthrough = new TWalkthrough(this);
    FWalkthrough->OnClosed = [this] {
        if (FAppSettings)
            FAppSettings->WriteValue(QStringLiteral("skip_walkthrough"), true);
    };
    HideWalkthrough();

    AddWalkthroughStep(bbImportFilms, QStringLiteral("With your camera and Halvex adapter connected, start by "
                                                     "importing your film data."));
    AddWalkthroughStep(sgFilms, QStringLiteral("When import is completed, your film roll data will be shown here."));
    AddWalkthroughStep(ebRollNotes, QStringLiteral("You can add optional roll notes by typing them here."));
    AddWalkthroughStep(sgFrames, QStringLiteral("Choose a film roll above to see all available frames."));
    AddWalkthroughStep(MetadataTabControl, QStringLiteral("Choose a frame above then use these fields to fill in "
                                                          "additional metadata, if desired."));
    AddWalkthroughStep(bbLoadImageFiles, QStringLiteral("With a selected film roll, click here to select a folder "
                                                        "with scanned images."));
    AddWalkthroughStep(lbFrameRoll,
                       QStringLiteral("After images are loaded, use this list to reorder them if required."));
    AddWalkthroughStep(imgPreview, QStringLiteral("This area will show a preview of the selected image."));
    AddWalkthroughStep(bbEmbed, QStringLiteral("Click here to embed the metadata into the corresponding image "
                                                  "files to complete the process."));
    AddWalkthroughStep(bbCameraSetup, QStringLiteral("If desired, connect your camera and click here to change "
                                                     "camera settings."));

    actShowWalkthrough->setEnabled(true);
    connect(actShowWalkthrough, &QAction::triggered, this, &THalvexMainForm::ShowWalkthrough);
}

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
