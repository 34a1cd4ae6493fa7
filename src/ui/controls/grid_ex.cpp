/*
 * Extends a table view in several ways. A header draws a coloured strip to mark the sort column. A
 * delegate paints cell text through the grid's OnGetCellStyle hook. Column visibility is kept per
 * header text and applied to the model. A context menu on the header lets the user choose columns.
 * A header click only records the sort column and direction and emits HeaderSortingChange; sorting
 * the data is left to the owner.
 */
#include "ui/controls/grid_ex.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kIndicatorThickness = 2;
constexpr int kIndicatorMarginTop = 1;
// Example: a section whose bottom is at y 29 puts a bottom strip at 29 - 3 - 2 + 1 = 25, covering
// rows 25 and 26 and leaving 3 rows below.
constexpr int kIndicatorMarginBottom = 3;
// The text inset the delegate paints with (left and right), plus air.
constexpr int kCellTextInset = 1 + 3 + 1;
// The extra room sizeHint adds beyond the text and its insets.
constexpr int kCellAir = 8;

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
        // The colour always comes from the Active group; selected cells use HighlightedText.
        layout.Color = item.palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
        layout.Alignment = item.displayAlignment;

        // Background, focus and selection without the text.
        item.text.clear();
        const QWidget *widget = item.widget;
        QStyle *style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        bool allowDraw = true;
        // The hook runs after the background is drawn and may change the text, font, colour,
        // alignment or opacity, or skip the text by clearing allowDraw.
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

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // Example: text 60 pixels wide asks for 60 + 5 + 8 = 73, never less than the base hint.
        const int wanted = item.fontMetrics.horizontalAdvance(item.text) + kCellTextInset + kCellAir;
        size.setWidth(qMax(size.width(), wanted));
        return size;
    }

private:
    TGridEx *FGrid;
};

} // namespace

TGridExHeader::TGridExHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // The header starts unclickable and without Qt's own sort arrow; paintSection draws the strip
    // instead.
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
    // AtBottom is set from Ascending by SetHeaderSorting, so ascending draws the strip at the
    // bottom.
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
    // Built-in sorting stays off; HeaderItemClick only records the direction and emits a signal.
    setSortingEnabled(false); // the owner sorts
    // Rows are the font height plus 10 pixels by default and never less than the font height plus
    // 4.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 4);
    connect(FHeader, &QHeaderView::sectionClicked, this, &TGridEx::HeaderItemClick);
    // A new menu is built for each request and deletes itself when closed.
    connect(FHeader, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *menu = CreateColumnChooserMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(FHeader->mapToGlobal(pos));
    });
    SetEnableColumnSorting(false);
}

void TGridEx::SetEnableColumnSorting(bool Enable)
{
    FEnableColumnSorting = Enable;
    FHeader->setSectionsClickable(Enable);
    // The header ignores the mouse only when sorting is off and there is no chooser; with the
    // chooser on, it must still receive right-clicks.
    FHeader->setAttribute(Qt::WA_TransparentForMouseEvents,
                          !Enable && FHeader->contextMenuPolicy() != Qt::CustomContextMenu);
}

void TGridEx::SetColumnChooserEnabled(bool Enable)
{
    FHeader->setContextMenuPolicy(Enable ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    // Reapplying sorting recomputes the mouse transparency under the new menu policy.
    SetEnableColumnSorting(FEnableColumnSorting);
}

QString TGridEx::ColumnChoices() const
{
    QStringList parts;
    for (auto it = FColumnChoices.cbegin(); it != FColumnChoices.cend(); ++it)
        parts << it.key() + (it.value() ? QStringLiteral("=1") : QStringLiteral("=0"));
    return parts.join(QLatin1Char(';'));
}

void TGridEx::SetColumnChoices(const QString &Choices)
{
    FColumnChoices.clear();
    for (const QString &part : Choices.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The last '=' is used, so "a=b=1" names header "a=b". Parts with no '=', with an empty
        // header, or with a value other than 0 or 1 are skipped, but earlier choices are still
        // cleared.
        const int equals = part.lastIndexOf(QLatin1Char('='));
        const QString value = part.mid(equals + 1);
        if (equals > 0 && (value == QLatin1String("0") || value == QLatin1String("1")))
            FColumnChoices.insert(part.left(equals), value == QLatin1String("1"));
    }
    // Unlike ChooseColumn, restoring choices emits no ColumnChoicesChanged.
    ApplyColumnChoices();
}

void TGridEx::ChooseColumn(const QString &Header, bool Show)
{
    FColumnChoices.insert(Header, Show);
    ApplyColumnChoices();
    emit ColumnChoicesChanged();
}

void TGridEx::SetColumnHiddenByDefault(const QString &Header, bool Hidden)
{
    FHiddenByDefault.insert(Header, Hidden);
    ApplyColumnChoices();
}

void TGridEx::ApplyColumnChoices()
{
    if (!model())
        return;
    for (int column = 0; column < model()->columnCount(); ++column) {
        const QString header = model()->headerData(column, Qt::Horizontal).toString();
        // Priority is the user's choice, then SetColumnHiddenByDefault, then the model's
        // HiddenByDefaultRole. Columns with equal header text share one entry.
        const bool hiddenByDefault = FHiddenByDefault.contains(header)
                                         ? FHiddenByDefault.value(header)
                                         : model()->headerData(column, Qt::Horizontal, HiddenByDefaultRole).toBool();
        const bool hidden = FColumnChoices.contains(header) ? !FColumnChoices.value(header) : hiddenByDefault;
        const bool wasHidden = isColumnHidden(column);
        setColumnHidden(column, hidden);
        // A column that becomes visible is fitted to its current contents.
        if (wasHidden && !hidden)
            resizeColumnToContents(column);
    }
}

QMenu *TGridEx::CreateColumnChooserMenu(QWidget *Parent)
{
    auto *menu = new QMenu(Parent);
    menu->setObjectName(QStringLiteral("mnuColumnChooser"));
    if (!model())
        return menu;
    int shown = 0;
    // This counts visible columns so that the last one cannot be unchecked.
    for (int column = 0; column < model()->columnCount(); ++column)
        shown += isColumnHidden(column) ? 0 : 1;
    for (int column = 0; column < model()->columnCount(); ++column) {
        const QString header = model()->headerData(column, Qt::Horizontal).toString();
        QAction *action = menu->addAction(header);
        action->setCheckable(true);
        action->setChecked(!isColumnHidden(column));
        // The last shown column stays: a grid without columns offers no menu.
        action->setEnabled(isColumnHidden(column) || shown > 1);
        // The header is captured by value; toggling goes through ChooseColumn, which applies the
        // change and emits ColumnChoicesChanged.
        connect(action, &QAction::toggled, this, [this, header](bool checked) { ChooseColumn(header, checked); });
    }
    return menu;
}

void TGridEx::FitColumnsToContents(bool GrowOnly)
{
    if (!model())
        return;
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (isColumnHidden(column))
            continue;
        const int before = columnWidth(column);
        resizeColumnToContents(column);
        // With GrowOnly, columns that were already wider keep their width.
        if (GrowOnly && columnWidth(column) < before)
            setColumnWidth(column, before);
    }
}

void TGridEx::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    // A reset may bring other columns or forget hidden ones.
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, &TGridEx::ApplyColumnChoices);
    // setModel replaces the selection model, so the connection is made after the base call.
    if (selectionModel())
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TGridEx::SelChanged);
}

int TGridEx::GetColumnIndexByName(const QString &ColName) const
{
    if (!model())
        return -1;
    for (int column = 0; column < model()->columnCount(); ++column) {
        // The first column whose header text matches exactly is returned; -1 if none matches or
        // there is no model.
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
        // Widths come from ColumnWidthRole; 0 or a missing value leaves the column's current
        // width.
        if (width > 0)
            setColumnWidth(column, width);
    }
}

int TGridEx::SelectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Only fully selected rows count; the first one in the list is returned, or -1 if there is
    // none.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TGridEx::SelectRow(int Row)
{
    if (!model() || !selectionModel())
        return;
    // A row out of range, such as -1, clears both the selection and the current index.
    if (Row < 0 || Row >= model()->rowCount()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    // The whole row is selected with column 0 as the current cell, and the view scrolls to it.
    selectionModel()->setCurrentIndex(model()->index(Row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(model()->index(Row, 0));
}

void TGridEx::SetHeaderSorting(const THeaderSorting &Sorting)
{
    FHeaderSorting = Sorting;
    FHeader->SetIndicator(Sorting.ColumnIndex, Sorting.Ascending);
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
