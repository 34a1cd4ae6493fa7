#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The picture of a TIFF or DNG as its directories describe it: where each
// strip or tile lies. Read with plain reads, never a mapping, so a file
// that another program shortens gives an error, not a signal.
namespace halvex {

struct TByteRange {
    qint64 Offset = 0;
    qint64 Size = 0;
    qint64 End() const { return Offset + Size; }
};

// The strips or tiles of one image directory, in table order.
struct TTiffImageData {
    QList<TByteRange> Pieces;
};

struct TTiffPicture {
    QList<TTiffImageData> Images; // in the order the directories are met
};

enum class TTiffRead {
    Sound,
    NotTiff, // no TIFF header: nothing to check
    Damaged, // the table does not describe a picture that can be copied safely
};

// Reads the tables of Path and checks them: every count above zero,
// uncompressed pieces of the size the dimensions and bits give, pieces
// inside the file and apart from each other, and no tag value of any
// directory lying inside picture data. Error names what is wrong (for logs).
TTiffRead ReadTiffPicture(const QString &Path, TTiffPicture &Picture, QString &Error);
TTiffRead ReadTiffPicture(const QByteArray &Bytes, TTiffPicture &Picture, QString &Error);

// True when every piece of Original's picture (read from OriginalPath) is
// byte-identical at its place in Written's (read from WrittenPath).
bool SamePictureData(const QString &OriginalPath, const TTiffPicture &Original, const QString &WrittenPath,
                     const TTiffPicture &Written, QString &Error);
bool SamePictureData(const QString &OriginalPath, const TTiffPicture &Original, const QByteArray &WrittenBytes,
                     const TTiffPicture &Written, QString &Error);

} // namespace halvex
