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

// The film query for the filters: unarchived films with the key (id), the
// shown film_number, frame_count, download_date, sync_date and embed_date,
// and the computed columns cam,
// import_date_str, sync_date_str and iso_m.
TFilmListStatement BuildFilmListStatement(const TFilmListFilter &Filter, const TCameraClassList &Classes,
                                          const QLocale &Locale = QLocale());

// ORDER BY clause for a film grid column and direction; empty for a column
// that does not sort.
QString FilmSortClause(int ColumnIndex, bool Ascending);

// The "Embedded" column's text: the date of the embedding while the scans
// hold the current data, "Changed since <date>" after an edit, "Never".
QString EmbeddedStateText(const QVariant &SyncDate, const QVariant &EmbedDate, const QLocale &Locale = QLocale());

// The film grid's columns: "Cam", "Film#", "ISO", "#", "Imported", "Embedded".
QList<TGridColumn> FilmGridColumns();
