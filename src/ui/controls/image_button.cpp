/*
 * Lays out a tool button's image and caption itself, leaving only the panel to the style.
 * ImageAlign picks the side, from an explicit SetImageAlign or else from the tool button style and
 * whether there is text. ContentRect, ImageRect and TextRect all derive from the same padding and
 * margin, so that sizeHint, painting and layout agree. Changing the margin or alignment calls
 * updateGeometry and update, so both the layout and the painting pick up the new values.
 */
#include "ui/controls/image_button.h"

#include <QEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {

// Space between the button's edge and its content, applied on both sides of each axis in
// ContentRect and sizeHint.
constexpr int kPaddingX = 6;
constexpr int kPaddingY = 4;

} // namespace

TImageButton::TImageButton(QWidget *parent)
    : QToolButton(parent)
{
}

void TImageButton::SetImageMargin(int Margin)
{
    FImageMargin = Margin;
    updateGeometry();
    update();
}

TImageButton::TImageAlign TImageButton::ImageAlign() const
{
    // An explicit SetImageAlign always wins; otherwise an image alone is centred, text under the
    // icon puts the image on top, and any other style puts it at the left.
    if (FAlignSet)
        return FImageAlign;
    if (!HasText() || toolButtonStyle() == Qt::ToolButtonIconOnly)
        return TImageAlign::Center;
    return toolButtonStyle() == Qt::ToolButtonTextUnderIcon ? TImageAlign::Top : TImageAlign::Left;
}

void TImageButton::SetImageAlign(TImageAlign Align)
{
    FImageAlign = Align;
    FAlignSet = true;
    updateGeometry();
    update();
}

bool TImageButton::HasText() const
{
    // Text hidden by an icon-only style counts as no text, so it neither takes space in sizeHint
    // nor gets painted.
    return !text().isEmpty() && toolButtonStyle() != Qt::ToolButtonIconOnly;
}

QRect TImageButton::ContentRect() const
{
    return rect().adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
}

QRect TImageButton::ImageRect() const
{
    const QRect content = ContentRect();
    // A null icon gives an empty rect that is still placed, so callers must check icon().isNull()
    // before drawing.
    const QSize image = icon().isNull() ? QSize() : iconSize();
    QRect rect(QPoint(), image);
    switch (ImageAlign()) {
    case TImageAlign::Left:
        // The image sits FImageMargin inside the content edge and is centred on the other axis;
        // the + 1 shifts an odd leftover pixel toward the bottom or right.
        rect.moveTopLeft(QPoint(content.left() + FImageMargin, content.center().y() - image.height() / 2 + 1));
        break;
    case TImageAlign::Right:
        rect.moveTopLeft(
            QPoint(content.right() + 1 - FImageMargin - image.width(), content.center().y() - image.height() / 2 + 1));
        break;
    case TImageAlign::Top:
        rect.moveTopLeft(QPoint(content.center().x() - image.width() / 2 + 1, content.top() + FImageMargin));
        break;
    case TImageAlign::Bottom:
        rect.moveTopLeft(QPoint(content.center().x() - image.width() / 2 + 1,
                                content.bottom() + 1 - FImageMargin - image.height()));
        break;
    case TImageAlign::Center:
        rect.moveCenter(content.center());
        break;
    }
    return rect;
}

QRect TImageButton::TextRect() const
{
    QRect content = ContentRect();
    if (icon().isNull())
        return content;
    const QSize image = iconSize();
    // The caption starts half a margin past the image, e.g. margin 5, 16-pixel image, Left:
    // content.left() + 5 + 16 + 2.
    const int gap = FImageMargin / 2;
    switch (ImageAlign()) {
    case TImageAlign::Left:
        content.setLeft(content.left() + FImageMargin + image.width() + gap);
        break;
    case TImageAlign::Right:
        content.setRight(content.right() - FImageMargin - image.width() - gap);
        break;
    case TImageAlign::Top:
        content.setTop(content.top() + FImageMargin + image.height() + gap);
        break;
    case TImageAlign::Bottom:
        content.setBottom(content.bottom() - FImageMargin - image.height() - gap);
        break;
    case TImageAlign::Center:
        // A centred image leaves the caption the whole content rect, so the two overlap.
        break;
    }
    return content;
}

QSize TImageButton::sizeHint() const
{
    ensurePolished();
    const QSize image = icon().isNull() ? QSize() : iconSize();
    // TextShowMnemonic measures the caption as drawn, with the '&' marker not counted.
    const QSize text = HasText() ? fontMetrics().size(Qt::TextShowMnemonic, this->text()) : QSize();
    const int gap = FImageMargin / 2;
    int width = 0;
    int height = 0;
    switch (ImageAlign()) {
    case TImageAlign::Left:
    case TImageAlign::Right:
        // Example with margin 5, 16x16 image and 40x14 text, Left: width 5 + 16 + 2 + 40 + 5 = 68,
        // height 16, giving 80x24 after padding.
        width = FImageMargin + image.width() + gap + text.width() + FImageMargin;
        height = qMax(image.height(), text.height());
        break;
    case TImageAlign::Top:
    case TImageAlign::Bottom:
        width = qMax(image.width(), text.width()) + 2 * FImageMargin;
        height = FImageMargin + image.height() + gap + text.height() + FImageMargin / 2;
        break;
    case TImageAlign::Center:
        width = qMax(image.width(), text.width()) + 2 * FImageMargin / 2;
        height = qMax(image.height(), text.height());
        break;
    }
    return QSize(width + 2 * kPaddingX, height + 2 * kPaddingY);
}

void TImageButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws the panel; image and caption are placed here.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    if (!icon().isNull()) {
        const QRect imageRect = ImageRect();
        // The pixmap takes the On state while checked, so an icon with a checked variant shows it.
        const QPixmap pixmap = icon().pixmap(imageRect.size(), devicePixelRatioF(), QIcon::Normal,
                                             isChecked() ? QIcon::On : QIcon::Off);
        painter.save();
        // save and restore keep the disabled opacity from reaching the caption.
        painter.setOpacity(ImageOpacity());
        painter.drawPixmap(imageRect, pixmap);
        painter.restore();
    }
    if (HasText()) {
        const Qt::Alignment align =
            ImageAlign() == TImageAlign::Left || ImageAlign() == TImageAlign::Right
                ? Qt::AlignLeft | Qt::AlignVCenter
                : Qt::AlignHCenter | Qt::AlignVCenter;
        painter.drawItemText(TextRect(), int(align) | Qt::TextShowMnemonic, option.palette, isEnabled(), text(),
                             QPalette::ButtonText);
    }
}

void TImageButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // Opacity depends on isEnabled(), so an enabled change forces a repaint of the image.
    if (event->type() == QEvent::EnabledChange)
        update(); // the image follows the enabled state
}
