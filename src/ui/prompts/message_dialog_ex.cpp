/*
 * Builds and runs modal QMessageBox dialogs from a list of standard button kinds, and maps each
 * pressed button back to its fixed integer result. When the non-interactive environment variable
 * is set, Show writes the message to stderr and returns the default button's result. Otherwise it
 * calls Build and executes the box. Build checks captions, type and default button before creating
 * any widget, then adds buttons in the callers' order and picks the default and escape buttons by
 * result. The owner window is kept in a process-wide QPointer set through SetOwnerWindow.
 */
#include "ui/prompts/message_dialog_ex.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <cstdio>

namespace {

// Function-local static, so the registered owner exists on first use; the QPointer turns null once
// that window is destroyed.
QPointer<QWidget> &Owner()
{
    static QPointer<QWidget> owner;
    return owner;
}

struct TButtonKind {
    TMsgDlgBtn Button;
    const char *Caption;
    int Result;
};

// One row per TMsgDlgBtn value, giving the default caption and the result Show returns for that
// button.
constexpr TButtonKind kButtonKinds[] = {
    {TMsgDlgBtn::mbYes, "Yes", TModalResult::mrYes},
    {TMsgDlgBtn::mbNo, "No", TModalResult::mrNo},
    {TMsgDlgBtn::mbOK, "OK", TModalResult::mrOk},
    {TMsgDlgBtn::mbCancel, "Cancel", TModalResult::mrCancel},
    {TMsgDlgBtn::mbAbort, "Abort", TModalResult::mrAbort},
    {TMsgDlgBtn::mbRetry, "Retry", TModalResult::mrRetry},
    {TMsgDlgBtn::mbIgnore, "Ignore", TModalResult::mrIgnore},
    {TMsgDlgBtn::mbAll, "All", TModalResult::mrAll},
    {TMsgDlgBtn::mbNoToAll, "No to all", TModalResult::mrNoToAll},
    {TMsgDlgBtn::mbYesToAll, "Yes to all", TModalResult::mrYesToAll},
    {TMsgDlgBtn::mbHelp, "Help", TModalResult::mrHelp},
    {TMsgDlgBtn::mbClose, "Close", TModalResult::mrClose},
};

const TButtonKind &KindOf(TMsgDlgBtn button)
{
    // Linear search over the twelve rows; a value absent from the table raises EMessageDialogEx.
    for (const TButtonKind &kind : kButtonKinds)
        if (kind.Button == button)
            return kind;
    throw EMessageDialogEx(QStringLiteral("Unsupported button"));
}

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
    // Confirmation has no icon of its own and shares the Information icon.
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Information;
    }
    throw EMessageDialogEx(QStringLiteral("Unsupported dalog type"));
}

void CheckCaptionCount(const QList<TMsgDlgBtn> &buttons, const QStringList &captions)
{
    // An empty caption list means default captions; any other count must match the buttons, e.g.
    // two captions for three buttons raise.
    if (!captions.isEmpty() && captions.size() != buttons.size())
        throw EMessageDialogEx(QStringLiteral("Found %1 captions for %2 buttons.")
                                   .arg(captions.size())
                                   .arg(buttons.size()));
}

// What a dismissed dialog (Esc, window close) counts as: the first button
// that declines, else the default.
int DismissResult(const QList<TMsgDlgBtn> &buttons, TMsgDlgBtn defaultButton)
{
    // Order of preference: with buttons {Yes, No} and default Yes, Cancel is absent and No is
    // present, so the result is mrNo (7); with only {OK} none matches and the default's mrOk (1)
    // is returned.
    for (TMsgDlgBtn declining : {TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbClose, TMsgDlgBtn::mbAbort})
        if (buttons.contains(declining))
            return KindOf(declining).Result;
    return KindOf(defaultButton).Result;
}

} // namespace

QString TMessageDialogEx::TitleOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Warning");
    case TMsgDlgType::mtError:
        return QStringLiteral("Error");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("Confirmation");
    }
    throw EMessageDialogEx(QStringLiteral("Unsupported dalog type"));
}

int TMessageDialogEx::ResultOf(TMsgDlgBtn button)
{
    return KindOf(button).Result;
}

QString TMessageDialogEx::DefaultCaption(TMsgDlgBtn button)
{
    return QString::fromLatin1(KindOf(button).Caption);
}

bool TMessageDialogEx::IsNonInteractive()
{
    const QByteArray value = qgetenv("HALVEX_NONINTERACTIVE");
    // Unset or empty is interactive, "0" is interactive, and any other value such as "1" is not.
    return !value.isEmpty() && value != "0";
}

void TMessageDialogEx::SetOwnerWindow(QWidget *owner)
{
    Owner() = owner;
}

QWidget *TMessageDialogEx::OwnerWindow()
{
    // A registered window that was destroyed reads as null here, so the active window takes over.
    if (Owner())
        return Owner();
    return QApplication::activeWindow();
}

std::unique_ptr<QMessageBox> TMessageDialogEx::Build(const QString &AMessage, TMsgDlgType ADialogType,
                                                     const QList<TMsgDlgBtn> &AButtons,
                                                     const QStringList &AButtonCaptions,
                                                     TMsgDlgBtn ADefaultButton, bool withDoNotShowBox,
                                                     QHash<QAbstractButton *, int> &results)
{
    // All argument checks run before the box is created, so a bad call raises without leaving a
    // dialog behind.
    CheckCaptionCount(AButtons, AButtonCaptions);
    const QString title = TitleOf(ADialogType);
    const QMessageBox::Icon icon = IconOf(ADialogType);
    const int defaultResult = ResultOf(ADefaultButton);
    // Widgets need a QApplication; a QCoreApplication or QGuiApplication instance fails this cast.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw EMessageDialogEx(QStringLiteral("Cannot show dialog box"));

    QWidget *owner = OwnerWindow();
    // A hidden owner is not used as parent, so the box becomes a top-level window rather than
    // modal to an invisible one.
    auto box = std::make_unique<QMessageBox>(owner && owner->isVisible() ? owner : nullptr);
    box->setObjectName(QStringLiteral("TMessageDialogEx"));
    box->setWindowTitle(title);
    box->setIcon(icon);
    box->setText(AMessage);
    // Cleared so the hash maps only this box's buttons.
    results.clear();
    QAbstractButton *escape = nullptr;
    const int dismissResult = DismissResult(AButtons, ADefaultButton);
    for (int i = 0; i < AButtons.size(); ++i) {
        const TButtonKind &kind = KindOf(AButtons[i]);
        // Captions are either all supplied or all defaults, since CheckCaptionCount allowed no
        // other count.
        const QString caption = i < AButtonCaptions.size() ? AButtonCaptions[i] : QString::fromLatin1(kind.Caption);
        // One role for all keeps the callers' order on every platform's layout.
        QPushButton *button = box->addButton(caption, QMessageBox::ActionRole);
        results.insert(button, kind.Result);
        // Matched by result, so if the default kind appears twice the later button ends up as
        // default.
        if (kind.Result == defaultResult)
            box->setDefaultButton(button);
        // The escape button is the first one whose result equals the dismiss result, so Esc yields
        // the same value as the fallback in Show.
        if (kind.Result == dismissResult && !escape)
            escape = button;
    }
    if (escape)
        box->setEscapeButton(escape);
    if (withDoNotShowBox)
        box->setCheckBox(new QCheckBox(QStringLiteral("Do not show again")));
    return box;
}

int TMessageDialogEx::Show(const QString &AMessage, TMsgDlgType ADialogType, const QList<TMsgDlgBtn> &AButtons,
                           const QStringList &AButtonCaptions, TMsgDlgBtn ADefaultButton,
                           bool *pDoNotShowChecked)
{
    // Stderr path: the same caption check, one "Title: text" line, the check box reported
    // unchecked, and the default's result.
    if (IsNonInteractive()) {
        CheckCaptionCount(AButtons, AButtonCaptions);
        const QString line = TitleOf(ADialogType) + QStringLiteral(": ") + AMessage + QLatin1Char('\n');
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        if (pDoNotShowChecked)
            *pDoNotShowChecked = false;
        return ResultOf(ADefaultButton);
    }

    QHash<QAbstractButton *, int> results;
    std::unique_ptr<QMessageBox> box =
        Build(AMessage, ADialogType, AButtons, AButtonCaptions, ADefaultButton, pDoNotShowChecked != nullptr, results);
    // Blocks in a local event loop until a button is pressed or the box is dismissed.
    box->exec();
    if (pDoNotShowChecked)
        *pDoNotShowChecked = box->checkBox() && box->checkBox()->isChecked();
    // A missing or unknown clicked button falls back to the dismiss result, e.g. mrNo for a Yes/No
    // box.
    return results.value(box->clickedButton(), DismissResult(AButtons, ADefaultButton));
}

int MessageDlg(const QString &AMessage, TMsgDlgType ADialogType, const QList<TMsgDlgBtn> &AButtons,
               TMsgDlgBtn ADefaultButton)
{
    return TMessageDialogEx::Show(AMessage, ADialogType, AButtons, {}, ADefaultButton);
}

void ShowNotice(TMsgDlgType kind, const QString &text, const QString &button)
{
    // The single caption replaces "Close" on the one button; its result is not needed.
    TMessageDialogEx::Show(text, kind, {TMsgDlgBtn::mbClose}, {button}, TMsgDlgBtn::mbClose);
}

bool AskYesNo(TMsgDlgType kind, const QString &text)
{
    // Dismissing the box yields mrNo through DismissResult, so it counts as No.
    return MessageDlg(text, kind, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbNo) == TModalResult::mrYes;
}
