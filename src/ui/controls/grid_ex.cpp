#include "ui/controls/grid_ex.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kIndicatorThickness = 2;
constexpr int kIndicatorMarginTop = 1;
constexpr int kIndicatorMarginBottom = 3;

// Draws the cell background as the style does and the text through the
// grid's cell style hook.
class TGridExDelegate : public QStyledItemDelegate {
public:
    explicit TGridExDelegate(TGridEx *grid)
        : QStyledItemDelegate(grid), FGrid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        TCellLayout layout;
        layout.Text = item.text;
        layout.Font = item.font;
        const bool selected = item.state & QStyle::State_Selected;
        layout.Color = item.palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
        layout.Alignment = item.displayAlignment;

        // Background, focus and selection without the text.
        item.text.clear();
        const QWidget *widget = item.widget;
        QStyle *style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        bool allowDraw = true;
        if (FGrid->OnGetCellStyle)
            FGrid->OnGetCellStyle(index.row(), index.column(), layout, allowDraw);
        if (!allowDraw)
            return;
        // Inset 1 unit left and right, 2 top and bottom; cut at a character.
        // The grid's cells carry their own left padding (see TGridEx).
        const QRect textRect = option.rect.adjusted(1 + 3, 2, -1, -2);
        painter->save();
        painter->setOpacity(layout.Opacity);
        painter->setFont(layout.Font);
        painter->setPen(layout.Color);
        painter->setClipRect(textRect, Qt::IntersectClip);
        painter->drawText(textRect, int(layout.Alignment) | Qt::TextSingleLine, layout.Text);
        painter->restore();
    }

private:
    TGridEx *FGrid;
};

} // namespace

TGridExHeader::TGridExHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setSortIndicatorShown(false);
}

const QColor &TGridExHeader::IndicatorColor()
{
    static const QColor color(0x55, 0xAA, 0xFF, 0xFF);
    return color;
}

void TGridExHeader::SetIndicator(int Column, bool AtBottom)
{
    FIndicatorColumn = Column;
    FIndicatorAtBottom = AtBottom;
    viewport()->update();
}

void TGridExHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (logicalIndex != FIndicatorColumn)
        return;
    painter->save();
    const int y = FIndicatorAtBottom ? rect.bottom() - kIndicatorMarginBottom - kIndicatorThickness + 1
                                     : rect.top() + kIndicatorMarginTop;
    painter->fillRect(QRect(rect.left(), y, rect.width(), kIndicatorThickness), IndicatorColor());
    painter->restore();
}

TGridEx::TGridEx(QWidget *parent)
    : QTableView(parent)
{
    FHeader = new TGridExHeader(this);
    setHorizontalHeader(FHeader);
    setItemDelegate(new TGridExDelegate(this));
    setSortingEnabled(false); // the owner sorts
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 4);
    connect(FHeader, &QHeaderView::sectionClicked, this, &TGridEx::HeaderItemClick);
    SetEnableColumnSorting(false);
}

void TGridEx::SetEnableColumnSorting(bool Enable)
{
    FEnableColumnSorting = Enable;
    FHeader->setSectionsClickable(Enable);
    FHeader->setAttribute(Qt::WA_TransparentForMouseEvents, !Enable);
}

void TGridEx::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    if (selectionModel())
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TGridEx::SelChanged);
}

int TGridEx::GetColumnIndexByName(const QString &ColName) const
{
    if (!model())
        return -1;
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (model()->headerData(column, Qt::Horizontal).toString() == ColName)
            return column;
    }
    return -1;
}

void TGridEx::ApplyColumnWidths()
{
    if (!model())
        return;
    for (int column = 0; column < model()->columnCount(); ++column) {
        const int width = model()->headerData(column, Qt::Horizontal, ColumnWidthRole).toInt();
        if (width > 0)
            setColumnWidth(column, width);
    }
}

int TGridEx::SelectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TGridEx::SelectRow(int Row)
{
    if (!model() || !selectionModel())
        return;
    if (Row < 0 || Row >= model()->rowCount()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    selectionModel()->setCurrentIndex(model()->index(Row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(model()->index(Row, 0));
}

void TGridEx::HeaderItemClick(int Index)
{
    if (!FEnableColumnSorting || !model())
        return;
    if (Index < 0 || Index >= model()->columnCount())
        return; // the filler after the columns
    // The same column again flips the direction; another column starts ascending.
    const bool wasAscendingHere = FHeader->IndicatorColumn() == Index && FHeader->IndicatorAtBottom();
    FHeaderSorting.Ascending = !wasAscendingHere;
    FHeaderSorting.ColumnIndex = Index;
    FHeader->SetIndicator(Index, FHeaderSorting.Ascending);
    emit HeaderSortingChange();
}
