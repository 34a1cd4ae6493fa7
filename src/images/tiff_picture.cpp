/*
 * Reads the layout of a TIFF file without libexiv2 and compares picture data between two files.
 * ReadPicture checks the header; then TWalk follows each directory from the first one, through
 * next links and through SubIFD, EXIF, GPS and Interop pointers. It collects each directory's
 * strips or tiles as one image, in walk order, plus the byte ranges of tables and out-of-line
 * values. A layout that loops, runs too deep, points past the end or lets picture data overlap is
 * refused. SamePieces then checks that two layouts hold byte-identical pieces.
 */
#include "images/tiff_picture.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace halvex {

namespace {

enum : quint16 {
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPlanarConfiguration = 284,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSubIFDs = 330,
    kExifIFD = 34665,
    kGpsIFD = 34853,
    kInteropIFD = 40965,
};

// Bounds on the walk: at most 256 directories, 4096 entries per directory and 4,194,304 (1 << 22)
// values per integer array.
constexpr int kMaxDirectories = 256;
constexpr quint16 kMaxEntries = 4096;
constexpr quint32 kMaxPieces = 1u << 22;

// Reads a file, or bytes in memory, by offset; a read past its end fails
// instead of faulting.
class TPlainFile {
public:
    // The memory form keeps a pointer to Bytes, which must outlive it.
    explicit TPlainFile(const QByteArray &Bytes) : FMemory(&Bytes), FSize(Bytes.size()) {}
    explicit TPlainFile(const QString &Path)
    {
#ifdef Q_OS_UNIX
        // O_NONBLOCK keeps the open from waiting on a FIFO; only a regular file gets a size, and
        // anything else counts as not open.
        FFd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st = {};
        if (FFd >= 0 && ::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode))
            FSize = st.st_size;
        else
            FSize = -1;
#else
        FFile.setFileName(Path);
        FSize = FFile.open(QIODevice::ReadOnly) ? FFile.size() : -1;
#endif
    }
    ~TPlainFile()
    {
#ifdef Q_OS_UNIX
        if (FFd >= 0)
            ::close(FFd);
#endif
    }
    TPlainFile(const TPlainFile &) = delete;
    TPlainFile &operator=(const TPlainFile &) = delete;

    bool IsOpen() const { return FSize >= 0; }
    qint64 Size() const { return FSize; }

    bool Read(qint64 Offset, void *Data, qint64 Size)
    {
        // The size is fixed when the file is opened, and the check is written as Size > FSize -
        // Offset so no sum can overflow. Example: FSize 12, Offset 10 and Size 5 fail because 5 >
        // 2.
        if (Offset < 0 || Size < 0 || Offset > FSize || Size > FSize - Offset)
            return false;
        if (FMemory) {
            std::memcpy(Data, FMemory->constData() + Offset, size_t(Size));
            return true;
        }
#ifdef Q_OS_UNIX
        char *out = static_cast<char *>(Data);
        while (Size > 0) {
            // pread may return less than asked, so the loop resumes where it stopped; a zero
            // return, as from a file shortened since opening, fails the read.
            const ssize_t n = ::pread(FFd, out, size_t(Size), off_t(Offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            out += n;
            Offset += n;
            Size -= n;
        }
        return true;
#else
        return FFile.seek(Offset) && FFile.read(static_cast<char *>(Data), Size) == Size;
#endif
    }

private:
    const QByteArray *FMemory = nullptr;
#ifdef Q_OS_UNIX
    int FFd = -1;
#else
    QFile FFile;
#endif
    qint64 FSize = -1;
};

struct TEntry {
    quint16 Tag = 0;
    quint16 Type = 0;
    quint32 Count = 0;
    qint64 ValueAt = 0; // where the value lies (inside the entry when it fits)
    bool OutOfLine = false;
    qint64 Bytes = 0;
};

qint64 TypeSize(quint16 Type)
{
    // Sizes of the TIFF field types: BYTE, ASCII, SBYTE and UNDEFINED take 1; SHORT and SSHORT
    // take 2; LONG, SLONG, FLOAT and IFD take 4; RATIONAL, SRATIONAL and DOUBLE take 8. Unknown
    // types give 0, so their entries count as in-line with no bytes.
    switch (Type) {
    case 1: case 2: case 6: case 7:
        return 1;
    case 3: case 8:
        return 2;
    case 4: case 9: case 11: case 13:
        return 4;
    case 5: case 10: case 12:
        return 8;
    default:
        return 0;
    }
}

class TTiffReader {
public:
    TTiffReader(TPlainFile &File, bool Little) : FFile(File), FLittle(Little) {}

    std::optional<quint16> U16(qint64 At)
    {
        uchar b[2];
        if (!FFile.Read(At, b, 2))
            return std::nullopt;
        return FLittle ? quint16(b[0] | b[1] << 8) : quint16(b[1] | b[0] << 8);
    }
    std::optional<quint32> U32(qint64 At)
    {
        uchar b[4];
        if (!FFile.Read(At, b, 4))
            return std::nullopt;
        return FLittle ? quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24
                       : quint32(b[3]) | quint32(b[2]) << 8 | quint32(b[1]) << 16 | quint32(b[0]) << 24;
    }

    // The integer values of a SHORT or LONG entry.
    bool Values(const TEntry &Entry, std::vector<quint32> &Out)
    {
        Out.clear();
        // Only SHORT, LONG and IFD types are read as integers. The count cap keeps the buffer at
        // most 16 MiB (4 bytes times 1 << 22).
        if ((Entry.Type != 3 && Entry.Type != 4 && Entry.Type != 13) || Entry.Count > kMaxPieces)
            return false;
        const qint64 size = TypeSize(Entry.Type);
        QByteArray bytes(qsizetype(size * Entry.Count), Qt::Uninitialized);
        if (!FFile.Read(Entry.ValueAt, bytes.data(), bytes.size()))
            return false;
        Out.reserve(Entry.Count);
        const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
        for (quint32 i = 0; i < Entry.Count; ++i, b += size) {
            if (size == 2)
                Out.push_back(FLittle ? quint32(b[0] | b[1] << 8) : quint32(b[1] | b[0] << 8));
            else
                Out.push_back(FLittle ? quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24
                                      : quint32(b[3]) | quint32(b[2]) << 8 | quint32(b[1]) << 16 | quint32(b[0]) << 24);
        }
        return true;
    }

    bool ReadDirectory(qint64 At, QList<TEntry> &Entries, quint32 &Next)
    {
        const auto count = U16(At);
        // An empty directory, or one with more than kMaxEntries entries, counts as unreadable.
        // Each entry takes 12 bytes: tag, type, count, then the value or its offset.
        if (!count || *count == 0 || *count > kMaxEntries)
            return false;
        Entries.clear();
        for (quint16 i = 0; i < *count; ++i) {
            // Example: a directory at offset 8 with 3 entries has them at 10, 22 and 34, and its
            // next-directory offset at 46.
            const qint64 at = At + 2 + 12 * qint64(i);
            const auto tag = U16(at);
            const auto type = U16(at + 2);
            const auto n = U32(at + 4);
            if (!tag || !type || !n)
                return false;
            TEntry entry;
            entry.Tag = *tag;
            entry.Type = *type;
            entry.Count = *n;
            entry.Bytes = TypeSize(*type) * qint64(*n);
            // A value over four bytes does not fit in the entry, so the entry's last four bytes
            // hold its offset instead; three SHORTs, for example, take 6 bytes and lie elsewhere.
            if (entry.Bytes > 4) {
                const auto offset = U32(at + 8);
                if (!offset)
                    return false;
                entry.OutOfLine = true;
                entry.ValueAt = *offset;
            } else {
                entry.ValueAt = at + 8;
            }
            Entries.append(entry);
        }
        const auto next = U32(At + 2 + 12 * qint64(*count));
        if (!next)
            return false;
        Next = *next;
        return true;
    }

private:
    TPlainFile &FFile;
    bool FLittle;
};

const TEntry *FindEntry(const QList<TEntry> &Entries, quint16 Tag)
{
    for (const TEntry &entry : Entries)
        if (entry.Tag == Tag)
            return &entry;
    return nullptr;
}

struct TWalk {
    TTiffReader &Reader;
    qint64 FileSize;
    TTiffPicture &Picture;
    QList<TByteRange> TagValues;
    QList<TByteRange> DirectoryRanges;
    QSet<qint64> Visited;
    QString Error;

    bool Fail(const QString &Why)
    {
        // Only the first reason is kept; later Fail calls on the way back out leave it as it is.
        if (Error.isEmpty())
            Error = Why;
        return false;
    }

    std::optional<quint32> Single(const QList<TEntry> &Entries, quint16 Tag)
    {
        const TEntry *entry = FindEntry(Entries, Tag);
        std::vector<quint32> values;
        // Yields the first value of a SHORT, LONG or IFD tag, or nothing when the tag is absent or
        // of another type.
        if (!entry || !Reader.Values(*entry, values) || values.empty())
            return std::nullopt;
        return values.front();
    }

    // The strips or tiles of one directory.
    bool ReadPieces(const QList<TEntry> &Entries)
    {
        const TEntry *stripOffsets = FindEntry(Entries, kStripOffsets);
        const TEntry *tileOffsets = FindEntry(Entries, kTileOffsets);
        // Directories without strip or tile offsets, such as EXIF or GPS ones, add no image and
        // pass.
        if (!stripOffsets && !tileOffsets)
            return true;
        // Tile offsets win when a directory has both kinds.
        const bool tiles = tileOffsets != nullptr;
        const TEntry *offsets = tiles ? tileOffsets : stripOffsets;
        const TEntry *counts = FindEntry(Entries, tiles ? kTileByteCounts : kStripByteCounts);
        std::vector<quint32> offsetValues, countValues;
        if (!counts || !Reader.Values(*offsets, offsetValues) || !Reader.Values(*counts, countValues))
            return Fail(QStringLiteral("the picture table cannot be read"));
        if (offsetValues.empty() || offsetValues.size() != countValues.size())
            return Fail(QStringLiteral("the picture table's offsets and sizes do not match"));

        // Uncompressed pieces have the size the dimensions and bits give.
        const quint32 compression = Single(Entries, kCompression).value_or(1);
        const qint64 width = Single(Entries, kImageWidth).value_or(0);
        const qint64 height = Single(Entries, kImageLength).value_or(0);
        const qint64 samples = Single(Entries, kSamplesPerPixel).value_or(1);
        const bool planar = Single(Entries, kPlanarConfiguration).value_or(1) == 2;
        qint64 bits = 0;
        // For interleaved data the BitsPerSample values add up across samples; with planar data
        // each piece holds one sample, so only the first count is used.
        if (const TEntry *bps = FindEntry(Entries, kBitsPerSample)) {
            std::vector<quint32> values;
            if (Reader.Values(*bps, values))
                for (quint32 v : values)
                    bits += v;
            if (!values.empty() && planar)
                bits = values.front();
        } else {
            bits = samples; // one bit per sample
        }
        const qint64 bitsPerPixel = planar ? bits : bits;
        std::vector<qint64> expected;
        // Expected sizes are set only for uncompressed data with known dimensions; otherwise any
        // non-zero size within the file passes.
        if (compression == 1 && width > 0 && height > 0 && bitsPerPixel > 0) {
            if (tiles) {
                const qint64 tw = Single(Entries, kTileWidth).value_or(0);
                const qint64 tl = Single(Entries, kTileLength).value_or(0);
                // Each tile needs whole bytes per row times its rows: a 256 by 256 tile at 24 bits
                // needs 768 × 256 = 196,608 bytes.
                if (tw > 0 && tl > 0)
                    expected.assign(offsetValues.size(), (tw * bitsPerPixel + 7) / 8 * tl);
            } else {
                // RowsPerStrip defaults to the height and is capped by it.
                const qint64 rows = std::min<qint64>(Single(Entries, kRowsPerStrip).value_or(quint32(height)), height);
                if (rows > 0) {
                    // perPlane is the number of strips per plane. The index wraps every perPlane
                    // strips, so each plane of planar data repeats the pattern, and the last strip
                    // of a plane holds the remaining rows. Example: width 100, height 10, 4 rows
                    // per strip and 24 bits give rows of 300 bytes, perPlane 3, and expected sizes
                    // 1200, 1200 and 600.
                    const qint64 perPlane = (height + rows - 1) / rows;
                    const qint64 rowBytes = (width * bitsPerPixel + 7) / 8;
                    for (size_t i = 0; i < offsetValues.size(); ++i) {
                        const qint64 strip = qint64(i) % perPlane;
                        expected.push_back(std::min(rows, height - strip * rows) * rowBytes);
                    }
                }
            }
        }

        TTiffImageData image;
        image.Pieces.reserve(qsizetype(offsetValues.size()));
        for (size_t i = 0; i < offsetValues.size(); ++i) {
            const TByteRange piece{offsetValues[i], countValues[i]};
            if (piece.Size == 0)
                return Fail(QStringLiteral("a piece of the picture has no size"));
            if (piece.End() > FileSize)
                return Fail(QStringLiteral("a piece of the picture lies past the end of the file"));
            // Only a shortfall fails; a piece larger than expected is accepted.
            if (!expected.empty() && piece.Size < expected[i])
                return Fail(QStringLiteral("an uncompressed piece is smaller than the picture's dimensions need"));
            image.Pieces.append(piece);
        }
        // Each directory with pieces adds one image, in walk order, and SamePieces relies on that
        // order when it pairs images by index.
        Picture.Images.append(image);
        return true;
    }

    bool Directory(qint64 At, int Depth)
    {
        // Depth counts pointer steps only. Next links stay at the same depth, so long chains are
        // bounded by the directory count instead.
        if (Depth > 8 || Visited.size() >= kMaxDirectories)
            return Fail(QStringLiteral("the file has too many directories"));
        if (Visited.contains(At))
            return Fail(QStringLiteral("the directories form a loop"));
        // The directory is marked before it is read, so a pointer back to it, from a child or a
        // next link, shows up as a loop.
        Visited.insert(At);
        QList<TEntry> entries;
        quint32 next = 0;
        if (!Reader.ReadDirectory(At, entries, next))
            return Fail(QStringLiteral("a directory cannot be read"));
        // The table spans the 2-byte count, 12 bytes per entry and the 4-byte next offset.
        DirectoryRanges.append({At, 2 + 12 * qint64(entries.size()) + 4});
        for (const TEntry &entry : std::as_const(entries)) {
            if (!entry.OutOfLine)
                continue;
            if (entry.Bytes < 0 || entry.ValueAt + entry.Bytes > FileSize)
                return Fail(QStringLiteral("a tag value lies past the end of the file"));
            // Each out-of-line value is recorded so AnyOverlap can check that no picture piece
            // lies inside it.
            TagValues.append({entry.ValueAt, entry.Bytes});
        }
        if (!ReadPieces(entries))
            return false;
        for (const quint16 tag : {kSubIFDs, kExifIFD, kGpsIFD, kInteropIFD}) {
            const TEntry *entry = FindEntry(entries, tag);
            std::vector<quint32> children;
            if (!entry || !Reader.Values(*entry, children))
                continue; // not a pointer of a known form: libexiv2 copies it as data
            for (quint32 child : children) {
                // A child already visited is skipped without error, so two pointers to one
                // directory pass; a failing child ends the walk only under SubIFDs.
                if (child == 0 || Visited.contains(child) || Directory(child, Depth + 1))
                    continue;
                // Sub-images hold picture data; a broken EXIF or GPS directory does not.
                if (tag == kSubIFDs)
                    return false;
                // For the other pointers, the child's reason is dropped and the walk goes on.
                Error.clear();
            }
        }
        return next == 0 || Directory(next, Depth);
    }
};

// Whether any piece of picture (A) meets another one or a table range (B).
bool AnyOverlap(const QList<TByteRange> &A, const QList<TByteRange> &B)
{
    // Sorted by offset, one pass: linear after sorting.
    QList<std::pair<TByteRange, int>> all;
    // Each range is tagged 0 for a picture piece and 1 for a table range. After sorting by offset,
    // any overlap shows as a range starting before the end of an earlier one. A piece must clear
    // both earlier pieces and earlier tables, while a table range only needs to clear earlier
    // pieces, so tables may overlap each other. Example: a piece at 100 of size 100 and a tag
    // value at 150 fail, because 150 < 200.
    all.reserve(A.size() + B.size());
    for (const TByteRange &r : A)
        all.append({r, 0});
    for (const TByteRange &r : B)
        all.append({r, 1});
    std::sort(all.begin(), all.end(), [](const auto &x, const auto &y) { return x.first.Offset < y.first.Offset; });
    qint64 endOfPicture = -1;
    qint64 endOfTags = -1;
    for (const auto &[range, kind] : all) {
        // Zero-sized ranges cover no bytes and are skipped.
        if (range.Size <= 0)
            continue;
        if (kind == 0) {
            if (range.Offset < endOfPicture || range.Offset < endOfTags)
                return true;
            endOfPicture = std::max(endOfPicture, range.End());
        } else {
            if (range.Offset < endOfPicture)
                return true;
            endOfTags = std::max(endOfTags, range.End());
        }
    }
    return false;
}

} // namespace

namespace {

TTiffRead ReadPicture(TPlainFile &file, TTiffPicture &Picture, QString &Error)
{
    // Cleared first so that a failed read leaves no images from an earlier call.
    Picture = {};
    if (!file.IsOpen()) {
        Error = QStringLiteral("the file cannot be read");
        return TTiffRead::Damaged;
    }
    char header[4];
    // A file shorter than four bytes, or one without the little-endian (II) or big-endian (MM)
    // TIFF signature, is NotTiff and leaves Error untouched.
    if (!file.Read(0, header, 4))
        return TTiffRead::NotTiff;
    const bool little = std::memcmp(header, "II*\0", 4) == 0;
    const bool big = std::memcmp(header, "MM\0*", 4) == 0;
    if (!little && !big)
        return TTiffRead::NotTiff;
    TTiffReader reader(file, little);
    const auto first = reader.U32(4);
    TWalk walk{reader, file.Size(), Picture, {}, {}, {}, {}};
    // The first directory's offset sits at byte 4; an offset of zero means there is no directory,
    // and that counts as damage.
    if (!first || *first == 0 || !walk.Directory(*first, 0)) {
        Error = walk.Error.isEmpty() ? QStringLiteral("the first directory cannot be read") : walk.Error;
        return TTiffRead::Damaged;
    }
    QList<TByteRange> pieces;
    for (const TTiffImageData &image : std::as_const(Picture.Images))
        pieces += image.Pieces;
    if (pieces.isEmpty()) {
        Error = QStringLiteral("the file holds no picture");
        return TTiffRead::Damaged;
    }
    // Pieces apart from each other, and nothing of the tables inside them.
    if (AnyOverlap(pieces, walk.TagValues + walk.DirectoryRanges)) {
        Error = QStringLiteral("picture data overlaps other picture data or a tag value");
        return TTiffRead::Damaged;
    }
    return TTiffRead::Sound;
}

bool SamePieces(TPlainFile &a, const TTiffPicture &Original, TPlainFile &b, const TTiffPicture &Written,
                QString &Error)
{
    // Images are paired by index, so both layouts need the same image count, then the same number
    // of pieces per image with the same sizes; the offsets may differ.
    if (Original.Images.size() != Written.Images.size()) {
        Error = QStringLiteral("the number of pictures changed");
        return false;
    }
    if (!a.IsOpen() || !b.IsOpen()) {
        Error = QStringLiteral("the files cannot be read");
        return false;
    }
    // Small pieces: the scan writer's peak memory is the scan twice already.
    constexpr qint64 kPiece = 128 * 1024;
    QByteArray bufA(kPiece, Qt::Uninitialized);
    QByteArray bufB(kPiece, Qt::Uninitialized);
    for (qsizetype i = 0; i < Original.Images.size(); ++i) {
        const QList<TByteRange> &from = Original.Images.at(i).Pieces;
        const QList<TByteRange> &to = Written.Images.at(i).Pieces;
        if (from.size() != to.size()) {
            Error = QStringLiteral("the picture table changed");
            return false;
        }
        for (qsizetype p = 0; p < from.size(); ++p) {
            if (from.at(p).Size != to.at(p).Size) {
                Error = QStringLiteral("a piece of the picture changed its size");
                return false;
            }
            // Each piece is compared in kPiece chunks at its own offset in each file; a 300 KiB
            // piece, for example, takes chunks of 128, 128 and 44 KiB.
            for (qint64 done = 0; done < from.at(p).Size; done += kPiece) {
                const qint64 n = std::min(kPiece, from.at(p).Size - done);
                // A failed read on either side, as when a file is shorter than its layout says, is
                // reported as a difference.
                if (!a.Read(from.at(p).Offset + done, bufA.data(), n) || !b.Read(to.at(p).Offset + done, bufB.data(), n)
                    || std::memcmp(bufA.constData(), bufB.constData(), size_t(n)) != 0) {
                    Error = QStringLiteral("the picture data differs from the original");
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

TTiffRead ReadTiffPicture(const QString &Path, TTiffPicture &Picture, QString &Error)
{
    TPlainFile file(Path);
    return ReadPicture(file, Picture, Error);
}

TTiffRead ReadTiffPicture(const QByteArray &Bytes, TTiffPicture &Picture, QString &Error)
{
    TPlainFile file(Bytes);
    return ReadPicture(file, Picture, Error);
}

bool SamePictureData(const QString &OriginalPath, const TTiffPicture &Original, const QString &WrittenPath,
                     const TTiffPicture &Written, QString &Error)
{
    TPlainFile a(OriginalPath);
    TPlainFile b(WrittenPath);
    return SamePieces(a, Original, b, Written, Error);
}

bool SamePictureData(const QString &OriginalPath, const TTiffPicture &Original, const QByteArray &WrittenBytes,
                     const TTiffPicture &Written, QString &Error)
{
    TPlainFile a(OriginalPath);
    TPlainFile b(WrittenBytes);
    return SamePieces(a, Original, b, Written, Error);
}

} // namespace halvex
