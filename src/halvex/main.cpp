/*
 * Starts the desktop application by setting its name, icon and style and building the session,
 * returning 1 if startup fails. Otherwise it turns termination signals into a close request and
 * runs the event loop.
 */
#include "ui/shell/app_session.h"
#include "ui/app_style.h"
#include "ui/shell/termination_signals.h"
#include "ui/ui_icons.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvex"));
    QApplication::setWindowIcon(HalvexIcon(QStringLiteral("app")));
    ApplyHalvexStyle();
    TTerminationSignals terminationSignals;

    THalvexSession session;
    if (session.StartupFailed())
        return 1;
    QObject::connect(&terminationSignals, &TTerminationSignals::TerminationRequested, &app,
                     [&session] { session.RequestClose(); });
    session.ShowMainWindow();
    return app.exec();
}
