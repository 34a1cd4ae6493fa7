/*
 * File steps for rewriting a scan through a hidden work copy in the same folder. TScanWorkCopy
 * reserves a uniquely named file from WorkCopyTemplate and fills it; Create copies the scan
 * without flushing. Replace then gives the copy the scan's permissions and times, flushes it and
 * renames it over the scan. Until Replace succeeds or Release is called, the destructor deletes
 * the copy. Names carry this process's id, so RemoveLeftoverWorkFiles deletes only copies whose
 * process no longer runs. On Unix, raw descriptors are used, with EINTR retries and checked
 * closes.
 */
#include "images/scan_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace halvex {

namespace {

QString SystemError(int Code)
{
    return QString::fromLocal8Bit(std::strerror(Code));
}

QByteArray Native(const QString &Path)
{
    return QFile::encodeName(Path);
}

#ifdef Q_OS_UNIX
// Closes a descriptor when it goes out of scope.
struct TFd {
    int Fd = -1;
    explicit TFd(int F) : Fd(F) {}
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
};

// A write may take only part of the buffer or be interrupted by a signal, so the loop goes on from
// where it stopped until every byte is out. On false, errno is left set for the caller.
bool WriteAll(int Fd, const char *Data, size_t Size)
{
    while (Size > 0) {
        const ssize_t n = ::write(Fd, Data, Size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Data += n;
        Size -= size_t(n);
    }
    return true;
}
#endif

// applicationPid is a static function, so this needs no QCoreApplication object to exist.
const QString kOwnPid = QString::number(QCoreApplication::applicationPid());

} // namespace

bool CopyFileContents(const QString &From, const QString &To, QString &Error, bool Flush)
{
#ifdef Q_OS_UNIX
    // Never blocks on a FIFO, never copies a device without end.
    TFd in(::open(Native(From).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st = {};
    if (in.Fd < 0 || ::fstat(in.Fd, &st) != 0) {
        Error = SystemError(errno);
        return false;
    }
    // The check runs on the open descriptor, so the file tested is the one read. A FIFO or a
    // device is refused before To is even opened.
    if (!S_ISREG(st.st_mode)) {
        Error = QStringLiteral("it is not a regular file");
        return false;
    }
    // 0600 applies only when To is created. An existing To, such as a reserved work copy, keeps
    // its mode and is emptied.
    TFd out(::open(Native(To).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.Fd < 0) {
        Error = SystemError(errno);
        return false;
    }
    static constexpr size_t kChunk = kScanWritePiece;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in.Fd, buffer.data(), kChunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Error = SystemError(errno);
            return false;
        }
        if (n == 0)
            break;
        if (!WriteAll(out.Fd, buffer.constData(), size_t(n))) {
            Error = SystemError(errno);
            return false;
        }
    }
    // A full disk may only show when the data is flushed.
    if (Flush && ::fsync(out.Fd) != 0 && errno != EINVAL) {
        Error = SystemError(errno);
        return false;
    }
    // The close is done here rather than by TFd so that a close error is reported. Fd is then
    // cleared so the destructor does not close it again.
    const int closed = ::close(out.Fd);
    out.Fd = -1;
    if (closed != 0) {
        Error = SystemError(errno);
        return false;
    }
    return true;
#else
    Q_UNUSED(Flush);
    // QFile::copy does not overwrite an existing file, so To is removed first.
    QFile::remove(To);
    QFile in(From);
    if (!in.copy(To)) {
        Error = in.errorString();
        return false;
    }
    return true;
#endif
}

bool WriteFileContents(const QString &To, const char *Data, size_t Size, QString &Error)
{
#ifdef Q_OS_UNIX
    TFd out(::open(Native(To).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.Fd < 0) {
        Error = SystemError(errno);
        return false;
    }
    // 70000 bytes go out as 32768, 32768 and 4464. A Size of 0 leaves To empty.
    for (size_t done = 0; done < Size; done += kScanWritePiece) {
        if (!WriteAll(out.Fd, Data + done, std::min(Size - done, kScanWritePiece))) {
            Error = SystemError(errno);
            return false;
        }
    }
    const int closed = ::close(out.Fd);
    out.Fd = -1;
    if (closed != 0) {
        Error = SystemError(errno);
        return false;
    }
    return true;
#else
    QFile file(To);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Data, qint64(Size)) != qint64(Size)
        || !file.flush()) {
        Error = file.errorString();
        return false;
    }
    return true;
#endif
}

bool CopyFileAttributes(const QString &From, const QString &To, QString &Error)
{
#ifdef Q_OS_UNIX
    struct stat st = {};
    // stat follows symbolic links. The 07777 mask keeps the permission, setuid, setgid and sticky
    // bits and drops the file type.
    if (::stat(Native(From).constData(), &st) != 0 || ::chmod(Native(To).constData(), st.st_mode & 07777) != 0) {
        Error = SystemError(errno);
        return false;
    }
    // The times carry nanoseconds, so the copy's times match exactly; flag 0 follows a symbolic
    // link at To.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(AT_FDCWD, Native(To).constData(), times, 0) != 0) {
        Error = SystemError(errno);
        return false;
    }
    return true;
#else
    QFile to(To);
    if (!to.setPermissions(QFile::permissions(From))) {
        Error = to.errorString();
        return false;
    }
    // setFileTime works only on an open file. Only the modification time is carried over here.
    if (!to.open(QIODevice::ReadWrite)
        || !to.setFileTime(QFileInfo(From).lastModified(), QFileDevice::FileModificationTime)) {
        Error = to.errorString();
        return false;
    }
    return true;
#endif
}

bool SyncFile(const QString &Path, QString &Error)
{
#ifdef Q_OS_UNIX
    TFd fd(::open(Native(Path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.Fd < 0 || ::fsync(fd.Fd) != 0) {
        Error = SystemError(errno);
        return false;
    }
#else
    // Off Unix nothing is flushed, and the call always succeeds.
    Q_UNUSED(Path);
    Q_UNUSED(Error);
#endif
    return true;
}

bool ReplaceFile(const QString &Source, const QString &Target, QString &Error)
{
    std::error_code error;
    // An existing target is replaced. The work copy lies in the scan's own folder, so on POSIX
    // this is one rename within one file system.
    std::filesystem::rename(std::filesystem::path(Source.toStdU16String()),
                            std::filesystem::path(Target.toStdU16String()), error);
    if (error) {
        Error = QString::fromLocal8Bit(error.message().c_str());
        return false;
    }
    return true;
}

bool ProcessIsAlive(qint64 Pid)
{
#ifdef Q_OS_UNIX
    // Zero or a negative id would address process groups in kill.
    if (Pid <= 0)
        return false;
    // Signal 0 only checks that the process exists. EPERM means it exists but belongs to another
    // user, so it still counts as alive.
    return ::kill(pid_t(Pid), 0) == 0 || errno == EPERM;
#else
    Q_UNUSED(Pid);
    return true; // never taken for a leftover
#endif
}

QString WorkCopyTemplate(const QString &Scan)
{
    const QFileInfo info(Scan);
    // /rolls/a.dng in process 4242 gives /rolls/.a.dng.halvex-4242-XXXXXX.dng; QTemporaryFile
    // replaces the six X's.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".halvex-") + kOwnPid
           + QStringLiteral("-XXXXXX.") + info.suffix();
}

int RemoveLeftoverWorkFiles(const QString &Folder)
{
    int removed = 0;
    auto sweep = [&removed](const QString &Dir, const QString &NameFilter, const QRegularExpression &Pattern) {
        // QDir::Hidden is needed because the names start with a dot.
        const QStringList names = QDir(Dir).entryList({NameFilter}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : names) {
            const QRegularExpressionMatch match = Pattern.match(name);
            if (match.hasMatch() && !ProcessIsAlive(match.captured(1).toLongLong())
                && QFile::remove(Dir + QLatin1Char('/') + name))
                ++removed;
        }
    };
    if (!Folder.isEmpty())
        sweep(Folder, QStringLiteral(".*.halvex-*"),
              QRegularExpression(QStringLiteral("^\\..+\\.halvex-(\\d+)-[^.]{6}\\.[^.]*$")));
    return removed;
}

TScanWorkCopy::TScanWorkCopy(const QString &Scan) : FScan(Scan) {}

TScanWorkCopy::~TScanWorkCopy()
{
    if (!FPath.isEmpty())
        QFile::remove(FPath);
}

bool TScanWorkCopy::Reserve(QString &Error)
{
    QTemporaryFile reserve(WorkCopyTemplate(FScan));
    // The file stays after the QTemporaryFile goes, keeping the name reserved; removing it passes
    // to this object's destructor.
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        Error = reserve.errorString();
        return false;
    }
    FPath = reserve.fileName();
    return true;
}

bool TScanWorkCopy::Create(QString &Error)
{
    if (!Reserve(Error))
        return false;
    // Replace() flushes the finished copy; flushing this one too would write it twice.
    return CopyFileContents(FScan, FPath, Error, false);
}

bool TScanWorkCopy::Replace(QString &Error)
{
    // Attributes and flush come before the rename, so the scan's name only ever points at a
    // complete copy with the scan's mode. On any failure FPath stays set, and the destructor
    // removes the copy.
    if (!CopyFileAttributes(FScan, FPath, Error) || !SyncFile(FPath, Error) || !ReplaceFile(FPath, FScan, Error))
        return false;
    // After the rename the name no longer exists, so the destructor has nothing to remove.
    FPath.clear();
    return true;
}

} // namespace halvex
