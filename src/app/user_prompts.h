#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// How core flows (detection, imports) talk to the user without knowing about
// widgets. The GUI answers with message dialogs, the command line with text.
// Implementations are called on the UI thread (core code wraps calls in
// halvex::RunOnUIThread when it runs on a task).
class TUserPrompts {
public:
    enum class Kind { Warning, Error, Information, Confirmation };

    virtual ~TUserPrompts() = default;

    // A notice with a single button (normally "Close").
    virtual void ShowMessage(Kind kind, const QString &text,
                             const QString &button = QStringLiteral("Close")) = 0;

    // A question with "Yes" and "No"; true for "Yes".
    virtual bool AskYesNo(Kind kind, const QString &text) = 0;

    // A message with buttons of its own; returns the index of the chosen
    // button. Dismissing the dialog (Esc, closing it) answers escapeButton,
    // or defaultButton when that is -1. When doNotShowAgain is given, a "Do
    // not show again" box is offered and its state returned.
    virtual int AskWithButtons(Kind kind, const QString &text, const QStringList &buttons,
                               int defaultButton, bool *doNotShowAgain = nullptr, int escapeButton = -1) = 0;
};

// The one way a user action shows its failure: runs Action, and an exception
// it raises is shown as an error through Prompts with the user's text of it.
// False when one was raised.
bool RunShowingError(TUserPrompts &Prompts, const std::function<void()> &Action);
