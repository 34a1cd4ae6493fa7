#pragma once

#include <QFuture>
#include <functional>

namespace halvex {

// Runs Proc on the UI (application) thread and waits for it; runs it at once
// when already there. Background tasks use it for every dialog and UI change.
void RunOnUIThread(const std::function<void()> &Proc);

// RunOnUIThread for a task: an exception Proc raises must not unwind through
// the UI thread's event loop, so it is carried back and raised again in the
// calling thread.
void CallOnUIThread(const std::function<void()> &Proc);

// A task handle that is created, waiting or running (an empty handle counts
// as cancelled).
template <class T>
bool IsTaskActive(const QFuture<T> &Task)
{
    return !Task.isFinished() && !Task.isCanceled();
}

// Waits on the UI thread for a task that calls into it (RunOnUIThread): those
// calls are served in a local loop that sleeps until something happens.
void WaitForTaskServingUIThread(const QFuture<void> &Task);

} // namespace halvex
