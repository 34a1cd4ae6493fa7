#pragma once

#include <QPageSize>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

// Where things go on a contact sheet page, in points (1/72 inch). Frames sit
// in film strips of Columns frames each, left to right and top to bottom as
// a 35 mm roll is cut; each strip carries its frames' captions below it.
namespace halvex {

enum class TContactPaper { A4, Letter };

// "a4" or "letter" in any letter case; nothing for other names.
std::optional<TContactPaper> ContactPaperFromName(const QString &Name);
QPageSize ContactPageSize(TContactPaper Paper);

struct TContactSheetOptions {
    TContactPaper Paper = TContactPaper::A4;
    int Columns = 6;
    bool Sleeve = false; // a table for the negative sleeve instead of pictures
};

inline constexpr int kMinContactColumns = 2;
inline constexpr int kMaxContactColumns = 12;
// The finest detail a print of the sheet can use; pictures are never finer.
inline constexpr int kContactSheetDpi = 300;

class TContactSheetGeometry {
public:
    // HeaderHeight: the room the film's header takes on every page.
    TContactSheetGeometry(const QSizeF &Page, int Columns, double HeaderHeight);

    static constexpr double kMargin = 36;

    QSizeF Page() const { return FPage; }
    QRectF Content() const { return FContent; }
    QRectF Header() const;
    QRectF Footer() const;
    int Columns() const { return FColumns; }
    int RowsPerPage() const { return FRowsPerPage; }
    int FramesPerPage() const { return FColumns * FRowsPerPage; }
    int PageCount(int FrameCount) const;

    // Slot = position on its page, 0 .. FramesPerPage() - 1.
    QRectF Strip(int Row) const;      // the film strip of a row, sprocket bands included
    QRectF ImageBox(int Slot) const;  // a frame's 3:2 picture area
    QRectF Caption(int Slot) const;   // the frame number and data line under it
    double CaptionPointSize() const;

    // The most pixels a picture in ImageBox may have.
    static QSize PixelLimit(const QSizeF &BoxPoints);

private:
    QSizeF FPage;
    QRectF FContent;
    double FHeaderHeight;
    int FColumns;
    double FFrameWidth;
    double FFrameGap;
    double FBand;         // sprocket band above and below the pictures
    double FCaptionHeight;
    double FRowHeight;
    int FRowsPerPage;
};

} // namespace halvex
