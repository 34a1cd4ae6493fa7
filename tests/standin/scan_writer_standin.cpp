// A stand-in for halvex-scan-writer: the real worker's loop, which
// misbehaves on cue before chosen writes (counted from 1 across the
// stand-in's runs, in its state folder). It leaves "started-N" there when
// write N begins, so that a test can act while it works.
#include "images/scan_writer_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

int CountWrite(const QString &State)
{
    QFile counter(State + QStringLiteral("/count"));
    int n = 1;
    if (counter.open(QIODevice::ReadOnly))
        n = counter.readAll().trimmed().toInt() + 1;
    counter.close();
    if (counter.open(QIODevice::WriteOnly | QIODevice::Truncate))
        counter.write(QByteArray::number(n));
    return n;
}

void HalveFile(const QString &Path)
{
    QFile file(Path);
    file.resize(file.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString state = qEnvironmentVariable("HALVEX_TEST_WRITER_STATE");
    const QString fault = qEnvironmentVariable("HALVEX_TEST_WRITER_FAULT");
    const QStringList faultAt = qEnvironmentVariable("HALVEX_TEST_WRITER_FAULT_AT").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int delaySec = qEnvironmentVariableIntValue("HALVEX_TEST_WRITER_DELAY");
    halvex::TScanWriterHooks hooks;
    hooks.BeforeWrite = [&](int, const QString &Target, const QString &WorkCopy) {
        const int n = state.isEmpty() ? 0 : CountWrite(state);
        if (!state.isEmpty()) {
            QFile started(state + QStringLiteral("/started-%1").arg(n));
            started.open(QIODevice::WriteOnly);
        }
        if (!faultAt.contains(QString::number(n))) {
            if (delaySec > 0)
                QThread::sleep(delaySec);
            return;
        }
        if (fault == QLatin1String("crash")) {
            HalveFile(WorkCopy);
            std::abort();
        }
        if (fault == QLatin1String("bus")) {
            HalveFile(WorkCopy);
            ::raise(SIGBUS);
        }
        if (fault == QLatin1String("kill")) {
            HalveFile(WorkCopy);
            ::raise(SIGKILL);
        }
        if (fault == QLatin1String("hang")) {
            // A child in the worker's group, which must go with it.
            const pid_t child = ::fork();
            if (child == 0) {
                ::pause();
                ::_exit(0);
            }
            QFile pid(state + QStringLiteral("/child-%1").arg(n));
            if (pid.open(QIODevice::WriteOnly))
                pid.write(QByteArray::number(child));
            pid.close();
            HalveFile(WorkCopy);
            for (;;)
                ::pause();
        }
        if (fault == QLatin1String("shorten"))
            HalveFile(Target); // another program cuts the scan meanwhile
    };
    return halvex::ServeScanWriter(0, 1, hooks);
}
