/*
 * Serves the prompt interface on standard error without waiting for input. Messages are printed
 * with CR-LF turned into LF, and every question returns its default at once.
 */
#include "cli/cli_prompts.h"

#include <QTextStream>

QString TCliPrompts::PlainText(const QString &text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return plain;
}

void TCliPrompts::ShowMessage(Kind kind, const QString &text, const QString &)
{
    QTextStream err(stderr);
    if (kind == Kind::Error)
        err << "Error: ";
    err << PlainText(text) << "\n";
}

bool TCliPrompts::AskYesNo(Kind, const QString &text)
{
    // The printed "[No]" states the answer taken, so a log shows what was decided.
    QTextStream(stderr) << PlainText(text) << " [No]\n";
    return false;
}

int TCliPrompts::AskWithButtons(Kind kind, const QString &text, const QStringList &buttons, int defaultButton,
                                bool *doNotShowAgain, int)
{
    ShowMessage(kind, text, buttons.value(defaultButton));
    // The "do not show again" box is always reported unticked.
    if (doNotShowAgain)
        *doNotShowAgain = false;
    return defaultButton;
}
