#pragma once

#include "common/halvex_error.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

HALVEX_DECLARE_ERROR(EMessageDialogEx);

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };

// Results of the pressed button, as the standard dialog returns them.
namespace TModalResult {
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrClose = 8;
inline constexpr int mrHelp = 9;
inline constexpr int mrAll = 12;
inline constexpr int mrNoToAll = 13;
inline constexpr int mrYesToAll = 14;
} // namespace TModalResult

// A modal message with standard buttons whose captions may be replaced and an
// optional "Do not show again" box. Callers test the result exactly as with
// the standard dialog.
//
// With the environment variable HALVEX_NONINTERACTIVE set (to anything but
// "0") no dialog is shown: the title and text go to stderr and the default
// button's result is returned at once; scripts and tests use it.
class TMessageDialogEx {
public:
    // AButtonCaptions: empty, or one caption per button. Raises
    // EMessageDialogEx on bad arguments ("Found %d captions for %d buttons.",
    // "Unsupported dalog type", "Unsupported button") or without a GUI
    // application ("Cannot show dialog box").
    static int Show(const QString &AMessage, TMsgDlgType ADialogType, const QList<TMsgDlgBtn> &AButtons,
                    const QStringList &AButtonCaptions, TMsgDlgBtn ADefaultButton,
                    bool *pDoNotShowChecked = nullptr);

    // The dialog Show would run, and each button's result; same checks.
    static std::unique_ptr<QMessageBox> Build(const QString &AMessage, TMsgDlgType ADialogType,
                                              const QList<TMsgDlgBtn> &AButtons,
                                              const QStringList &AButtonCaptions, TMsgDlgBtn ADefaultButton,
                                              bool withDoNotShowBox,
                                              QHash<QAbstractButton *, int> &results);

    static int ResultOf(TMsgDlgBtn button);
    static QString DefaultCaption(TMsgDlgBtn button);
    static QString TitleOf(TMsgDlgType type);

    static bool IsNonInteractive();
    // The window dialogs are modal to (the main window registers itself).
    static void SetOwnerWindow(QWidget *owner);
    static QWidget *OwnerWindow();
};

// The standard message dialog of the four kinds.
int MessageDlg(const QString &AMessage, TMsgDlgType ADialogType, const QList<TMsgDlgBtn> &AButtons,
               TMsgDlgBtn ADefaultButton);
// A notice with one button ("Close" unless told otherwise).
void ShowNotice(TMsgDlgType kind, const QString &text, const QString &button = QStringLiteral("Close"));
// A question with "Yes" and "No"; true for "Yes". "No" is the default.
bool AskYesNo(TMsgDlgType kind, const QString &text);
