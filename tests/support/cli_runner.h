#pragma once

// Runs the command-line programs the way a user or a script would.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What one halvex-cli run left behind. Code is -1 when the run did not end
// in time, -2 when it crashed and -3 when Qt warned that a database
// connection was still in use at its removal (a query or copy outlived its
// owner: a fault whatever the command), so none can pass for an expected code.
struct TCliRun {
    int Code = -1;
    QString Out;
    QString Err;
};

// Runs halvex-cli from the build's program folder and waits for it.
TCliRun runCli(const QStringList &args,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
               int timeoutMsec = 120000);

// halvex-cli started without waiting, so that a test can do other work
// while it runs; Finish waits for it (and kills it after the timeout). Its
// output goes to files, so a program that writes much while nobody reads
// never blocks on a full pipe.
class TCliProcess {
public:
    // OwnGroup starts it in a process group of its own, as a shell starts a
    // job: a signal to the group reaches what a Ctrl+C in a terminal reaches.
    explicit TCliProcess(const QStringList &args,
                         const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                         bool OwnGroup = false);
    ~TCliProcess();
    TCliProcess(const TCliProcess &) = delete;
    TCliProcess &operator=(const TCliProcess &) = delete;

    TCliRun Finish(int timeoutMsec = 120000);
    qint64 Pid() const { return FProcess.processId(); }

private:
    QTemporaryDir FOutput;
    QProcess FProcess;
};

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
