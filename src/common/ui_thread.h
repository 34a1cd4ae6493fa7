#pragma once

#include <QFuture>
#include <functional>

namespace halvex {

// Runs Proc on the UI (application) thread and waits for it; runs it at once
// when already there. Background tasks use it for every dialog and UI change.
void RunOnUIThread(const std::function<void()> &Proc);

// Starts a pool task that sleeps TimeoutMsec and then runs Func on the UI
// thread (the task waits for it). Callers need not keep the handle.
QFuture<void> SetTimeout(std::function<void()> Func, int TimeoutMsec);

} // namespace halvex
