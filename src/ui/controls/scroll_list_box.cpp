/*
 * Reorders a list's selected items and scrolls them into view. Each move builds a snapshot of item
 * pointers and selection flags through Entries, rearranges that snapshot, and hands it to
 * ApplyMove. ApplyMove rebuilds the list from the snapshot with signals blocked, then emits
 * ListChange and ItemOrderChange and scrolls by the given anchor. Scrolling works in content
 * coordinates, the viewport rectangle shifted by the scroll bar values, on the axis chosen by the
 * list's flow. Ctrl+Home/End/Up/Down run the moves when AllowKeyMoves is set.
 */
#include "ui/controls/scroll_list_box.h"

#include <QKeyEvent>
#include <QScrollBar>

TScrollListBox::TScrollListBox(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void TScrollListBox::ClearSelection()
{
    // Painting is suspended during the clear and then returned to its previous state, not forced
    // on.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    clearSelection();
    setUpdatesEnabled(updates);
}

int TScrollListBox::GetFirstSelectedItem(QListWidgetItem *&Item) const
{
    for (int i = 0; i < count(); ++i) {
        if (item(i)->isSelected()) {
            Item = item(i);
            return i;
        }
    }
    Item = nullptr;
    return -1;
}

QListWidgetItem *TScrollListBox::FirstSelectedItem() const
{
    QListWidgetItem *first = nullptr;
    GetFirstSelectedItem(first);
    return first;
}

bool TScrollListBox::IsMultiItemSelection() const
{
    int selected = 0;
    // Counting stops at two, so a large list is not scanned past the second selected item.
    for (int i = 0; i < count() && selected < 2; ++i)
        selected += item(i)->isSelected() ? 1 : 0;
    return selected >= 2;
}

QList<TScrollListBox::TEntry> TScrollListBox::Entries() const
{
    QList<TEntry> entries;
    entries.reserve(count());
    bool anySelected = false;
    for (int i = 0; i < count(); ++i) {
        entries.append({item(i), item(i)->isSelected(), false});
        anySelected = anySelected || item(i)->isSelected();
    }
    // An empty result lets every move return early without emitting anything.
    if (!anySelected)
        entries.clear(); // nothing to move, nothing to report
    return entries;
}

void TScrollListBox::MoveSelectedUp()
{
    QList<TEntry> entries = Entries();
    if (entries.isEmpty() || entries.first().Selected)
        return;
    // A single pass moves each selected item one place up; because index 0 is unselected, a run
    // moves as a block, e.g. [a,B,C,d] becomes [B,a,C,d] and then [B,C,a,d].
    for (int i = 1; i < entries.size(); ++i) {
        if (entries[i].Selected)
            entries.swapItemsAt(i, i - 1);
    }
    ApplyMove(entries, TEdgeAnchor::Top);
}

void TScrollListBox::MoveSelectedDown()
{
    QList<TEntry> entries = Entries();
    if (entries.isEmpty() || entries.last().Selected)
        return;
    // Scanning from the bottom mirrors MoveSelectedUp, so a run of selected items moves down one
    // place together.
    for (int i = int(entries.size()) - 2; i >= 0; --i) {
        if (entries[i].Selected)
            entries.swapItemsAt(i, i + 1);
    }
    ApplyMove(entries, TEdgeAnchor::Bottom);
}

void TScrollListBox::MoveSelectedToTop()
{
    QList<TEntry> entries = Entries();
    if (entries.isEmpty() || entries.first().Selected)
        return;
    // From the bottom up: each selected item goes to the top, deselected so
    // that the scan, staying on its index, does not take it again.
    int i = int(entries.size()) - 1;
    // takeAt plus prepend keeps the size, and the item that was above slides into index i, so i
    // only falls on unselected items. For example [a,B,c,D] becomes [D,a,B,c], then [B,D,a,c],
    // preserving the order.
    while (i >= 1) {
        if (entries[i].Selected) {
            TEntry moved = entries.takeAt(i);
            moved.Selected = false;
            // Marked restores the selection after the loop, since Selected was cleared to stop a
            // second pickup.
            moved.Marked = true;
            entries.prepend(moved);
        } else {
            --i;
        }
    }
    for (TEntry &entry : entries)
        entry.Selected = entry.Selected || entry.Marked;
    ApplyMove(entries, TEdgeAnchor::Top);
}

void TScrollListBox::MoveSelectedToBottom()
{
    QList<TEntry> entries = Entries();
    if (entries.isEmpty() || entries.last().Selected)
        return;
    int i = 0;
    // The item after index i slides into i on takeAt, so i only advances past unselected ones;
    // e.g. [A,b,C,d] ends as [b,d,A,C].
    while (i <= int(entries.size()) - 2) {
        if (entries[i].Selected) {
            TEntry moved = entries.takeAt(i);
            moved.Selected = false;
            moved.Marked = true;
            entries.append(moved);
        } else {
            ++i;
        }
    }
    for (TEntry &entry : entries)
        entry.Selected = entry.Selected || entry.Marked;
    ApplyMove(entries, TEdgeAnchor::Bottom);
}

void TScrollListBox::ApplyMove(const QList<TEntry> &Order, TEdgeAnchor Anchor)
{
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    {
        // Blocking signals hides the transient empty and half-filled states from listeners;
        // takeItem returns the items without deleting them, so the same pointers are added back.
        const QSignalBlocker blocker(this);
        QListWidgetItem *current = currentItem();
        while (count() > 0)
            takeItem(0);
        for (const TEntry &entry : Order)
            addItem(entry.Item);
        for (const TEntry &entry : Order)
            entry.Item->setSelected(entry.Selected);
        if (current)
            setCurrentItem(current, QItemSelectionModel::NoUpdate);
    }
    setUpdatesEnabled(updates);
    // Layout runs before scrolling so that ScrollToSelectedItems reads item rectangles in their
    // new places.
    doItemsLayout();
    emit ListChange(FirstSelectedItem());
    emit ItemOrderChange();
    ScrollToSelectedItems(Anchor);
}

QRect TScrollListBox::ContentRect(const QListWidgetItem *Item) const
{
    // visualItemRect is relative to the viewport; adding the scroll offsets makes it stable across
    // scrolling.
    return visualItemRect(Item).translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

bool TScrollListBox::IsItemInView(const QListWidgetItem *Item) const
{
    if (!Item)
        return false;
    const QRect view = viewport()->rect();
    const QRect rect = visualItemRect(Item);
    return view.contains(rect.topLeft()) && view.contains(rect.bottomRight());
}

void TScrollListBox::ScrollContentTo(int Position)
{
    QScrollBar *bar = IsHorizontal() ? horizontalScrollBar() : verticalScrollBar();
    if (bar)
        bar->setValue(Position);
}

void TScrollListBox::ScrollToItem(const QListWidgetItem *Item)
{
    if (!Item || IsItemInView(Item))
        return;
    const QRect rect = ContentRect(Item);
    const QSize client = viewport()->size();
    if (IsHorizontal())
        ScrollContentTo(rect.x() - (client.width() - rect.width()) / 2);
    else
        ScrollContentTo(rect.y() - (client.height() - rect.height()) / 2);
}

void TScrollListBox::ScrollToSelectedItems(TEdgeAnchor EdgeAnchor)
{
    QRect area;
    bool any = false;
    for (int i = 0; i < count(); ++i) {
        if (!item(i)->isSelected())
            continue;
        const QRect rect = ContentRect(item(i));
        if (!any) {
            // The area takes its top-left from the first selected item in list order and grows
            // only to the right and bottom.
            area = rect;
            any = true;
        } else {
            area.setRight(qMax(area.right(), rect.right()));
            area.setBottom(qMax(area.bottom(), rect.bottom()));
        }
    }
    if (!any)
        return;
    const QRect view(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), viewport()->size());
    if (view.contains(area.topLeft()) && view.contains(area.bottomRight()))
        return;
    const QSize client = viewport()->size();
    if (IsHorizontal()) {
        // In a horizontal list, the Top and Bottom anchors that moves pass fall through to the
        // centred case.
        if (EdgeAnchor == TEdgeAnchor::Left)
            ScrollContentTo(area.left());
        else if (EdgeAnchor == TEdgeAnchor::Right)
            ScrollContentTo(area.right() + 1 - client.width());
        else
            ScrollContentTo(area.left() - (client.width() - area.width()) / 2);
    } else {
        if (EdgeAnchor == TEdgeAnchor::Top)
            ScrollContentTo(area.top());
        else if (EdgeAnchor == TEdgeAnchor::Bottom)
            ScrollContentTo(area.bottom() + 1 - client.height());
        else
            ScrollContentTo(area.top() - (client.height() - area.height()) / 2);
    }
}

void TScrollListBox::keyPressEvent(QKeyEvent *event)
{
    // Only Ctrl with these four keys is consumed; every other key keeps the list's normal
    // handling.
    if (AllowKeyMoves && (event->modifiers() & Qt::ControlModifier)) {
        switch (event->key()) {
        case Qt::Key_End:
            MoveSelectedToBottom();
            event->accept();
            return;
        case Qt::Key_Home:
            MoveSelectedToTop();
            event->accept();
            return;
        case Qt::Key_Up:
            MoveSelectedUp();
            event->accept();
            return;
        case Qt::Key_Down:
            MoveSelectedDown();
            event->accept();
            return;
        default:
            break;
        }
    }
    QListWidget::keyPressEvent(event);
}

void TScrollListBox::keyReleaseEvent(QKeyEvent *event)
{
    QListWidget::keyReleaseEvent(event);
    // Emitting after the base handler reports the selection the navigation key produced.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        emit ListChange(FirstSelectedItem());
        break;
    default:
        break;
    }
}
