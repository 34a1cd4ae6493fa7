/*
 * Wires the "Export Selected Roll" action to a save dialog and writes the selected film with its
 * frames as a text table. The action starts disabled, and its trigger runs
 * actExportSelectedRollExecute through Guarded. That method stops when no film is selected, the
 * dialog is cancelled or no file was chosen. Otherwise it passes the first chosen file and the
 * format of the selected filter to ExportSelectedRollTo. That method builds the text from the film
 * database, completes the file extension from the format's filter mask and reports either the
 * written path or the write failure.
 */
#include "ui/library/roll_export_controller.h"

#include "app/library/roll_export.h"
#include "ui/prompts/error_display.h"
#include "ui/shell/film_selection.h"
#include "ui/prompts/message_dialog_ex.h"

#include <QAction>
#include <QFileDialog>
#include <QSqlRecord>

namespace {

// "Comma-separated files (*.csv)" -> "*.csv"
QString MaskOf(const QString &Filter)
{
    // Takes the text between the last '(' and the last ')'. For "Comma-separated files (*.csv)"
    // that gives "*.csv". A filter with no parentheses, or with ')' before '(', gives an empty
    // mask.
    const int open = Filter.lastIndexOf(QLatin1Char('('));
    const int close = Filter.lastIndexOf(QLatin1Char(')'));
    return open >= 0 && close > open ? Filter.mid(open + 1, close - open - 1).trimmed() : QString();
}

} // namespace

TRollExportController::TRollExportController(QAction *actExportSelectedRoll, QSqlDatabase FilmDB,
                                             TFilmSelection &Selection, QWidget *DialogParent)
    : QObject(DialogParent), FFilmDB(std::move(FilmDB)), FSelection(Selection)
{
    FilmExportSaveDialog = new QFileDialog(DialogParent, QStringLiteral("Export film roll"));
    FilmExportSaveDialog->setObjectName(QStringLiteral("FilmExportSaveDialog"));
    FilmExportSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    FilmExportSaveDialog->setFileMode(QFileDialog::AnyFile);
    FilmExportSaveDialog->setOption(QFileDialog::DontUseNativeDialog);
    FilmExportSaveDialog->setNameFilters(halvex::RollExportFilters());
    // The dialog opens on the first filter, so an untouched dialog exports in the format of filter
    // index 0.
    FilmExportSaveDialog->selectNameFilter(halvex::RollExportFilters().first());
    actExportSelectedRoll->setEnabled(false);
    connect(actExportSelectedRoll, &QAction::triggered, this,
            [this] { Guarded([this] { actExportSelectedRollExecute(); }); });
}

void TRollExportController::actExportSelectedRollExecute()
{
    if (FSelection.SelectedFilm().isEmpty())
        return;
    if (FilmExportSaveDialog->exec() != QDialog::Accepted)
        return;
    const QStringList files = FilmExportSaveDialog->selectedFiles();
    if (files.isEmpty())
        return;
    // The format comes from the selected filter's position in the dialog's own filter list, which
    // is the same list RollExportFilters gave it.
    const int filterIndex = FilmExportSaveDialog->nameFilters().indexOf(FilmExportSaveDialog->selectedNameFilter());
    ExportSelectedRollTo(files.first(), halvex::RollExportFormatOfFilter(filterIndex));
}

void TRollExportController::ExportSelectedRollTo(const QString &FileName, halvex::TRollExportFormat Format)
{
    // The selection is checked again because this public step can also be called directly, without
    // the dialog.
    const QSqlRecord film = FSelection.SelectedFilm();
    if (film.isEmpty())
        return;
    // A database failure while collecting the frames writes nothing.
    const QString text =
        halvex::BuildRollExportText(FFilmDB, film.value(QStringLiteral("id")).toLongLong(), Format);
    const QString target = halvex::EnsureFilterExtension(FileName, MaskOf(halvex::RollExportFilter(Format)));
    // An empty failure text means the file was written.
    const QString failure = halvex::WriteRollExportFile(target, text);
    if (failure.isEmpty())
        ShowNotice(TMsgDlgType::mtInformation, halvex::RollExportCompletedText(target));
    else
        ShowNotice(TMsgDlgType::mtError,
                   QString::fromLatin1(halvex::kExportWriteFailedMessage) + QStringLiteral("\r\n\r\n") + failure);
}
