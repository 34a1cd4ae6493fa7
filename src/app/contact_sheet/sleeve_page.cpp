// The sleeve index: one page, one table row per frame, no pictures, to file
// with the negatives.
#include "app/contact_sheet/contact_sheet_painting.h"

#include <QPainter>

namespace halvex::contactsheet {

namespace {

struct TSleeveColumn {
    const char *Heading;
    double Share; // of the table's width
    Qt::Alignment Align;
};

// Wide enough for each heading at the rows' size on A4 and Letter.
const TSleeveColumn kColumns[] = {
    {"Frame", 0.07, Qt::AlignRight},  {"Date", 0.16, Qt::AlignLeft},         {"Shutter", 0.08, Qt::AlignLeft},
    {"Aperture", 0.09, Qt::AlignLeft}, {"Focal length", 0.12, Qt::AlignLeft}, {"Lens", 0.20, Qt::AlignLeft},
    {"Notes", 0.28, Qt::AlignLeft},
};

QStringList RowTexts(const TContactSheetFrame &Frame)
{
    return {QString::number(Frame.FrameNumber), Frame.Date, Frame.Shutter, Frame.Aperture, Frame.FocalLength,
            Frame.Lens, Frame.Notes};
}

} // namespace

void DrawSleevePage(QPainter &Painter, const QRectF &Content, const TContactSheetFilm &Film)
{
    const double headerHeight = HeaderHeight(Film);
    DrawHeader(Painter, QRectF(Content.topLeft(), QSizeF(Content.width(), headerHeight)), Film);

    // Every frame on the one page: long rolls get smaller rows.
    const double tableTop = Content.top() + headerHeight + 4;
    const int rows = int(Film.Frames.size()) + 1;
    const double rowHeight = qMin(16.0, (Content.bottom() - tableTop) / rows);
    const double pointSize = qMin(8.5, rowHeight * 0.6);
    const double pad = 3;

    const auto cellWidth = [&](int Column) { return Content.width() * kColumns[Column].Share - 2 * pad; };
    const auto drawRow = [&](int Row, const QStringList &Texts, const QFont &Font, double MinPointSize,
                             const QColor &Ink) {
        const double y = tableTop + Row * rowHeight;
        double x = Content.left();
        Painter.setPen(Ink);
        for (int c = 0; c < int(std::size(kColumns)); ++c) {
            DrawFittedText(Painter, QRectF(x + pad, y, cellWidth(c), rowHeight), Texts.value(c), Font, MinPointSize,
                           kColumns[c].Align | Qt::AlignVCenter);
            x += Content.width() * kColumns[c].Share;
        }
    };

    // The headings read as one line: all at the size the longest fits.
    QStringList headings;
    double headingSize = pointSize;
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        headings << QString::fromLatin1(kColumns[c].Heading);
        headingSize = FittedPointSize(Painter, headings.last(), SheetFont(headingSize, true), cellWidth(c),
                                      pointSize * 0.7);
    }
    drawRow(0, headings, SheetFont(headingSize, true), headingSize, QColor(20, 20, 20));
    for (int i = 0; i < Film.Frames.size(); ++i) {
        if (i % 2 == 0)
            Painter.fillRect(QRectF(Content.left(), tableTop + (i + 1) * rowHeight, Content.width(), rowHeight),
                             QColor(238, 238, 238));
        // An excluded frame is still on the negative; it is only greyed.
        drawRow(i + 1, RowTexts(Film.Frames[i]), SheetFont(pointSize), pointSize * 0.7,
                Film.Frames[i].Excluded ? QColor(130, 130, 130) : QColor(20, 20, 20));
    }
    Painter.setPen(QPen(QColor(20, 20, 20), 0.6));
    Painter.drawLine(QPointF(Content.left(), tableTop + rowHeight), QPointF(Content.right(), tableTop + rowHeight));
}

} // namespace halvex::contactsheet
