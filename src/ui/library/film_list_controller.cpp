/*
 * Drives the library's film list. It turns the filter controls and the sort into SQL, opens it in
 * a TSqlGridModel shown by sgFilms, and keeps the frame grid, the roll notes edit and the film
 * actions in step with the selected row. Each handled selection change ends in sgFilmsSelChanged;
 * changes made by the code raise FSilentFilmSelection so the grid's signal does not run it a
 * second time. FDeferFilmFilter counts batches of filter edits so UpdateFilms runs once at their
 * end. Archiving writes the films table, refreshes the list in place and shows an undo bar, and an
 * import locks the list.
 */
#include "ui/library/film_list_controller.h"

#include "app/library/date_time_formatter.h"
#include "app/library/film_list_sql.h"
#include "app/library/sql_grid_model.h"
#include "cameras/camera_base.h"
#include "cameras/camera_class_list.h"
#include "common/film_db_errors.h"
#include "common/film_db_query.h"
#include "ui/prompts/error_display.h"
#include "ui/controls/expander.h"
#include "ui/library/frame_grid_side.h"
#include "ui/controls/grid_ex.h"
#include "ui/controls/mouse_press_filter.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

const char *const kEmptyLibraryHint =
    "No films yet. Bring in a roll's data:\n"
    "from the camera, through the adapter: Import Data\n"
    "from a data file or phone logbook: File > Import from Disk > Choose a File...\n"
    "from a memory card or folder: File > Import from Disk > Choose a Folder...\n"
    "for a camera that records nothing: File > New Roll...";

// Runs one statement of the film list's own; the database's text on failure.
void ExecFilmStatement(const QSqlDatabase &db, const QString &sql, const QList<QPair<QString, QVariant>> &params)
{
    // A failed prepare and a failed exec both throw EFilmDBError with the database's text.
    // Parameter names are given without the colon: "ID" binds ":ID".
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw EFilmDBError(query.lastError().text());
    for (const auto &[name, value] : params)
        query.bindValue(QLatin1Char(':') + name, value);
    if (!query.exec())
        throw EFilmDBError(query.lastError().text());
}

// Keeps a flag set for the lifetime of a scope.
class TFlagScope {
public:
    // The old value is restored rather than false, so nested scopes over the same flag leave it
    // set until the outermost one ends.
    explicit TFlagScope(bool &Flag) : FFlag(Flag), FOld(Flag) { FFlag = true; }
    ~TFlagScope() { FFlag = FOld; }

private:
    bool &FFlag;
    bool FOld;
};

} // namespace

TFilmListController::TFilmListController(const TFilmListWidgets &Widgets, QSqlDatabase FilmDB,
                                         const TCameraClassList &Classes, TFrameGridSide &Frames,
                                         QObject *Parent)
    : QObject(Parent), W(Widgets), FFilmDB(std::move(FilmDB)), FClasses(Classes), FFrames(Frames)
{
    // The model is the window's child so it goes before the connection closes.
    qFilms = new TSqlGridModel(Parent);
    qFilms->setObjectName(QStringLiteral("qFilms"));
    qFilms->SetColumns(FilmGridColumns());
    W.sgFilms->setModel(qFilms);
    W.sgFilms->ApplyColumnWidths();
    // Rows read later as the list scrolls may hold longer values.
    connect(qFilms, &QAbstractItemModel::rowsInserted, this, [this] { W.sgFilms->FitColumnsToContents(true); },
            Qt::QueuedConnection);
    BuildEmptyListHint();
    // A read the grid asks for while painting is reported once painting is over.
    connect(qFilms, &TSqlGridModel::ReadFailed, this,
            [](const QString &message) { ShowUnhandledError(EFilmDBError(message)); }, Qt::QueuedConnection);
    // Selection changes made while FSilentFilmSelection is set are ignored here; the code that set
    // it calls sgFilmsSelChanged itself.
    connect(W.sgFilms, &TGridEx::SelChanged, this, [this] {
        if (!FSilentFilmSelection)
            Guarded([this] { sgFilmsSelChanged(); });
    });
    connect(W.sgFilms, &TGridEx::HeaderSortingChange, this,
            [this] { Guarded([this] { sgFilmsHeaderSortingChange(); }); });
    // A right button press on the viewport selects the row under the cursor and opens the film
    // menu.
    new TMousePressFilter(W.sgFilms->viewport(), Qt::RightButton,
                          [this](const QPoint &pos, Qt::KeyboardModifiers modifiers) {
                              Guarded([&] { sgFilmsMouseDown(pos, modifiers); });
                          });
    connect(W.ebRollNotes, &QLineEdit::textChanged, this, [this] { Guarded([this] { ebRollNotesChange(); }); });
    ConnectFilterControls();

    // The sort clause starts at the default until RestoreSort or a header click replaces it.
    FFilmSortQueryString = DefaultFilmSortClause();
    FArchiveBarTimer = new QTimer(this);
    // Single-shot: each archive restarts it, and its timeout hides the undo bar.
    FArchiveBarTimer->setSingleShot(true);
    connect(FArchiveBarTimer, &QTimer::timeout, this, &TFilmListController::HideArchiveBar);
    // The archive bar, the undo button, the single-film unarchive action and the show-archived box
    // are each checked for null wherever used; the other widgets are used without a check.
    if (W.layoutArchiveBar)
        W.layoutArchiveBar->hide();
    if (W.bbUndoArchive)
        connect(W.bbUndoArchive, &QAbstractButton::clicked, this, [this] { Guarded([this] { UndoArchive(); }); });
    if (W.actUnarchiveSelectedFilm) {
        W.actUnarchiveSelectedFilm->setEnabled(false);
        connect(W.actUnarchiveSelectedFilm, &QAction::triggered, this,
                [this] { Guarded([this] { actUnarchiveSelectedFilmExecute(); }); });
    }
    // The film actions stay disabled until UpdateFilmActions sees a selected film.
    W.actArchiveSelectedFilm->setEnabled(false);
    W.actArchiveSelectedFilmAndEarlier->setEnabled(false);
    W.actArchiveSelectedFilmAndEarlier->setVisible(false);
    W.actUnarchiveFilms->setEnabled(true);
    W.actReparseFilm->setVisible(false);
    W.actReparseAllFilmsFromCamera->setVisible(false);
    connect(W.actArchiveSelectedFilm, &QAction::triggered, this,
            [this] { Guarded([this] { actArchiveSelectedFilmExecute(); }); });
    connect(W.actArchiveSelectedFilmAndEarlier, &QAction::triggered, this,
            [this] { Guarded([this] { actArchiveSelectedFilmAndEarlierExecute(); }); });
    connect(W.actUnarchiveFilms, &QAction::triggered, this, [this] { Guarded([this] { actUnarchiveFilmsExecute(); }); });
}

void TFilmListController::BeginFilterRestore()
{
    // Raising the counter keeps each restored control from reopening the query; EndFilterRestore
    // must follow, and the caller then runs UpdateFilms itself.
    ++FDeferFilmFilter;
    if (W.cbFilmFilterCameraType->count() == 0) {
        // The camera combo is filled only once, in class list order, so combo index i stands for
        // the class at i; AdjustFilmFiltersForImport and the filter rely on that.
        for (const TCameraClass *cameraClass : FClasses)
            W.cbFilmFilterCameraType->addItem(cameraClass->GetCameraFullName());
        if (W.cbFilmFilterCameraType->count() > 0)
            W.cbFilmFilterCameraType->setCurrentIndex(0);
    }
}

void TFilmListController::EndFilterRestore()
{
    --FDeferFilmFilter;
}

void TFilmListController::ConnectFilterControls()
{
    // Both date edits use the short date format before their dateChanged signals are connected.
    for (QDateEdit *edit : {W.deFilmFilterImportDateAfter, W.deFilmFilterImportDateBefore})
        edit->setDisplayFormat(TDateTimeFormatter::ShortDateFormat());
    for (QCheckBox *box : {W.cbFilmFilterLimitByCamera, W.cbFilmFilterImportedAfter, W.cbFilmFilterImportedBefore,
                           W.cbFilmFilterShowArchived})
        if (box)
            connect(box, &QCheckBox::toggled, this, [this, box] { Guarded([this, box] { ApplyFilmFilters(box); }); });
    connect(W.cbFilmFilterCameraType, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { ApplyFilmFilters(W.cbFilmFilterCameraType); }); });
    for (QDateEdit *edit : {W.deFilmFilterImportDateAfter, W.deFilmFilterImportDateBefore})
        connect(edit, &QDateEdit::dateChanged, this,
                [this, edit] { Guarded([this, edit] { ApplyFilmFilters(edit); }); });
}

QString TFilmListController::FilmsCaption() const
{
    return W.expFilms->Caption();
}

QString TFilmListController::SortSetting() const
{
    // Stored as column and direction, e.g. column 2 ascending gives "2 asc". A column without a
    // sort clause gives an empty setting.
    const THeaderSorting &sorting = W.sgFilms->HeaderSorting();
    if (FilmSortClause(sorting.ColumnIndex, sorting.Ascending).isEmpty())
        return {};
    return QString::number(sorting.ColumnIndex)
           + (sorting.Ascending ? QStringLiteral(" asc") : QStringLiteral(" desc"));
}

void TFilmListController::RestoreSort(const QString &Setting)
{
    // Needs exactly two parts with a numeric first one: "2 asc" restores column 2 ascending. Any
    // second word but "desc" means ascending, and a column without a clause is ignored.
    const QStringList parts = Setting.split(QLatin1Char(' '));
    bool number = false;
    const int column = parts.value(0).toInt(&number);
    const bool ascending = parts.value(1) != QLatin1String("desc");
    const QString clause = number && parts.size() == 2 ? FilmSortClause(column, ascending) : QString();
    if (clause.isEmpty())
        return; // a damaged value leaves the newest first
    // Only the clause and the header arrow change; the list is not reopened here.
    FFilmSortQueryString = clause;
    W.sgFilms->SetHeaderSorting({column, ascending});
}

void TFilmListController::CloseFilmQuery()
{
    // The frames close first, then the selection is cleared silently, so no selection change runs
    // against a model that is closing.
    FFrames.Close();
    TFlagScope silent(FSilentFilmSelection);
    if (W.sgFilms->selectionModel())
        W.sgFilms->selectionModel()->clear();
    qFilms->Close();
    // The model is closed at this point, so this only hides the hint.
    UpdateEmptyListHint();
}

void TFilmListController::UpdateFilms()
{
    CloseFilmQuery();

    TFilmListFilter filter;
    // The show-archived box is optional, so a missing one counts as unticked; the other controls
    // are required.
    filter.LimitByCamera = W.cbFilmFilterLimitByCamera->isChecked();
    filter.CameraIndex = W.cbFilmFilterCameraType->currentIndex();
    filter.ImportedAfter = W.cbFilmFilterImportedAfter->isChecked();
    filter.AfterDate = W.deFilmFilterImportDateAfter->date();
    filter.ImportedBefore = W.cbFilmFilterImportedBefore->isChecked();
    filter.BeforeDate = W.deFilmFilterImportDateBefore->date();
    filter.ShowArchived = W.cbFilmFilterShowArchived && W.cbFilmFilterShowArchived->isChecked();
    filter.SortClause = FFilmSortQueryString;
    const TFilmListStatement statement = BuildFilmListStatement(filter, FClasses);
    W.expFilms->SetCaption(statement.Caption);
    qFilms->SetRecordStatement(QStringLiteral("id"), statement.RecordSQL);
    qFilms->Open(FFilmDB, statement.SQL, statement.Params);
    W.sgFilms->FitColumnsToContents();
    UpdateEmptyListHint();
    // sgFilmsSelChanged then clears the frames, empties the notes edit and disables the film
    // actions.
    sgFilmsSelChanged(); // nothing is selected now
}

void TFilmListController::BuildEmptyListHint()
{
    // The hint lives in a layout on the grid's viewport, so it stays centred over the list as it
    // resizes.
    FEmptyListHint = new QLabel(W.sgFilms->viewport());
    FEmptyListHint->setObjectName(QStringLiteral("lbEmptyFilmListHint"));
    FEmptyListHint->setWordWrap(true);
    FEmptyListHint->setAlignment(Qt::AlignCenter);
    FEmptyListHint->setTextFormat(Qt::PlainText);
    FEmptyListHint->setAttribute(Qt::WA_TransparentForMouseEvents); // the list's menu stays reachable
    auto *layout = new QVBoxLayout(W.sgFilms->viewport());
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(FEmptyListHint);
    FEmptyListHint->hide();
}

void TFilmListController::UpdateEmptyListHint()
{
    // The hint shows only for an open query with no rows; any listed row hides it.
    if (!qFilms->IsOpen() || qFilms->rowCount() > 0) {
        FEmptyListHint->hide();
        return;
    }
    // One query gives both the total and the unarchived count; ifnull turns the empty table's null
    // sum into 0.
    QSqlQuery query = halvex::PrepareFilmQuery(FFilmDB, QStringLiteral("SELECT count(*), "
                                                                       "ifnull(sum(archived=0), 0) FROM films"));
    halvex::ExecFilmQuery(query);
    // If no row comes back, the total is 0 and the empty library text is shown.
    const qint64 films = query.next() ? query.value(0).toLongLong() : 0;
    const qint64 unarchived = query.value(1).toLongLong();
    // An empty table gets the getting-started text; unarchived films or an active filter mean the
    // filter hides them; otherwise every film is archived and the hint says how to list them
    // again.
    if (films == 0)
        FEmptyListHint->setText(QString::fromLatin1(kEmptyLibraryHint));
    else if (unarchived > 0 || FilterActive())
        FEmptyListHint->setText(QStringLiteral("No film matches the filter."));
    else
        FEmptyListHint->setText(QStringLiteral("Every film is archived. Tick \"Archived films too\" under Filter, "
                                               "or right-click here and choose \"Unarchive All Films\" to list "
                                               "them again."));
    FEmptyListHint->show();
}

bool TFilmListController::FilterActive() const
{
    // Only the check boxes count: a camera choice or a date without its box ticked does not
    // restrict the list.
    return W.cbFilmFilterLimitByCamera->isChecked() || W.cbFilmFilterImportedAfter->isChecked() ||
           W.cbFilmFilterImportedBefore->isChecked() ||
           (W.cbFilmFilterShowArchived && W.cbFilmFilterShowArchived->isChecked());
}

void TFilmListController::ApplyFilmFilters(QObject *Sender)
{
    const QDate after = W.deFilmFilterImportDateAfter->date();
    const QDate before = W.deFilmFilterImportDateBefore->date();
    // The edited date wins: with "after" on the 10th and "before" changed to the 5th, "after"
    // moves to the 5th. The counter stops that setDate from reopening the list on its own.
    if (before < after) {
        // The edited date wins; the other follows it.
        ++FDeferFilmFilter;
        if (Sender == W.deFilmFilterImportDateAfter)
            W.deFilmFilterImportDateBefore->setDate(after);
        else
            W.deFilmFilterImportDateAfter->setDate(before);
        --FDeferFilmFilter;
    }
    // An outer batch (restore, import adjustment, reset) suppresses the update; that batch updates
    // once at its end.
    if (FDeferFilmFilter <= 0)
        UpdateFilms();
}

void TFilmListController::AdjustFilmFiltersForImport(const QString &CameraTypeTag)
{
    ++FDeferFilmFilter;
    // An empty tag changes no control; the list is still reopened below.
    if (!CameraTypeTag.isEmpty()) {
        const int index = W.cbFilmFilterCameraType->currentIndex();
        // The camera is switched only when the list is limited to a different type; the first
        // class with the tag is chosen, and if none has it the choice stays.
        if (W.cbFilmFilterLimitByCamera->isChecked() && index >= 0 && index < FClasses.Count() &&
            FClasses.At(index).GetCameraTypeTag() != CameraTypeTag) {
            for (int i = 0; i < FClasses.Count(); ++i) {
                if (FClasses.At(i).GetCameraTypeTag() == CameraTypeTag) {
                    W.cbFilmFilterCameraType->setCurrentIndex(i);
                    break;
                }
            }
        }
        // Bounds that would hide a film imported today are moved to today; a before-bound in the
        // future or an after-bound in the past stay.
        const QDate today = QDate::currentDate();
        if (W.cbFilmFilterImportedBefore->isChecked() && W.deFilmFilterImportDateBefore->date() < today)
            W.deFilmFilterImportDateBefore->setDate(today);
        if (W.cbFilmFilterImportedAfter->isChecked() && W.deFilmFilterImportDateAfter->date() > today)
            W.deFilmFilterImportDateAfter->setDate(today);
    }
    --FDeferFilmFilter;
    // Runs always, even with no control changed, so newly stored films appear.
    UpdateFilms();
}

void TFilmListController::ResetFilmFilters()
{
    // Only the three check boxes are cleared; the camera choice, the dates and the show-archived
    // box keep their values.
    ++FDeferFilmFilter;
    W.cbFilmFilterLimitByCamera->setChecked(false);
    W.cbFilmFilterImportedAfter->setChecked(false);
    W.cbFilmFilterImportedBefore->setChecked(false);
    --FDeferFilmFilter;
    UpdateFilms();
}

void TFilmListController::sgFilmsHeaderSortingChange()
{
    // Header clicks are ignored during an import, and a column without a sort clause keeps the
    // current order.
    if (FImportRunning)
        return;
    const THeaderSorting &sorting = W.sgFilms->HeaderSorting();
    const QString clause = FilmSortClause(sorting.ColumnIndex, sorting.Ascending);
    if (clause.isEmpty())
        return;
    FFilmSortQueryString = clause;
    UpdateFilms();
}

int TFilmListController::SelectedFilmRow() const
{
    // A closed query has no selection, whatever the grid still shows.
    if (!qFilms->IsOpen())
        return -1;
    return W.sgFilms->SelectedRow();
}

QSqlRecord TFilmListController::SelectedFilm() const
{
    const int row = SelectedFilmRow();
    return row < 0 ? QSqlRecord() : qFilms->Record(row);
}

void TFilmListController::SelectFilmRow(int Row)
{
    {
        // The grid's own signal is silenced here, so sgFilmsSelChanged below runs exactly once.
        TFlagScope silent(FSilentFilmSelection);
        W.sgFilms->SelectRow(Row);
    }
    sgFilmsSelChanged();
}

void TFilmListController::SelectFilm(qint64 FilmID)
{
    SelectFilmRow(qFilms->FindRow(QStringLiteral("id"), FilmID));
}

void TFilmListController::ClearFilmSelection()
{
    {
        TFlagScope silent(FSilentFilmSelection);
        if (W.sgFilms->selectionModel())
            W.sgFilms->selectionModel()->clear();
    }
    sgFilmsSelChanged();
}

void TFilmListController::SetImportRunning(bool Running)
{
    // The mode is saved only on the step into running, so a second true does not save NoSelection
    // and lose the user's mode.
    if (Running && !FImportRunning)
        FSelectionModeBeforeImport = W.sgFilms->selectionMode();
    W.sgFilms->setSelectionMode(Running ? QAbstractItemView::NoSelection : FSelectionModeBeforeImport);
    FImportRunning = Running;
    W.sgFilms->SetEnableColumnSorting(!Running);
    // The show-archived box is optional and is skipped when missing.
    for (QWidget *filter : std::initializer_list<QWidget *>{
             W.cbFilmFilterLimitByCamera, W.cbFilmFilterCameraType, W.cbFilmFilterImportedAfter,
             W.deFilmFilterImportDateAfter, W.cbFilmFilterImportedBefore, W.deFilmFilterImportDateBefore,
             W.cbFilmFilterShowArchived})
        if (filter)
            filter->setEnabled(!Running);
    W.actUnarchiveFilms->setEnabled(!Running);
    if (Running)
        HideArchiveBar(); // the rows it speaks of are being replaced
    W.actReparseAllFilmsFromCamera->setEnabled(!Running);
    // With FImportRunning set this disables every film action while still showing the selected
    // film's notes.
    UpdateFilmActions(SelectedFilm());
}

void TFilmListController::sgFilmsSelChanged()
{
    const QSqlRecord film = SelectedFilm();
    // The frame grid, the actions and FilmSelected listeners all receive the same record; an empty
    // record means no film.
    FFrames.ShowFilm(film);
    UpdateFilmActions(film);
    emit FilmSelected(film);
}

void TFilmListController::UpdateFilmActions(const QSqlRecord &film)
{
    // During an import a selected film counts as none for the actions, though its notes stay
    // shown.
    const bool filmSelected = !film.isEmpty() && !FImportRunning;
    const TCameraBase *display = FFrames.DisplayCamera();
    // Compared through SameCameraTypeTag against the camera that decodes the frames, which may be
    // null; without it "and earlier" is never offered.
    const bool filmOfDisplayCamera =
        filmSelected && display &&
        SameCameraTypeTag(film.value(QStringLiteral("camera_type_tag")).toString(),
                          display->CameraClass().GetCameraTypeTag());

    {
        // The flag keeps ebRollNotesChange from writing the text it is given here back to the
        // database.
        TFlagScope setByProgram(FFilmNotesSetByProgram);
        W.ebRollNotes->setText(film.isEmpty() ? QString() : film.value(QStringLiteral("notes")).toString());
        W.ebRollNotes->setEnabled(filmSelected);
    }

    // "and earlier" works on the decoding driver's camera type, so only for
    // a film of that type.
    // The caption stays put; which films it takes is the tip's to say.
    if (filmOfDisplayCamera) {
        const QString tip = QStringLiteral("Archives the %1 films #%2 and earlier")
                                .arg(display->CameraClass().GetCameraFullName(),
                                     film.value(QStringLiteral("film_number")).toString());
        W.actArchiveSelectedFilmAndEarlier->setToolTip(tip);
        W.actArchiveSelectedFilmAndEarlier->setStatusTip(tip);
        W.actArchiveSelectedFilmAndEarlier->setVisible(true);
    } else {
        W.actArchiveSelectedFilmAndEarlier->setVisible(false);
    }
    // Only a selected film can be archived, so with no film both archive and unarchive are
    // disabled.
    const bool archived = filmSelected && film.value(QStringLiteral("archived")).toInt() != 0;
    for (QAction *action : {W.actExportSelectedRoll, W.actReparseFilm})
        action->setEnabled(filmSelected);
    W.actArchiveSelectedFilm->setEnabled(filmSelected && !archived);
    if (W.actUnarchiveSelectedFilm)
        W.actUnarchiveSelectedFilm->setEnabled(archived);
    W.actArchiveSelectedFilmAndEarlier->setEnabled(filmOfDisplayCamera && !archived);
}

void TFilmListController::sgFilmsMouseDown(const QPoint &Pos, Qt::KeyboardModifiers Modifiers)
{
    const QModelIndex index = W.sgFilms->indexAt(Pos);
    // The row under the cursor is selected first so the menu acts on it; a press on empty space
    // keeps the current selection.
    if (index.isValid() && index.row() != SelectedFilmRow())
        SelectFilmRow(index.row());
    // The re-analyze actions are hidden by default and shown again below only with Shift+Ctrl held
    // and a camera that supports it.
    W.actReparseFilm->setVisible(false);
    W.actReparseAllFilmsFromCamera->setVisible(false);
    TCameraBase *display = FFrames.DisplayCamera();
    if (display && display->SupportsFrameReparse() && qFilms->rowCount() > 0) {
        // Re-analysis is a maintenance tool: offered with Shift+Ctrl only.
        const bool offered = (Modifiers & Qt::ShiftModifier) && (Modifiers & Qt::ControlModifier);
        W.actReparseFilm->setVisible(offered);
        W.actReparseAllFilmsFromCamera->setVisible(offered);
        W.actReparseAllFilmsFromCamera->setText(QStringLiteral("Re-analyze All Films from ") +
                                                display->CameraClass().GetCameraFullName());
    } else {
        W.actReparseAllFilmsFromCamera->setText(QStringLiteral("Re-analyze All Films"));
    }
    W.popupMenu_Films->popup(W.sgFilms->viewport()->mapToGlobal(Pos));
}

void TFilmListController::RefreshFilmQuery(int FallbackRow)
{
    // The film id and scroll position are taken before the refresh so the same film can be found
    // again in the new rows.
    const QVariant filmID = SelectedFilm().value(QStringLiteral("id"));
    const int scrolled = W.sgFilms->verticalScrollBar()->value();
    TFlagScope silent(FSilentFilmSelection);
    qFilms->Refresh();
    W.sgFilms->FitColumnsToContents(true);
    UpdateEmptyListHint();
    int row = filmID.isValid() ? qFilms->FindRow(QStringLiteral("id"), filmID) : -1;
    // When the film is gone, the fallback row is used, fetching more rows until it exists or none
    // remain; e.g. fallback 5 with only rows 0 to 4 left selects row 4, and an empty list gives
    // -1.
    if (row < 0 && FallbackRow >= 0) {
        while (FallbackRow >= qFilms->rowCount() && qFilms->canFetchMore({}))
            qFilms->fetchMore({});
        row = qMin(FallbackRow, qFilms->rowCount() - 1);
    }
    // Selection here is silent; callers that need the frames and actions updated call
    // sgFilmsSelChanged themselves.
    W.sgFilms->SelectRow(row);
    // The list stays where the user had it (notes are saved per keystroke).
    if (row >= 0)
        W.sgFilms->verticalScrollBar()->setValue(scrolled);
}

void TFilmListController::ebRollNotesChange()
{
    // Text set by UpdateFilmActions is not a user edit and is not saved.
    if (FFilmNotesSetByProgram)
        return;
    const QSqlRecord film = SelectedFilm();
    if (film.isEmpty())
        return;
    // Each keystroke is written at once to the selected film's row.
    ExecFilmStatement(FFilmDB, QStringLiteral("UPDATE films SET notes=:NOTES WHERE id=:ID"),
                      {{QStringLiteral("NOTES"), W.ebRollNotes->text()},
                       {QStringLiteral("ID"), film.value(QStringLiteral("id"))}});
    RefreshFilmQuery(-1); // the frames and the notes edit stay as they are
}

void TFilmListController::actArchiveSelectedFilmExecute()
{
    const QSqlRecord film = SelectedFilm();
    // Nothing happens without a selection or for a film already archived.
    if (film.isEmpty() || film.value(QStringLiteral("archived")).toInt() != 0)
        return;
    ArchiveFilms({film.value(QStringLiteral("id")).toLongLong()}, QString());
}

void TFilmListController::actArchiveSelectedFilmAndEarlierExecute()
{
    const QSqlRecord film = SelectedFilm();
    const TCameraBase *display = FFrames.DisplayCamera();
    if (film.isEmpty() || !display)
        return;
    // The numeric film number drives the comparison; the text number is only used in captions.
    const QVariant filmNumber = film.value(QStringLiteral("film_number_int"));
    if (filmNumber.isNull())
        return; // films without a number (light meter exports) have no "earlier"
    const QString tag = display->CameraClass().GetCameraTypeTag();
    if (!SameCameraTypeTag(tag, film.value(QStringLiteral("camera_type_tag")).toString()))
        return;
    // Takes unarchived films of the same type, numbered at most the selected one and downloaded no
    // later: for #7, films #1 to #7 from earlier downloads. ORDER BY id makes the last id the
    // highest, which UndoArchive reselects.
    QSqlQuery query = halvex::PrepareFilmQuery(
        FFilmDB, QStringLiteral("SELECT id FROM films WHERE archived=0 AND camera_type_tag=:CTYPE AND "
                                "film_number_int<=:FILMNO AND download_date<=:DLDATE ORDER BY id"));
    query.bindValue(QStringLiteral(":CTYPE"), tag);
    query.bindValue(QStringLiteral(":FILMNO"), filmNumber);
    query.bindValue(QStringLiteral(":DLDATE"), film.value(QStringLiteral("download_date")));
    halvex::ExecFilmQuery(query);
    QList<qint64> ids;
    while (query.next())
        ids << query.value(0).toLongLong();
    if (ids.isEmpty())
        return;
    ArchiveFilms(ids, QStringLiteral("%1 #%2 and earlier")
                          .arg(display->CameraClass().GetCameraFullName(),
                               film.value(QStringLiteral("film_number")).toString()));
}

namespace {

// "Nikon F100 #5": the roll as the user knows it.
QString RollName(const QSqlRecord &Film)
{
    // Falls back to the "cam" column when the record has no camera name.
    QString camera = Film.value(QStringLiteral("camera_name")).toString();
    if (camera.isEmpty())
        camera = Film.value(QStringLiteral("cam")).toString();
    return camera + QStringLiteral(" #") + Film.value(QStringLiteral("film_number")).toString();
}

QString IdList(const QList<qint64> &IDs)
{
    // Ids are written as decimal numbers and joined with commas, so {3, 8} gives "3,8" for the IN
    // list.
    QStringList ids;
    for (qint64 id : IDs)
        ids << QString::number(id);
    return ids.join(QLatin1Char(','));
}

} // namespace

void TFilmListController::ArchiveFilms(const QList<qint64> &FilmIDs, const QString &Name)
{
    // Row and roll name are taken before the update, because the refresh changes the selection.
    const int row = SelectedFilmRow();
    const QString single = RollName(SelectedFilm());
    ExecFilmStatement(FFilmDB, QStringLiteral("UPDATE films SET archived=1 WHERE id IN (%1)").arg(IdList(FilmIDs)),
                      {});
    // Only the latest archive can be undone; each call replaces the list.
    FLastArchived = FilmIDs;
    if (W.cbFilmFilterShowArchived && W.cbFilmFilterShowArchived->isChecked()) {
        // With archived films listed, the same film stays selected, now marked archived, and its
        // actions flip to unarchive.
        RefreshFilmQuery(row); // the film stays listed, marked archived
        sgFilmsSelChanged();
    } else if (FilmIDs.size() > 1) {
        // After several rows vanish, the selection is kept by id if possible, otherwise the top
        // row is selected.
        RefreshFilmQuery(-1);
        if (SelectedFilmRow() < 0 && qFilms->rowCount() > 0)
            SelectFilmRow(0);
        else
            sgFilmsSelChanged();
    } else {
        // A single vanished film gives its row to the next film, or to the last row when it was at
        // the bottom.
        RefreshFilmQuery(row); // the next film takes the archived one's place
        sgFilmsSelChanged();
    }
    if (!W.layoutArchiveBar)
        return;
    // One film is named by the roll name taken above; several are counted and named by Name.
    const QString text = FilmIDs.size() == 1 ? QStringLiteral("Roll %1 archived.").arg(single)
                                             : QStringLiteral("%1 rolls archived (%2).").arg(FilmIDs.size()).arg(Name);
    if (W.lbArchiveBar)
        W.lbArchiveBar->setText(text);
    W.layoutArchiveBar->show();
    // Restarting the timer gives the bar its full time again after each archive.
    FArchiveBarTimer->start(ArchiveBarMsec);
}

void TFilmListController::UndoArchive()
{
    HideArchiveBar();
    // The bar is hidden even when there is nothing to undo or an import is running.
    if (FLastArchived.isEmpty() || FImportRunning)
        return;
    // Taking the list empties it, so a second undo does nothing.
    const QList<qint64> ids = std::exchange(FLastArchived, {});
    ExecFilmStatement(FFilmDB, QStringLiteral("UPDATE films SET archived=0 WHERE id IN (%1)").arg(IdList(ids)), {});
    RefreshFilmQuery(-1);
    // The film with the last id is reselected if listed; otherwise the selection change still runs
    // to refresh the frames and actions.
    const int row = qFilms->FindRow(QStringLiteral("id"), ids.last());
    if (row >= 0)
        SelectFilmRow(row);
    else
        sgFilmsSelChanged();
}

void TFilmListController::HideArchiveBar()
{
    // Stopping the timer keeps a pending timeout from hiding a bar shown again later.
    FArchiveBarTimer->stop();
    if (W.layoutArchiveBar)
        W.layoutArchiveBar->hide();
}

void TFilmListController::actUnarchiveSelectedFilmExecute()
{
    const QSqlRecord film = SelectedFilm();
    // Only a selected film that is archived is changed.
    if (film.isEmpty() || film.value(QStringLiteral("archived")).toInt() == 0)
        return;
    ExecFilmStatement(FFilmDB, QStringLiteral("UPDATE films SET archived=0 WHERE id=:ID"),
                      {{QStringLiteral("ID"), film.value(QStringLiteral("id"))}});
    // The undo bar is hidden, since its archive no longer matches the list.
    HideArchiveBar();
    // The film stays selected by id if still listed; otherwise its own row is the fallback.
    RefreshFilmQuery(SelectedFilmRow());
    sgFilmsSelChanged();
}

void TFilmListController::actUnarchiveFilmsExecute()
{
    // Every film in the table is unarchived at once. There is no undo for this, and FLastArchived
    // is left as it was.
    ExecFilmStatement(FFilmDB, QStringLiteral("UPDATE films SET archived=0"), {});
    HideArchiveBar();
    RefreshFilmQuery(-1);
    sgFilmsSelChanged();
}
