#pragma once

#include "app/user_prompts.h"

// Messages go to standard error; questions take their default answer (a
// yes/no question "No", a button question its default button).
class TCliPrompts : public TUserPrompts {
public:
    void ShowMessage(Kind kind, const QString &text, const QString &button) override;
    bool AskYesNo(Kind kind, const QString &text) override;
    int AskWithButtons(Kind kind, const QString &text, const QStringList &buttons, int defaultButton,
                       bool *doNotShowAgain, int escapeButton) override;

    // Message text as printed: line ends of the dialogs become plain ones.
    static QString PlainText(const QString &text);
};
