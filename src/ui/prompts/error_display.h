#pragma once

#include <exception>
#include <functional>

// The application's default error display, through the message dialogs
// (RunShowingError with TDialogPrompts). User-action handlers of the window
// run through Guarded so that a database or driver failure is shown instead
// of ending the program.
void ShowUnhandledError(const std::exception &Error);
// Runs Action; an exception it raises is shown. False when one was raised.
bool Guarded(const std::function<void()> &Action);
