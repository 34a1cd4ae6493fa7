#pragma once

#include <QDate>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>
#include <QVariant>

class TCameraClassList;
struct TGridColumn;

// The film list's filters as the filter callout holds them.
struct TFilmListFilter {
    bool LimitByCamera = false;
    int CameraIndex = -1; // position in the registry
    bool ImportedAfter = false;
    QDate AfterDate;
    bool ImportedBefore = false;
    QDate BeforeDate;
    bool ShowArchived = false; // archived films too
    QString SortClause; // " order by ..." or empty
};

struct TFilmListStatement {
    QString SQL;
    // One film's whole row with the computed columns, by the parameter :KEY
    // (the film's id): for TSqlGridModel::SetRecordStatement.
    QString RecordSQL;
    QList<QPair<QString, QVariant>> Params;
    QString Caption; // of the "Films" expander
};

// The film query for the filters: unarchived films (all with ShowArchived)
// with the key (id), the shown film_number, frame_count, download_date,
// sync_date and embed_date, camera_name and archived, and the computed
// columns cam, import_date_str, sync_date_str and iso_m.
TFilmListStatement BuildFilmListStatement(const TFilmListFilter &Filter, const TCameraClassList &Classes,
                                          const QLocale &Locale = QLocale());

// ORDER BY clause for a film grid column and direction, the id breaking
// ties so the order is the same on every read; empty for a column that
// does not sort.
QString FilmSortClause(int ColumnIndex, bool Ascending);
// The list's order until the user sorts: newest download first.
QString DefaultFilmSortClause();

// The "Embedded" column's text: the date of the embedding while the scans
// hold the current data, "Changed since <date>" after an edit, "Never".
QString EmbeddedStateText(const QVariant &SyncDate, const QVariant &EmbedDate, const QLocale &Locale = QLocale());

// The film grid's columns: "Cam", "Film#", "ISO", "#", "Imported", "Embedded".
QList<TGridColumn> FilmGridColumns();
