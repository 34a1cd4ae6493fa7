#include "common/ui_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent>

namespace halvex {

void RunOnUIThread(const std::function<void()> &Proc)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        Proc();
        return;
    }
    QMetaObject::invokeMethod(app, Proc, Qt::BlockingQueuedConnection);
}

QFuture<void> SetTimeout(std::function<void()> Func, int TimeoutMsec)
{
    return QtConcurrent::run([Func = std::move(Func), TimeoutMsec] {
        QThread::msleep(qMax(0, TimeoutMsec));
        RunOnUIThread(Func);
    });
}

} // namespace halvex
