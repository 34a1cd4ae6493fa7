// The import flow with real drivers on emulated cameras: the camera's memory
// is erased only when every film it holds is stored complete in the library,
// and endings of the camera's data that lose nothing do not stop the erase.

#include "app/import/camera_import.h"
#include "app/library/film_database.h"
#include "app/import/import_summary.h"
#include "cameras/camera_class_list.h"
#include "cameras/drivers/eos1v/camera_1v.h"
#include "cameras/drivers/eos1v/eos1v_emulator.h"
#include "cameras/drivers/f5/camera_f5.h"
#include "cameras/drivers/f5/f5_emulator.h"
#include "emulators/virtual_port.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"

#include <QSqlQuery>
#include <QtConcurrent>
#include <QtTest>

namespace {

// The window's part: duplicates are skipped, the preference is given.
class TView : public TCameraImportView {
public:
    // Returned unchanged by FilmDataDeletionWord, so each run's erase preference is whatever
    // Import sets here.
    QString DeletionWord;
    // Collects the film number of every overwrite question; the second run of the cut-roll test
    // expects it empty, so completing the cut roll must not ask.
    QStringList Asked;

    void ImportStarting() override {}
    void DownloadStarting() override {}
    void DownloadEnded() override {}
    void ProgressStart() override {}
    void Progress(double, int, int) override {}
    void ProgressComplete() override {}
    bool AskFilmOverwrite(const TFilmInfo &FilmInfo) override
    {
        Asked << FilmInfo.FilmNumber;
        return false;
    }
    std::optional<TDefaultRights> DefaultRights() override { return std::nullopt; }
    QString FilmDataDeletionWord() override { return DeletionWord; }
    void ImportFinished(const QString &) override {}
    void ImportRestored() override {}
};

// Snapshot of one import, copied out of TCameraImport, TScriptedPrompts and TView before they go
// out of scope at the end of Import.
struct TRun {
    bool Erased = false;
    bool Interrupted = false;
    int Accepted = 0;
    QString Messages; // everything shown, joined
    QStringList Asked;
};

// QByteArray::fromHex skips characters that are not hex digits, so the spaces inside the
// fiveEndings strings only group the bytes and add none.
QByteArray hex(const char *Text)
{
    return QByteArray::fromHex(Text);
}

// Adjacent literals join into one hex string; this one well-formed film starts every fiveEndings
// memory, which is why each row expects exactly one accepted roll.
const QByteArray kF5Film = hex("00011501" "4e1e500001" "4e1e500002" "8081");

} // namespace

class TestEraseRule : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FMain;

    TRun Import(TSerialPortBase &Port, const TCameraClass &Class, const QString &Word)
    {
        // The class list holds only the class under test, so the import has only that driver's
        // class to choose from.
        TCameraClassList classes({&Class});
        TScriptedPrompts prompts;
        // Two yes answers cover the yes/no questions a run may ask, which is how the prompt row
        // still ends in an erase.
        prompts.YesNoAnswers = {true, true};
        TView view;
        view.DeletionWord = Word;
        TCameraImport import(Port, classes, FMain->db().databaseName(), prompts, view);
        import.SetRetryPauseMsec(0);
        // The import runs on a pool thread while this thread keeps handling events in 20 ms slices
        // until the future finishes, instead of blocking on it.
        QFuture<void> task = QtConcurrent::run([&import] { import.Run(); });
        while (!task.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        TRun run;
        run.Erased = import.Erased();
        run.Interrupted = import.Interrupted();
        run.Accepted = import.RollsAccepted();
        run.Messages = prompts.Shown.join(QStringLiteral("\n"));
        run.Asked = view.Asked;
        return run;
    }

    QVariant Scalar(const QString &SQL)
    {
        QSqlQuery q(FMain->db());
        // An invalid QVariant comes back when the query fails or finds no row, and its toInt() is
        // 0, so a missing film reads as zero.
        return q.exec(SQL) && q.next() ? q.value(0) : QVariant();
    }

private slots:
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        // Runs before every test function and data row, so erase counts and film rows start from a
        // new TestDataDir each time.
        FMain = std::make_unique<TScopedDbConnection>(halvex::openUserFilmDatabase(QStringLiteral("main")));
    }
    void cleanup()
    {
        // Released in the reverse order of init, so the database connection closes before its data
        // directory goes.
        FMain.reset();
        FData.reset();
    }

    void cutOneVRollIsCompletedBeforeTheErase_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("always") << "always";
        QTest::newRow("prompt, answered yes") << "prompt";
    }
    // A download cut inside roll 01-001 keeps 13 of its frames and never
    // erases; the next download completes the roll (without asking) and
    // only then erases.
    void cutOneVRollIsCompletedBeforeTheErase()
    {
        QFETCH(QString, word);
        // Two rolls of 36 and 4 frames, the 40 frames counted after the second run.
        auto emulator = T1VEmulator::FromSpec(QStringLiteral("01-001x36; 01-002x4"));
        T1VEmulator *camera = emulator.get();
        TVirtualSerialPort port(std::move(emulator), QStringLiteral("sim:1V"));
        camera->FailAt(0, 13);
        const TRun cut = Import(port, CameraClassOf<TCamera_1V>(), word);
        QVERIFY(cut.Interrupted);
        QVERIFY(!cut.Erased);
        QCOMPARE(camera->EraseCount(), 0);
        QVERIFY2(cut.Messages.contains(QLatin1String("Roll 01-001 is incomplete: 13 frame(s) were read")),
                 qPrintable(cut.Messages));
        QVERIFY(!cut.Messages.contains(QLatin1String("Do you want to delete")));
        // The 13 frames read before the cut are already stored under 01-001.
        QCOMPARE(Scalar(QStringLiteral("SELECT frame_count FROM films WHERE film_number='01-001'")).toInt(), 13);

        // With -1, -1 the next run reads to the end, as the checks below require.
        camera->FailAt(-1, -1);
        const TRun whole = Import(port, CameraClassOf<TCamera_1V>(), word);
        QVERIFY(!whole.Interrupted);
        QVERIFY(whole.Asked.isEmpty());
        QCOMPARE(whole.Accepted, 2);
        QVERIFY2(whole.Erased, qPrintable(whole.Messages));
        QCOMPARE(camera->EraseCount(), 1);
        QCOMPARE(Scalar(QStringLiteral("SELECT count(*) FROM films")).toInt(), 2);
        QCOMPARE(Scalar(QStringLiteral("SELECT count(*) FROM frames")).toInt(), 40);
        // coalesce counts a NULL incomplete flag as 0, so the sum is 0 only when no film row
        // remains marked incomplete.
        QCOMPARE(Scalar(QStringLiteral("SELECT sum(coalesce(incomplete, 0)) FROM films")).toInt(), 0);
    }

    void fiveEndings_data()
    {
        QTest::addColumn<QByteArray>("memory");
        QTest::addColumn<bool>("erased");
        QTest::addColumn<bool>("interrupted");
        // Each pair of hex digits is one byte, so strlen/2 names the rows 1, 2 and 3 byte(s); all
        // three must erase without interruption.
        for (const char *rest : {"00", "0000", "000000"})
            QTest::addRow("%d byte(s) after the last film", int(strlen(rest) / 2))
                << kF5Film + hex(rest) << true << false;
        // That film is still in the camera, unread.
        QTest::newRow("header above level 5") << kF5Film + hex("0002 1506") + hex("4e1e500001 8081") << false << true;
        QTest::newRow("data ending inside a film") << kF5Film + hex("00021501 4e1e50") << false << true;
    }
    void fiveEndings()
    {
        QFETCH(QByteArray, memory);
        auto emulator = std::make_unique<TF5Emulator>();
        TF5Emulator *camera = emulator.get();
        camera->SetRawMemory(memory);
        TVirtualSerialPort port(std::move(emulator), QStringLiteral("sim:F5"));
        const TRun run = Import(port, CameraClassOf<TCamera_F5>(), QStringLiteral("always"));
        // Every ending keeps the leading film, so one roll is accepted whether or not the run is
        // interrupted.
        QCOMPARE(run.Accepted, 1);
        QTEST(run.Interrupted, "interrupted");
        QTEST(run.Erased, "erased");
        // The emulator's own count must agree: one erase when expected, none otherwise.
        QTEST(camera->EraseCount() == 1, "erased");
        // The interrupted text appears exactly when the run reports an interruption.
        QCOMPARE(run.Messages.contains(QLatin1String(halvex::import_texts::kInterrupted)), run.Interrupted);
    }

    // Erased, the camera answers with one byte: no films, no warning, and
    // nothing to erase.
    void emptiedFiveReportsNoFilms()
    {
        auto emulator = TF5Emulator::FromSpec(QStringLiteral("3x2 4x1"));
        TF5Emulator *camera = emulator.get();
        TVirtualSerialPort port(std::move(emulator), QStringLiteral("sim:F5"));
        // The first run erases, leaving the emulator in the emptied state the second run reads.
        const TRun first = Import(port, CameraClassOf<TCamera_F5>(), QStringLiteral("always"));
        QVERIFY2(first.Erased, qPrintable(first.Messages));
        const TRun empty = Import(port, CameraClassOf<TCamera_F5>(), QStringLiteral("always"));
        QVERIFY(!empty.Interrupted);
        QVERIFY(!empty.Erased);
        QCOMPARE(camera->EraseCount(), 1);
        QVERIFY2(empty.Messages.contains(QLatin1String("No new film records were found.")), qPrintable(empty.Messages));
        QVERIFY2(!empty.Messages.contains(QLatin1String("NOTE")) && !empty.Messages.contains(QLatin1String("WARNING")),
                 qPrintable(empty.Messages));
    }
};

QTEST_MAIN(TestEraseRule)
#include "tst_erase_rule.moc"
