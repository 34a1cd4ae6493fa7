/*
 * Drives one scan writer process from the embedder's side. Exchange starts the worker through
 * Start when none runs, sends one framed request and polls every kPollMsec for the framed reply.
 * While polling it watches for an oversized answer, a stop request, the time limit and the
 * worker's exit. Prepare must come first for each file because it records FPath, which Kill and
 * the error texts use. Every failure path goes through Kill, which drops the process and FBuffer,
 * so the next Exchange starts a fresh worker.
 */
#include "images/scan_writer_client.h"

#include "images/scan_writer_protocol.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace halvex {

namespace {

constexpr int kPollMsec = 100;

} // namespace

QString TScanWriterClient::Locate()
{
    // A set variable wins outright: when it names nothing executable, the result is empty and the
    // usual places are not searched.
    const QString configured = qEnvironmentVariable(kProgramVariable);
    if (!configured.isEmpty())
        return QFileInfo(configured).isExecutable() ? QFileInfo(configured).absoluteFilePath() : QString();
    const QString dir = QCoreApplication::applicationDirPath();
#ifdef Q_OS_WIN
    const QString name = QLatin1String(kProgramName) + QStringLiteral(".exe");
#else
    const QString name = QLatin1String(kProgramName);
#endif
#ifdef HALVEX_SCAN_WRITER_INSTALLED
    const QString installed = dir + QLatin1Char('/') + QStringLiteral(HALVEX_SCAN_WRITER_INSTALLED);
#else
    const QString installed;
#endif
    for (const QString &candidate : {dir + QLatin1Char('/') + name, installed})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    return {};
}

TScanWriterClient::TScanWriterClient(const QString &Program) : FProgram(Program) {}

TScanWriterClient::~TScanWriterClient()
{
    if (FProcess) {
        // Its input ends: it finishes the file in hand and exits.
        FProcess->closeWriteChannel();
        // Two seconds are allowed for that exit before the worker and its group are killed.
        if (!FProcess->waitForFinished(2000))
            Kill();
    }
}

qint64 TScanWriterClient::WorkerPid() const
{
    return FProcess ? FProcess->processId() : 0;
}

bool TScanWriterClient::Start(QString &Error)
{
    FProcess = std::make_unique<QProcess>();
    FProcess->setProgram(FProgram);
    FProcess->setReadChannel(QProcess::StandardOutput);
    FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_UNIX
    // In the child, setpgid(0, 0) makes it the leader of a new group whose id is its own pid,
    // which is why Kill can signal -FPid.
    FProcess->setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    // Bytes left over from an earlier worker must not be taken as part of this one's reply.
    FBuffer.clear();
    FProcess->start(QIODevice::ReadWrite);
    if (!FProcess->waitForStarted(30000)) {
        Error = QStringLiteral("The scan writer could not be started: %1").arg(FProcess->errorString());
        FProcess.reset();
        return false;
    }
    FPid = FProcess->processId();
    return true;
}

void TScanWriterClient::Kill()
{
    if (!FProcess)
        return;
#ifdef Q_OS_UNIX
    if (FPid > 0)
        ::kill(-pid_t(FPid), SIGKILL); // the group: whatever it started goes too
#endif
    // Zeroing FPid keeps a second Kill from signalling the same group again.
    FPid = 0;
    FProcess->kill();
    FProcess->waitForFinished(5000);
    FProcess.reset();
    FBuffer.clear();
    // Its work copy is left beside the file; nobody else removes it.
    if (!FPath.isEmpty()) {
        // The folder of FPath goes to RemoveLeftoverWorkFiles; when FPath is a symlink, so does
        // its target's folder, since the session writes beside the target.
        RemoveLeftoverWorkFiles(QFileInfo(FPath).absolutePath());
        const QFileInfo info(FPath);
        if (info.isSymLink())
            RemoveLeftoverWorkFiles(QFileInfo(info.canonicalFilePath()).absolutePath());
    }
}

bool TScanWriterClient::Exchange(const QByteArray &Request, QByteArray &Reply, QString &Error)
{
    // Cleared on each exchange so WasStopped reports only this file's outcome.
    FStopped = false;
    if (!FProcess && !Start(Error))
        return false;
    const QString name = QFileInfo(FPath).fileName();
    FProcess->write(Frame(Request));
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool oversized = false;
        if (TakeFrame(FBuffer, Reply, oversized))
            return true;
        if (oversized) {
            Kill();
            Error = QStringLiteral("The scan writer gave an answer that cannot be read while writing %1; the file is unchanged.")
                        .arg(name);
            return false;
        }
        // The stop check and the time limit are looked at once per pass, about every kPollMsec,
        // since each pass waits at most that long.
        if (FStopCheck && FStopCheck()) {
            Kill();
            FStopped = true;
            Error = QStringLiteral("Stopped before %1 was written; the file is unchanged.").arg(name);
            return false;
        }
        // A limit of zero or less disables it. The message gives seconds, so 60000 ms prints as 60
        // and 1500 as 1.5.
        if (FTimeLimitMsec > 0 && clock.elapsed() > FTimeLimitMsec) {
            Kill();
            Error = QStringLiteral("Writing %1 took longer than %2 seconds and was stopped; the file is unchanged.")
                        .arg(name)
                        .arg(FTimeLimitMsec / 1000.0);
            return false;
        }
        if (FProcess->state() == QProcess::NotRunning) {
            // A worker that exited may still have left its reply in the pipe, so the output is
            // drained and tried once more before this counts as failure.
            FBuffer += FProcess->readAllStandardOutput();
            if (TakeFrame(FBuffer, Reply, oversized))
                return true;
            const bool crashed = FProcess->exitStatus() == QProcess::CrashExit;
            Kill();
            Error = crashed ? QStringLiteral("The scan writer crashed while writing %1; the file is unchanged.").arg(name)
                            : QStringLiteral("The scan writer ended while writing %1; the file is unchanged.").arg(name);
            return false;
        }
        if (FProcess->bytesToWrite() > 0)
            FProcess->waitForBytesWritten(kPollMsec);
        else
            FProcess->waitForReadyRead(kPollMsec);
        FBuffer += FProcess->readAllStandardOutput();
    }
}

bool TScanWriterClient::Prepare(TScanWriteKind Kind, const QString &Path, TScanFacts &Facts, QString &Error)
{
    // Set before the exchange so that a Kill during it clears work files beside this file, and so
    // that the messages name it.
    FPath = Path;
    QByteArray reply;
    bool ok = false;
    if (!Exchange(PrepareRequest(Kind, Path), reply, Error))
        return false;
    // An unreadable reply replaces the worker's text, and the worker is killed so the next file
    // gets a new one.
    if (!ReadReply(reply, ok, Error, Facts)) {
        Kill();
        Error = QStringLiteral("The scan writer gave an answer that cannot be read.");
        return false;
    }
    return ok;
}

bool TScanWriterClient::Write(const TScanMetadata &Model, QString &Error)
{
    QByteArray reply;
    bool ok = false;
    TScanFacts none;
    if (!Exchange(WriteRequest(Model), reply, Error))
        return false;
    if (!ReadReply(reply, ok, Error, none)) {
        Kill();
        Error = QStringLiteral("The scan writer gave an answer that cannot be read.");
        return false;
    }
    return ok;
}

} // namespace halvex
