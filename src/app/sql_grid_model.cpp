#include "app/sql_grid_model.h"

#include "common/film_db_errors.h"

#include <QSqlError>
#include <QSqlField>

TSqlGridModel::TSqlGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

TSqlGridModel::~TSqlGridModel() = default;

void TSqlGridModel::SetColumns(const QList<TGridColumn> &Columns)
{
    beginResetModel();
    FColumns = Columns;
    ResolveFields();
    endResetModel();
}

void TSqlGridModel::SetRecordStatement(const QString &KeyField, const QString &SQL)
{
    FKeyField = KeyField;
    FRecordSQL = SQL;
}

void TSqlGridModel::Open(const QSqlDatabase &DB, const QString &SQL, const QList<QPair<QString, QVariant>> &Params)
{
    FLastDB = DB;
    FLastSQL = SQL;
    FLastParams = Params;
    Execute();
}

QSqlQuery TSqlGridModel::Prepared(const QString &SQL, const QList<QPair<QString, QVariant>> &Params) const
{
    QSqlQuery query(FLastDB);
    // Rows are kept here, in bounded batches, not in the query's own cache.
    query.setForwardOnly(true);
    if (!query.prepare(SQL))
        throw EFilmDBError(query.lastError().text());
    for (const auto &[name, value] : Params)
        query.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value);
    if (!query.exec())
        throw EFilmDBError(query.lastError().text());
    return query;
}

void TSqlGridModel::Execute()
{
    auto cursor = std::make_unique<QSqlQuery>(Prepared(FLastSQL, FLastParams));
    beginResetModel();
    FCursor = std::move(cursor);
    FFields = FCursor->record();
    FBatches.clear();
    FRowCount = 0;
    FAtEnd = false;
    FOpen = true;
    ResolveFields();
    try {
        ReadNextBatch();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

QList<TSqlGridModel::TRow> TSqlGridModel::ReadRows(QSqlQuery &Query, int Limit) const
{
    QList<TRow> rows;
    const int fields = int(FFields.count());
    while (rows.size() < Limit && Query.next()) {
        TRow row;
        row.reserve(fields);
        for (int i = 0; i < fields; ++i)
            row.append(Query.value(i));
        rows.append(std::move(row));
    }
    if (rows.size() < Limit && Query.lastError().isValid())
        throw EFilmDBError(Query.lastError().text());
    return rows;
}

void TSqlGridModel::ReadNextBatch()
{
    if (!FOpen || FAtEnd || !FCursor)
        return;
    QList<TRow> rows = ReadRows(*FCursor, kBatchRows);
    if (rows.size() < kBatchRows) {
        // The statement ends its read lock now rather than when the list closes.
        FAtEnd = true;
        FCursor->finish();
    }
    if (rows.isEmpty())
        return;
    const int first = FRowCount;
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    FRowCount += int(rows.size());
    KeepBatch(first / kBatchRows, std::move(rows));
    endInsertRows();
}

void TSqlGridModel::KeepBatch(int Index, QList<TRow> Rows) const
{
    TBatch &batch = FBatches[Index];
    batch.Rows = std::move(Rows);
    batch.LastUse = ++FUseClock;
    while (FBatches.size() > size_t(kKeptBatches)) {
        auto oldest = FBatches.begin();
        for (auto it = FBatches.begin(); it != FBatches.end(); ++it)
            if (it->second.LastUse < oldest->second.LastUse)
                oldest = it;
        FBatches.erase(oldest);
    }
}

const TSqlGridModel::TRow *TSqlGridModel::RowAt(int Row) const
{
    if (!FOpen || Row < 0 || Row >= FRowCount)
        return nullptr;
    const int index = Row / kBatchRows;
    auto it = FBatches.find(index);
    if (it == FBatches.end()) {
        QSqlQuery query = Prepared(FLastSQL + QStringLiteral(" LIMIT %1 OFFSET %2")
                                                  .arg(kBatchRows)
                                                  .arg(qint64(index) * kBatchRows),
                                   FLastParams);
        KeepBatch(index, ReadRows(query, kBatchRows));
        it = FBatches.find(index);
    } else {
        it->second.LastUse = ++FUseClock;
    }
    const int offset = Row % kBatchRows;
    // Rows deleted since the list was read leave a shorter batch.
    return offset < it->second.Rows.size() ? &it->second.Rows.at(offset) : nullptr;
}

void TSqlGridModel::Close()
{
    if (!FOpen)
        return;
    beginResetModel();
    FOpen = false;
    FCursor.reset();
    FBatches.clear();
    FRowCount = 0;
    FAtEnd = true;
    endResetModel();
}

void TSqlGridModel::Refresh()
{
    if (FOpen)
        Execute();
}

void TSqlGridModel::FetchAll()
{
    while (FOpen && !FAtEnd)
        ReadNextBatch();
}

void TSqlGridModel::ResolveFields()
{
    FFieldIndexes.clear();
    for (const TGridColumn &column : FColumns)
        FFieldIndexes.append(FFields.indexOf(column.Field));
}

QSqlRecord TSqlGridModel::ListRecord(const TRow &Row) const
{
    QSqlRecord record = FFields;
    for (int i = 0; i < Row.size() && i < record.count(); ++i)
        record.setValue(i, Row.at(i));
    return record;
}

QSqlRecord TSqlGridModel::Record(int Row) const
{
    const TRow *row = RowAt(Row);
    if (!row)
        return {};
    if (FRecordSQL.isEmpty())
        return ListRecord(*row);
    const int key = FFields.indexOf(FKeyField);
    if (key < 0)
        return ListRecord(*row);
    QSqlQuery query = Prepared(FRecordSQL, {{QStringLiteral("KEY"), row->at(key)}});
    if (!query.next()) {
        if (query.lastError().isValid())
            throw EFilmDBError(query.lastError().text());
        return {}; // the row is gone since the list was read
    }
    return query.record();
}

QVariant TSqlGridModel::Value(int Row, const QString &Field) const
{
    const int column = FFields.indexOf(Field);
    if (column < 0)
        return FRecordSQL.isEmpty() ? QVariant() : Record(Row).value(Field);
    const TRow *row = RowAt(Row);
    return row ? row->value(column) : QVariant();
}

int TSqlGridModel::FindRow(const QString &Field, const QVariant &Value)
{
    if (!FOpen)
        return -1;
    const QString wanted = Value.toString(); // ids come back as 64-bit integers
    for (int row = 0;; ++row) {
        if (row >= FRowCount) {
            ReadNextBatch();
            if (row >= FRowCount)
                return -1;
        }
        if (this->Value(row, Field).toString() == wanted)
            return row;
    }
}

int TSqlGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !FOpen ? 0 : FRowCount;
}

int TSqlGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TSqlGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= FColumns.size() || role != Qt::DisplayRole)
        return {};
    const int field = FFieldIndexes.value(index.column(), -1);
    QVariant value;
    if (field >= 0) {
        try {
            if (const TRow *row = RowAt(index.row()))
                value = row->value(field);
        } catch (const EFilmDBError &error) {
            emit ReadFailed(error.message());
        }
    }
    const TGridColumn &column = FColumns.at(index.column());
    return column.Display ? column.Display(value) : value;
}

QVariant TSqlGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < FColumns.size()) {
        if (role == Qt::DisplayRole)
            return FColumns.at(section).Header;
        if (role == ColumnWidthRole)
            return FColumns.at(section).Width;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TSqlGridModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && FOpen && !FAtEnd;
}

void TSqlGridModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        ReadNextBatch();
    } catch (const EFilmDBError &error) {
        // The list stops growing here; the user learns why.
        FAtEnd = true;
        emit ReadFailed(error.message());
    }
}
