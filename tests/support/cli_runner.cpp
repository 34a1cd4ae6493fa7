/*
 * Starts halvex-cli and halvex-camsim from the test program folder and collects what they leave.
 * runCli builds a TCliProcess and calls Finish on it at once. TCliProcess sends standard output
 * and error to files in its own temporary folder, and Finish reads them only after the process has
 * ended. Both destructors stop and wait for a child that is still running, so no child outlives
 * its object.
 */
#include "support/cli_runner.h"

#include "support/test_env.h"

#include <QFile>

#include <unistd.h>

TCliRun runCli(const QStringList &args, const QProcessEnvironment &env, int timeoutMsec)
{
    return TCliProcess(args, env).Finish(timeoutMsec);
}

TCliProcess::TCliProcess(const QStringList &args, const QProcessEnvironment &env, bool OwnGroup)
{
    FProcess.setProcessEnvironment(env);
    if (OwnGroup)
        FProcess.setChildProcessModifier([] { ::setpgid(0, 0); });
    FProcess.setStandardOutputFile(FOutput.filePath(QStringLiteral("out")));
    FProcess.setStandardErrorFile(FOutput.filePath(QStringLiteral("err")));
    FProcess.start(testBinDir() + QStringLiteral("/halvex-cli"), args);
}

TCliProcess::~TCliProcess()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.kill();
    FProcess.waitForFinished();
}

namespace {

QString readOutput(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TCliRun TCliProcess::Finish(int timeoutMsec)
{
    TCliRun result;
    // On timeout the child is killed and reaped, and the result keeps Code -1 with empty Out and
    // Err.
    if (!FProcess.waitForFinished(timeoutMsec)) {
        FProcess.kill();
        FProcess.waitForFinished();
        return result;
    }
    result.Code = FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -2;
    result.Out = readOutput(FOutput.filePath(QStringLiteral("out")));
    result.Err = readOutput(FOutput.filePath(QStringLiteral("err")));
    // This overrides any exit code, including -2.
    if (result.Err.contains(QStringLiteral("QSqlDatabasePrivate::removeDatabase")))
        result.Code = -3;
    return result;
}

TCamsimProcess::TCamsimProcess(const QStringList &args, int lineTimeoutMsec)
{
    FProcess.start(testBinDir() + QStringLiteral("/halvex-camsim"), args);
    // A read may bring only part of a line, so the loop keeps waiting until a whole line is
    // buffered; FDevice stays empty if a wait times out or the program exits first.
    while (FProcess.waitForReadyRead(lineTimeoutMsec)) {
        if (FProcess.canReadLine()) {
            FDevice = QString::fromLocal8Bit(FProcess.readLine()).trimmed();
            break;
        }
    }
}

TCamsimProcess::~TCamsimProcess()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    // SIGTERM first lets the program end by itself; SIGKILL follows only after ten seconds.
    FProcess.terminate();
    if (!FProcess.waitForFinished(10000)) {
        FProcess.kill();
        FProcess.waitForFinished();
    }
}
