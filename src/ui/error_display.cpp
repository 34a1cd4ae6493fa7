/*
 * Shows an exception as an error notice, using an EHalvexError's own message and otherwise what()
 * read as UTF-8; Guarded runs an action and returns false after such a notice.
 */
#include "ui/error_display.h"

#include "common/halvex_error.h"
#include "ui/message_dialog_ex.h"

void ShowUnhandledError(const std::exception &Error)
{
    const auto *own = dynamic_cast<const EHalvexError *>(&Error);
    ShowNotice(TMsgDlgType::mtError, own ? own->message() : QString::fromUtf8(Error.what()));
}

bool Guarded(const std::function<void()> &Action)
{
    try {
        Action();
        return true;
    } catch (const std::exception &error) {
        ShowUnhandledError(error);
    }
    return false;
}
