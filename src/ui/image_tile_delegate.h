#pragma once

#include <QStyledItemDelegate>

// Draws an image-roll tile: a rounded outline, the thumbnail fitted above
// and the file name centred below. The picture is the item's decoration
// (a QPixmap); an item without one shows its name alone.
class TImageTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
