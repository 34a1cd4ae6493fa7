/*
 * Moves work onto the application's main thread: RunOnUIThread runs a callable there and blocks
 * until it returns, CallOnUIThread also carries exceptions back to the caller, and
 * WaitForTaskServingUIThread keeps the main thread serving such calls while it waits for a task.
 */
#include "common/ui_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QThread>

#include <exception>

namespace halvex {

void RunOnUIThread(const std::function<void()> &Proc)
{
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call from the main thread to itself would wait forever, so Proc runs
    // directly here.
    if (!app || QThread::currentThread() == app->thread()) {
        Proc();
        return;
    }
    QMetaObject::invokeMethod(app, Proc, Qt::BlockingQueuedConnection);
}

void CallOnUIThread(const std::function<void()> &Proc)
{
    std::exception_ptr error;
    RunOnUIThread([&] {
        try {
            Proc();
        } catch (...) {
            error = std::current_exception();
        }
    });
    if (error)
        std::rethrow_exception(error);
}

void WaitForTaskServingUIThread(const QFuture<void> &Task)
{
    if (!IsTaskActive(Task))
        return;
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    QObject::connect(&watcher, &QFutureWatcher<void>::canceled, &loop, &QEventLoop::quit);
    watcher.setFuture(Task);
    if (IsTaskActive(Task))
        loop.exec();
}

} // namespace halvex
