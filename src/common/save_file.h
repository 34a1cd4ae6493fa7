#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Saving a user's file: the new bytes go to a temporary beside it, which
// replaces the old file only when every byte was written.
namespace halvex {

// A QSaveFile that loses no write failure. QSaveFile alone commits a file
// whose writes fell short: a write the disk took only part of reports no
// error, and writers such as QPdfWriter do not look at what write returned.
class TSaveFile : public QSaveFile {
public:
    using QSaveFile::QSaveFile;

    // Flushes, checks every write, and only then renames the temporary over
    // the file; otherwise drops the temporary and the old file stays.
    // Returns the system's cause ("No space left on device"), empty on success.
    QString Commit();

protected:
    qint64 writeData(const char *Data, qint64 Length) override;

private:
    QString FailureCause();

    QString FWriteFailure;
};

// Replaces Path's content with Bytes through a TSaveFile. Returns the cause,
// empty on success.
QString SaveFileBytes(const QString &Path, const QByteArray &Bytes);

} // namespace halvex
