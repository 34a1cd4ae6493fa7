/*
 * Turns any std::exception from an action into an error message for the user and reports success.
 */
#include "app/user_prompts.h"

#include "common/halvex_error.h"

bool RunShowingError(TUserPrompts &Prompts, const std::function<void()> &Action)
{
    try {
        Action();
        return true;
    } catch (const std::exception &error) {
        Prompts.ShowMessage(TUserPrompts::Kind::Error, UserErrorText(error));
    }
    return false;
}
