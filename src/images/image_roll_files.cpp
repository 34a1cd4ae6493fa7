/*
 * Decides which files of a folder are scans, in what order the roll shows them, and where a raw
 * file's XMP sidecar lives. ListImageFiles groups the scans by kind and sorts them with
 * TFilenameComparer through SortNames. Its stable sort lets names with equal numbers keep that
 * grouping. A roll's order is stored as JoinImageOrder text and read back through SplitImageOrder
 * and ImageFilesInOrder. TFileDateComparer sorts by modification time through the same SortNames.
 */
#include "images/image_roll_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace halvex {

namespace {

// The digits of a name, without leading zeros ("IMG_0012a3" -> "123").
QString DigitsOf(const QString &Text)
{
    // Keeps the digits in their order, whatever stands between them, so "a1b2" gives "12".
    QString digits;
    for (QChar c : Text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    // Leading zeros are cut so that a plain length comparison can order the numbers; a name whose
    // digits are all zeros gives an empty string.
    const qsizetype first = digits.indexOf(QRegularExpression(QStringLiteral("[1-9]")));
    return first < 0 ? QString() : digits.mid(first);
}

bool HasDigit(const QString &Text)
{
    return std::any_of(Text.begin(), Text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Turns a difference into -1, 0 or 1, so callers never pass on a raw QString::compare result or a
// millisecond difference.
int Sign(qint64 Value) { return Value < 0 ? -1 : (Value > 0 ? 1 : 0); }

bool HasSuffix(const QString &FileName, std::initializer_list<const char *> Suffixes)
{
    for (const char *suffix : Suffixes)
        if (FileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

int TFilenameComparer::Compare(const QString &Left, const QString &Right) const
{
    // Equal texts return 0 at once, before any digits are gathered.
    if (Left == Right)
        return 0;
    if (HasDigit(Left) && HasDigit(Right)) {
        // Numbers of any length compare by value: a long run of digits (a
        // date and time in the name) must not make every name equal.
        const QString l = DigitsOf(Left), r = DigitsOf(Right);
        // With leading zeros gone, the longer digit string is the larger number: "10" beats "2" by
        // length alone, so scan2 sorts before scan10 however many digits either has.
        if (l.size() != r.size())
            return l.size() < r.size() ? -1 : 1;
        // Same length: the ordinal order of the digit strings is their numeric order; equal digits
        // give 0 even for different names, as with "IMG_0005.jpg" and "IMG_0005.tif".
        return Sign(l.compare(r));
    }
    // Reached when either name lacks a digit; no tie is possible here, because equal texts
    // returned above.
    return Left < Right ? -1 : 1;
}

int TFileDateComparer::Compare(const QString &Left, const QString &Right) const
{
    const auto time = [this](const QString &Name) {
        // Names are taken relative to FDir; a missing file gives an invalid time, counted as 0, so
        // it sorts first.
        const QDateTime modified = QFileInfo(QDir(FDir).filePath(Name)).lastModified();
        return modified.isValid() ? modified.toMSecsSinceEpoch() : 0;
    };
    return Sign(time(Left) - time(Right));
}

void SortNames(QStringList &Names, const TStringComparer &Comparer)
{
    // stable_sort keeps names that compare equal in their input order, which the grouping in
    // ListImageFiles relies on.
    std::stable_sort(Names.begin(), Names.end(),
                     [&Comparer](const QString &a, const QString &b) { return Comparer.Compare(a, b) < 0; });
}

bool IsRawFileName(const QString &FileName)
{
    return HasSuffix(FileName, {".nef", ".cr2", ".cr3", ".arw", ".raf", ".orf", ".rw2", ".pef"});
}

bool IsDngFileName(const QString &FileName)
{
    return HasSuffix(FileName, {".dng"});
}

bool IsImageFileName(const QString &FileName)
{
    // The leading-dot test drops hidden files, even though ListImageFiles asks the folder for
    // them.
    return !FileName.startsWith(QLatin1Char('.'))
           && (HasSuffix(FileName, {".tif", ".tiff", ".jpg", ".jpeg", ".dng"}) || IsRawFileName(FileName));
}

QString SidecarNamingWord(TSidecarNaming Naming)
{
    return Naming == TSidecarNaming::NameXmp ? QStringLiteral("name.xmp") : QStringLiteral("name.ext.xmp");
}

TSidecarNaming SidecarNamingFromWord(const QString &Word)
{
    return Word.trimmed().compare(QLatin1String("name.xmp"), Qt::CaseInsensitive) == 0 ? TSidecarNaming::NameXmp
                                                                                        : TSidecarNaming::NameExtXmp;
}

QString SidecarPath(const QString &RawFile, TSidecarNaming Naming)
{
    if (Naming == TSidecarNaming::NameExtXmp)
        return RawFile + QStringLiteral(".xmp");
    const QFileInfo info(RawFile);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last suffix is cut: "IMG.0001.NEF" gives "IMG.0001.xmp"; a name whose only dot is
    // its first character keeps its whole name, so ".NEF" gives ".NEF.xmp".
    return QDir(info.path()).filePath((dot > 0 ? name.left(dot) : name) + QStringLiteral(".xmp"));
}

QStringList ListImageFiles(const QString &Folder)
{
    const QDir dir(Folder);
    QStringList tiffs, jpegs, raws;
    // Hidden and system entries are listed too; IsImageFileName then removes the names that start
    // with a dot.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!IsImageFileName(name))
            continue;
        // A DNG is neither raw nor JPEG, so it joins the TIFF group.
        if (IsRawFileName(name))
            raws.append(name);
        else
            (HasSuffix(name, {".jpg", ".jpeg"}) ? jpegs : tiffs).append(name);
    }
    // The groups are joined before the stable sort, so among names with the same number a TIFF
    // comes before a JPEG, and a JPEG before a raw file.
    QStringList names = tiffs + jpegs + raws;
    SortNames(names, TFilenameComparer());
    QStringList paths;
    for (const QString &name : names)
        paths << dir.filePath(name);
    return paths;
}

QStringList ImageFilesInOrder(const QString &Folder, const QString &FileOrder)
{
    const QDir dir(Folder);
    QStringList paths;
    for (const QString &name : SplitImageOrder(FileOrder)) {
        const QString path = dir.filePath(name);
        // Names no longer in the folder, or now naming a folder, are dropped; the stored order
        // itself is not changed.
        if (QFileInfo(path).isFile())
            paths << path;
    }
    return paths;
}

QString JoinImageOrder(const QStringList &ImageFilenames)
{
    QStringList names;
    for (const QString &path : ImageFilenames)
        names << QFileInfo(path).fileName();
    return names.join(QLatin1Char('|'));
}

QStringList SplitImageOrder(const QString &FileOrder)
{
    // Splitting an empty text would give one empty name, so an empty order is answered with an
    // empty list first.
    if (FileOrder.isEmpty())
        return {};
    return FileOrder.split(QLatin1Char('|'));
}

} // namespace halvex
