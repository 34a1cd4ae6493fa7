#pragma once

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QTableView>
#include <functional>

// The sort chosen by the last accepted header click.
struct THeaderSorting {
    int ColumnIndex = -1;
    bool Ascending = true;
};

// The text about to be drawn in a cell; a cell style handler may change it.
struct TCellLayout {
    QString Text;
    QFont Font;
    QColor Color;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    qreal Opacity = 1.0;
};

// (Row, Col, CellLayout, AllowDraw): restyle a cell's text or suppress it.
using TGetCellStyleEvent = std::function<void(int Row, int Col, TCellLayout &CellLayout, bool &AllowDraw)>;

// The header of a TGridEx: a thin line marks the sorted column, at the bottom
// edge for ascending and at the top edge for descending.
class TGridExHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridExHeader(QWidget *parent = nullptr);
    static const QColor &IndicatorColor();

    // Column with a visible indicator (-1 for none) and its edge.
    int IndicatorColumn() const { return FIndicatorColumn; }
    bool IndicatorAtBottom() const { return FIndicatorAtBottom; }
    void SetIndicator(int Column, bool AtBottom);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    int FIndicatorColumn = -1;
    bool FIndicatorAtBottom = true;
};

// A data grid with click-to-sort column headers and a per-cell text style
// hook. The owner reorders its data itself on HeaderSortingChange.
class TGridEx : public QTableView {
    Q_OBJECT
public:
    explicit TGridEx(QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *model) override;

    // Header clicks sort; when false the header ignores the mouse.
    bool EnableColumnSorting() const { return FEnableColumnSorting; }
    void SetEnableColumnSorting(bool Enable);
    const THeaderSorting &HeaderSorting() const { return FHeaderSorting; }

    // First column whose header text equals ColName (letter case matters); -1 when none.
    int GetColumnIndexByName(const QString &ColName) const;

    // headerData role of a column's designed width (an int, in pixels).
    static constexpr int ColumnWidthRole = Qt::UserRole + 1;
    // Width of every column that the model gives one.
    void ApplyColumnWidths();

    // Selected row of a row-select grid; -1 when none.
    int SelectedRow() const;
    void SelectRow(int Row);

    TGetCellStyleEvent OnGetCellStyle;

    TGridExHeader *Header() const { return FHeader; }

    // A header item click as the header reports it; index -1 or beyond the
    // columns is the filler after them and changes nothing.
    void HeaderItemClick(int Index);

signals:
    void HeaderSortingChange();
    // The row selection changed (also to none).
    void SelChanged();

private:
    TGridExHeader *FHeader = nullptr;
    bool FEnableColumnSorting = false;
    THeaderSorting FHeaderSorting;
};
