#pragma once

#include "ui/library/film_list_side.h"

#include <QAbstractItemView>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

class QAbstractButton;
class QAction;
class QCheckBox;
class QTimer;
class QComboBox;
class QLabel;
class QDateEdit;
class QLineEdit;
class QMenu;
class TCameraClassList;
class TExpander;
class TFrameGridSide;
class TGridEx;
class TSqlGridModel;

// The widgets the film list drives; all owned by the main window.
struct TFilmListWidgets {
    TGridEx *sgFilms = nullptr;
    TExpander *expFilms = nullptr;
    QLineEdit *ebRollNotes = nullptr;
    QCheckBox *cbFilmFilterLimitByCamera = nullptr;
    QComboBox *cbFilmFilterCameraType = nullptr;
    QCheckBox *cbFilmFilterImportedAfter = nullptr;
    QDateEdit *deFilmFilterImportDateAfter = nullptr;
    QCheckBox *cbFilmFilterImportedBefore = nullptr;
    QDateEdit *deFilmFilterImportDateBefore = nullptr;
    QCheckBox *cbFilmFilterShowArchived = nullptr; // optional
    QAction *actArchiveSelectedFilm = nullptr;
    QAction *actArchiveSelectedFilmAndEarlier = nullptr;
    QAction *actUnarchiveSelectedFilm = nullptr; // optional
    QAction *actUnarchiveFilms = nullptr;
    // The message bar after archiving: "Roll ... archived." with "Undo" (optional).
    QWidget *layoutArchiveBar = nullptr;
    QLabel *lbArchiveBar = nullptr;
    QAbstractButton *bbUndoArchive = nullptr;
    QAction *actExportSelectedRoll = nullptr;
    QAction *actReparseFilm = nullptr;
    QAction *actReparseAllFilmsFromCamera = nullptr;
    QMenu *popupMenu_Films = nullptr;
};

// The film list: its query, the filters, sorting, selection, roll notes and
// archive. A selection change hands the film to the frame grid.
class TFilmListController : public QObject, public TFilmListSide {
    Q_OBJECT
public:
    TFilmListController(const TFilmListWidgets &Widgets, QSqlDatabase FilmDB, const TCameraClassList &Classes,
                        TFrameGridSide &Frames, QObject *Parent);

    // The unarchived films, read lazily.
    TSqlGridModel *Model() const { return qFilms; }

    // Fills the camera filter from the registry; filter changes are held
    // back until EndFilterRestore.
    void BeginFilterRestore();
    void EndFilterRestore();

    // Rebuilds the film query from the filters and the sort order.
    void UpdateFilms() override;
    // Change handler of the six filter controls; the dates push each other.
    void ApplyFilmFilters(QObject *Sender);
    // After an import: the camera filter follows the imported camera and the
    // date filters let today's films in (empty tag: only the refresh).
    void AdjustFilmFiltersForImport(const QString &CameraTypeTag) override;
    // Unchecks the camera and date filters and refreshes.
    void ResetFilmFilters() override;
    // Closes the film and frame queries and clears the selection.
    void CloseFilmQuery();
    // Leaves no film selected (the frames go too); the rows stay shown.
    void ClearFilmSelection() override;
    // While a camera import runs nothing may reopen, re-sort or change the
    // list: header clicks, filters, notes, selecting and the film actions
    // are off; the rows stay shown until the import's refresh.
    void SetImportRunning(bool Running) override;
    bool ImportRunning() const override { return FImportRunning; }

    int SelectedFilmRow() const;
    QSqlRecord SelectedFilm() const;
    // Selects a film row (-1: none) and runs the selection handler.
    void SelectFilmRow(int Row);
    void SelectFilm(qint64 FilmID) override;
    // Runs the selection handler for the current selection.
    void sgFilmsSelChanged();
    // Reads the list again after the selected film's row changed; the
    // selection and the scroll position stay.
    void RefreshSelectedFilm() { RefreshFilmQuery(SelectedFilmRow()); }
    // The "Films" expander's caption as UpdateFilms set it.
    QString FilmsCaption() const;
    // The user's sort as the settings keep it ("4 desc"); empty: newest first.
    QString SortSetting() const;
    void RestoreSort(const QString &Setting);
    // How long the archive bar stays.
    int ArchiveBarMsec = 10000;

signals:
    // The selection changed; Film is empty when none is selected.
    void FilmSelected(const QSqlRecord &Film);

private:
    void ConnectFilterControls();
    // A hint over the empty list: how films come in, or that the filter or
    // archiving hides them all.
    void BuildEmptyListHint();
    void UpdateEmptyListHint();
    bool FilterActive() const;
    void sgFilmsHeaderSortingChange();
    void sgFilmsMouseDown(const QPoint &Pos, Qt::KeyboardModifiers Modifiers);
    void ebRollNotesChange();
    void actArchiveSelectedFilmExecute();
    void actArchiveSelectedFilmAndEarlierExecute();
    void actUnarchiveFilmsExecute();
    void actUnarchiveSelectedFilmExecute();
    // Archives the films, then offers to undo it for a while.
    void ArchiveFilms(const QList<qint64> &FilmIDs, const QString &Name);
    void UndoArchive();
    void HideArchiveBar();
    // Enables the film actions for the selected film (none during an import).
    void UpdateFilmActions(const QSqlRecord &Film);
    // Restores the selected film after the film query was read again.
    void RefreshFilmQuery(int FallbackRow);

    TFilmListWidgets W;
    QSqlDatabase FFilmDB;
    const TCameraClassList &FClasses;
    TFrameGridSide &FFrames;
    TSqlGridModel *qFilms = nullptr;
    QLabel *FEmptyListHint = nullptr;
    QString FFilmSortQueryString;
    QList<qint64> FLastArchived; // what "Undo" brings back
    QTimer *FArchiveBarTimer = nullptr;
    int FDeferFilmFilter = 0;
    bool FFilmNotesSetByProgram = false; // the notes edit's tag
    bool FSilentFilmSelection = false;   // selection changes by the list itself
    bool FImportRunning = false;
    QAbstractItemView::SelectionMode FSelectionModeBeforeImport = QAbstractItemView::SingleSelection;
};
