#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The image roll's files: which files of a folder are scans, their order,
// and the comparers that sort them. No database, no widgets.
namespace halvex {

// A string comparer: negative, zero or positive.
class TStringComparer {
public:
    virtual ~TStringComparer() = default;
    virtual int Compare(const QString &Left, const QString &Right) const = 0;
};

// Digit-aware: when both names hold digits, the numbers formed by all their
// digits are compared (scan2 before scan10; IMG_0005.jpg equals
// IMG_0005.tif); otherwise the texts are compared ordinally.
class TFilenameComparer : public TStringComparer {
public:
    int Compare(const QString &Left, const QString &Right) const override;
};

// Earlier modification time first; a time that cannot be read counts as 0.
class TFileDateComparer : public TStringComparer {
public:
    explicit TFileDateComparer(QString Dir) : FDir(std::move(Dir)) {}
    int Compare(const QString &Left, const QString &Right) const override;

private:
    QString FDir;
};

// Sorts names with the comparer; names that compare equal keep their order.
void SortNames(QStringList &Names, const TStringComparer &Comparer);

// A scan: "*.tif", "*.tiff", "*.jpg", "*.jpeg", "*.dng" or a raw file (see
// IsRawFileName) in any letter case, and not a hidden file (such as the
// "._a.tif" that macOS leaves on shared drives).
bool IsImageFileName(const QString &FileName);

// A digital camera's raw file: NEF, CR2, CR3, ARW, RAF, ORF, RW2 or PEF in any
// letter case. Its metadata goes into an XMP sidecar, never into the file.
bool IsRawFileName(const QString &FileName);
// A DNG file: written like a TIFF, but shown from its largest preview.
bool IsDngFileName(const QString &FileName);

// How a raw file's sidecar is named.
enum class TSidecarNaming {
    NameExtXmp, // "IMG_0001.NEF.xmp" (darktable, digiKam)
    NameXmp,    // "IMG_0001.xmp" (Lightroom, Capture One)
};
// The setting's words for each naming: "name.ext.xmp" and "name.xmp".
QString SidecarNamingWord(TSidecarNaming Naming);
// NameXmp for "name.xmp", NameExtXmp for anything else.
TSidecarNaming SidecarNamingFromWord(const QString &Word);
// The sidecar of a raw file, beside it.
QString SidecarPath(const QString &RawFile, TSidecarNaming Naming);

// The scans of Folder itself (no subfolders) as full paths: TIFF and DNG
// files, then JPEG files, then raw files, sorted by file name with
// TFilenameComparer.
QStringList ListImageFiles(const QString &Folder);

// The files of a stored order ("a.tif|b.tif") that still exist in Folder,
// in that order, as full paths.
QStringList ImageFilesInOrder(const QString &Folder, const QString &FileOrder);

// The stored order of a roll: file names without folder joined with "|".
QString JoinImageOrder(const QStringList &ImageFilenames);
// The names of a stored order; none for '' or NULL.
QStringList SplitImageOrder(const QString &FileOrder);

} // namespace halvex
