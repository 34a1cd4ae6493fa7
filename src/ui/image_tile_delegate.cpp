/*
 * Paints each item of an image roll as a tile inside its cell: an optional selection fill, a
 * rounded outline, the name elided along the tile's bottom, and the decoration pixmap scaled into
 * the space above the name. sizeHint lets the model's own size hint override a fixed default.
 */
#include "ui/image_tile_delegate.h"

#include <QPainter>
#include <QPainterPath>

void TImageTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // For the default 135x120 cell at the origin, the tile spans x 4 to 133 and y 4 to 109, which
    // is 130 by 106.
    const QRect tile = option.rect.adjusted(4, 4, -1, -10); // margins: top 4, left 4, bottom 10
    if (option.state & QStyle::State_Selected) {
        QPainterPath path;
        path.addRoundedRect(QRectF(tile), 3, 3);
        // Filled before the outline and content so both are drawn over it.
        painter->fillPath(path, option.palette.highlight().color().lighter(170));
    }
    painter->setPen(QPen(QColor(0xDB, 0xDB, 0xDB), 1));
    painter->setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel pen on pixel centres.
    painter->drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);

    const QString name = index.data(Qt::DisplayRole).toString();
    const int textHeight = option.fontMetrics.height();
    // With a 16-pixel font in that tile, the label spans y 89 to 104 and is 118 wide. The picture
    // then gets a 116 by 75 space starting at (11, 11).
    const QRect label(tile.left() + 6, tile.bottom() - 4 - textHeight, tile.width() - 12, textHeight);
    painter->setPen(option.palette.text().color());
    painter->drawText(label, Qt::AlignCenter,
                      option.fontMetrics.elidedText(name, Qt::ElideMiddle, label.width()));

    const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
    const QRect space(tile.left() + 7, tile.top() + 7, tile.width() - 14, label.top() - 3 - (tile.top() + 7));
    // A tile too short for its label produces a space with no valid height, and the picture is
    // then skipped.
    if (!picture.isNull() && space.isValid()) {
        // Scaled up or down to fit the space with its proportions kept, then centred in it.
        const QSize fitted = picture.size().scaled(space.size(), Qt::KeepAspectRatio);
        const QRect target(space.left() + (space.width() - fitted.width()) / 2,
                           space.top() + (space.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(target, picture);
    }
    painter->restore();
}

QSize TImageTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize hint = index.data(Qt::SizeHintRole).toSize();
    // A valid size from the model's SizeHintRole takes precedence over the 135x120 default.
    return hint.isValid() ? hint : QSize(135, 120);
}
