#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

// One grid column bound to a field of the query.
struct TGridColumn {
    QString Header;
    QString Field;
    int Width = 60;
    // Display text of the field's value; empty = the value as it is.
    std::function<QVariant(const QVariant &Value)> Display;
    // The same for a value whose text depends on other fields of its row;
    // used instead of Display when set.
    std::function<QVariant(const QVariant &Value, const class TSqlGridModel &Model, int Row)> DisplayInRow{};
    // The header's tooltip (what the column holds, a body's own term).
    QString HeaderToolTip{};
    // A cell's tooltip; empty = the cell's display text, so a value cut by
    // a narrow column can always be read in full.
    std::function<QVariant(const QVariant &Value, const class TSqlGridModel &Model, int Row)> ToolTipInRow{};
    // Offered by the grid's column chooser but not shown until chosen.
    bool HiddenByDefault = false;
};

// A query bound to a grid: the grid's columns pick fields out of the query's
// rows. Rows are read forward in batches as the grid scrolls, so a large
// table opens at once, and only a bounded number of batches stays in memory:
// a batch dropped earlier is read again (the statement with LIMIT and OFFSET)
// when the grid comes back to it. Memory is therefore the same whether the
// user looks at the first film or the hundred-thousandth.
//
// The statement may select only what the grid shows plus a key; with a record
// statement every other field of a row stays reachable through Record and
// Value, read for that row's key.
class TSqlGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // headerData role giving a column's designed width in pixels.
    static constexpr int ColumnWidthRole = Qt::UserRole + 1;
    // headerData role: true for a column hidden until the user shows it.
    static constexpr int HiddenByDefaultRole = Qt::UserRole + 2;
    // Rows read at a time, and batches kept.
    static constexpr int kBatchRows = 256;
    static constexpr int kKeptBatches = 16;

    explicit TSqlGridModel(QObject *parent = nullptr);
    ~TSqlGridModel() override;

    void SetColumns(const QList<TGridColumn> &Columns);
    const QList<TGridColumn> &Columns() const { return FColumns; }

    // The whole row of one key: SQL selects it with the parameter :KEY, which
    // takes the row's KeyField. Empty SQL: the list's own fields only.
    void SetRecordStatement(const QString &KeyField, const QString &SQL);

    // Prepares SQL (which must not end in LIMIT), binds Params by name (a
    // leading ':' optional) and runs it; EFilmDBError with the database's
    // text when it fails.
    void Open(const QSqlDatabase &DB, const QString &SQL, const QList<QPair<QString, QVariant>> &Params = {});
    void Close();
    bool IsOpen() const { return FOpen; }
    // Runs the last query again (rows change, columns stay).
    void Refresh();
    // Reads every remaining row (only the last batches stay in memory).
    void FetchAll();

    // The row's fields; an empty record for a row out of range.
    QSqlRecord Record(int Row) const;
    QVariant Value(int Row, const QString &Field) const;
    // First row whose Field equals Value, reading further rows as needed; -1 when none.
    int FindRow(const QString &Field, const QVariant &Value);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // A read the grid asked for (painting, scrolling) failed; the database's
    // text, for the window to show (a view cannot take an exception).
    void ReadFailed(const QString &Message) const;

private:
    // A batch's values row after row, in one list (no allocation per row).
    struct TBatch {
        QList<QVariant> Values;
        int Rows = 0;
        quint64 LastUse = 0;
    };

    void ResolveFields();
    void Execute();
    QSqlQuery Prepared(const QString &SQL, const QList<QPair<QString, QVariant>> &Params) const;
    // Reads the next batch from the open statement; EFilmDBError on failure.
    void ReadNextBatch();
    TBatch ReadRows(QSqlQuery &Query, int Limit) const;
    void KeepBatch(int Index, TBatch Batch) const;
    // The row's first value (the others follow it), reading its batch again
    // when it was dropped; nullptr for a row out of range; EFilmDBError.
    const QVariant *RowAt(int Row) const;
    QSqlRecord ListRecord(const QVariant *Row) const;

    QList<TGridColumn> FColumns;
    QList<int> FFieldIndexes; // per column, -1 when the query lacks the field
    QString FLastSQL;
    QList<QPair<QString, QVariant>> FLastParams;
    QSqlDatabase FLastDB;
    QString FKeyField;
    QString FRecordSQL;
    bool FOpen = false;

    std::unique_ptr<QSqlQuery> FCursor; // forward only, positioned after the rows read
    bool FAtEnd = true;
    int FRowCount = 0;
    QSqlRecord FFields;
    mutable std::map<int, TBatch> FBatches;
    mutable quint64 FUseClock = 0;
};
