#pragma once

// The stand-in scan writer (tests/standin), named by HALVEX_SCAN_WRITER: the
// real worker, which misbehaves on cue at chosen writes (counted from 1
// across the stand-in's runs) and leaves "started-N" in its state folder
// when write N begins.

#include "images/scan_writer_client.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class TStandInScanWriter {
public:
    enum class TFault {
        None,
        Crash,   // halves the work copy, then aborts
        Bus,     // halves the work copy, then dies of SIGBUS
        Kill,    // halves the work copy, then dies of SIGKILL
        Hang,    // starts a child in its group, halves the work copy, hangs
        Shorten, // another program halves the scan while it is written
    };

    TStandInScanWriter() { QDir().mkpath(StateDir()); }

    static QString Program() { return QStringLiteral(HALVEX_BIN_DIR "/halvex-scan-writer-standin"); }
    QString StateDir() const { return FDir.filePath(QStringLiteral("state")); }
    bool Started(int Write) const { return QFile::exists(StateDir() + QStringLiteral("/started-%1").arg(Write)); }
    // The pid of the child a hanging write N started; 0 when none.
    qint64 HangingChild(int Write) const
    {
        QFile file(StateDir() + QStringLiteral("/child-%1").arg(Write));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toLongLong() : 0;
    }

    static QString FaultName(TFault Fault)
    {
        switch (Fault) {
        case TFault::Crash:
            return QStringLiteral("crash");
        case TFault::Bus:
            return QStringLiteral("bus");
        case TFault::Kill:
            return QStringLiteral("kill");
        case TFault::Hang:
            return QStringLiteral("hang");
        case TFault::Shorten:
            return QStringLiteral("shorten");
        case TFault::None:
            break;
        }
        return QStringLiteral("none");
    }

    // The variables that make the stand-in the scan writer; FaultAt: the
    // writes that misbehave ("2 3"); DelaySec: how long the good ones wait first.
    QProcessEnvironment Environment(TFault Fault, const QString &FaultAt, int DelaySec = 0) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(halvex::TScanWriterClient::kProgramVariable), Program());
        env.insert(QStringLiteral("HALVEX_TEST_WRITER_STATE"), StateDir());
        env.insert(QStringLiteral("HALVEX_TEST_WRITER_FAULT"), FaultName(Fault));
        env.insert(QStringLiteral("HALVEX_TEST_WRITER_FAULT_AT"), FaultAt);
        env.insert(QStringLiteral("HALVEX_TEST_WRITER_DELAY"), DelaySec > 0 ? QString::number(DelaySec) : QString());
        return env;
    }

    // The same variables in this process, for runs made in it.
    void Install(TFault Fault, const QString &FaultAt, int DelaySec = 0) const
    {
        const QProcessEnvironment env = Environment(Fault, FaultAt, DelaySec);
        for (const QString &key : env.keys())
            if (key.startsWith(QLatin1String("HALVEX_")))
                qputenv(key.toLatin1().constData(), env.value(key).toLocal8Bit());
    }
    static void Uninstall() { qunsetenv(halvex::TScanWriterClient::kProgramVariable); }

private:
    QTemporaryDir FDir;
};
