/*
 * Renders a film's contact sheet, or its one-page sleeve index, into a PDF through a save file
 * that is committed only when the whole run succeeds. WriteContactSheet opens the file, sets up a
 * QPdfWriter at 72 dpi so painter units are points, and hands the painter to a TSheetRun.
 * TSheetRun lays out each page with TContactSheetGeometry: header, footer, sprocketed strips, then
 * each frame's picture or placeholder and its caption. Scans are decoded by LoadContactImage on
 * the thread pool one scan ahead of the frame being drawn. Progress, cancellation and unreadable
 * scans go to the optional TContactSheetProgress.
 */
#include "app/contact_sheet/contact_sheet_writer.h"

#include "app/contact_sheet/contact_sheet_painting.h"
#include "common/save_file.h"
#include "images/exif_metadata.h"
#include "images/image_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

namespace halvex {

namespace {

using namespace contactsheet;

// Colours of the strip's film base, its sprocket holes, and the cross and lines drawn on empty
// frames.
const QColor kFilmBase(24, 22, 20);
const QColor kSprocket(236, 236, 232);
const QColor kMarkInk(150, 150, 150);

QString WriteFailedText(const QString &FileName, const QString &Cause)
{
    // The file name is shown with the platform's separators, since this text is meant for the
    // user.
    return QStringLiteral("Cannot write the contact sheet to \"%1\": %2")
        .arg(QDir::toNativeSeparators(FileName), Cause);
}

// Sprocket holes along both bands of a strip, at the negative's pitch of
// eight per frame.
void DrawStrip(QPainter &Painter, const QRectF &Strip, double FrameWidth)
{
    Painter.fillRect(Strip, kFilmBase);
    // Each band is half of what is left of the strip once a 3:2 picture's height is taken out: a
    // 60 pt high strip with 60 pt wide frames holds a 40 pt picture, which leaves 10 pt bands
    // above and below.
    const double band = (Strip.height() - FrameWidth * 2.0 / 3.0) / 2;
    const double pitch = FrameWidth / 8;
    const QSizeF hole(pitch * 0.45, band * 0.45);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(kSprocket);
    // Holes start 0.3 pitch in from the left edge, and the loop stops before a hole would cross
    // the right edge, so a shortened strip never shows a cut hole.
    for (double x = Strip.left() + pitch * 0.3; x + hole.width() < Strip.right(); x += pitch) {
        // One hole is centred in the top band and its twin is centred in the bottom band, at the
        // same x.
        for (const double y : {Strip.top() + (band - hole.height()) / 2, Strip.bottom() - (band + hole.height()) / 2})
            Painter.drawRoundedRect(QRectF(QPointF(x, y), hole), hole.width() * 0.2, hole.width() * 0.2);
    }
    // The brush is reset so later drawing with this painter is not filled with the sprocket
    // colour.
    Painter.setBrush(Qt::NoBrush);
}

// A frame without a picture: its place on the strip, a cross when it was
// left out, and a word saying why.
void DrawEmptyFrame(QPainter &Painter, const QRectF &Box, const TContactSheetFrame &Frame, double PointSize)
{
    const bool Excluded = Frame.Excluded;
    Painter.fillRect(Box, QColor(48, 46, 44));
    Painter.setPen(QPen(kMarkInk, 0.5));
    if (Excluded) {
        Painter.drawLine(Box.topLeft(), Box.bottomRight());
        Painter.drawLine(Box.topRight(), Box.bottomLeft());
    }
    Painter.setFont(SheetFont(PointSize));
    // Excluded wins over a missing file; a frame that has a file name but no decoded image is
    // marked unreadable.
    const QString mark = Excluded                       ? QStringLiteral("excluded")
                         : Frame.ImageFilename.isEmpty() ? QStringLiteral("no scan")
                                                         : QStringLiteral("unreadable");
    const QRectF label(Box.left(), Box.center().y() - PointSize, Box.width(), PointSize * 2);
    // A patch of frame colour behind the word keeps the cross from running through it; at
    // PointSize 6 the patch is 31.2 pt wide and 12 pt tall, centred on the label.
    if (Excluded)
        Painter.fillRect(QRectF(label.center().x() - PointSize * 2.6, label.top(), PointSize * 5.2, label.height()),
                         QColor(48, 46, 44));
    Painter.drawText(label, Qt::AlignCenter, mark);
}

void DrawPicture(QPainter &Painter, const QRectF &Box, const QImage &Image)
{
    // The scan is scaled to fit inside the box with its shape kept, then centred. A 4000×6000
    // portrait in a 90×60 box becomes 40×60, leaving 25 pt on either side.
    const QSizeF fitted = QSizeF(Image.size()).scaled(Box.size(), Qt::KeepAspectRatio);
    const QRectF target(Box.center().x() - fitted.width() / 2, Box.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
    Painter.drawImage(target, Image);
}

// One size for every data line of the sheet, so the captions read as a set:
// the size at which the longest fits.
double DataLinePointSize(QPainter &Painter, const TContactSheetFilm &Film, double CaptionSize, double Width)
{
    // FittedPointSize returns the given size when the text already fits, so the size can only fall
    // from frame to frame and never goes below 0.55 of the caption size. With no frames it stays
    // at 0.85 of the caption size.
    double size = CaptionSize * 0.85;
    for (const TContactSheetFrame &frame : Film.Frames)
        size = FittedPointSize(Painter, FrameDataLine(frame), SheetFont(size), Width, CaptionSize * 0.55);
    return size;
}

void DrawCaption(QPainter &Painter, const QRectF &Box, const TContactSheetFrame &Frame, double PointSize,
                 double DataPointSize)
{
    const QRectF numberLine(Box.left(), Box.top(), Box.width(), PointSize * 1.35);
    const QRectF dataLine(Box.left(), numberLine.bottom(), Box.width(), PointSize * 1.25);
    Painter.setPen(QColor(20, 20, 20));
    // Giving the minimum as PointSize keeps frame numbers from shrinking; a number too long for
    // its line is elided instead.
    DrawFittedText(Painter, numberLine, QString::number(Frame.FrameNumber), SheetFont(PointSize, true), PointSize,
                   Qt::AlignLeft | Qt::AlignVCenter);
    Painter.setPen(QColor(70, 70, 70));
    // The data line uses the sheet-wide size as both size and minimum, so it is only elided, never
    // shrunk further, and every caption keeps the same size.
    DrawFittedText(Painter, dataLine, FrameDataLine(Frame), SheetFont(DataPointSize), DataPointSize,
                   Qt::AlignLeft | Qt::AlignVCenter);
}

// Paints every page of one run. It keeps references to the film and the options, so it must not
// outlive the WriteContactSheet call that creates it.
class TSheetRun {
public:
    TSheetRun(const TContactSheetFilm &Film, const TContactSheetOptions &Options, TContactSheetProgress *Progress)
        : FFilm(Film), FOptions(Options), FProgress(Progress)
    {
        // The progress total counts frames that have a file name, readable or not, which matches
        // how placed is counted further down.
        for (const TContactSheetFrame &frame : Film.Frames)
            FPictures += frame.ImageFilename.isEmpty() ? 0 : 1;
    }

    // False when cancelled.
    bool Paint(QPdfWriter &Pdf, QPainter &Painter)
    {
        const QSizeF page = ContactPageSize(FOptions.Paper).size(QPageSize::Point);
        // The sleeve's geometry is built with no header room and is used only for the content area
        // and the footer; the footer is moved down by half a margin.
        if (FOptions.Sleeve) {
            TContactSheetGeometry geometry(page, FOptions.Columns, 0);
            DrawSleevePage(Painter, geometry.Content(), FFilm);
            DrawFooter(Painter, geometry.Footer().translated(0, TContactSheetGeometry::kMargin / 2), 1, 1);
            Report(0);
            return true;
        }
        const TContactSheetGeometry geometry(page, FOptions.Columns, HeaderHeight(FFilm));
        const int frames = int(FFilm.Frames.size());
        const int pages = geometry.PageCount(frames);
        const double captionSize = geometry.CaptionPointSize();
        // The width of slot 0's caption is used for every frame's data line.
        const double dataSize = DataLinePointSize(Painter, FFilm, captionSize, geometry.Caption(0).width());
        // Each scan is decoded on the pool while the one before it is placed:
        // on two cores reading pictures and drawing the page overlap.
        QHash<int, QFuture<QImage>> decoding;
        // Does nothing for an index past the end, for a scan whose decode has already started, or
        // for a frame with no file. The pixel limit comes from the frame's slot on its own page,
        // Index % FramesPerPage().
        const auto decode = [&](int Index) {
            if (Index >= frames || decoding.contains(Index) || FFilm.Frames[Index].ImageFilename.isEmpty())
                return;
            const QSize limit =
                TContactSheetGeometry::PixelLimit(geometry.ImageBox(Index % geometry.FramesPerPage()).size());
            decoding.insert(Index, QtConcurrent::run(&LoadContactImage, FFilm.Frames[Index].ImageFilename, limit));
        };
        // Returns the first later index that has a file name, or frames when there is none, which
        // decode then ignores.
        const auto nextScan = [&](int Index) {
            int next = Index + 1;
            while (next < frames && FFilm.Frames[next].ImageFilename.isEmpty())
                ++next;
            return next;
        };
        // A cancelled run waits for what it started: no decoding outlives the sheet.
        const auto waitForDecoding = qScopeGuard([&decoding] {
            // Futures already taken for drawing are no longer in the hash, so only decodes started
            // ahead and never drawn are waited for here.
            for (QFuture<QImage> &picture : decoding)
                picture.waitForFinished();
        });
        int placed = 0;
        Report(placed);
        for (int p = 0; p < pages; ++p) {
            // The first page already exists once the painter has begun, so a new page is added
            // only between pages.
            if (p > 0)
                Pdf.newPage();
            DrawHeader(Painter, geometry.Header(), FFilm);
            DrawFooter(Painter, geometry.Footer(), p + 1, pages);
            const int first = p * geometry.FramesPerPage();
            // The last page may be short: with 38 frames and 36 per page, page 2 starts at frame
            // 36 and holds 2.
            const int onPage = qMin(geometry.FramesPerPage(), frames - first);
            // There is one row per started group of Columns frames: 8 frames in 6 columns give
            // rows 0 and 1.
            for (int row = 0; row * geometry.Columns() < onPage; ++row) {
                QRectF strip = geometry.Strip(row);
                // A short last strip ends after its last frame, as a cut negative does.
                const int inRow = qMin(geometry.Columns(), onPage - row * geometry.Columns());
                // The strip's new right edge is the last frame's right edge plus the inset slot 0
                // has from the strip's left, so both ends get the same border.
                strip.setRight(geometry.ImageBox(row * geometry.Columns() + inRow - 1).right() +
                               (geometry.ImageBox(0).left() - strip.left()));
                DrawStrip(Painter, strip, geometry.ImageBox(0).width());
            }
            for (int slot = 0; slot < onPage; ++slot) {
                const TContactSheetFrame &frame = FFilm.Frames[first + slot];
                const QRectF box = geometry.ImageBox(slot);
                QImage picture;
                if (!frame.ImageFilename.isEmpty()) {
                    // Cancellation is checked only before frames that have a scan. Returning false
                    // here still lets the scope guard wait for decodes already started.
                    if (FProgress && FProgress->CancelRequested())
                        return false;
                    // Starting the current frame's decode covers the first scan of the run; later
                    // scans were already started by the frame before them. Starting the next one
                    // here lets it decode while this frame is drawn.
                    decode(first + slot);
                    decode(nextScan(first + slot));
                    // take removes the future and result blocks until the decode ends, so at most
                    // two decodes are ever pending.
                    picture = decoding.take(first + slot).result();
                }
                if (picture.isNull() && !frame.ImageFilename.isEmpty() && FProgress)
                    FProgress->ScanUnreadable(frame.ImageFilename);
                if (picture.isNull())
                    DrawEmptyFrame(Painter, box, frame, captionSize * 0.9);
                else
                    DrawPicture(Painter, box, picture);
                DrawCaption(Painter, geometry.Caption(slot), frame, captionSize, dataSize);
                // Only frames with a file name advance the count, so Done reaches FPictures
                // exactly when the last scan has been placed.
                if (!frame.ImageFilename.isEmpty())
                    Report(++placed);
            }
        }
        return true;
    }

private:
    void Report(int Done)
    {
        if (FProgress)
            FProgress->Progress(Done, FOptions.Sleeve ? 0 : FPictures);
    }

    const TContactSheetFilm &FFilm;
    const TContactSheetOptions &FOptions;
    TContactSheetProgress *FProgress;
    int FPictures = 0;
};

} // namespace

QString ContactSheetSavedText(bool Sleeve, const QString &FileName, int UnreadableScans)
{
    // The text ends in two paragraphs, or three when scans were unreadable; a count of zero or
    // less adds nothing, and one scan takes the singular wording.
    QString text = Sleeve ? QStringLiteral("The sleeve index was saved.") : QStringLiteral("The contact sheet was saved.");
    text += QStringLiteral("\r\n\r\nSaved to ") + QDir::toNativeSeparators(FileName);
    if (UnreadableScans == 1)
        text += QStringLiteral("\r\n\r\n1 scan could not be read: its frame is drawn \u201Cunreadable\u201D.");
    else if (UnreadableScans > 1)
        text += QStringLiteral("\r\n\r\n%1 scans could not be read: their frames are drawn \u201Cunreadable\u201D.")
                    .arg(UnreadableScans);
    return text;
}

QImage LoadContactImage(const QString &ImageFilename, const QSize &Limit)
{
    // The EXIF orientation is read first because the size limit has to be fitted to the upright
    // picture in both branches.
    const int angle = TImageManager::EXIFOrientationToAngle(ReadExifOrientation(ImageFilename));
    if (TImageManager::IsCameraFileName(ImageFilename)) {
        // The camera's preview, as the window shows it.
        const QSize box = angle % 180 == 0 ? Limit : Limit.transposed();
        try {
            const QImage image = TImageManager::DecodeFitted(ImageFilename, box, angle);
            // Alpha is dropped here for the same reason as in the reader path further down.
            return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image;
        } catch (const EImageDecode &) {
            return {}; // drawn as a frame without a picture, as any unreadable scan
        }
    }
    QImageReader reader(ImageFilename);
    reader.setAutoTransform(false); // the EXIF orientation is applied below, as everywhere in Halvex
    // size() is invalid when the format cannot report it without decoding; no scaled size is set
    // then, and the check after reading does the fitting.
    const QSize stored = reader.size();
    // The limit applies to the upright picture.
    const QSize box = angle % 180 == 0 ? Limit : Limit.transposed();
    if (stored.isValid()) {
        const QSize fitted = TImageManager::FitToBox(stored, box);
        // A scaled size is set only when fitting changes the dimensions, so the reader can shrink
        // while decoding.
        if (fitted != stored)
            reader.setScaledSize(fitted);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Covers readers that ignore the scaled size or could not report a size in advance.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // No alpha: the PDF then keeps the picture as a JPEG.
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    // The picture is turned last, so the transposed box computed above applies to the stored
    // orientation.
    return TImageManager::Rotated(image, angle);
}

TContactSheetResult WriteContactSheet(const TContactSheetFilm &Film, const TContactSheetOptions &Options,
                                      const QString &FileName, TContactSheetProgress *Progress)
{
    // TSaveFile writes under a temporary name; nothing replaces FileName until Commit.
    TSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EContactSheet(WriteFailedText(FileName, file.errorString()));
    bool completed = false;
    {
        // The writer and painter live in this block so the PDF is finished and closed before the
        // file is committed or cancelled.
        QPdfWriter pdf(&file);
        pdf.setResolution(72); // painter units are points
        pdf.setPageSize(ContactPageSize(Options.Paper));
        pdf.setPageOrientation(QPageLayout::Portrait);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setCreator(QStringLiteral("Halvex"));
        // The PDF's title is every header line joined by an em dash.
        pdf.setTitle(ContactSheetHeaderLines(Film).join(QStringLiteral(" \u2014 ")));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            // An error on the device is more telling than the painter's own failure, so it is
            // preferred when there is one.
            const QString cause = file.error() != QFileDevice::NoError ? file.errorString()
                                                                      : QStringLiteral("The PDF could not be started.");
            file.cancelWriting();
            throw EContactSheet(WriteFailedText(FileName, cause));
        }
        // Smooth transforms matter when pictures are scaled as they are drawn into their boxes.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        TSheetRun run(Film, Options, Progress);
        completed = run.Paint(pdf, painter);
        painter.end();
    }
    if (!completed) {
        // A cancelled run discards the temporary file, so an existing file at FileName is left
        // untouched.
        file.cancelWriting();
        return TContactSheetResult::Cancelled;
    }
    // QPdfWriter does not report a failed write: the device keeps it.
    const QString failure = file.Commit();
    // Commit returns an empty text on success and the error's text otherwise.
    if (!failure.isEmpty())
        throw EContactSheet(WriteFailedText(FileName, failure));
    return TContactSheetResult::Completed;
}

} // namespace halvex
