#include "app/contact_sheet/contact_sheet_painting.h"

#include <QFontMetricsF>
#include <QPainter>

namespace halvex::contactsheet {

namespace {

constexpr double kTitleSize = 14;
constexpr double kLineSize = 9.5;
const QColor kInk(20, 20, 20);
const QColor kQuiet(110, 110, 110);

} // namespace

QFont SheetFont(double PointSize, bool Bold)
{
    // DejaVu covers the accents and scripts notes tend to hold; the PDF
    // carries a subset of whatever font is used, so any reader shows it.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(PointSize);
    font.setBold(Bold);
    return font;
}

double HeaderHeight(const TContactSheetFilm &Film)
{
    const int lines = int(ContactSheetHeaderLines(Film).size());
    return kTitleSize * 1.5 + (lines - 1) * kLineSize * 1.5 + 10;
}

void DrawHeader(QPainter &Painter, const QRectF &Box, const TContactSheetFilm &Film)
{
    const QStringList lines = ContactSheetHeaderLines(Film);
    double y = Box.top();
    for (int i = 0; i < lines.size(); ++i) {
        const bool first = i == 0;
        const double size = first ? kTitleSize : kLineSize;
        // The roll's title is the user's own words: set it apart from the data.
        const bool title = !Film.Title.isEmpty() && i == lines.size() - 1;
        QFont font = SheetFont(size, first);
        font.setItalic(title);
        Painter.setPen(first || title ? kInk : kQuiet);
        DrawFittedText(Painter, QRectF(Box.left(), y, Box.width(), size * 1.5), lines[i], font, size * 0.6,
                       Qt::AlignLeft | Qt::AlignVCenter);
        y += size * 1.5;
    }
    Painter.setPen(QPen(kQuiet, 0.5));
    Painter.drawLine(QPointF(Box.left(), Box.bottom() - 4), QPointF(Box.right(), Box.bottom() - 4));
}

void DrawFooter(QPainter &Painter, const QRectF &Box, int Page, int PageCount)
{
    Painter.setPen(kQuiet);
    Painter.setFont(SheetFont(7));
    Painter.drawText(Box, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Halvex"));
    Painter.drawText(Box, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Page %1 of %2").arg(Page).arg(PageCount));
}

double FittedPointSize(QPainter &Painter, const QString &Text, QFont Font, double Width, double MinPointSize)
{
    // Measured on the page, not the screen: their resolutions differ.
    double width = QFontMetricsF(Font, Painter.device()).horizontalAdvance(Text);
    // Advances do not shrink in proportion with the size (they snap to the
    // font's grid), so a few steps get there.
    for (int step = 0; step < 6 && width > Width && Font.pointSizeF() > MinPointSize; ++step) {
        Font.setPointSizeF(qMax(MinPointSize, Font.pointSizeF() * Width / width * 0.97));
        width = QFontMetricsF(Font, Painter.device()).horizontalAdvance(Text);
    }
    return Font.pointSizeF();
}

void DrawFittedText(QPainter &Painter, const QRectF &Box, const QString &Text, QFont Font, double MinPointSize,
                    Qt::Alignment Align)
{
    Font.setPointSizeF(FittedPointSize(Painter, Text, Font, Box.width(), MinPointSize));
    const double width = QFontMetricsF(Font, Painter.device()).horizontalAdvance(Text);
    Painter.setFont(Font);
    const QString shown = width > Box.width()
                              ? QFontMetricsF(Font, Painter.device()).elidedText(Text, Qt::ElideRight, Box.width())
                              : Text;
    Painter.drawText(Box, int(Align) | Qt::TextSingleLine, shown);
}

} // namespace halvex::contactsheet
