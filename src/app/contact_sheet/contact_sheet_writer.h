#pragma once

#include "app/contact_sheet/contact_sheet_data.h"
#include "app/contact_sheet/contact_sheet_layout.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace halvex {

// What the writer tells its front end; both calls come on the writing thread.
class TContactSheetProgress {
public:
    virtual ~TContactSheetProgress() = default;
    // Done of Total pictures are placed (Total is 0 for a sleeve).
    virtual void Progress(int Done, int Total) = 0;
    // Asked before each picture; true stops the run and leaves no file.
    virtual bool CancelRequested() = 0;
    // A scan that could not be read, drawn "unreadable" in its frame's place.
    virtual void ScanUnreadable(const QString &ImageFilename) { Q_UNUSED(ImageFilename) }
};

// What the user is told after a sheet was written: "The contact sheet was
// saved." (or the sleeve index), "Saved to FILE", and how many scans are
// drawn "unreadable".
QString ContactSheetSavedText(bool Sleeve, const QString &FileName, int UnreadableScans);

enum class TContactSheetResult { Completed, Cancelled };

// Writes the roll's contact sheet, or its sleeve index when Options.Sleeve,
// as a PDF. The file is written under a temporary name beside FileName and
// renamed over it when complete, so a cancelled or failed run leaves
// nothing. Raises EContactSheet when the file cannot be written.
TContactSheetResult WriteContactSheet(const TContactSheetFilm &Film, const TContactSheetOptions &Options,
                                      const QString &FileName, TContactSheetProgress *Progress = nullptr);

// A scan decoded at no more than Limit pixels (scaled while decoding where
// the format can) and turned upright by its EXIF orientation; a raw file or a
// DNG from the largest preview it carries. A null image
// when the file cannot be read. Safe to call from any thread (the sheet
// decodes the next scan on the pool).
QImage LoadContactImage(const QString &ImageFilename, const QSize &Limit);

} // namespace halvex
