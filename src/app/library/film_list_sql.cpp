/*
 * Builds the SQL that the film list runs and the grid columns that show its rows.
 * BuildFilmListStatement starts from a fixed column list plus the computed columns, adds each
 * active filter as an AND term with a named parameter, writes a caption naming those filters, and
 * appends the sort clause from FilmSortClause or DefaultFilmSortClause last. It also returns
 * RecordSQL, which reads one film's full row with the same computed columns. The FilmGridColumns
 * lambdas read sibling fields (embed_date, archived, camera_name) from the same model row, so the
 * list query has to select them.
 */
#include "app/library/film_list_sql.h"

#include "app/library/date_time_formatter.h"
#include "app/library/sql_grid_model.h"
#include "cameras/camera_class_list.h"

#include <QStringList>

namespace {

// The list's computed columns, as the grid and the window's logic read them.
QString ComputedColumns(const QLocale &Locale)
{
    // The locale's short-date pattern is placed inside a single-quoted SQL literal, so each quote
    // in it is doubled; an undoubled quote would end the literal early and break the statement.
    QString sqliteDate = TDateTimeFormatter::ShortDateSqliteFormat(Locale);
    sqliteDate.replace(QLatin1Char('\''), QStringLiteral("''"));
    // %1 receives the escaped locale pattern, so only import_date_str follows the locale while
    // sync_date_str keeps a fixed month/day/year form; iso_m adds "DX" to the ISO only for
    // camera_type_tag '1V'.
    return QStringLiteral("camera_short_name ||  ifnull(' #' || camera_number, '') as cam,"
                          "strftime('%1',download_date) as import_date_str,"
                          "strftime('%m/%d/%Y',sync_date) as sync_date_str, "
                          "CASE WHEN films.camera_type_tag='1V' THEN CAST(iso AS TEXT) || 'DX' "
                          "ELSE CAST(iso AS TEXT) END as iso_m")
        .arg(sqliteDate);
}

// A day's start as the stored texts begin: every stored time of that day
// sorts at or after it, and before the next day's.
QString DayBound(const QDate &Day)
{
    // The bound only works because the stored text begins with the date in this same
    // year-month-day form, so string comparison follows date order.
    return Day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// The WHERE clause opens with either (1=1) or (archived=0), so every later filter can start with
// AND whether or not any other filter is active.
TFilmListStatement BuildFilmListStatement(const TFilmListFilter &Filter, const TCameraClassList &Classes,
                                          const QLocale &Locale)
{
    TFilmListStatement statement;
    const QString computed = ComputedColumns(Locale);
    // The grid's columns and the key only: a row of the list stays small
    // however long a film's notes or raw record are.
    statement.SQL = QStringLiteral("select id,film_number,frame_count,download_date,sync_date,embed_date,"
                                   "camera_name,archived,")
                    + computed + QStringLiteral(" from films WHERE ")
                    + (Filter.ShowArchived ? QStringLiteral("(1=1) ") : QStringLiteral("(archived=0) "));
    // The computed columns come before "*", and the caller binds :KEY to the film's id.
    statement.RecordSQL = QStringLiteral("select ") + computed + QStringLiteral(",* from films WHERE id=:KEY");
    QStringList captionParts;

    // A camera index outside the class list is ignored: no camera term and no caption part are
    // added, so the list is not limited by camera.
    if (Filter.LimitByCamera && Filter.CameraIndex >= 0 && Filter.CameraIndex < Classes.Count()) {
        const TCameraClass &cameraClass = Classes.At(Filter.CameraIndex);
        statement.SQL += QStringLiteral(" AND (camera_type_tag=:CAM_TAG) ");
        statement.Params.append({QStringLiteral("CAM_TAG"), cameraClass.GetCameraTypeTag()});
        captionParts << cameraClass.GetCameraFullName();
    }

    QString dateCaption;
    if (Filter.ImportedAfter) {
        // Ranges on the stored text, so the listing index serves them.
        statement.SQL += QStringLiteral(" AND (download_date>=:DL_DATE_AFTER) ");
        // Inclusive: any download time on AfterDate is at or after that day's bound.
        statement.Params.append({QStringLiteral("DL_DATE_AFTER"), DayBound(Filter.AfterDate)});
        dateCaption = QStringLiteral("after ") + TDateTimeFormatter::FormatShortDate(Filter.AfterDate, Locale);
    }
    if (Filter.ImportedBefore) {
        statement.SQL += QStringLiteral(" AND (download_date<:DL_DATE_BEFORE) ");
        // The bound is the start of the day after BeforeDate and the test is strict, so every
        // download on BeforeDate itself still passes.
        statement.Params.append({QStringLiteral("DL_DATE_BEFORE"), DayBound(Filter.BeforeDate.addDays(1))});
        const QString before = TDateTimeFormatter::FormatShortDate(Filter.BeforeDate, Locale);
        // With both bounds set, this replaces the "after ..." text written above with "<after> to
        // <before>"; with only this one, it reads "before <date>".
        dateCaption = Filter.ImportedAfter
                          ? TDateTimeFormatter::FormatShortDate(Filter.AfterDate, Locale) + QStringLiteral(" to ") + before
                          : QStringLiteral("before ") + before;
    }
    if (!dateCaption.isEmpty())
        captionParts << QStringLiteral("imported ") + dateCaption;
    if (Filter.ShowArchived)
        captionParts << QStringLiteral("archived included");

    // For example, a camera filter together with ShowArchived gives "Films: <full camera name>,
    // archived included"; with no filter active the caption is just "Films".
    statement.Caption = captionParts.isEmpty() ? QStringLiteral("Films")
                                               : QStringLiteral("Films: ") + captionParts.join(QStringLiteral(", "));
    // Appended as it stands, so SortClause has to be empty or a complete " order by ..." clause
    // such as FilmSortClause returns.
    statement.SQL += Filter.SortClause;
    return statement;
}

QString FilmSortClause(int ColumnIndex, bool Ascending)
{
    // The positions follow the grid's column order in FilmGridColumns. ISO sorts on iso rather
    // than iso_m, so the "DX" suffix does not affect the order, and Film# sorts on
    // film_number_int, which is read from the table rather than from the selected columns.
    static const char *const kSortExpressions[] = {"camera_type_tag", "film_number_int", "iso",
                                                   "frame_count",     "download_date",   "sync_date"};
    if (ColumnIndex < 0 || ColumnIndex >= int(std::size(kSortExpressions)))
        return {};
    const QString direction = Ascending ? QStringLiteral(" asc") : QStringLiteral(" desc");
    // For example, (4, false) gives " order by download_date desc,id desc"; the id takes the same
    // direction as the column.
    return QStringLiteral(" order by ") + QLatin1String(kSortExpressions[ColumnIndex]) + direction
           + QStringLiteral(",id") + direction;
}

QString DefaultFilmSortClause()
{
    // Index 4 is download_date, the "Imported" column.
    return FilmSortClause(4, false);
}

// A sync date takes precedence: when both dates are set, only the sync date is shown.
QString EmbeddedStateText(const QVariant &SyncDate, const QVariant &EmbedDate, const QLocale &Locale)
{
    if (!SyncDate.isNull())
        return TDateTimeFormatter::FormatStoredDate(SyncDate.toString(), Locale);
    if (!EmbedDate.isNull())
        return QStringLiteral("Changed since ") + TDateTimeFormatter::FormatStoredDate(EmbedDate.toString(), Locale);
    return QStringLiteral("Never");
}

QList<TGridColumn> FilmGridColumns()
{
    TGridColumn imported{QStringLiteral("Imported"), QStringLiteral("download_date"), 76,
                         [](const QVariant &value) -> QVariant {
                             return value.isNull() ? QString()
                                                   : TDateTimeFormatter::FormatStoredDate(value.toString());
                         }};
    imported.HeaderToolTip = QStringLiteral("When the film's data was downloaded into the library");
    imported.ToolTipInRow = [](const QVariant &value, const TSqlGridModel &, int) -> QVariant {
        return value.isNull() ? QString()
                              : QStringLiteral("Downloaded ") + TDateTimeFormatter::FormatStoredDateTime(value.toString());
    };

    TGridColumn embedded{QStringLiteral("Embedded"), QStringLiteral("sync_date"), 74};
    embedded.HeaderToolTip = QStringLiteral("Whether the scans hold the film's current data");
    // The value passed in is sync_date; embed_date is looked up in the same model row.
    embedded.DisplayInRow = [](const QVariant &value, const TSqlGridModel &model, int row) -> QVariant {
        return EmbeddedStateText(value, model.Value(row, QStringLiteral("embed_date")), QLocale());
    };
    embedded.ToolTipInRow = [](const QVariant &value, const TSqlGridModel &model, int row) -> QVariant {
        const QVariant last = model.Value(row, QStringLiteral("embed_date"));
        if (!value.isNull())
            return QStringLiteral("Embedded ") + TDateTimeFormatter::FormatStoredDateTime(value.toString());
        if (!last.isNull())
            return QStringLiteral("Changed since it was embedded on ") +
                   TDateTimeFormatter::FormatStoredDateTime(last.toString()) +
                   QStringLiteral("; embed again to bring the scans up to date");
        return QStringLiteral("Never embedded");
    };

    TGridColumn frames{QStringLiteral("#"), QStringLiteral("frame_count"), 35};
    frames.HeaderToolTip = QStringLiteral("Frames");
    TGridColumn iso{QStringLiteral("ISO"), QStringLiteral("iso_m"), 52};
    iso.HeaderToolTip = QStringLiteral("Film speed");
    TGridColumn cam{QStringLiteral("Cam"), QStringLiteral("cam"), 60};
    cam.DisplayInRow = [](const QVariant &value, const TSqlGridModel &model, int row) -> QVariant {
        // Archived rows appear only when the filter includes them, and the suffix marks them
        // there.
        return model.Value(row, QStringLiteral("archived")).toInt() != 0
                   ? value.toString() + QStringLiteral(" (archived)")
                   : value;
    };
    // The short name leaves the maker out: the camera's full name says it.
    cam.ToolTipInRow = [](const QVariant &value, const TSqlGridModel &model, int row) -> QVariant {
        const QString name = model.Value(row, QStringLiteral("camera_name")).toString();
        // Falls back to the short cam text when the row has no camera_name.
        return name.isEmpty() ? value : QVariant(name);
    };
    // These six positions, 0 to 5, line up with the entries in FilmSortClause's expression table.
    return {
        cam,
        {QStringLiteral("Film#"), QStringLiteral("film_number"), 46, {}},
        iso,
        frames,
        imported,
        embedded,
    };
}
