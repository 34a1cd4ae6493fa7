#pragma once

#include "app/user_prompts.h"

#include <functional>

// Prompts that pass every call on to whatever the window's prompts are at
// the time, so a controller created once sees prompts set later (tests put
// scripted ones in).
class TPromptsForwarder : public TUserPrompts {
public:
    explicit TPromptsForwarder(std::function<TUserPrompts &()> Target) : FTarget(std::move(Target)) {}

    void ShowMessage(Kind kind, const QString &text, const QString &button) override
    {
        FTarget().ShowMessage(kind, text, button);
    }
    bool AskYesNo(Kind kind, const QString &text) override { return FTarget().AskYesNo(kind, text); }
    int AskWithButtons(Kind kind, const QString &text, const QStringList &buttons, int defaultButton,
                       bool *doNotShowAgain, int escapeButton) override
    {
        return FTarget().AskWithButtons(kind, text, buttons, defaultButton, doNotShowAgain, escapeButton);
    }

private:
    std::function<TUserPrompts &()> FTarget;
};
