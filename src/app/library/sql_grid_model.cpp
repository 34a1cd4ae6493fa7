/*
 * Runs one query for a grid and serves its rows in batches. Open stores the database, statement
 * and parameters, and Execute runs them forward-only and reads the first batch. The view's
 * fetchMore, FetchAll and FindRow then pull further batches through ReadNextBatch, and each batch
 * is filed in FBatches under its batch index. RowAt serves a cell from a kept batch, or reruns the
 * stored statement with LIMIT and OFFSET when that batch was dropped. Record and Value reach
 * fields outside the list through the record statement bound with :KEY, and read errors during
 * painting become the ReadFailed signal.
 */
#include "app/library/sql_grid_model.h"

#include "common/film_db_errors.h"
#include "common/film_db_query.h"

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
    // Maps each column's Field to its position in the current query's fields, or -1 when the query
    // lacks it, so columns may be set before or after Open.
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
    // All three are kept so that Refresh and RowAt's rereads can run exactly the same statement
    // again.
    FLastDB = DB;
    FLastSQL = SQL;
    FLastParams = Params;
    Execute();
}

QSqlQuery TSqlGridModel::Prepared(const QString &SQL, const QList<QPair<QString, QVariant>> &Params) const
{
    QSqlQuery query = halvex::PrepareFilmQuery(FLastDB, SQL);
    // Rows are kept here, in bounded batches, not in the query's own cache.
    query.setForwardOnly(true);
    // A name without a leading ':' gets one, so "ID" and ":ID" bind the same placeholder.
    for (const auto &[name, value] : Params)
        query.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value);
    halvex::ExecFilmQuery(query);
    return query;
}

void TSqlGridModel::Execute()
{
    // The statement runs before the reset begins, so when it throws, the model keeps its previous
    // rows and cursor.
    auto cursor = std::make_unique<QSqlQuery>(Prepared(FLastSQL, FLastParams));
    beginResetModel();
    FCursor = std::move(cursor);
    FFields = FCursor->record();
    FBatches.clear();
    FRowCount = 0;
    FAtEnd = false;
    FOpen = true;
    ResolveFields();
    // When the first batch fails, the reset still ends so the view is not left waiting for it, and
    // then the error goes on to the caller.
    try {
        ReadNextBatch();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

TSqlGridModel::TBatch TSqlGridModel::ReadRows(QSqlQuery &Query, int Limit) const
{
    TBatch batch;
    const int fields = int(FFields.count());
    // Values holds Limit times the field count, so 256 rows of 5 fields reserve 1280 entries.
    batch.Values.reserve(qsizetype(Limit) * fields);
    while (batch.Rows < Limit && Query.next()) {
        for (int i = 0; i < fields; ++i)
            batch.Values.append(Query.value(i));
        ++batch.Rows;
    }
    // A short batch means either the end of the rows or a failed next(), and lastError tells the
    // two apart.
    if (batch.Rows < Limit && Query.lastError().isValid())
        throw EFilmDBError(Query.lastError().text());
    // Only a short, final batch gives back its unused reserved space.
    if (batch.Rows < Limit)
        batch.Values.squeeze();
    return batch;
}

void TSqlGridModel::ReadNextBatch()
{
    if (!FOpen || FAtEnd || !FCursor)
        return;
    TBatch batch = ReadRows(*FCursor, kBatchRows);
    if (batch.Rows < kBatchRows) {
        // The statement ends its read lock now rather than when the list closes.
        FAtEnd = true;
        FCursor->finish();
    }
    // A table whose row count is an exact multiple of 256 ends with an empty read, which inserts
    // nothing.
    if (batch.Rows == 0)
        return;
    // Only the final read is short and it sets FAtEnd, so first is always a multiple of
    // kBatchRows: first 512 files the batch as index 2.
    const int first = FRowCount;
    beginInsertRows({}, first, first + batch.Rows - 1);
    FRowCount += batch.Rows;
    KeepBatch(first / kBatchRows, std::move(batch));
    endInsertRows();
}

// Every store or use stamps LastUse from FUseClock. While more than 16 batches are kept, the one
// with the smallest stamp is erased, which is never the one just stored. The members are mutable
// so that const readers can cache.
void TSqlGridModel::KeepBatch(int Index, TBatch Batch) const
{
    TBatch &batch = FBatches[Index];
    batch = std::move(Batch);
    batch.LastUse = ++FUseClock;
    while (FBatches.size() > size_t(kKeptBatches)) {
        auto oldest = FBatches.begin();
        for (auto it = FBatches.begin(); it != FBatches.end(); ++it)
            if (it->second.LastUse < oldest->second.LastUse)
                oldest = it;
        FBatches.erase(oldest);
    }
}

const QVariant *TSqlGridModel::RowAt(int Row) const
{
    // Only rows already read are served, and a row past FRowCount gives nullptr rather than a
    // forward read.
    if (!FOpen || Row < 0 || Row >= FRowCount)
        return nullptr;
    // Row 600 lies in batch 2 at offset 88, and a dropped batch 2 is read again with LIMIT 256
    // OFFSET 512.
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
    if (offset >= it->second.Rows)
        return nullptr;
    // Points to the row's first field, and the other fields follow in FFields order.
    return it->second.Values.constData() + qsizetype(offset) * FFields.count();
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
    // Setting FAtEnd stops canFetchMore and FetchAll on a closed model.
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
    // Each batch read may evict older ones, so only the last 16 stay afterwards.
    while (FOpen && !FAtEnd)
        ReadNextBatch();
}

void TSqlGridModel::ResolveFields()
{
    FFieldIndexes.clear();
    for (const TGridColumn &column : FColumns)
        FFieldIndexes.append(FFields.indexOf(column.Field));
}

QSqlRecord TSqlGridModel::ListRecord(const QVariant *Row) const
{
    QSqlRecord record = FFields;
    for (int i = 0; i < record.count(); ++i)
        record.setValue(i, Row[i]);
    return record;
}

QSqlRecord TSqlGridModel::Record(int Row) const
{
    const QVariant *row = RowAt(Row);
    if (!row)
        return {};
    // The record statement is used only when it is set and the key field is among the list's
    // fields; otherwise the list's own values are returned.
    const int key = FFields.indexOf(FKeyField);
    if (FRecordSQL.isEmpty() || key < 0)
        return ListRecord(row);
    QSqlQuery query = Prepared(FRecordSQL, {{QStringLiteral("KEY"), row[key]}});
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
    // A field missing from the list is read through Record, which runs the record statement once
    // for each call.
    if (column < 0)
        return FRecordSQL.isEmpty() ? QVariant() : Record(Row).value(Field);
    const QVariant *row = RowAt(Row);
    return row ? row[column] : QVariant();
}

int TSqlGridModel::FindRow(const QString &Field, const QVariant &Value)
{
    if (!FOpen)
        return -1;
    const QString wanted = Value.toString(); // ids come back as 64-bit integers
    // A linear scan that reads batches as it goes, so a miss reads the whole rest of the table;
    // read errors reach the caller.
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
    // Only the display and tooltip roles are answered.
    if (!index.isValid() || index.column() >= FColumns.size()
        || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const int field = FFieldIndexes.value(index.column(), -1);
    QVariant value;
    if (field >= 0) {
        try {
            // A view cannot take an exception, so a failed read is reported by signal, and the
            // column formats an empty value instead.
            if (const QVariant *row = RowAt(index.row()))
                value = row[field];
        } catch (const EFilmDBError &error) {
            emit ReadFailed(error.message());
        }
    }
    const TGridColumn &column = FColumns.at(index.column());
    // Without ToolTipInRow, the tooltip falls through to the display text.
    if (role == Qt::ToolTipRole && column.ToolTipInRow)
        return column.ToolTipInRow(value, *this, index.row());
    if (column.DisplayInRow)
        return column.DisplayInRow(value, *this, index.row());
    return column.Display ? column.Display(value) : value;
}

QVariant TSqlGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < FColumns.size()) {
        if (role == Qt::DisplayRole)
            return FColumns.at(section).Header;
        if (role == ColumnWidthRole)
            return FColumns.at(section).Width;
        if (role == HiddenByDefaultRole)
            return FColumns.at(section).HiddenByDefault;
        if (role == Qt::ToolTipRole && !FColumns.at(section).HeaderToolTip.isEmpty())
            return FColumns.at(section).HeaderToolTip;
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
