#include "support/cli_runner.h"

#include "support/test_env.h"

TCliRun runCli(const QStringList &args, const QProcessEnvironment &env, int timeoutMsec)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(testBinDir() + QStringLiteral("/halvex-cli"), args);
    TCliRun result;
    if (!process.waitForFinished(timeoutMsec)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.Out = QString::fromUtf8(process.readAllStandardOutput());
    result.Err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

TCamsimProcess::TCamsimProcess(const QStringList &args, int lineTimeoutMsec)
{
    FProcess.start(testBinDir() + QStringLiteral("/halvex-camsim"), args);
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
    FProcess.terminate();
    if (!FProcess.waitForFinished(10000)) {
        FProcess.kill();
        FProcess.waitForFinished();
    }
}
