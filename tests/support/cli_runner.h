#pragma once

// Runs the command-line programs the way a user or a script would.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What one halvex-cli run left behind. Code is -1 when the run did not end
// in time and -2 when it crashed, so neither can pass for success.
struct TCliRun {
    int Code = -1;
    QString Out;
    QString Err;
};

// Runs halvex-cli from the build's program folder and waits for it.
TCliRun runCli(const QStringList &args,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
               int timeoutMsec = 120000);

// halvex-camsim for the lifetime of the object. It announces its
// pseudo-terminal on its first line; Device() is that path, empty when the
// program exited or said nothing in time.
class TCamsimProcess {
public:
    explicit TCamsimProcess(const QStringList &args, int lineTimeoutMsec = 20000);
    ~TCamsimProcess();
    TCamsimProcess(const TCamsimProcess &) = delete;
    TCamsimProcess &operator=(const TCamsimProcess &) = delete;

    const QString &Device() const { return FDevice; }

private:
    QProcess FProcess;
    QString FDevice;
};
