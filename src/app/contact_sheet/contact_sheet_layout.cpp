/*
 * Lays out a contact sheet page in points: a content rectangle inside the margins, a header band,
 * a footer, and rows of film strips holding 3:2 image boxes with a caption under each. The
 * constructor derives every size from the content width and the clamped column count. Slots are
 * numbered row-major on one page. Paper names map to page sizes.
 */
#include "app/contact_sheet/contact_sheet_layout.h"

#include <QtMath>

namespace halvex {

std::optional<TContactPaper> ContactPaperFromName(const QString &Name)
{
    if (Name.compare(QLatin1String("a4"), Qt::CaseInsensitive) == 0)
        return TContactPaper::A4;
    if (Name.compare(QLatin1String("letter"), Qt::CaseInsensitive) == 0)
        return TContactPaper::Letter;
    return std::nullopt;
}

QPageSize ContactPageSize(TContactPaper Paper)
{
    return QPageSize(Paper == TContactPaper::Letter ? QPageSize::Letter : QPageSize::A4);
}

TContactSheetGeometry::TContactSheetGeometry(const QSizeF &Page, int Columns, double HeaderHeight)
    : FPage(Page),
      FContent(kMargin, kMargin, Page.width() - 2 * kMargin, Page.height() - 2 * kMargin),
      FHeaderHeight(HeaderHeight),
      FColumns(qBound(kMinContactColumns, Columns, kMaxContactColumns))
{
    // A strip is a frame wide per column with a thin gap between frames,
    // as on the negative.
    FFrameGap = FContent.width() / FColumns * 0.04;
    // For a 500 pt content width with 5 columns: gap 500/5 × 0.04 = 4, frame width (500 − 4 × 6)/5
    // = 95.2 and band 9.52; the caption size min(9, 95.2/11) = 8.65 gives a caption height of
    // 22.5, so a row is 63.47 + 19.04 + 22.5 + 8 ≈ 113 pt.
    FFrameWidth = (FContent.width() - FFrameGap * (FColumns + 1)) / FColumns;
    FBand = FFrameWidth * 0.1;
    // CaptionPointSize reads FFrameWidth, so it has to be set first.
    FCaptionHeight = CaptionPointSize() * 2.6;
    FRowHeight = FFrameWidth * 2.0 / 3.0 + 2 * FBand + FCaptionHeight + FFrameGap * 2;
    const double gridHeight = Footer().top() - Header().bottom();
    // At least one row even when the space between header and footer is shorter than a row.
    FRowsPerPage = qMax(1, int(gridHeight / FRowHeight));
}

QRectF TContactSheetGeometry::Header() const
{
    return QRectF(FContent.left(), FContent.top(), FContent.width(), FHeaderHeight);
}

QRectF TContactSheetGeometry::Footer() const
{
    const double height = 14;
    return QRectF(FContent.left(), FContent.bottom() - height, FContent.width(), height);
}

int TContactSheetGeometry::PageCount(int FrameCount) const
{
    // Ceiling division: 36 frames at 30 per page give 2 pages, and zero frames still give 1 page.
    return qMax(1, (FrameCount + FramesPerPage() - 1) / FramesPerPage());
}

QRectF TContactSheetGeometry::Strip(int Row) const
{
    const double top = Header().bottom() + Row * FRowHeight;
    return QRectF(FContent.left(), top, FContent.width(), FFrameWidth * 2.0 / 3.0 + 2 * FBand);
}

QRectF TContactSheetGeometry::ImageBox(int Slot) const
{
    // Slot 7 with 5 columns falls in row 1, column 2.
    const QRectF strip = Strip(Slot / FColumns);
    const int column = Slot % FColumns;
    return QRectF(strip.left() + FFrameGap + column * (FFrameWidth + FFrameGap), strip.top() + FBand, FFrameWidth,
                  FFrameWidth * 2.0 / 3.0);
}

QRectF TContactSheetGeometry::Caption(int Slot) const
{
    const QRectF image = ImageBox(Slot);
    // The caption starts half a gap below the strip and is as wide as its image.
    return QRectF(image.left(), Strip(Slot / FColumns).bottom() + FFrameGap * 0.5, image.width(), FCaptionHeight);
}

double TContactSheetGeometry::CaptionPointSize() const
{
    // Grows with the frame width but stays between 5 and 9 points.
    return qBound(5.0, FFrameWidth / 11.0, 9.0);
}

QSize TContactSheetGeometry::PixelLimit(const QSizeF &BoxPoints)
{
    // Converts points at 72 per inch to pixels at kContactSheetDpi, floored, with at least 1 pixel
    // each way.
    const double scale = kContactSheetDpi / 72.0;
    return QSize(qMax(1, qFloor(BoxPoints.width() * scale)), qMax(1, qFloor(BoxPoints.height() * scale)));
}

} // namespace halvex
