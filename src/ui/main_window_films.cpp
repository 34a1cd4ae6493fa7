// The film list: query, filters, sorting, selection, roll notes, archive.
#include "ui/main_window.h"

#include "app/date_time_formatter.h"
#include "app/film_list_sql.h"
#include "app/sql_grid_model.h"
#include "cameras/camera_base.h"
#include "cameras/camera_class_list.h"
#include "ui/ani_callout.h"
#include "ui/error_display.h"
#include "ui/expander.h"
#include "ui/mouse_press_filter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QSqlError>
#include <QScrollBar>
#include <QSqlQuery>
#include <QToolButton>

namespace {

// Runs one statement of the film list's own; the database's text on failure.
void ExecFilmStatement(const QSqlDatabase &db, const QString &sql, const QList<QPair<QString, QVariant>> &params)
{
    // Prepares the statement, binds each named parameter with a ':' prefix (for example {"ID", 5}
    // binds ":ID"), then executes it. A failure at prepare or exec throws EFilmDBError carrying
    // the database's error text.
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw EFilmDBError(query.lastError().text());
    for (const auto &[name, value] : params)
        query.bindValue(QLatin1Char(':') + name, value);
    if (!query.exec())
        throw EFilmDBError(query.lastError().text());
}

} // namespace

void THalvexMainForm::SetupFilmList()
{
    qFilms = new TSqlGridModel(this);
    qFilms->setObjectName(QStringLiteral("qFilms"));
    qFilms->SetColumns(FilmGridColumns());
    sgFilms->setModel(qFilms);
    sgFilms->ApplyColumnWidths();
    connect(sgFilms, &TGridEx::SelChanged, this, [this] {
        // Selections made by the code itself set FSilentFilmSelection, so this handler does not
        // run a second time for them.
        if (!FSilentFilmSelection)
            Guarded([this] { sgFilmsSelChanged(); });
    });
    connect(sgFilms, &TGridEx::HeaderSortingChange, this,
            [this] { Guarded([this] { sgFilmsHeaderSortingChange(); }); });
    // A right-button press on the film grid's viewport goes to sgFilmsMouseDown, along with the
    // keyboard modifiers held at the time.
    new TMousePressFilter(sgFilms->viewport(), Qt::RightButton,
                          [this](const QPoint &pos, Qt::KeyboardModifiers modifiers) {
                              Guarded([&] { sgFilmsMouseDown(pos, modifiers); });
                          });
    connect(ebRollNotes, &QLineEdit::textChanged, this, [this] { Guarded([this] { ebRollNotesChange(); }); });
    ConnectFilmFilterControls();

    // No film is selected yet, so the archive actions start disabled. Unarchive is always
    // available, and re-analysis stays hidden until a Shift+Ctrl right-click.
    actArchiveSelectedFilm->setEnabled(false);
    actArchiveSelectedFilmAndEarlier->setEnabled(false);
    actArchiveSelectedFilmAndEarlier->setVisible(false);
    actUnarchiveFilms->setEnabled(true);
    actReparseFilm->setVisible(false);
    actReparseAllFilmsFromCamera->setVisible(false);
    connect(actArchiveSelectedFilm, &QAction::triggered, this,
            [this] { Guarded([this] { actArchiveSelectedFilmExecute(); }); });
    connect(actArchiveSelectedFilmAndEarlier, &QAction::triggered, this,
            [this] { Guarded([this] { actArchiveSelectedFilmAndEarlierExecute(); }); });
    connect(actUnarchiveFilms, &QAction::triggered, this, [this] { Guarded([this] { actUnarchiveFilmsExecute(); }); });
}

void THalvexMainForm::ConnectFilmFilterControls()
{
    for (QDateEdit *edit : {deFilmFilterImportDateAfter, deFilmFilterImportDateBefore})
        edit->setDisplayFormat(TDateTimeFormatter::ShortDateFormat());
    // Each control passes itself as Sender, and ApplyFilmFilters uses it to decide which of the
    // two dates to move.
    for (QCheckBox *box : {cbFilmFilterLimitByCamera, cbFilmFilterImportedAfter, cbFilmFilterImportedBefore})
        connect(box, &QCheckBox::toggled, this, [this, box] { Guarded([this, box] { ApplyFilmFilters(box); }); });
    connect(cbFilmFilterCameraType, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { ApplyFilmFilters(cbFilmFilterCameraType); }); });
    for (QDateEdit *edit : {deFilmFilterImportDateAfter, deFilmFilterImportDateBefore})
        connect(edit, &QDateEdit::dateChanged, this,
                [this, edit] { Guarded([this, edit] { ApplyFilmFilters(edit); }); });
}

QString THalvexMainForm::FilmsCaption() const
{
    return expFilms->Caption();
}

void THalvexMainForm::CloseFilmQuery()
{
    // The frames are closed first, and the selection is then cleared silently. The earlier silent
    // flag is restored rather than reset to false, so a caller that is already silent stays
    // silent.
    CloseFrameQuery();
    const bool silent = FSilentFilmSelection;
    FSilentFilmSelection = true;
    if (sgFilms->selectionModel())
        sgFilms->selectionModel()->clear();
    if (qFilms)
        qFilms->Close();
    FSilentFilmSelection = silent;
}

void THalvexMainForm::UpdateFilms()
{
    // Does nothing until both the model and the camera registry exist.
    if (!qFilms || !CameraClasses)
        return;
    CloseFilmQuery();

    TFilmListFilter filter;
    filter.LimitByCamera = cbFilmFilterLimitByCamera->isChecked();
    filter.CameraIndex = cbFilmFilterCameraType->currentIndex();
    filter.ImportedAfter = cbFilmFilterImportedAfter->isChecked();
    filter.AfterDate = deFilmFilterImportDateAfter->date();
    filter.ImportedBefore = cbFilmFilterImportedBefore->isChecked();
    filter.BeforeDate = deFilmFilterImportDateBefore->date();
    filter.SortClause = FFilmSortQueryString;
    // The statement is built from the filter and the camera registry, and its caption becomes the
    // expander's title.
    const TFilmListStatement statement = BuildFilmListStatement(filter, *CameraClasses);
    expFilms->SetCaption(statement.Caption);
    qFilms->Open(dbConnFilmData, statement.SQL, statement.Params);
    // The selection was cleared silently, so the handler is called here to empty the notes and
    // disable the per-film actions.
    sgFilmsSelChanged(); // nothing is selected now
}

void THalvexMainForm::ApplyFilmFilters(QObject *Sender)
{
    const QDate after = deFilmFilterImportDateAfter->date();
    const QDate before = deFilmFilterImportDateBefore->date();
    // For example, with After set to 10 May and the user setting Before to 3 May, Sender is the
    // Before edit, so After moves to 3 May. If After is edited to 12 May while Before is 5 May,
    // Before moves to 12 May.
    if (before < after) {
        // The edited date wins; the other follows it.
        ++FDeferFilmFilter;
        if (Sender == deFilmFilterImportDateAfter)
            deFilmFilterImportDateBefore->setDate(after);
        else
            deFilmFilterImportDateAfter->setDate(before);
        --FDeferFilmFilter;
    }
    // A counter above zero means an enclosing batch of changes will refresh the list itself.
    if (FDeferFilmFilter <= 0)
        UpdateFilms();
}

void THalvexMainForm::AdjustFilmFiltersForImport(const QString &CameraTypeTag)
{
    // Held above zero so that the change signals from the combo and date edits below do not each
    // reload the list; it is reloaded once at the end.
    ++FDeferFilmFilter;
    if (!CameraTypeTag.isEmpty() && CameraClasses) {
        const int index = cbFilmFilterCameraType->currentIndex();
        // The camera type is switched only when the list is limited by camera and the current
        // choice is another type. If no class carries the tag, the combo stays as it is.
        if (cbFilmFilterLimitByCamera->isChecked() && index >= 0 && index < CameraClasses->Count() &&
            CameraClasses->At(index).GetCameraTypeTag() != CameraTypeTag) {
            for (int i = 0; i < CameraClasses->Count(); ++i) {
                if (CameraClasses->At(i).GetCameraTypeTag() == CameraTypeTag) {
                    cbFilmFilterCameraType->setCurrentIndex(i);
                    break;
                }
            }
        }
        // Widens the active date bounds so that a film imported today is inside them: Before is
        // moved up to today, and After is moved down to today.
        const QDate today = QDate::currentDate();
        if (cbFilmFilterImportedBefore->isChecked() && deFilmFilterImportDateBefore->date() < today)
            deFilmFilterImportDateBefore->setDate(today);
        if (cbFilmFilterImportedAfter->isChecked() && deFilmFilterImportDateAfter->date() > today)
            deFilmFilterImportDateAfter->setDate(today);
    }
    --FDeferFilmFilter;
    // Runs even for an empty tag, so the list is always reloaded after an import.
    UpdateFilms();
}

void THalvexMainForm::ResetFilmFilters()
{
    // Unchecking each box emits toggled; the deferral turns these into a single reload.
    ++FDeferFilmFilter;
    cbFilmFilterLimitByCamera->setChecked(false);
    cbFilmFilterImportedAfter->setChecked(false);
    cbFilmFilterImportedBefore->setChecked(false);
    --FDeferFilmFilter;
    UpdateFilms();
}

void THalvexMainForm::sgFilmsHeaderSortingChange()
{
    const THeaderSorting &sorting = sgFilms->HeaderSorting();
    const QString clause = FilmSortClause(sorting.ColumnIndex, sorting.Ascending);
    // An empty clause leaves the current sort and the list unchanged.
    if (clause.isEmpty())
        return;
    FFilmSortQueryString = clause;
    UpdateFilms();
}

int THalvexMainForm::SelectedFilmRow() const
{
    // Returns -1 while the model is closed, even if the grid still reports a row.
    if (!qFilms || !qFilms->IsOpen())
        return -1;
    return sgFilms->SelectedRow();
}

QSqlRecord THalvexMainForm::SelectedFilm() const
{
    const int row = SelectedFilmRow();
    // An empty record stands for "no film selected".
    return row < 0 ? QSqlRecord() : qFilms->Record(row);
}

// The row is selected silently, and the handler is then called directly, so it runs once even when
// the row did not change.
void THalvexMainForm::SelectFilmRow(int Row)
{
    const bool silent = FSilentFilmSelection;
    FSilentFilmSelection = true;
    sgFilms->SelectRow(Row);
    FSilentFilmSelection = silent;
    sgFilmsSelChanged();
}

void THalvexMainForm::sgFilmsSelChanged()
{
    // The previous film's frames are closed first, so the detail strip is cleared even when no
    // film ends up selected.
    CloseFrameQuery();
    if (sgFrames->selectionModel())
        sgFrames->selectionModel()->clear();
    if (!CameraClasses)
        return;

    const QSqlRecord film = SelectedFilm();
    const bool filmSelected = !film.isEmpty();
    bool filmOfDisplayCamera = false;
    if (filmSelected) {
        const QString tag = film.value(QStringLiteral("camera_type_tag")).toString();
        // A new driver is built only when the film's type differs from the current display
        // camera's type. If the registry has no class for the tag, the old driver stays and
        // filmOfDisplayCamera ends up false.
        const bool sameType =
            FDisplayCamera && SameCameraTypeTag(tag, FDisplayCamera->CameraClass().GetCameraTypeTag());
        const TCameraClass *cameraClass = nullptr;
        if (!sameType && CameraClasses->GetClassByTag(tag, cameraClass)) {
            std::unique_ptr<TCameraBase> camera = cameraClass->Create(nullptr);
            camera->SetFilmDB(dbConnFilmData);
            SetDisplayCamera(std::move(camera));
        }
        filmOfDisplayCamera =
            FDisplayCamera && SameCameraTypeTag(tag, FDisplayCamera->CameraClass().GetCameraTypeTag());
    }

    // Set around the program's own setText so that ebRollNotesChange does not write the text back
    // to the database.
    FFilmNotesSetByProgram = true;
    ebRollNotes->setText(filmSelected ? film.value(QStringLiteral("notes")).toString() : QString());
    ebRollNotes->setEnabled(filmSelected);
    FFilmNotesSetByProgram = false;

    // A film of a type the registry does not know still lists its frames,
    // without decoded details (the frame grid keeps the last layout).
    if (filmSelected)
        OpenFrameQuery(film.value(QStringLiteral("id")).toLongLong());

    // "and earlier" works on the decoding driver's camera type, so only for
    // a film of that type.
    if (filmSelected && filmOfDisplayCamera) {
        actArchiveSelectedFilmAndEarlier->setText(
            QStringLiteral("Archive %1 Films #%2 and Earlier")
                .arg(FDisplayCamera->CameraClass().GetCameraFullName(),
                     film.value(QStringLiteral("film_number")).toString()));
        actArchiveSelectedFilmAndEarlier->setVisible(true);
    } else {
        actArchiveSelectedFilmAndEarlier->setVisible(false);
    }
    // "Load Images" stays off until the image roll can load a folder.
    for (QAction *action : {actExportSelectedRoll, actArchiveSelectedFilm, actReparseFilm})
        action->setEnabled(filmSelected);
    actArchiveSelectedFilmAndEarlier->setEnabled(filmSelected && filmOfDisplayCamera);
}

void THalvexMainForm::sgFilmsMouseDown(const QPoint &Pos, Qt::KeyboardModifiers Modifiers)
{
    const QModelIndex index = sgFilms->indexAt(Pos);
    // A right-click on another row selects that row first, so the menu acts on it. A click below
    // the rows keeps the current selection.
    if (index.isValid() && index.row() != SelectedFilmRow())
        SelectFilmRow(index.row());
    actReparseFilm->setVisible(false);
    actReparseAllFilmsFromCamera->setVisible(false);
    // Re-analysis is possible only when the display camera supports it and the list has rows.
    if (FDisplayCamera && FDisplayCamera->SupportsFrameReparse() && qFilms->rowCount() > 0) {
        // Re-analysis is a maintenance tool: offered with Shift+Ctrl only.
        const bool offered = (Modifiers & Qt::ShiftModifier) && (Modifiers & Qt::ControlModifier);
        actReparseFilm->setVisible(offered);
        actReparseAllFilmsFromCamera->setVisible(offered);
        actReparseAllFilmsFromCamera->setText(QStringLiteral("Re-analyze All Films from ") +
                                              FDisplayCamera->CameraClass().GetCameraFullName());
    } else {
        actReparseAllFilmsFromCamera->setText(QStringLiteral("Re-analyze All Films"));
    }
    popupMenu_Films->popup(sgFilms->viewport()->mapToGlobal(Pos));
}

// Reloads the list and selects the same film again by id. If that film is gone, the selection
// falls back to row FallbackRow, clamped to the last row. For example, with FallbackRow 7 and 5
// rows left, row 4 is selected. With no rows, or with FallbackRow -1 and the film gone, nothing is
// selected.
void THalvexMainForm::RefreshFilmQuery(int FallbackRow)
{
    const QVariant filmID = SelectedFilm().value(QStringLiteral("id"));
    const int scrolled = sgFilms->verticalScrollBar()->value();
    const bool silent = FSilentFilmSelection;
    FSilentFilmSelection = true;
    qFilms->Refresh();
    int row = filmID.isValid() ? qFilms->FindRow(QStringLiteral("id"), filmID) : -1;
    if (row < 0 && FallbackRow >= 0) {
        // Rows may be loaded lazily, so more are fetched until the fallback row exists or nothing
        // is left to fetch.
        while (FallbackRow >= qFilms->rowCount() && qFilms->canFetchMore({}))
            qFilms->fetchMore({});
        row = qMin(FallbackRow, qFilms->rowCount() - 1);
    }
    // The selection is made silently, so each caller decides whether to run sgFilmsSelChanged
    // afterwards.
    sgFilms->SelectRow(row);
    // The list stays where the user had it (notes are saved per keystroke).
    if (row >= 0)
        sgFilms->verticalScrollBar()->setValue(scrolled);
    FSilentFilmSelection = silent;
}

void THalvexMainForm::ebRollNotesChange()
{
    if (FFilmNotesSetByProgram)
        return;
    const QSqlRecord film = SelectedFilm();
    if (film.isEmpty())
        return;
    // Runs on every keystroke, writing the whole text of the edit to the selected film.
    ExecFilmStatement(dbConnFilmData, QStringLiteral("UPDATE films SET notes=:NOTES WHERE id=:ID"),
                      {{QStringLiteral("NOTES"), ebRollNotes->text()}, {QStringLiteral("ID"), film.value(QStringLiteral("id"))}});
    // FallbackRow -1 means the film is reselected by id only, and sgFilmsSelChanged is not called,
    // so the frames and the notes edit are left as they are.
    RefreshFilmQuery(-1); // the frames and the notes edit stay as they are
}

void THalvexMainForm::actArchiveSelectedFilmExecute()
{
    // The row is read before the update so that the refresh can fall back to the same position if
    // the film is no longer listed.
    const int row = SelectedFilmRow();
    const QSqlRecord film = SelectedFilm();
    if (film.isEmpty())
        return;
    ExecFilmStatement(dbConnFilmData, QStringLiteral("UPDATE films SET archived=1 WHERE id=:ID"),
                      {{QStringLiteral("ID"), film.value(QStringLiteral("id"))}});
    RefreshFilmQuery(row); // the next film takes the archived one's place
    // The refresh selected silently, so the handler is called to load the newly selected film's
    // frames and notes.
    sgFilmsSelChanged();
}

void THalvexMainForm::actArchiveSelectedFilmAndEarlierExecute()
{
    const QSqlRecord film = SelectedFilm();
    if (film.isEmpty() || !FDisplayCamera)
        return;
    const QVariant filmNumber = film.value(QStringLiteral("film_number_int"));
    if (filmNumber.isNull())
        return; // films without a number (light meter exports) have no "earlier"
    const QString tag = FDisplayCamera->CameraClass().GetCameraTypeTag();
    if (!SameCameraTypeTag(tag, film.value(QStringLiteral("camera_type_tag")).toString()))
        return;
    // Archives every film of this camera type whose number and download date are both at or below
    // those of the selected film. For example, from film 12, film 3 downloaded earlier is
    // archived, but film 5 downloaded later is not.
    ExecFilmStatement(dbConnFilmData,
                      QStringLiteral("UPDATE films SET archived=1 WHERE camera_type_tag=:CTYPE AND "
                                     "film_number_int<=:FILMNO AND download_date<=:DLDATE"),
                      {{QStringLiteral("CTYPE"), tag},
                       {QStringLiteral("FILMNO"), filmNumber},
                       {QStringLiteral("DLDATE"), film.value(QStringLiteral("download_date"))}});
    RefreshFilmQuery(-1);
    // If the selected film has left the list, the first row takes its place; otherwise the handler
    // reloads the current film's details.
    if (SelectedFilmRow() < 0 && qFilms->rowCount() > 0)
        SelectFilmRow(0);
    else
        sgFilmsSelChanged();
}

void THalvexMainForm::actUnarchiveFilmsExecute()
{
    // Clears the archived flag on every film, not only on the films that are listed.
    ExecFilmStatement(dbConnFilmData, QStringLiteral("UPDATE films SET archived=0"), {});
    RefreshFilmQuery(-1);
    sgFilmsSelChanged();
}
