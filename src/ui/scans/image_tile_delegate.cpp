/*
 * Paints each roll tile from its item's roles, top down. An optional dashed gap takes the top of
 * the cell, then comes the outlined tile with a selection fill. The name sits at the tile's bottom
 * with the exposure line just above it, and the picture is fitted into the space left above those.
 * An unreadable mark and the frame badge are drawn over that same space. Painter state is saved
 * and restored around all of it, and sizeHint prefers the size the controller stored on the item.
 */
#include "ui/scans/image_tile_delegate.h"

#include "ui/scans/image_roll_controller.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Shared with the controller, so the extra height in its size hint matches the gap painted here.
constexpr int kGapHeight = TImageRollController::kNoScanGapHeight;

// Frames without a scan before this tile: a dashed empty slot naming them.
void PaintNoScanGap(QPainter *Painter, const QStyleOptionViewItem &Option, const QRect &Gap, const QString &Text)
{
    Painter->setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1, Qt::DashLine));
    Painter->setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1-pixel line inside the rectangle.
    Painter->drawRoundedRect(QRectF(Gap).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    QFont font = Option.font;
    font.setItalic(true);
    Painter->setFont(font);
    Painter->setPen(Option.palette.placeholderText().color());
    // Elided with 8 pixels of width left over for the gap's side margins.
    Painter->drawText(Gap, Qt::AlignCenter, QFontMetrics(font).elidedText(Text, Qt::ElideRight, Gap.width() - 8));
    Painter->setFont(Option.font);
}

// The frame number the image receives, on the picture's top left corner.
void PaintFrameBadge(QPainter *Painter, const QStyleOptionViewItem &Option, const QPoint &TopLeft, int Number)
{
    QFont font = Option.font;
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QString text = QString::number(Number);
    // The width is at least the height plus 4, so a one-digit number still gets a near-square
    // badge rather than a narrow one.
    const QRect badge(TopLeft, QSize(qMax(metrics.horizontalAdvance(text) + 10, metrics.height() + 4),
                                     metrics.height() + 2));
    QPainterPath path;
    path.addRoundedRect(QRectF(badge), 4, 4);
    Painter->fillPath(path, QColor(0x22, 0x22, 0x22, 0xD0));
    Painter->setFont(font);
    Painter->setPen(Qt::white);
    Painter->drawText(badge, Qt::AlignCenter, text);
    Painter->setFont(Option.font);
}

// A scan that cannot be read: a tinted slot with the word, where the picture would be.
void PaintUnreadableMark(QPainter *Painter, const QStyleOptionViewItem &Option, const QRect &Space)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(Space).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    Painter->fillPath(path, QColor(0xFB, 0xE9, 0xE7));
    Painter->setPen(QPen(QColor(0xC6, 0x28, 0x28), 1));
    Painter->drawPath(path);
    QFont font = Option.font;
    font.setBold(true);
    Painter->setFont(font);
    Painter->drawText(Space, Qt::AlignCenter, QStringLiteral("unreadable"));
    Painter->setFont(Option.font);
}

} // namespace

void TImageTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QRect cell = option.rect;
    const QString noScan = index.data(TImageRollController::kNoScanRole).toString();
    // An empty string means no gap; otherwise the tile is painted below the first kGapHeight
    // pixels of the cell.
    if (!noScan.isEmpty()) {
        PaintNoScanGap(painter, option, QRect(cell.left() + 4, cell.top() + 4, cell.width() - 5, kGapHeight - 6),
                       noScan);
        cell.setTop(cell.top() + kGapHeight);
    }
    const QRect tile = cell.adjusted(4, 4, -1, -10); // margins: top 4, left 4, bottom 10
    if (option.state & QStyle::State_Selected) {
        QPainterPath path;
        path.addRoundedRect(QRectF(tile), 3, 3);
        painter->fillPath(path, option.palette.highlight().color().lighter(170));
    }
    painter->setPen(QPen(QColor(0xDB, 0xDB, 0xDB), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);

    const QString name = index.data(Qt::DisplayRole).toString();
    const int textHeight = option.fontMetrics.height();
    // The name line sits 4 pixels above the tile's bottom edge, inset 6 pixels on each side.
    const QRect label(tile.left() + 6, tile.bottom() - 4 - textHeight, tile.width() - 12, textHeight);
    painter->setPen(option.palette.text().color());
    painter->drawText(label, Qt::AlignCenter, option.fontMetrics.elidedText(name, Qt::ElideMiddle, label.width()));

    // What the image receives: the frame's exposure, or nothing at all.
    const bool notEmbedded = index.data(TImageRollController::kNotEmbeddedRole).toBool();
    const QRect line = label.translated(0, -textHeight);
    QString lineText = index.data(TImageRollController::kExposureLineRole).toString();
    // "not embedded" replaces any exposure text and is drawn italic in the placeholder colour.
    if (notEmbedded) {
        lineText = QStringLiteral("not embedded");
        QFont italic = option.font;
        italic.setItalic(true);
        painter->setFont(italic);
        painter->setPen(option.palette.placeholderText().color());
    }
    painter->drawText(line, Qt::AlignCenter, QFontMetrics(painter->font()).elidedText(lineText, Qt::ElideRight,
                                                                                       line.width()));
    painter->setFont(option.font);

    const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
    // The picture's space runs from 7 pixels inside the tile's top down to 3 pixels above the
    // exposure line; on a very short tile it is invalid, and the picture, mark and badge are all
    // skipped.
    const QRect space(tile.left() + 7, tile.top() + 7, tile.width() - 14, line.top() - 3 - (tile.top() + 7));
    if (!picture.isNull() && space.isValid()) {
        // Example: a 300x200 pixmap in a 120x100 space scales to 120x80 and is placed 10 pixels
        // down to centre it.
        const QSize fitted = picture.size().scaled(space.size(), Qt::KeepAspectRatio);
        const QRect target(space.left() + (space.width() - fitted.width()) / 2,
                           space.top() + (space.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (notEmbedded)
            painter->setOpacity(0.35);
        painter->drawPixmap(target, picture);
        painter->setOpacity(1.0);
    }
    // The mark needs a recorded error; a picture that is merely not built yet leaves the space
    // blank.
    if (picture.isNull() && space.isValid()
        && !index.data(TImageRollController::kThumbnailErrorRole).toString().isEmpty())
        PaintUnreadableMark(painter, option, space);
    const QVariant number = index.data(TImageRollController::kFrameNumberRole);
    if (number.isValid() && space.isValid())
        PaintFrameBadge(painter, option, space.topLeft(), number.toInt());
    painter->restore();
}

QSize TImageTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize hint = index.data(Qt::SizeHintRole).toSize();
    // Items without a stored hint get the default tile size.
    return hint.isValid() ? hint : QSize(135, 136);
}
