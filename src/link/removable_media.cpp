/*
 * Finds the root folders of mounted removable volumes. FindRemovableRoots takes the environment
 * variable's folders when it is set, otherwise the platform's own search. On Linux that search
 * reads /proc/self/mounts and hands it to RemovableRootsFromMounts, which decodes the device and
 * mount-point fields of each line. A mount point is kept when it lies under the user's media
 * folders or its device is removable according to sysfs. appendUnique keeps the order in which
 * roots are first found and drops repeats.
 */
#include "link/removable_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>
#endif

namespace halvex {

namespace {

void appendUnique(QStringList &roots, const QString &root)
{
    // Empty roots are skipped, and a repeat keeps its first position.
    if (!root.isEmpty() && !roots.contains(root))
        roots.append(root);
}

QStringList rootsFromVariable()
{
    QStringList roots;
    const QString value = qEnvironmentVariable(kRemovableRootsVariable);
    // Entries that are not existing folders are dropped; the others are made absolute against the
    // current folder and cleaned, so "sd/../card/" becomes "<cwd>/card".
    for (const QString &entry : value.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        const QFileInfo info(entry);
        if (info.isDir())
            appendUnique(roots, QDir::cleanPath(info.absoluteFilePath()));
    }
    return roots;
}

// Mount table fields escape blanks and backslashes as octal (\040).
QString unescapeMountField(const QString &field)
{
    QString result;
    result.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash followed by three octal digits becomes one character: "My\040Card" gives "My
        // Card", since octal 040 is 32, a blank. If the digits are not octal, the backslash is
        // copied as it is.
        if (field.at(i) == QLatin1Char('\\') && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                result.append(QChar(code));
                i += 3;
                continue;
            }
        }
        result.append(field.at(i));
    }
    return result;
}

QString readAttribute(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // At most 64 bytes are read, and trimming drops the trailing newline; an unreadable file gives
    // an empty string, which never matches "1".
    return QString::fromLatin1(file.read(64)).trimmed();
}

// Removable disk with a medium: a partition is judged by its parent disk's
// "removable" flag; a reader without a card reports size 0.
bool isRemovableBlockDevice(const QString &device, const QString &sysBlockDir)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    // Symbolic links such as a by-label name are resolved to the real node, for example "sdb1";
    // when the path cannot be resolved, the name from the path as given is used.
    QString name = QFileInfo(device).canonicalFilePath();
    name = QFileInfo(name.isEmpty() ? device : name).fileName();
    if (name.isEmpty())
        return false;
    // Block entries are links into the device tree, so the resolved path of a partition sits
    // inside its disk's folder, and the parent of ".../sdb/sdb1" is ".../sdb".
    const QString node = QFileInfo(sysBlockDir + QLatin1Char('/') + name).canonicalFilePath();
    if (node.isEmpty())
        return false;
    QString disk = node;
    // Only partitions have a "partition" file; a whole disk is its own disk.
    if (QFileInfo::exists(node + QStringLiteral("/partition")))
        disk = QFileInfo(node).path();
    if (readAttribute(disk + QStringLiteral("/removable")) != QLatin1String("1"))
        return false;
    const QString size = readAttribute(node + QStringLiteral("/size"));
    // A missing size file counts as holding a medium; "0" means a reader without a card.
    return size.isEmpty() || size != QLatin1String("0");
}

bool isUnderUserMedia(const QString &mountPoint, const QString &userName)
{
    if (userName.isEmpty())
        return false;
    const QString media = QStringLiteral("/media/") + userName + QLatin1Char('/');
    const QString runMedia = QStringLiteral("/run/media/") + userName + QLatin1Char('/');
    // Something must follow the slash, so "/media/<user>/SD" counts but the folder "/media/<user>"
    // itself does not.
    return (mountPoint.startsWith(media) && mountPoint.size() > media.size())
        || (mountPoint.startsWith(runMedia) && mountPoint.size() > runMedia.size());
}

#if defined(Q_OS_LINUX)
QString currentUserName()
{
    // USER is tried first; the password entry of the real user id is the fallback.
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty()) {
        if (const passwd *pw = getpwuid(getuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name;
}

QStringList systemRemovableRoots()
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    return RemovableRootsFromMounts(QString::fromLocal8Bit(mounts.readAll()), QStringLiteral("/sys/class/block"),
                                    currentUserName());
}
#elif defined(Q_OS_WIN)
QStringList systemRemovableRoots()
{
    // An empty reader must fail quietly instead of asking for a disk.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    QStringList roots;
    const DWORD drives = GetLogicalDrives();
    // Bit i of the mask stands for drive letter 'A' + i.
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (DWORD(1) << i)))
            continue;
        const wchar_t root[] = {wchar_t(L'A' + i), L':', L'\\', 0};
        if (GetDriveTypeW(root) != DRIVE_REMOVABLE)
            continue;
        ULARGE_INTEGER freeBytes;
        // The query succeeds only when a medium answers, so empty readers are left out; roots take
        // the form "E:/".
        if (GetDiskFreeSpaceExW(root, &freeBytes, nullptr, nullptr))
            roots.append(QString(QChar(u'A' + i)) + QStringLiteral(":/"));
    }
    SetErrorMode(previousMode);
    return roots;
}
#elif defined(Q_OS_MACOS)
QStringList systemRemovableRoots()
{
    // Without the disk arbitration service the volumes under /Volumes other
    // than the start-up disk stand for the removable ones.
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !volume.isRoot()
            && volume.rootPath().startsWith(QLatin1String("/Volumes/")))
            appendUnique(roots, volume.rootPath());
    }
    // Sorting gives a stable order whatever order the volumes are listed in.
    roots.sort();
    return roots;
}
#else
QStringList systemRemovableRoots()
{
    return {};
}
#endif

} // namespace

QStringList RemovableRootsFromMounts(const QString &MountsText, const QString &SysBlockDir, const QString &UserName)
{
    QStringList roots;
    for (const QString &line : MountsText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Lines with fewer than two fields are skipped; blanks inside fields are escaped in the
        // mount table, so splitting on blanks keeps the fields whole.
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        const QString device = unescapeMountField(fields.at(0));
        const QString mountPoint = unescapeMountField(fields.at(1));
        // The media-folder test runs first, so a match needs no sysfs reads.
        if (isUnderUserMedia(mountPoint, UserName) || isRemovableBlockDevice(device, SysBlockDir))
            appendUnique(roots, mountPoint);
    }
    return roots;
}

QStringList FindRemovableRoots()
{
    // Set but empty, the variable still wins and gives an empty list.
    if (qEnvironmentVariableIsSet(kRemovableRootsVariable))
        return rootsFromVariable();
    return systemRemovableRoots();
}

} // namespace halvex
