#pragma once

#include "app/contact_sheet/contact_sheet_writer.h"
#include "ui/prompts/message_dialog_ex.h"

#include <QObject>
#include <QSqlDatabase>
#include <functional>
#include <optional>

class QAction;
class QProgressDialog;
class QUrl;
class QWidget;
class TFilmSelection;
class TImageRollScans;

// What the user chose: the sheet's options and the file to write.
struct TContactSheetRequest {
    halvex::TContactSheetOptions Options;
    QString FileName;
};

// "Contact Sheet...": the selected film's contact sheet or sleeve index as a
// PDF, written on the UI thread with a progress window whose Cancel stops it
// before the next picture.
class TContactSheetController : public QObject {
    Q_OBJECT
public:
    TContactSheetController(QAction *actContactSheet, QSqlDatabase FilmDB, TFilmSelection &Selection,
                            TImageRollScans &Roll, std::function<bool()> Busy, QWidget *DialogParent);

    // Asks for the options and the file, starting from Suggested; unset, the
    // contact sheet dialog and then the save dialog ask. Nothing: cancelled.
    std::function<std::optional<TContactSheetRequest>(const TContactSheetRequest &Suggested)> RequestChooser;
    // Called after each step of the progress window (tests cancel through it).
    std::function<void(QProgressDialog &)> OnProgress;
    // Tells that the sheet was saved (where, and how many scans are drawn
    // "unreadable"); true when the user chose Open. Unset: a message with
    // "Open" and "Close".
    std::function<bool(const QString &Text, TMsgDlgType Kind)> SavedNotice;
    // Opens the written sheet; unset: the desktop's viewer for PDF files.
    std::function<void(const QUrl &File)> FileOpener;

    // Enabled for a selected film with loaded scans, unless Busy.
    void UpdateEnabled();
    void actContactSheetExecute();
    // Writes the selected film's sheet as asked, with the progress window.
    halvex::TContactSheetResult MakeContactSheet(const TContactSheetRequest &Request);

private:
    std::optional<TContactSheetRequest> AskRequest(const TContactSheetRequest &Suggested);

    QAction *FAction;
    QSqlDatabase FFilmDB;
    TFilmSelection &FSelection;
    TImageRollScans &FRoll;
    std::function<bool()> FBusy;
    QWidget *FDialogParent;
    halvex::TContactSheetOptions FLastOptions;
    int FLastUnreadable = 0; // scans the last sheet drew "unreadable"
};
