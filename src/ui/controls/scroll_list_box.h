#pragma once

#include <QListWidget>

enum class TEdgeAnchor { Left, Top, Right, Bottom, None };

// A list box that moves its selected items (by code and, with AllowKeyMoves,
// by Ctrl+arrow keys) and scrolls to items. Moves keep the relative order of
// the selected items; when the first (for upward moves) or the last item (for
// downward moves) is selected, nothing moves.
class TScrollListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TScrollListBox(QWidget *parent = nullptr);

    bool AllowKeyMoves = false;

    void ClearSelection();
    // Index of the first selected item and the item; -1 and nullptr when none.
    int GetFirstSelectedItem(QListWidgetItem *&Item) const;
    bool IsMultiItemSelection() const;

    void MoveSelectedUp();
    void MoveSelectedDown();
    void MoveSelectedToTop();
    void MoveSelectedToBottom();

    // Both corners of the item inside the visible part of the list.
    bool IsItemInView(const QListWidgetItem *Item) const;
    // Brings the item into view, centred.
    void ScrollToItem(const QListWidgetItem *Item);
    // Brings the selected items into view, aligned to EdgeAnchor (centred
    // for any other anchor).
    void ScrollToSelectedItems(TEdgeAnchor EdgeAnchor);

    bool IsHorizontal() const { return flow() == QListView::LeftToRight; }

signals:
    // The list's change event, with the (first) selected item.
    void ListChange(QListWidgetItem *Item);
    // The selected items were moved.
    void ItemOrderChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    struct TEntry {
        QListWidgetItem *Item;
        bool Selected;
        bool Marked;
    };
    QList<TEntry> Entries() const;
    // Puts the items in the given order and selection, then the after-move steps.
    void ApplyMove(const QList<TEntry> &Order, TEdgeAnchor Anchor);
    // Item rectangle in content coordinates.
    QRect ContentRect(const QListWidgetItem *Item) const;
    void ScrollContentTo(int Position);
    QListWidgetItem *FirstSelectedItem() const;
};
