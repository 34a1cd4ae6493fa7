#include "common/save_file.h"

namespace halvex {

namespace {

QString CauseOf(const QFileDevice &File)
{
    return File.error() != QFileDevice::NoError ? File.errorString() : QStringLiteral("The file was not written completely.");
}

} // namespace

qint64 TSaveFile::writeData(const char *Data, qint64 Length)
{
    if (!FWriteFailure.isEmpty())
        return -1;
    // The rest of a short write is tried again: that attempt gives the cause.
    qint64 written = 0;
    while (written < Length) {
        const qint64 n = QSaveFile::writeData(Data + written, Length - written);
        if (n <= 0) {
            FWriteFailure = FailureCause();
            return -1;
        }
        written += n;
    }
    return written;
}

QString TSaveFile::FailureCause()
{
    // A flush the disk took only part of reports no cause; trying the rest
    // of the buffer again gets the system's.
    flush();
    return CauseOf(*this);
}

QString TSaveFile::Commit()
{
    if (!isOpen())
        return CauseOf(*this);
    QString failure = FWriteFailure;
    if (failure.isEmpty() && (!flush() || error() != QFileDevice::NoError))
        failure = FailureCause();
    if (!failure.isEmpty()) {
        cancelWriting();
        return failure;
    }
    if (!commit())
        return CauseOf(*this);
    return {};
}

QString SaveFileBytes(const QString &Path, const QByteArray &Bytes)
{
    TSaveFile file(Path);
    if (!file.open(QIODevice::WriteOnly))
        return CauseOf(file);
    file.write(Bytes); // a failure is kept for Commit
    return file.Commit();
}

} // namespace halvex
