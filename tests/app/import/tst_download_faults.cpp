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
#include "emulators/virtual_port.h"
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
    void DownloadStarting() override {}
    void DownloadEnded() override {}
    void ProgressStart() override {}
    void Progress(double, int, int) override {}
    void ProgressComplete() override {}
    bool AskFilmOverwrite(const TFilmInfo &) override { return false; }
    std::optional<TDefaultRights> DefaultRights() override { return std::nullopt; }
    QString FilmDataDeletionWord() override { return FWord; }
    void ImportFinished(const QString &) override {}
    void ImportRestored() override {}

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

    void RunImport(TAdapterPort &Port, const QSqlDatabase &DB, const QString &Word, TScriptedPrompts &Prompts,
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
};

QTEST_GUILESS_MAIN(TestDownloadFaults)
#include "tst_download_faults.moc"
