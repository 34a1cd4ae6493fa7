// Camera downloads broken by a line fault, for every serial driver, through the
// same import the window and halvex-cli run: a fault in the first answer, in
// the middle of the conversation and at its last byte, with the erase
// preference of --delete ("always") and without ("never"). A broken download is
// never reported as a whole one, never followed by an erase, leaves no partial
// film, and a clean download afterwards still finds every film of the camera.
#include "app/adapter_port.h"
#include "app/import/camera_import.h"
#include "app/library/film_database.h"
#include "app/import/import_summary.h"
#include "cameras/camera_class_list.h"
#include "emulators/emulator_registry.h"
#include "emulators/pty_server.h"
#include "emulators/virtual_port.h"
#include "cameras/drivers/f5/f5_emulator.h"
#include "cameras/drivers/n90/n90_emulator.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"

#include <QHash>
#include <QSqlQuery>
#include <QtConcurrent>
#include <QtTest>

namespace {

// The window as halvex-cli shows it: duplicates skipped, the erase preference given.
class TPlainView : public TCameraImportView {
public:
    explicit TPlainView(const QString &Word) : FWord(Word) {}
    void ImportStarting() override {}
    void DownloadStarting() override { Downloading = true; }
    void DownloadEnded() override {}
    void ProgressStart() override {}
    void Progress(double, int, int) override {}
    void ProgressComplete() override {}
    bool AskFilmOverwrite(const TFilmInfo &) override { return false; }
    std::optional<TDefaultRights> DefaultRights() override { return std::nullopt; }
    QString FilmDataDeletionWord() override { return FWord; }
    void ImportFinished(const QString &) override {}
    void ImportRestored() override {}

    std::atomic<bool> Downloading{false};

private:
    QString FWord;
};

QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// Films and answer bytes of a clean download of the tag's demo memory.
struct TCleanRun {
    int Films = 0;
    qint64 Bytes = 0;
};

QStringList SerialTags()
{
    QStringList tags;
    const TCameraClassList classes;
    for (const QString &tag : halvex::EmulatorTags()) {
        const TCameraClass *cls = classes.ClassByTag(tag);
        if (cls && cls->SupportsDirectFilmDownload())
            tags << tag;
    }
    return tags;
}

} // namespace

class TestDownloadFaults : public QObject {
    Q_OBJECT

    const TCameraClassList FClasses;
    QHash<QString, TCleanRun> FClean;

    void RunImport(TSerialPortBase &Port, const QSqlDatabase &DB, const QString &Word, TScriptedPrompts &Prompts,
                   std::unique_ptr<TCameraImport> &Import)
    {
        TPlainView view(Word);
        Import = std::make_unique<TCameraImport>(Port, FClasses, DB.databaseName(), Prompts, view);
        Import->SetRetryPauseMsec(0);
        QFuture<void> task = QtConcurrent::run([&Import] { Import->Run(); });
        QTRY_VERIFY_WITH_TIMEOUT(task.isFinished(), 120000);
    }

    TCleanRun CleanRun(const QString &Tag)
    {
        if (FClean.contains(Tag))
            return FClean.value(Tag);
        TestDataDir data;
        TScopedDbConnection db(halvex::openUserFilmDatabase(QStringLiteral("clean")));
        TAdapterPort port;
        TScriptedPrompts prompts;
        std::unique_ptr<TCameraImport> import;
        port.Open(QStringLiteral("sim:") + Tag);
        port.SimulatedPort()->Emulator().SetFaults({});
        RunImport(port, db.db(), QStringLiteral("never"), prompts, import);
        TCleanRun run{import->RollsDownloaded(), port.SimulatedPort()->Emulator().AnsweredBytes()};
        if (import->Result() != TCameraImportResult::Completed || import->Interrupted())
            run.Films = -1;
        FClean.insert(Tag, run);
        return run;
    }

private slots:
    void initTestCase()
    {
        qputenv("HALVEX_SIM_WIRE_TIMING", "0");
    }

    void brokenDownloads_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("word");
        for (const QString &tag : SerialTags())
            for (const char *fault : {"first answer", "middle", "last byte"})
                for (const char *word : {"always", "never"})
                    QTest::addRow("%s, %s, %s", qPrintable(tag), fault, word) << tag << fault << word;
    }
    void brokenDownloads()
    {
        QFETCH(QString, tag);
        QFETCH(QString, fault);
        QFETCH(QString, word);
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:" + tag.toUtf8());
        const TCleanRun clean = CleanRun(tag);
        QVERIFY2(clean.Films > 0, "the demo memory downloads whole when nothing breaks");

        TEmulatorFaults faults;
        if (fault == QLatin1String("first answer"))
            faults.CutAfterBytes = 0;
        else if (fault == QLatin1String("middle"))
            faults.CutAfterBytes = int(clean.Bytes / 2);
        else
            faults.DisconnectAfterBytes = int(clean.Bytes - 1);

        TestDataDir data;
        TScopedDbConnection db(halvex::openUserFilmDatabase(QStringLiteral("faults")));
        TAdapterPort port;
        QVERIFY(port.Open(QStringLiteral("sim:") + tag));
        port.SimulatedPort()->Emulator().SetFaults(faults);
        TScriptedPrompts prompts;
        prompts.YesNoAnswers = {true, true};
        std::unique_ptr<TCameraImport> import;
        RunImport(port, db.db(), word, prompts, import);

        const bool whole = import->Result() == TCameraImportResult::Completed && !import->Interrupted();
        if (whole) {
            QCOMPARE(import->RollsDownloaded(), clean.Films);
        } else {
            QVERIFY(!import->Erased());
            QVERIFY(!import->DeletionPromptShown());
            QVERIFY2(!prompts.Shown.isEmpty(), "the user is told");
        }
        if (import->Result() == TCameraImportResult::Completed && import->Interrupted())
            QVERIFY(prompts.Shown.last().contains(QLatin1String(halvex::import_texts::kInterrupted)));
        if (import->Result() == TCameraImportResult::NotDownloaded)
            QVERIFY(prompts.Shown.last().contains(QLatin1String(halvex::import_texts::kNotDownloaded)));
        QCOMPARE(scalar(db.db(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(scalar(db.db(), QStringLiteral("SELECT count(*) FROM films WHERE coalesce(frame_count,0) <> "
                                                "(SELECT count(*) FROM frames WHERE film_id=films.id)"))
                     .toInt(),
                 0);

        // The films not stored are still in the camera.
        port.SimulatedPort()->Emulator().SetFaults({});
        TScriptedPrompts again;
        RunImport(port, db.db(), QStringLiteral("never"), again, import);
        QCOMPARE(import->Result(), TCameraImportResult::Completed);
        QCOMPARE(scalar(db.db(), QStringLiteral("SELECT count(*) FROM films")).toInt(), clean.Films);
    }

    // The cable pulled inside a film (four films of one size, the line dead
    // 5/8 into the answers: inside the third): the adapter is named as the
    // cause, the films completed before stay whole, nothing is erased
    // although the preference says "always", the port is closed, and the
    // next download gets the rest.
    void pulledCable_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("films");
        const QHash<QString, QString> films{
            {QStringLiteral("1V"), QStringLiteral("01-001x36;01-002x36;01-003x36;01-004x36")},
            {QStringLiteral("F5"), QStringLiteral("1x36;2x36;3x36;4x36")},
            {QStringLiteral("F100"), QStringLiteral("1x36;2x36;3x36;4x36")},
            {QStringLiteral("F6"), QStringLiteral("1x36;2x36;3x36;4x36")},
            {QStringLiteral("N90s"), QStringLiteral("1:36;2:36;3:36;4:36")},
            {QStringLiteral("N90"), QStringLiteral("1:12;2:12;3:12;4:12")},
        };
        for (const QString &tag : SerialTags())
            QTest::newRow(qPrintable(tag)) << tag << films.value(tag);
    }
    void pulledCable()
    {
        QFETCH(QString, tag);
        QFETCH(QString, films);
        QVERIFY2(!films.isEmpty(), "a memory of four films of one size for every serial driver");
        const QString name = QStringLiteral("sim:") + tag;
        TVirtualSerialPort port(halvex::CreateEmulator(tag, films), name);
        TCameraEmulator &camera = port.Emulator();
        qint64 bytes = 0;
        {
            TestDataDir cleanData;
            TScopedDbConnection clean(halvex::openUserFilmDatabase(QStringLiteral("clean")));
            TScriptedPrompts prompts;
            std::unique_ptr<TCameraImport> import;
            camera.SetFaults({});
            RunImport(port, clean.db(), QStringLiteral("never"), prompts, import);
            QCOMPARE(import->RollsAccepted(), 4);
            bytes = camera.AnsweredBytes();
        }

        TestDataDir data;
        TScopedDbConnection db(halvex::openUserFilmDatabase(QStringLiteral("pulled")));
        TEmulatorFaults faults;
        faults.DisconnectAfterBytes = int(bytes * 5 / 8);
        camera.SetFaults(faults);
        TScriptedPrompts prompts;
        prompts.YesNoAnswers = {true, true};
        std::unique_ptr<TCameraImport> import;
        RunImport(port, db.db(), QStringLiteral("always"), prompts, import);

        QCOMPARE(import->Result(), TCameraImportResult::Disconnected);
        QVERIFY(!prompts.Shown.isEmpty());
        QVERIFY2(prompts.Shown.last().startsWith(QStringLiteral("Warning: ")
                                                 + QLatin1String(halvex::import_texts::kAdapterDisconnected)),
                 qPrintable(prompts.Shown.last()));
        QVERIFY(!prompts.Shown.last().contains(QLatin1String(halvex::import_texts::kNotDownloaded)));
        QVERIFY(!import->Erased());
        QVERIFY(!import->DeletionPromptShown());
        QVERIFY(!port.IsOpen());
        // The films before the cut (the N90s read their memory in chunks
        // and keep the films of the chunks read whole).
        const int whole = scalar(db.db(), QStringLiteral("SELECT count(*) FROM films WHERE coalesce(incomplete,0)=0")).toInt();
        QVERIFY2(whole >= 1 && whole <= 2, qPrintable(QString::number(whole)));
        QCOMPARE(import->RollsAccepted(), scalar(db.db(), QStringLiteral("SELECT count(*) FROM films")).toInt());
        QCOMPARE(scalar(db.db(), QStringLiteral("SELECT count(*) FROM films WHERE coalesce(frame_count,0) <> "
                                                "(SELECT count(*) FROM frames WHERE film_id=films.id)"))
                     .toInt(),
                 0);

        // Plugged in again: the camera still holds every film. An N90 left
        // at its session's rate falls asleep first, as it does without input.
        if (auto *n90 = dynamic_cast<TN90EmulatorBase *>(&camera)) {
            n90->SetSessionTimeoutMsec(1000);
            QTest::qWait(1200);
        }
        camera.SetFaults({});
        TScriptedPrompts again;
        RunImport(port, db.db(), QStringLiteral("never"), again, import);
        QCOMPARE(import->Result(), TCameraImportResult::Completed);
        QCOMPARE(scalar(db.db(), QStringLiteral("SELECT count(*) FROM films WHERE coalesce(incomplete,0)=0")).toInt(), 4);
    }

    // Cancel while the F5's memory is on its way as one long answer (30
    // films, about 47 s at 9600 baud): the wait ends, not the answer.
    void cancelDuringALongAnswer()
    {
        QStringList films;
        for (int number = 1; number <= 30; ++number)
            films << QStringLiteral("%1x36/4").arg(number);
        const QString name = QStringLiteral("sim:F5");
        TVirtualSerialPort port(TF5Emulator::FromSpec(films.join(QLatin1Char(';'))), name);
        port.SetWireTiming(true);
        TestDataDir data;
        TScopedDbConnection db(halvex::openUserFilmDatabase(QStringLiteral("cancel")));
        TScriptedPrompts prompts;
        TPlainView view(QStringLiteral("never"));
        TCameraImport import(port, FClasses, db.db().databaseName(), prompts, view);
        import.SetRetryPauseMsec(0);
        QFuture<void> task = QtConcurrent::run([&import] { import.Run(); });
        QTRY_VERIFY_WITH_TIMEOUT(view.Downloading.load(), 30000);
        QTest::qWait(1500);
        QVERIFY(!task.isFinished());
        import.RequestCancel();
        QTRY_VERIFY_WITH_TIMEOUT(task.isFinished(), 5000);
        QCOMPARE(import.Result(), TCameraImportResult::Cancelled);
        QCOMPARE(scalar(db.db(), QStringLiteral("SELECT count(*) FROM films")).toInt(), 0);
    }

    // The adapter plugged in while the program runs: the first import finds
    // none, the next one uses it (the port is looked for at each attempt).
    void adapterPluggedInLater()
    {
        QTemporaryDir dir;
        const QString device = dir.path() + QStringLiteral("/ttyUSB-halvex");
        qputenv(TAdapterPort::EnvironmentVariable(), device.toUtf8());
        TestDataDir data;
        TScopedDbConnection db(halvex::openUserFilmDatabase(QStringLiteral("later")));
        TAdapterPort port;
        TScriptedPrompts prompts;
        std::unique_ptr<TCameraImport> import;
        RunImport(port, db.db(), QStringLiteral("never"), prompts, import);
        QCOMPARE(import->Result(), TCameraImportResult::NoAdapter);

        TPtyServer camera(halvex::CreateEmulator(QStringLiteral("F100")));
        if (!camera.Start())
            QSKIP("no pseudo-terminal");
        QVERIFY(QFile::link(camera.DevicePath(), device));
        TScriptedPrompts again;
        RunImport(port, db.db(), QStringLiteral("never"), again, import);
        QCOMPARE(import->Result(), TCameraImportResult::Completed);
        QVERIFY(import->RollsAccepted() > 0);
        port.Close();
    }
};

QTEST_GUILESS_MAIN(TestDownloadFaults)
#include "tst_download_faults.moc"
