/*
 * Shows an exception's user text in an error dialog, or runs an action through RunShowingError
 * with dialog prompts.
 */
#include "ui/prompts/error_display.h"

#include "app/user_prompts.h"
#include "common/halvex_error.h"
#include "ui/prompts/dialog_prompts.h"

void ShowUnhandledError(const std::exception &Error)
{
    TDialogPrompts().ShowMessage(TUserPrompts::Kind::Error, UserErrorText(Error));
}

bool Guarded(const std::function<void()> &Action)
{
    TDialogPrompts prompts;
    return RunShowingError(prompts, Action);
}
