#pragma once

// A stand-in for the exiv2 program, named by HALVEX_EXIV2, that runs the
// real exiv2 or misbehaves on cue at chosen calls (counted from 1 across the
// process's runs). It also leaves a file "started-N" in its state folder when
// call N begins, so that a test can act while it works.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

class TStandInExiv2 {
public:
    // What the faulty calls do to the file they are given.
    enum class TFault {
        None,
        HalfWrittenHang,    // writes half of the file, then hangs until killed
        TruncatedExitZero,  // writes the tags, cuts the file short, exits 0
        FailedToEncode,     // writes, prints "Failed to encode XMP metadata", exits 0
        KilledMidWrite,     // writes half of the file, then dies of SIGKILL
    };

    TStandInExiv2()
    {
        const QString script = QStringLiteral(R"(#!/bin/sh
state="$HALVEX_TEST_EXIV2_STATE"
n=$(( $(cat "$state/count" 2>/dev/null || echo 0) + 1 ))
echo $n > "$state/count"
touch "$state/started-$n"
faulty=no
for at in $HALVEX_TEST_EXIV2_FAULT_AT; do [ "$at" = "$n" ] && faulty=yes; done
if [ $faulty = no ]; then
  [ -n "$HALVEX_TEST_EXIV2_DELAY" ] && sleep "$HALVEX_TEST_EXIV2_DELAY"
  exec "$HALVEX_TEST_REAL_EXIV2" "$@"
fi
size=$(wc -c < "$3")
case "$HALVEX_TEST_EXIV2_FAULT" in
  hang) truncate -s $((size / 2)) "$3"; sleep 600 ;;
  truncate) "$HALVEX_TEST_REAL_EXIV2" "$@"; size=$(wc -c < "$3"); truncate -s $((size * 2 / 3)) "$3"; exit 0 ;;
  encode) "$HALVEX_TEST_REAL_EXIV2" "$@"; echo "Error: Failed to encode XMP metadata." >&2; exit 0 ;;
  kill) truncate -s $((size / 2)) "$3"; kill -9 $$ ;;
esac
exit 0
)");
        FPath = FDir.filePath(QStringLiteral("exiv2"));
        QFile file(FPath);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(script.toUtf8());
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QDir().mkpath(StateDir());
    }

    static QString RealExiv2() { return QStandardPaths::findExecutable(QStringLiteral("exiv2")); }
    const QString &Path() const { return FPath; }
    QString StateDir() const { return FDir.filePath(QStringLiteral("state")); }
    bool Started(int Call) const { return QFile::exists(StateDir() + QStringLiteral("/started-%1").arg(Call)); }

    static QString FaultName(TFault Fault)
    {
        switch (Fault) {
        case TFault::HalfWrittenHang:
            return QStringLiteral("hang");
        case TFault::TruncatedExitZero:
            return QStringLiteral("truncate");
        case TFault::FailedToEncode:
            return QStringLiteral("encode");
        case TFault::KilledMidWrite:
            return QStringLiteral("kill");
        case TFault::None:
            break;
        }
        return QStringLiteral("none");
    }

    // The variables that make HALVEX_EXIV2 this stand-in; FaultAt: the calls
    // that misbehave ("2 3"); DelaySec: how long the good calls wait first.
    QProcessEnvironment Environment(TFault Fault, const QString &FaultAt, int DelaySec = 0) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HALVEX_EXIV2"), FPath);
        env.insert(QStringLiteral("HALVEX_TEST_REAL_EXIV2"), RealExiv2());
        env.insert(QStringLiteral("HALVEX_TEST_EXIV2_STATE"), StateDir());
        env.insert(QStringLiteral("HALVEX_TEST_EXIV2_FAULT"), FaultName(Fault));
        env.insert(QStringLiteral("HALVEX_TEST_EXIV2_FAULT_AT"), FaultAt);
        env.insert(QStringLiteral("HALVEX_TEST_EXIV2_DELAY"), DelaySec > 0 ? QString::number(DelaySec) : QString());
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
    static void Uninstall() { qunsetenv("HALVEX_EXIV2"); }

private:
    QTemporaryDir FDir;
    QString FPath;
};
