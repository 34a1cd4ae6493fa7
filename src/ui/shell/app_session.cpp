#include "ui/shell/app_session.h"

#include "ui/shell/main_window.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <QTimer>

THalvexSession::THalvexSession()
{
    FMainForm = std::make_unique<THalvexMainForm>();
}

THalvexSession::~THalvexSession() = default;

bool THalvexSession::StartupFailed() const
{
    return FMainForm->StartupFailed();
}

void THalvexSession::ShowMainWindow()
{
    THalvexMainForm *window = FMainForm.get();
    if (!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        if (QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            QRect frame(QPoint(0, 0), window->size());
            frame.moveCenter(area.center());
            // A window larger than the screen keeps its title bar reachable.
            window->move(qMax(area.left(), frame.left()), qMax(area.top(), frame.top()));
        }
    }
    window->show();
}

void THalvexSession::RequestClose()
{
    // A modal dialog would keep its own event loop running: end it first,
    // then close the window once that loop has returned.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    QPointer<THalvexMainForm> window(FMainForm.get());
    QTimer::singleShot(0, window, [window] {
        if (window)
            window->CloseUnattended();
    });
}
