#pragma once

#include <QString>

// File steps for changing a scan without ever leaving it half written: the
// change goes into a hidden work copy beside it, which replaces the scan in
// one rename once it has been checked. Failures come back as false with the
// cause in Error (the system's own words, "No space left on device").
namespace halvex {

// The size of the pieces a scan is written in. Linux (ext4) serves a write
// with page-cache pieces as large as the write; above 32 KB these are costly
// to find when memory is fragmented, and 72 MB written in 1 MB pieces took up
// to ten times as long as in 32 KB pieces (measured after a few scans).
inline constexpr size_t kScanWritePiece = 32 * 1024;

// Copies From into To (created or truncated); with Flush, To is on the
// disk when it returns.
bool CopyFileContents(const QString &From, const QString &To, QString &Error, bool Flush = true);

// Writes Size bytes of Data as the whole content of To (created or
// truncated), in pieces of kScanWritePiece; not flushed.
bool WriteFileContents(const QString &To, const char *Data, size_t Size, QString &Error);

// Gives To the permission bits and the access and modification times of From.
bool CopyFileAttributes(const QString &From, const QString &To, QString &Error);

// Flushes a written file to the disk.
bool SyncFile(const QString &Path, QString &Error);

// Puts Source in the place of Target in one step (Target is replaced).
bool ReplaceFile(const QString &Source, const QString &Target, QString &Error);

// Whether a process with this id runs on this machine.
bool ProcessIsAlive(qint64 Pid);

// Names that carry the id of the process that made them, so that another
// run can tell a leftover of a dead process from a file still in use.
// A work copy of a scan: ".<name>.halvex-<pid>-XXXXXX.<suffix>" beside it.
QString WorkCopyTemplate(const QString &Scan);

// Removes the work copies in Folder left by processes that no longer run.
// Returns how many went.
int RemoveLeftoverWorkFiles(const QString &Folder);

// A hidden work copy of a scan, removed when the object goes unless it was
// renamed over the scan.
class TScanWorkCopy {
public:
    explicit TScanWorkCopy(const QString &Scan);
    ~TScanWorkCopy();
    TScanWorkCopy(const TScanWorkCopy &) = delete;
    TScanWorkCopy &operator=(const TScanWorkCopy &) = delete;

    // Reserves the name (an empty file).
    bool Reserve(QString &Error);
    // Reserves the name and copies the scan into it.
    bool Create(QString &Error);
    const QString &Path() const { return FPath; }
    // Takes over the scan's permissions and times, flushes the copy and
    // renames it over the scan.
    bool Replace(QString &Error);
    // The copy became the file by other means: it is no longer removed.
    void Release() { FPath.clear(); }

private:
    QString FScan;
    QString FPath;
};

} // namespace halvex
