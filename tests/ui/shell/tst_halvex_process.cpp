// The real "halvex" program, started offscreen as a separate process.
#include "app/library/film_database.h"
#include "support/film_rows.h"
#include "support/test_env.h"
#include "ui/ui_test_helpers.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

// Used as the limit for starting, for finishing and for waiting on the database file.
constexpr int kStartTimeoutMsec = 60000;

QString HalvexProgram()
{
    // The program is expected in the same directory as the test binaries.
    return testBinDir() + QStringLiteral("/halvex");
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    // A missing file reads as an empty array. That equals the empty existingDatabase row value, so
    // an absent database compares as unchanged.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Prepare(QProcess &process, const QString &dataDir, const QString &resourceDir = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HALVEX_DATA_DIR"), dataDir);
    // Removed so a value inherited from the environment cannot change the program's prompts. The
    // database failure test adds it back itself.
    env.remove(QStringLiteral("HALVEX_NONINTERACTIVE"));
    // A resource directory is given only to hide the template: an empty directory leaves the
    // program with no template to copy.
    if (!resourceDir.isEmpty())
        env.insert(QStringLiteral("HALVEX_RESOURCE_DIR"), resourceDir);
    process.setProcessEnvironment(env);
    process.setProgram(HalvexProgram());
    process.setArguments({QStringLiteral("-platform"), QStringLiteral("offscreen")});
}

} // namespace

class TestHalvexProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(HalvexProgram()), "build the halvex target first");
    }

    // Every way the film database cannot be opened ends in the message, a
    // non-zero exit status, and no file touched.
    void databaseFailureEndsTheProgram_data()
    {
        QTest::addColumn<bool>("templateAvailable");
        QTest::addColumn<QByteArray>("existingDatabase");
        QTest::addColumn<QByteArray>("reason");
        // With no template and no database, the program must fail trying to create the database.
        QTest::newRow("no template, no database")
            << false << QByteArray() << QByteArray("Cannot copy template film database. Please reinstall the program.");
        // The bytes are repeated 100 times so the file is large enough to be taken for a database
        // file, and the program must report the "not a database" reason.
        QTest::newRow("database is not a database")
            << true << QByteArray("PK\x03\x04 zip, not sqlite").repeated(100) << QByteArray("not a database");
    }
    void databaseFailureEndsTheProgram()
    {
        QFETCH(bool, templateAvailable);
        QFETCH(QByteArray, existingDatabase);
        QFETCH(QByteArray, reason);
        TestDataDir data;
        QTemporaryDir emptyResources;
        const QString dbPath = data.path() + QStringLiteral("/filmdata.db");
        if (!existingDatabase.isEmpty()) {
            QDir().mkpath(data.path());
            QFile db(dbPath);
            QVERIFY(db.open(QIODevice::WriteOnly));
            db.write(existingDatabase);
        }
        // A settings file is written first, so the test can prove the failed start leaves it byte
        // for byte as it was.
        WriteSettingsFile(data.path(), {"form_width=1200"});
        const QByteArray settingsBefore = FileBytes(data.path() + QStringLiteral("/settings.txt"));

        QProcess halvex;
        Prepare(halvex, data.path(), templateAvailable ? QString() : emptyResources.path());
        QProcessEnvironment env = halvex.processEnvironment();
        env.insert(QStringLiteral("HALVEX_NONINTERACTIVE"), QStringLiteral("1")); // the dialog must not wait
        halvex.setProcessEnvironment(env);
        halvex.start();
        // A failed open must end the program on its own, without a signal.
        QVERIFY(halvex.waitForFinished(kStartTimeoutMsec));
        // A normal exit with a non-zero code shows the program ended through its own error path
        // rather than by crashing.
        QCOMPARE(halvex.exitStatus(), QProcess::NormalExit);
        QVERIFY(halvex.exitCode() != 0);
        const QByteArray shown = halvex.readAllStandardError();
        // In non-interactive mode the message goes to standard error, where the test reads it.
        QVERIFY2(shown.contains("Error: Cannot open film information database."), shown.constData());
        QVERIFY2(shown.contains(reason), shown.constData()); // the reason, not a guess
        // No database file may be created when none existed, and an existing one must be left with
        // exactly its bytes.
        QCOMPARE(QFile::exists(dbPath), !existingDatabase.isEmpty());
        QCOMPARE(FileBytes(dbPath), existingDatabase);
        QCOMPARE(FileBytes(data.path() + QStringLiteral("/settings.txt")), settingsBefore);
    }

    // A desktop session ending sends SIGTERM (Ctrl+C SIGINT): the program
    // closes like "Quit" but without any modal question (the cable warning
    // included), writes its settings and exits with status 0.
    void terminationSignalSavesSettingsAndExitsCleanly_data()
    {
        // Each signal is tried with the cable warning setting, and SIGTERM also without it, to
        // show the warning never stops the close.
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("cableWarning");
        QTest::newRow("SIGTERM") << int(SIGTERM) << "0";
        QTest::newRow("SIGTERM, cable warning on") << int(SIGTERM) << "1";
        QTest::newRow("SIGINT, cable warning on") << int(SIGINT) << "1";
    }
    void terminationSignalSavesSettingsAndExitsCleanly()
    {
        QFETCH(int, signal);
        QFETCH(QString, cableWarning);
        QTemporaryDir dataDir;
        // Only the prompt setting is given. The form size values checked below are what the
        // program writes when the file gave none.
        WriteSettingsFile(dataDir.path(), {"allow_camera_disconnection_prompt=" + cableWarning});
        QProcess halvex;
        Prepare(halvex, dataDir.path());
        halvex.start();
        QVERIFY(halvex.waitForStarted());
        const QString dbPath = dataDir.path() + QStringLiteral("/filmdata.db");
        // The database file appearing shows the program got as far as opening the library.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dbPath), kStartTimeoutMsec);
        QTest::qWait(500);
        // The program must still be running here, so the signal is what ends it rather than an
        // early failure.
        QCOMPARE(halvex.state(), QProcess::Running);
        ::kill(pid_t(halvex.processId()), signal);
        QVERIFY(halvex.waitForFinished(kStartTimeoutMsec));
        QCOMPARE(halvex.exitStatus(), QProcess::NormalExit);
        QCOMPARE(halvex.exitCode(), 0);
        const QMap<QString, QString> saved = ReadSettingsFile(dataDir.path());
        QCOMPARE(saved.value("form_width"), QStringLiteral("1355"));
        QCOMPARE(saved.value("form_height"), QStringLiteral("735"));
        QCOMPARE(saved.value("form_max"), QStringLiteral("0"));
        // The setting read at start must be written back unchanged.
        QCOMPARE(saved.value("allow_camera_disconnection_prompt"), cableWarning);
        QVERIFY(saved.contains("frame_roll_width"));
    }

    // Closing with a roll in the library: every holder of the library's
    // connection (controllers, models, the import services) is gone before
    // it is removed, so the program ends without Qt's warning about a
    // connection in use.
    void closingLeavesNoConnectionInUse()
    {
        // The seed below opens the database in this data directory, which is the same file the
        // program opens later.
        TestDataDir data;
        {
            // This block removes the seed connection before the program starts, so only the
            // program's own connection creates the shm file.
            TScopedDbConnection library(
                halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("seed"))));
            const qint64 film = InsertFilm(library.db(), QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                                           QStringLiteral("12"), 400, QStringLiteral("2016-01-02 10:00:00.000"));
            InsertFrame(library.db(), film, 1);
            InsertFrame(library.db(), film, 2);
        }
        const QString shm = data.path() + QStringLiteral("/filmdata.db-shm");
        QVERIFY(!QFile::exists(shm)); // the seed's connection took its own with it
        QProcess halvex;
        Prepare(halvex, data.path());
        halvex.start();
        QVERIFY(halvex.waitForStarted());
        // The window's connection makes a new one.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(shm), kStartTimeoutMsec);
        QTest::qWait(500);
        QCOMPARE(halvex.state(), QProcess::Running);
        ::kill(pid_t(halvex.processId()), SIGTERM);
        QVERIFY(halvex.waitForFinished(kStartTimeoutMsec));
        // The close after SIGTERM must still succeed with exit code 0.
        QCOMPARE(halvex.exitCode(), 0);
        const QByteArray errors = halvex.readAllStandardError();
        // This is the text of Qt's warning when a connection is removed while something still
        // holds it.
        QVERIFY2(!errors.contains("QSqlDatabasePrivate::removeDatabase"), errors.constData());
        QVERIFY2(!errors.contains("still in use"), errors.constData());
    }
};

// The test process itself needs no GUI, because the program runs in its own process on the
// offscreen platform.
QTEST_GUILESS_MAIN(TestHalvexProcess)
#include "tst_halvex_process.moc"
