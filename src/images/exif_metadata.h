#pragma once

#include "common/halvex_error.h"

#include <QByteArray>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

// Raised when an image's EXIF block cannot be written; the message is the
// text shown to the user.
HALVEX_DECLARE_ERROR(EExifMetadata);

namespace halvex {

// exiv2 keeps process-wide state (XMP toolkit, log level) that must be set up
// once before threads use it; every use of libexiv2 calls this first.
void InitExiv2();

// What the thumbnail builder needs from an image's EXIF block.
struct TExifSummary {
    int Orientation = 0;          // EXIF orientation 1..8; 0 when the tag is missing
    QByteArray EmbeddedThumbnail; // the encoded embedded thumbnail; empty when none
};

// Reads the EXIF block of the image file. A file without EXIF data, or one
// the EXIF library does not understand, gives an empty summary: such an image
// is shown as it is decoded. Safe to call from any thread.
TExifSummary ReadExifSummary(const QString &ImageFilename);

// The image's EXIF orientation, 0 when it has none.
int ReadExifOrientation(const QString &ImageFilename);

// One IPTC dataset of an image with its texts, decoded.
struct TIptcTexts {
    QString Key; // "Iptc.Application2.Source"
    QStringList Values;
};

// The keywords an image already carries outside XMP, and what the embedder
// needs to keep its other IPTC texts readable.
struct TImageKeywords {
    QString XPKeywords;       // the Windows keyword tag (0x9C9E) as one text; empty when none
    QStringList IptcKeywords; // IPTC record 2 dataset 25, in file order
    bool IptcDeclaredUtf8 = false; // the envelope's coded character set is UTF-8
    // Text datasets other than the keywords holding text that is not valid
    // UTF-8, decoded as Latin-1 (the IPTC default), in file order.
    QList<TIptcTexts> Latin1Iptc;
};

// Reads them; a file that cannot be read gives none.
TImageKeywords ReadImageKeywords(const QString &ImageFilename);
// The same of an image's bytes in memory.
TImageKeywords ReadImageKeywords(const QByteArray &ImageBytes);

// What the embedder must know of an image before it writes: which EXIF
// tags are there already (it adds the ones the standard requires only when
// they are missing) and the image's kind and size.
struct TExifFacts {
    bool Jpeg = false;
    bool Tiff = false;
    QSize PixelSize;       // invalid when the file could not be read
    QSet<QString> ExifKeys; // "Exif.Photo.ExifVersion", ...
    QString ExifVersion;   // "0230"; empty when missing
};

// Reads them; a file that cannot be read gives empty facts.
TExifFacts ReadExifFacts(const QString &ImageFilename);
TExifFacts ReadExifFacts(const QByteArray &ImageBytes);

// Writes Orientation (1..8) into the image file's EXIF block, leaving the
// pixels untouched. On failure the file stays as it was and EExifMetadata
// is raised.
void WriteExifOrientation(const QString &ImageFilename, int Orientation);

} // namespace halvex
