#pragma once

// Dialogs answered by the test: every message and question is recorded as
// "<kind>: <text>" (kinds: Warning, Error, Information, Confirmation) and
// questions take their answers from a queue.

#include "app/user_prompts.h"

#include <QList>
#include <QStringList>
#include <functional>

class TScriptedPrompts : public TUserPrompts {
public:
    QStringList Shown;
    // Answers of the next yes/no questions; "No" once the queue is empty.
    QList<bool> YesNoAnswers;
    // Buttons chosen for the next button questions; the default once empty.
    QList<int> ButtonAnswers;
    // Button questions are dismissed (Esc) instead of answered.
    bool Dismiss = false;
    // What the user leaves in a "Do not show again" box.
    bool DoNotShowAgainAnswer = false;
    // Runs as a yes/no question comes up, to look at what is behind it.
    std::function<void()> BeforeYesNo;

    static QString KindName(Kind kind)
    {
        switch (kind) {
        case Kind::Warning:
            return QStringLiteral("Warning");
        case Kind::Error:
            return QStringLiteral("Error");
        case Kind::Information:
            return QStringLiteral("Information");
        case Kind::Confirmation:
            break;
        }
        return QStringLiteral("Confirmation");
    }

    void ShowMessage(Kind kind, const QString &text, const QString &) override
    {
        Shown << KindName(kind) + QStringLiteral(": ") + text;
    }
    bool AskYesNo(Kind kind, const QString &text) override
    {
        Shown << KindName(kind) + QStringLiteral("? ") + text;
        if (BeforeYesNo)
            BeforeYesNo();
        return YesNoAnswers.isEmpty() ? false : YesNoAnswers.takeFirst();
    }
    int AskWithButtons(Kind kind, const QString &text, const QStringList &, int defaultButton,
                       bool *doNotShowAgain, int escapeButton) override
    {
        Shown << KindName(kind) + QStringLiteral("? ") + text;
        if (Dismiss)
            return escapeButton >= 0 ? escapeButton : defaultButton;
        if (doNotShowAgain)
            *doNotShowAgain = DoNotShowAgainAnswer;
        return ButtonAnswers.isEmpty() ? defaultButton : ButtonAnswers.takeFirst();
    }
};
