/*
 * Runs the contact sheet command. It checks that a film with scans is selected, asks for options
 * and a PDF file name, writes the sheet with a window-modal progress dialog, then offers to open
 * the file. TProgressWindow adapts the writer's progress callbacks to a QProgressDialog and counts
 * unreadable scans, which the saved notice reports. The last chosen options are kept between runs
 * as the starting point of the next request. When set, RequestChooser, SavedNotice, FileOpener and
 * OnProgress replace the dialogs and desktop calls.
 */
#include "ui/scans/contact_sheet_controller.h"

#include "ui/scans/contact_sheet_dialog.h"
#include "ui/prompts/error_display.h"
#include "ui/shell/film_selection.h"
#include "ui/scans/image_roll_scans.h"
#include "ui/prompts/message_dialog_ex.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>
#include <QProgressDialog>

namespace {

class TProgressWindow : public halvex::TContactSheetProgress {
public:
    // Holds references only, so it must not outlive the dialog or the callback it is given.
    TProgressWindow(QProgressDialog &Dialog, const std::function<void(QProgressDialog &)> &OnProgress)
        : FDialog(Dialog), FOnProgress(OnProgress)
    {
    }
    void Progress(int Done, int Total) override
    {
        // A zero total would give an empty range; with Total 0 the bar shows 1 of 1, and with 3 of
        // 10 it shows 3 of 10.
        FDialog.setMaximum(qMax(1, Total));
        FDialog.setValue(Total == 0 ? 1 : Done);
        // Lets the dialog repaint and receive a Cancel click while writing runs on the UI thread.
        QCoreApplication::processEvents();
        if (FOnProgress)
            FOnProgress(FDialog);
    }
    bool CancelRequested() override
    {
        // Processes pending events first, so a Cancel click is seen before wasCanceled is read.
        QCoreApplication::processEvents();
        return FDialog.wasCanceled();
    }
    void ScanUnreadable(const QString &) override { ++Unreadable; }

    int Unreadable = 0;

private:
    QProgressDialog &FDialog;
    const std::function<void(QProgressDialog &)> &FOnProgress;
};

} // namespace

TContactSheetController::TContactSheetController(QAction *actContactSheet, QSqlDatabase FilmDB,
                                                 TFilmSelection &Selection, TImageRollScans &Roll,
                                                 std::function<bool()> Busy, QWidget *DialogParent)
    : QObject(DialogParent), FAction(actContactSheet), FFilmDB(std::move(FilmDB)), FSelection(Selection), FRoll(Roll),
      FBusy(std::move(Busy)), FDialogParent(DialogParent)
{
    UpdateEnabled();
    // Guarded shows an exception from the command in a dialog instead of letting it escape the
    // slot.
    connect(FAction, &QAction::triggered, this, [this] { Guarded([this] { actContactSheetExecute(); }); });
}

void TContactSheetController::UpdateEnabled()
{
    // An unset Busy function counts as not busy.
    FAction->setEnabled(!(FBusy && FBusy()) && !FSelection.SelectedFilm().isEmpty() && !FRoll.ImageFilenames().isEmpty());
}

void TContactSheetController::actContactSheetExecute()
{
    // Re-evaluates at trigger time, as the state may have changed since the action was last
    // enabled.
    UpdateEnabled();
    if (!FAction->isEnabled())
        return;
    const QSqlRecord film = FSelection.SelectedFilm();
    TContactSheetRequest suggested;
    suggested.Options = FLastOptions;
    // Suggested path in the scans folder, e.g. film number 12 without sleeve gives "Film 12
    // contact sheet.pdf".
    suggested.FileName = QDir(FRoll.ImageRollDir())
                             .filePath(QStringLiteral("Film %1 %2.pdf")
                                           .arg(film.value(QStringLiteral("film_number")).toString(),
                                                FLastOptions.Sleeve ? QStringLiteral("sleeve")
                                                                    : QStringLiteral("contact sheet")));
    const std::optional<TContactSheetRequest> request = RequestChooser ? RequestChooser(suggested) : AskRequest(suggested);
    if (!request || request->FileName.isEmpty())
        return;
    // Options are remembered before writing, so they are kept even when the sheet is cancelled or
    // fails.
    FLastOptions = request->Options;
    if (MakeContactSheet(*request) != halvex::TContactSheetResult::Completed)
        return;
    const QString text = halvex::ContactSheetSavedText(request->Options.Sleeve, request->FileName, FLastUnreadable);
    // Any unreadable scan turns the notice into a warning.
    const TMsgDlgType kind = FLastUnreadable > 0 ? TMsgDlgType::mtWarning : TMsgDlgType::mtInformation;
    // Open is given mbOK's result and Close is the default; Esc maps to mrClose through the
    // dismiss rule, so only Open returns true.
    const bool open = SavedNotice ? SavedNotice(text, kind)
                                  : TMessageDialogEx::Show(text, kind, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbClose},
                                                           {QStringLiteral("Open"), QStringLiteral("Close")},
                                                           TMsgDlgBtn::mbClose) == TModalResult::mrOk;
    if (!open)
        return;
    const QUrl file = QUrl::fromLocalFile(request->FileName);
    if (FileOpener)
        FileOpener(file);
    else
        QDesktopServices::openUrl(file);
}

halvex::TContactSheetResult TContactSheetController::MakeContactSheet(const TContactSheetRequest &Request)
{
    const qint64 filmID = FSelection.SelectedFilm().value(QStringLiteral("id")).toLongLong();
    const halvex::TContactSheetFilm film = halvex::ReadContactSheetFilm(FFilmDB, filmID);
    // Range 0 to 1 until the first Progress call sets the real total.
    QProgressDialog progress(QStringLiteral("Making the contact sheet..."), QStringLiteral("Cancel"), 0, 1,
                             FDialogParent);
    progress.setObjectName(QStringLiteral("ContactSheetProgress"));
    progress.setWindowTitle(QStringLiteral("Contact Sheet"));
    progress.setWindowModality(Qt::WindowModal);
    // Zero shows the dialog at once; without auto close and reset, wasCanceled keeps its value
    // until this function returns.
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    TProgressWindow view(progress, OnProgress);
    // Reset first, so an exception from the writer leaves zero rather than the previous sheet's
    // count.
    FLastUnreadable = 0;
    const halvex::TContactSheetResult result = halvex::WriteContactSheet(film, Request.Options, Request.FileName, &view);
    FLastUnreadable = view.Unreadable;
    return result;
}

std::optional<TContactSheetRequest> TContactSheetController::AskRequest(const TContactSheetRequest &Suggested)
{
    TContactSheetDialog dialog(FDialogParent);
    dialog.SetOptions(Suggested.Options);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    TContactSheetRequest request;
    request.Options = dialog.Options();
    QString name = Suggested.FileName;
    // When the sleeve choice changed, swaps the suffix, e.g. "Film 12 contact sheet.pdf" becomes
    // "Film 12 sleeve.pdf"; a name without the old suffix is kept.
    if (request.Options.Sleeve != Suggested.Options.Sleeve)
        name.replace(Suggested.Options.Sleeve ? QStringLiteral(" sleeve.pdf") : QStringLiteral(" contact sheet.pdf"),
                     request.Options.Sleeve ? QStringLiteral(" sleeve.pdf") : QStringLiteral(" contact sheet.pdf"));
    request.FileName = QFileDialog::getSaveFileName(FDialogParent, QStringLiteral("Save Contact Sheet"), name,
                                                    QStringLiteral("PDF files (*.pdf)"), nullptr,
                                                    QFileDialog::DontUseNativeDialog);
    if (request.FileName.isEmpty())
        return std::nullopt;
    // Case-insensitive, so "roll.PDF" is kept while "roll" becomes "roll.pdf".
    if (!request.FileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        request.FileName += QStringLiteral(".pdf");
    return request;
}
