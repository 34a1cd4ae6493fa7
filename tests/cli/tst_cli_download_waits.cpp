// halvex-cli download against an F5 served by halvex-camsim, whose whole
// memory comes as one long answer: SIGTERM during that answer ends the
// command promptly (not when the answer is in), and a cable pulled inside it
// keeps the films read whole before the cut, names the adapter as the cause
// and erases nothing; a download afterwards gets the rest.

#include "support/cli_runner.h"
#include "support/library_query.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QtTest>

#include <csignal>

namespace {

enum { kOk = 0, kError = 1, kCancelled = 5 };

// Films of 36 frames at the F5's fullest recording level (1,374 bytes each).
QString f5Films(int Count)
{
    QStringList films;
    for (int number = 1; number <= Count; ++number)
        films << QStringLiteral("%1x36/4").arg(number);
    return films.join(QLatin1Char(';'));
}

} // namespace

class TestCliDownloadWaits : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataDir> FData;

    int filmCount(const QString &Where = QString())
    {
        return libraryScalar(FData->path() + QStringLiteral("/filmdata.db"),
                             QStringLiteral("SELECT count(*) FROM films") + Where)
            .toInt();
    }

private slots:
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        qunsetenv("HALVEX_ADAPTER_PORT");
    }
    void cleanup() { FData.reset(); }

    void sigtermDuringALongAnswer()
    {
        // 30 films: about 47 s on the wire at 9600 baud.
        TCamsimProcess camsim({QStringLiteral("--camera"), QStringLiteral("F5"), QStringLiteral("--films"),
                               f5Films(30), QStringLiteral("--wire-timing")});
        if (camsim.Device().isEmpty())
            QSKIP("no pseudo-terminal");
        TCliProcess download({QStringLiteral("download"), QStringLiteral("--port"), camsim.Device()});
        QTest::qWait(6000);
        QElapsedTimer stopped;
        stopped.start();
        QCOMPARE(::kill(pid_t(download.Pid()), SIGTERM), 0);
        const TCliRun run = download.Finish(30000);
        QVERIFY2(stopped.elapsed() < 10000, "the command waited for the answer to end");
        QVERIFY2(run.Code == kCancelled, qPrintable(QString::number(run.Code) + run.Out + run.Err));
        QCOMPARE(filmCount(), 0);
    }

    void pulledCableKeepsTheWholeFilms()
    {
        const QStringList films{QStringLiteral("--camera"), QStringLiteral("F5"), QStringLiteral("--films"), f5Films(8)};
        {
            // The line dies 8,000 bytes in: inside the sixth film.
            TCamsimProcess camsim(films + QStringList{QStringLiteral("--fault"), QStringLiteral("disconnect=8000")});
            if (camsim.Device().isEmpty())
                QSKIP("no pseudo-terminal");
            const TCliRun pulled = runCli({QStringLiteral("download"), QStringLiteral("--delete"),
                                           QStringLiteral("--port"), camsim.Device()});
            QVERIFY2(pulled.Code == kError, qPrintable(pulled.Out + pulled.Err));
            QVERIFY2(pulled.Err.contains(QStringLiteral("The camera adapter was disconnected.")), qPrintable(pulled.Err));
            QVERIFY(!pulled.Err.contains(QStringLiteral("Film data could not be downloaded")));
            QVERIFY(!pulled.Out.contains(QStringLiteral("has been deleted")));
            QVERIFY2(pulled.Out.contains(QStringLiteral("Films stored: 5")), qPrintable(pulled.Out));
            QCOMPARE(filmCount(), 5);
            QCOMPARE(filmCount(QStringLiteral(" WHERE frame_count=36")), 5);
        }
        TCamsimProcess camsim(films);
        const TCliRun again = runCli({QStringLiteral("download"), QStringLiteral("--port"), camsim.Device()});
        QVERIFY2(again.Code == kOk, qPrintable(again.Out + again.Err));
        QCOMPARE(filmCount(), 8);
    }
};

QTEST_GUILESS_MAIN(TestCliDownloadWaits)
#include "tst_cli_download_waits.moc"
