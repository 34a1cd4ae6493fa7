#pragma once

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QMap>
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
class QMenu;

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
    // Shows a sort order restored by the owner; no HeaderSortingChange.
    void SetHeaderSorting(const THeaderSorting &Sorting);

    // First column whose header text equals ColName (letter case matters); -1 when none.
    int GetColumnIndexByName(const QString &ColName) const;

    // headerData role of a column's designed width (an int, in pixels).
    static constexpr int ColumnWidthRole = Qt::UserRole + 1;
    // Width of every column that the model gives one.
    void ApplyColumnWidths();
    // Every shown column as wide as its header and the values read so far,
    // so no value is cut; with GrowOnly a column never narrows.
    void FitColumnsToContents(bool GrowOnly = false);

    // The column chooser: a header context menu with a checkable entry per
    // column. A column the user has not chosen follows its default (the
    // model's HiddenByDefaultRole, or SetColumnHiddenByDefault).
    static constexpr int HiddenByDefaultRole = Qt::UserRole + 2;
    void SetColumnChooserEnabled(bool Enable);
    // The user's choices as "Header=1;Header=0" (shown, hidden), for the
    // settings store; unknown or damaged parts are ignored on the way in.
    QString ColumnChoices() const;
    void SetColumnChoices(const QString &Choices);
    // Shows (Show true) or hides a column by header text as the user's choice.
    void ChooseColumn(const QString &Header, bool Show);
    // Overrides the model's default for a header until reset by an empty call.
    void SetColumnHiddenByDefault(const QString &Header, bool Hidden);
    // Hides and shows the model's columns by the choices and defaults.
    void ApplyColumnChoices();
    // The header context menu as it would open (for tests and the menu itself).
    QMenu *CreateColumnChooserMenu(QWidget *Parent);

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
    // The user showed or hid a column.
    void ColumnChoicesChanged();
    // The row selection changed (also to none).
    void SelChanged();

private:
    TGridExHeader *FHeader = nullptr;
    bool FEnableColumnSorting = false;
    THeaderSorting FHeaderSorting;
    QMap<QString, bool> FColumnChoices;       // header -> shown
    QMap<QString, bool> FHiddenByDefault;     // header -> hidden, over the model's

};
