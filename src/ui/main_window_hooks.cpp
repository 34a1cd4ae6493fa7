// Entry points of flows that are not built yet. Each flow replaces its
// function here with the real one in its own file.
#include "ui/main_window.h"

void THalvexMainForm::CheckForUpdates(bool Automatic)
{
    Q_UNUSED(Automatic);
}
