/*
 * Draws each named icon with QPainter commands on a 24-unit grid, which Render scales to the
 * pixmap size. HalvexIcon bundles renderings at 16, 24 and 32 pixels in a normal and a disabled
 * colour. Drawings builds its name-to-lambda table once. HalvexIcon caches each finished icon by
 * name, so a drawing runs only on a name's first request.
 */
#include "ui/ui_icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

using TDraw = std::function<void(QPainter &)>;

// Arrow head with its tip at (x, y), pointing up (dir -1) or down (dir 1).
void ArrowHead(QPainter &p, qreal x, qreal y, int dir)
{
    // For dir 1 the two arms end 4.5 units above the tip, giving a down arrow; dir -1 puts them
    // below the tip.
    QPainterPath head;
    head.moveTo(x - 4.5, y - dir * 4.5);
    head.lineTo(x, y);
    head.lineTo(x + 4.5, y - dir * 4.5);
    p.drawPath(head);
}

void CurvedArrow(QPainter &p, bool clockwise)
{
    // A circle of radius 7 centred on (12, 12), with angles in sixteenths of a degree. The
    // clockwise case starts at 100° and sweeps 250° anticlockwise, leaving a 110° gap on the
    // right. The other case mirrors it, leaving the gap on the left.
    const QRectF arc(5, 5, 14, 14);
    if (clockwise) {
        p.drawArc(arc, 100 * 16, 250 * 16);
        QPainterPath head;
        // A chevron near the top of the circle whose point at (16.5, 5.2) faces right. The else
        // branch mirrors it about x = 12, so 12.5 becomes 11.5 and 16.5 becomes 7.5.
        head.moveTo(12.5, 1.5);
        head.lineTo(16.5, 5.2);
        head.lineTo(12.0, 8.5);
        p.drawPath(head);
    } else {
        p.drawArc(arc, 80 * 16, -250 * 16);
        QPainterPath head;
        head.moveTo(11.5, 1.5);
        head.lineTo(7.5, 5.2);
        head.lineTo(12.0, 8.5);
        p.drawPath(head);
    }
}

const QHash<QString, TDraw> &Drawings()
{
    static const QHash<QString, TDraw> drawings = {
        {QStringLiteral("import"),
         [](QPainter &p) {
             p.drawLine(QPointF(12, 3), QPointF(12, 14));
             ArrowHead(p, 12, 14.5, 1);
             QPainterPath tray;
             tray.moveTo(4, 13);
             tray.lineTo(4, 20);
             tray.lineTo(20, 20);
             tray.lineTo(20, 13);
             p.drawPath(tray);
         }},
        {QStringLiteral("filter"),
         [](QPainter &p) {
             QPainterPath funnel;
             funnel.moveTo(4, 5);
             funnel.lineTo(20, 5);
             funnel.lineTo(14, 12.5);
             funnel.lineTo(14, 19);
             funnel.lineTo(10, 21);
             funnel.lineTo(10, 12.5);
             funnel.closeSubpath();
             p.drawPath(funnel);
         }},
        {QStringLiteral("images"),
         [](QPainter &p) {
             p.drawRoundedRect(QRectF(3.5, 5.5, 17, 13), 2, 2);
             QPainterPath hills;
             hills.moveTo(4, 17);
             hills.lineTo(9.5, 11.5);
             hills.lineTo(13, 15);
             hills.lineTo(15.5, 12.5);
             hills.lineTo(20, 17);
             p.drawPath(hills);
             p.drawEllipse(QPointF(15.5, 9), 1.3, 1.3);
         }},
        {QStringLiteral("embed"),
         [](QPainter &p) {
             QPainterPath page;
             page.moveTo(6, 3.5);
             page.lineTo(14, 3.5);
             page.lineTo(18.5, 8);
             page.lineTo(18.5, 20.5);
             page.lineTo(6, 20.5);
             page.closeSubpath();
             p.drawPath(page);
             p.drawLine(QPointF(12.2, 9), QPointF(12.2, 16));
             ArrowHead(p, 12.2, 16.5, 1);
         }},
        {QStringLiteral("settings"),
         [](QPainter &p) {
             p.drawEllipse(QPointF(12, 12), 3, 3);
             // Eight teeth 45° apart, each a radial stroke from radius 6.2 to 8.8. save and
             // restore keep each rotation from adding to the one before.
             for (int i = 0; i < 8; ++i) {
                 p.save();
                 p.translate(12, 12);
                 p.rotate(i * 45);
                 p.drawLine(QPointF(0, -6.2), QPointF(0, -8.8));
                 p.restore();
             }
             p.drawEllipse(QPointF(12, 12), 6.2, 6.2);
         }},
        {QStringLiteral("camera"),
         [](QPainter &p) {
             QPainterPath body;
             body.addRoundedRect(QRectF(3, 7.5, 18, 12), 2, 2);
             p.drawPath(body);
             p.drawLine(QPointF(8.5, 7.5), QPointF(10, 4.5));
             p.drawLine(QPointF(10, 4.5), QPointF(14, 4.5));
             p.drawLine(QPointF(14, 4.5), QPointF(15.5, 7.5));
             p.drawEllipse(QPointF(12, 13.5), 3.6, 3.6);
         }},
        {QStringLiteral("top"),
         [](QPainter &p) {
             p.drawLine(QPointF(5, 4), QPointF(19, 4));
             p.drawLine(QPointF(12, 8.5), QPointF(12, 20));
             ArrowHead(p, 12, 8, -1);
         }},
        {QStringLiteral("up"),
         [](QPainter &p) {
             p.drawLine(QPointF(12, 5.5), QPointF(12, 19));
             ArrowHead(p, 12, 5, -1);
         }},
        {QStringLiteral("down"),
         [](QPainter &p) {
             p.drawLine(QPointF(12, 5), QPointF(12, 18.5));
             ArrowHead(p, 12, 19, 1);
         }},
        {QStringLiteral("bottom"),
         [](QPainter &p) {
             p.drawLine(QPointF(5, 20), QPointF(19, 20));
             p.drawLine(QPointF(12, 4), QPointF(12, 15.5));
             ArrowHead(p, 12, 16, 1);
         }},
        {QStringLiteral("rotate_cw"), [](QPainter &p) { CurvedArrow(p, true); }},
        {QStringLiteral("rotate_ccw"), [](QPainter &p) { CurvedArrow(p, false); }},
        {QStringLiteral("apply"),
         [](QPainter &p) {
             QPainterPath tick;
             tick.moveTo(5, 12.5);
             tick.lineTo(10, 17.5);
             tick.lineTo(19.5, 6.5);
             p.drawPath(tick);
         }},
        {QStringLiteral("revert"),
         [](QPainter &p) {
             p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
             p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
         }},
        {QStringLiteral("app"),
         [](QPainter &p) {
             // The only drawing that fills: it replaces Render's pen and brush to paint a filled
             // rounded square, then draws rings in a white pen on top.
             p.setBrush(QColor(0x2F, 0x6F, 0xB8));
             p.setPen(Qt::NoPen);
             p.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);
             p.setPen(QPen(Qt::white, 2.0));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(12, 12), 6, 6);
             p.drawEllipse(QPointF(12, 12), 2.2, 2.2);
         }},
    };
    return drawings;
}

QPixmap Render(const TDraw &draw, int size, const QColor &colour)
{
    const qreal ratio = 2.0;
    // Twice as many pixels as the logical size, e.g. 32 × 32 for size 16, drawn at device pixel
    // ratio 2 so the icon stays sharp on high-density screens.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit drawing grid onto the logical size: for size 16 the factor is 16/24, so
    // (12, 12) lands on (8, 8).
    painter.scale(size / 24.0, size / 24.0);
    // The default stroke for every drawing: round caps and joins, and no fill.
    QPen pen(colour, 1.7);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    return pixmap;
}

} // namespace

QIcon HalvexIcon(const QString &name)
{
    static QHash<QString, QIcon> cache;
    if (auto found = cache.constFind(name); found != cache.constEnd())
        return *found;
    const auto drawing = Drawings().constFind(name);
    // An unknown name gives an empty QIcon and is not cached.
    if (drawing == Drawings().constEnd())
        return {};
    QIcon icon;
    // Six pixmaps in all, a normal and a disabled one per size; QIcon picks the one nearest the
    // size and mode asked for.
    for (int size : {16, 24, 32}) {
        icon.addPixmap(Render(*drawing, size, QColor(0x34, 0x40, 0x4F)), QIcon::Normal);
        icon.addPixmap(Render(*drawing, size, QColor(0xB4, 0xBA, 0xC2)), QIcon::Disabled);
    }
    cache.insert(name, icon);
    return icon;
}
