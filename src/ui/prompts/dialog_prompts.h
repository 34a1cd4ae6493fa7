#pragma once

#include "app/user_prompts.h"

// TUserPrompts answered with the program's message dialogs.
class TDialogPrompts : public TUserPrompts {
public:
    void ShowMessage(Kind kind, const QString &text, const QString &button = QStringLiteral("Close")) override;
    // "No" is the default answer.
    bool AskYesNo(Kind kind, const QString &text) override;
    // At most twelve buttons.
    int AskWithButtons(Kind kind, const QString &text, const QStringList &buttons, int defaultButton,
                       bool *doNotShowAgain = nullptr, int escapeButton = -1) override;
};
