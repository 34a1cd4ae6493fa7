/*
 * Wraps a QSqlQueryModel source and shows only the configured grid columns, each mapped to a
 * source field index that is resolved again after every column change or source reset. Open keeps
 * the database, SQL and parameters so that Refresh can run them again. Execute prepares, binds and
 * runs the query before giving it to the source. Batch fetching passes straight through to the
 * source, and the source's insert and reset signals are forwarded, so views see the same row
 * changes. FOpen gates every row read: a closed model reports no rows.
 */
#include "app/sql_grid_model.h"

#include "common/film_db_errors.h"

#include <QSqlError>
#include <QSqlField>

TSqlGridModel::TSqlGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // The source reads rows in batches; its notifications become ours.
    connect(&FSource, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
    connect(&FSource, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(&FSource, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // After a reset the source's record may hold other fields, so column indexes are resolved
    // before views learn that the reset ended.
    connect(&FSource, &QAbstractItemModel::modelReset, this, [this] {
        ResolveFields();
        endResetModel();
    });
}

TSqlGridModel::~TSqlGridModel()
{
    // Breaks the forwarding connections before the members go, so the lambdas cannot run against
    // this model while it is being destroyed.
    FSource.disconnect(this);
}

void TSqlGridModel::SetColumns(const QList<TGridColumn> &Columns)
{
    // A new column set changes columnCount and every field mapping, so views must see a full
    // reset.
    beginResetModel();
    FColumns = Columns;
    ResolveFields();
    endResetModel();
}

void TSqlGridModel::Open(const QSqlDatabase &DB, const QString &SQL, const QList<QPair<QString, QVariant>> &Params)
{
    // Kept so that Refresh can run the same statement again.
    FLastDB = DB;
    FLastSQL = SQL;
    FLastParams = Params;
    Execute();
}

void TSqlGridModel::Execute()
{
    QSqlQuery query(FLastDB);
    if (!query.prepare(FLastSQL))
        throw EFilmDBError(query.lastError().text());
    for (const auto &[name, value] : FLastParams)
        query.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value);
    if (!query.exec())
        throw EFilmDBError(query.lastError().text());
    // A failure throws before this line, so FOpen and the source keep their previous query.
    FOpen = true;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // The overload taking the query by move is used where the Qt version offers it.
    FSource.setQuery(std::move(query));
#else
    FSource.setQuery(query);
#endif
}

void TSqlGridModel::Close()
{
    // Closing a closed model does nothing.
    if (!FOpen)
        return;
    // FOpen goes false first, so rowCount reports no rows whatever the source still holds.
    FOpen = false;
    FSource.clear();
}

void TSqlGridModel::Refresh()
{
    if (FOpen)
        Execute();
}

void TSqlGridModel::FetchAll()
{
    while (FSource.canFetchMore())
        FSource.fetchMore();
}

void TSqlGridModel::ResolveFields()
{
    // Builds one entry per column, in column order, with -1 for a field the query lacks. data
    // reads it by column number.
    FFieldIndexes.clear();
    const QSqlRecord fields = FSource.record();
    for (const TGridColumn &column : FColumns)
        FFieldIndexes.append(fields.indexOf(column.Field));
}

QSqlRecord TSqlGridModel::Record(int Row) const
{
    if (!FOpen || Row < 0 || Row >= FSource.rowCount())
        return {};
    return FSource.record(Row);
}

QVariant TSqlGridModel::Value(int Row, const QString &Field) const
{
    if (!FOpen || Row < 0 || Row >= FSource.rowCount())
        return {};
    // Searches the query's full record, so fields that no grid column shows can be read too.
    const int column = FSource.record().indexOf(Field);
    if (column < 0)
        return {};
    return FSource.data(FSource.index(Row, column));
}

int TSqlGridModel::FindRow(const QString &Field, const QVariant &Value)
{
    if (!FOpen)
        return -1;
    const int column = FSource.record().indexOf(Field);
    if (column < 0)
        return -1;
    // Values are compared as text, so an int 5 and a 64-bit 5 both match as "5".
    const QString wanted = Value.toString(); // ids come back as 64-bit integers
    for (int row = 0;; ++row) {
        // Past the loaded rows, one more batch is read. If none is left, or the fetch added no
        // row, the search ends with -1 instead of looping.
        if (row >= FSource.rowCount()) {
            if (!FSource.canFetchMore())
                return -1;
            FSource.fetchMore();
            if (row >= FSource.rowCount())
                return -1;
        }
        if (FSource.data(FSource.index(row, column)).toString() == wanted)
            return row;
    }
}

int TSqlGridModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: child indexes have no rows.
    return parent.isValid() || !FOpen ? 0 : FSource.rowCount();
}

int TSqlGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TSqlGridModel::data(const QModelIndex &index, int role) const
{
    // Only DisplayRole has content; every other role yields an empty value.
    if (!index.isValid() || index.column() >= FColumns.size() || role != Qt::DisplayRole)
        return {};
    // The -1 default also covers an index list shorter than the column list.
    const int field = FFieldIndexes.value(index.column(), -1);
    const QVariant value = field < 0 ? QVariant() : FSource.data(FSource.index(index.row(), field));
    const TGridColumn &column = FColumns.at(index.column());
    // A row-aware formatter wins over Display when both are set.
    if (column.DisplayInRow)
        return column.DisplayInRow(value, *this, index.row());
    return column.Display ? column.Display(value) : value;
}

QVariant TSqlGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < FColumns.size()) {
        if (role == Qt::DisplayRole)
            return FColumns.at(section).Header;
        // Views read the designed width through this custom role.
        if (role == ColumnWidthRole)
            return FColumns.at(section).Width;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TSqlGridModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && FOpen && FSource.canFetchMore();
}

void TSqlGridModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        FSource.fetchMore();
}
