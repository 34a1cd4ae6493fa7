/*
 * Implements TUserPrompts with message dialogs. Each prompt kind maps to a dialog type.
 * AskWithButtons puts the caller's captions on standard button kinds, one per caption, and maps
 * the result of the pressed button back to the caption's index.
 */
#include "ui/prompts/dialog_prompts.h"

#include "ui/prompts/message_dialog_ex.h"

#include <QCheckBox>
#include <QMessageBox>

namespace {

// Confirmation, and any value the switch does not list, gives mtConfirmation.
TMsgDlgType DialogTypeOf(TUserPrompts::Kind kind)
{
    switch (kind) {
    case TUserPrompts::Kind::Warning:
        return TMsgDlgType::mtWarning;
    case TUserPrompts::Kind::Error:
        return TMsgDlgType::mtError;
    case TUserPrompts::Kind::Information:
        return TMsgDlgType::mtInformation;
    case TUserPrompts::Kind::Confirmation:
        break;
    }
    return TMsgDlgType::mtConfirmation;
}

// Stand-in button kinds for a list of own captions: each kind returns its
// own result, so the result tells which caption was pressed.
constexpr TMsgDlgBtn kStandIns[] = {TMsgDlgBtn::mbYes,   TMsgDlgBtn::mbNo,       TMsgDlgBtn::mbOK,
                                    TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbAbort,   TMsgDlgBtn::mbRetry,
                                    TMsgDlgBtn::mbIgnore, TMsgDlgBtn::mbAll,     TMsgDlgBtn::mbNoToAll,
                                    TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbHelp,  TMsgDlgBtn::mbClose};

} // namespace

void TDialogPrompts::ShowMessage(Kind kind, const QString &text, const QString &button)
{
    ShowNotice(DialogTypeOf(kind), text, button);
}

bool TDialogPrompts::AskYesNo(Kind kind, const QString &text)
{
    return ::AskYesNo(DialogTypeOf(kind), text);
}

int TDialogPrompts::AskWithButtons(Kind kind, const QString &text, const QStringList &buttons, int defaultButton,
                                   bool *doNotShowAgain, int escapeButton)
{
    // At most 12 captions are used, one per entry of kStandIns, and any beyond that are dropped.
    // An empty list returns -1 with no dialog shown.
    const int count = qMin<int>(buttons.size(), int(std::size(kStandIns)));
    if (count == 0)
        return -1;
    QList<TMsgDlgBtn> kinds;
    for (int i = 0; i < count; ++i)
        kinds.append(kStandIns[i]);
    // The default index is clamped: with 3 captions, 7 becomes 2 and -1 becomes 0.
    const int defaultIndex = qBound(0, defaultButton, count - 1);
    const QStringList captions = buttons.mid(0, count);
    // In non-interactive mode the box is shown without waiting, and the answer is the default
    // index.
    if (TMessageDialogEx::IsNonInteractive()) {
        TMessageDialogEx::Show(text, DialogTypeOf(kind), kinds, captions, kinds[defaultIndex], doNotShowAgain);
        return defaultIndex;
    }
    QHash<QAbstractButton *, int> results;
    std::unique_ptr<QMessageBox> box = TMessageDialogEx::Build(text, DialogTypeOf(kind), kinds, captions,
                                                               kinds[defaultIndex], doNotShowAgain != nullptr, results);
    // An escape index out of range falls back to the default. The loop finds the button whose
    // result matches that caption's kind.
    const int escapeIndex = escapeButton >= 0 && escapeButton < count ? escapeButton : defaultIndex;
    QAbstractButton *escape = box->defaultButton();
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        if (it.value() == TMessageDialogEx::ResultOf(kinds[escapeIndex]))
            escape = it.key();
    box->setEscapeButton(escape); // Esc and closing the box answer it
    box->exec();
    if (doNotShowAgain)
        *doNotShowAgain = box->checkBox() && box->checkBox()->isChecked();
    // If no recorded button matches the pressed one, mrNone fits no caption and the answer is the
    // escape index.
    const int result = results.value(box->clickedButton(), TModalResult::mrNone);
    for (int i = 0; i < count; ++i)
        if (TMessageDialogEx::ResultOf(kinds[i]) == result)
            return i;
    return escapeIndex;
}
