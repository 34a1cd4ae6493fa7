#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>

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
};

// A query bound to a grid: the grid's columns pick fields out of the query's
// rows, and the rows are read from the database in batches as the grid
// scrolls, so a large table opens at once. Every field of a row stays
// reachable through Record and Value.
class TSqlGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // headerData role giving a column's designed width in pixels.
    static constexpr int ColumnWidthRole = Qt::UserRole + 1;

    explicit TSqlGridModel(QObject *parent = nullptr);
    ~TSqlGridModel() override;

    void SetColumns(const QList<TGridColumn> &Columns);
    const QList<TGridColumn> &Columns() const { return FColumns; }

    // Prepares SQL, binds Params by name (a leading ':' optional) and runs
    // it; EFilmDBError with the database's text when it fails.
    void Open(const QSqlDatabase &DB, const QString &SQL, const QList<QPair<QString, QVariant>> &Params = {});
    void Close();
    bool IsOpen() const { return FOpen; }
    // Runs the last query again (rows change, columns stay).
    void Refresh();
    // Reads every remaining row.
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

private:
    void ResolveFields();
    void Execute();

    QSqlQueryModel FSource;
    QList<TGridColumn> FColumns;
    QList<int> FFieldIndexes; // per column, -1 when the query lacks the field
    QString FLastSQL;
    QList<QPair<QString, QVariant>> FLastParams;
    QSqlDatabase FLastDB;
    bool FOpen = false;
};
