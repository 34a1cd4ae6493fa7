/*
 * Runs an external tool under a time limit and records how it ended in a TToolRun, then picks from
 * the tool's standard error the lines that report real failures. Standard output is discarded;
 * standard error is read once the process has ended, after a timeout too.
 */
#include "images/exiv2_process.h"

#include <QProcess>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace halvex {

TToolRun RunToolInOwnGroup(const QString &Program, const QStringList &Arguments, int TimeLimitMsec)
{
    TToolRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    // setpgid(0, 0) runs in the child before the program starts, making it the leader of a new
    // group whose id is its own pid; the negative-pid kill below relies on that.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process.start(Program, Arguments);
    if (!process.waitForStarted()) {
        run.StartError = process.errorString();
        return run;
    }
    run.Started = true;
    if (!process.waitForFinished(TimeLimitMsec)) {
        run.TimedOut = true;
#ifdef Q_OS_UNIX
        // The group: a tool that started helpers of its own leaves none behind.
        ::kill(-pid_t(process.processId()), SIGKILL);
#endif
        process.kill();
        process.waitForFinished(-1);
    }
    run.Errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // After a timeout the exit status only describes the kill, so Crashed and ExitCode keep their
    // defaults, false and -1.
    if (!run.TimedOut) {
        run.Crashed = process.exitStatus() != QProcess::NormalExit;
        run.ExitCode = run.Crashed ? -1 : process.exitCode();
    }
    return run;
}

QStringList Exiv2FailureLines(const QString &Errors)
{
    QStringList failures;
    const QStringList lines = Errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // Lines starting with Warning or Info, in any letter case, are dropped.
        if (line.isEmpty() || line.startsWith(QLatin1String("Warning"), Qt::CaseInsensitive)
            || line.startsWith(QLatin1String("Info"), Qt::CaseInsensitive))
            continue;
        failures << line;
    }
    return failures;
}

} // namespace halvex
