#pragma once

#include <QStyledItemDelegate>

// Draws an image-roll tile: a rounded outline, the thumbnail fitted above
// with the paired frame's number on it, the frame's shutter and aperture
// (or "not embedded") and the file name centred below, and above the tile
// a dashed gap naming frames that get no scan. The picture is the item's
// decoration (a QPixmap); the pairing comes in TImageRollController's roles.
class TImageTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
