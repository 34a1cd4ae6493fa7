// A camera import run on a pool task against the F100 emulator behind the
// adapter port, with the window replaced by a recording view.
#include "app/import/camera_import.h"
#include "app/library/film_database.h"
#include "app/import/import_summary.h"
#include "app/adapter_port.h"
#include "cameras/camera_class_list.h"
#include "cameras/film_writer.h"
#include "cameras/drivers/f100/f100_emulator.h"
#include "emulators/emulator_registry.h"
#include "emulators/virtual_port.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"

#include <QSqlQuery>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

namespace {

// Records each call with the thread it came on.
class TRecordingView : public TCameraImportView {
public:
    // Every view call in the order it came.
    QStringList Calls;
    // Set once any call arrives off the application thread; the import runs on a pool thread, and
    // the tests expect every view call to come back to the UI thread.
    bool OffUIThread = false;
    // The deletion preference returned to the import; tests use "never", "always" and "prompt".
    QString DeletionWord = QStringLiteral("never");
    // Answer to the overwrite question; false means a duplicate film is skipped.
    bool Overwrite = false;
    // Default rights for the import; empty unless a test sets them.
    std::optional<TDefaultRights> Rights;
    // Called with each progress step (on the UI thread).
    std::function<void(int Done)> OnProgress;

    void Note(const QString &call)
    {
        Calls << call;
        if (QThread::currentThread() != qApp->thread())
            OffUIThread = true;
    }
    void ImportStarting() override { Note(QStringLiteral("starting")); }
    void DownloadStarting() override { Note(QStringLiteral("download")); }
    void DownloadEnded() override { Note(QStringLiteral("ended")); }
    void ProgressStart() override { Note(QStringLiteral("progress start")); }
    // The percent goes through QString::arg, so 25.0 reads "progress 25".
    void Progress(double Percent, int Done, int) override
    {
        Note(QStringLiteral("progress %1").arg(Percent));
        if (OnProgress)
            OnProgress(Done);
    }
    void ProgressComplete() override { Note(QStringLiteral("progress complete")); }
    bool AskFilmOverwrite(const TFilmInfo &FilmInfo) override
    {
        Note(QStringLiteral("exists %1").arg(FilmInfo.FilmNumber));
        return Overwrite;
    }
    std::optional<TDefaultRights> DefaultRights() override
    {
        Note(QStringLiteral("rights"));
        return Rights;
    }
    // Not noted, so it never appears in Calls.
    QString FilmDataDeletionWord() override { return DeletionWord; }
    void ImportFinished(const QString &CameraTypeTag) override { Note(QStringLiteral("finished ") + CameraTypeTag); }
    void ImportRestored() override { Note(QStringLiteral("restored")); }
};

// A driver whose download reports progress and then ends as a test says.
class TCamera_Scripted : public TCameraBase {
public:
    // Success and Interrupted return true, Failure returns false, Error throws EFilmDBError.
    enum class TEnd { Success, Failure, Error, Interrupted };
    // Static, so every driver instance the import creates sees the test's settings; tests that
    // change them put them back, mostly through qScopeGuard.
    static inline TEnd End = TEnd::Success;
    static inline bool DeleteWorks = true;
    // Number of DeleteFilmData calls, that is, erase attempts.
    static inline int Erases = 0;
    static inline QString Message;
    // Copied into FFilmsAbandoned as the number of films the download gave up.
    static inline int Abandons = 0;
    // Films stored through the writer are copies of part of each film.
    static inline bool PartialCopies = false;
    // Films stored through the writer, one progress step after each.
    static inline int Films = 0;

    explicit TCamera_Scripted(TSerialPortBase *APort) : TCameraBase(APort) {}
    static QString GetCameraTypeTag() { return QStringLiteral("SCRIPTED"); }
    static QString GetCameraFullName() { return QStringLiteral("Scripted Camera"); }
    static QString GetCameraManufacturerName() { return QStringLiteral("Test"); }
    static QString GetCameraShortName() { return QStringLiteral("SC"); }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_Scripted>(); }
    bool Probe() override { return true; }
    // Two modes: with Films > 0, films are stored through a TFilmWriter; otherwise fixed progress
    // is reported and the download ends as End says.
    bool DownloadFilmData(int &RollsDownloaded, int &RollsAccepted) override
    {
        if (Films > 0) {
            TFilmWriter writer(*this);
            for (int i = 1; i <= Films; ++i) {
                // Every film offered counts as downloaded, stored or not.
                ++RollsDownloaded;
                // The third argument says whether this copy is whole; a film the writer will not
                // store, such as a skipped duplicate, is passed over.
                if (!writer.ShouldStore(QString(), QString::number(i), !PartialCopies))
                    continue;
                writer.BeginFilm({{QStringLiteral("film_number"), QString::number(i)}});
                writer.AddFrame({{QStringLiteral("shutter_speed_text"), QStringLiteral("1/125")}});
                // Marks the stored film as an incomplete copy.
                if (PartialCopies)
                    writer.MarkIncomplete();
                writer.CommitFilm();
                // Progress comes after each commit, so a cancel made while film 2 is reported
                // lands after film 2 is stored.
                OnFilmDataDownloadProgress(i, Films);
            }
            // Accepted films are only those the writer stored.
            RollsAccepted = writer.FilmsStored();
            return true;
        }
        // Steps 0, 1, 3 and 4 of 4 give the view "progress start", "progress 25", "progress 75"
        // and "progress complete".
        OnFilmDataDownloadProgressStart(0, 4);
        OnFilmDataDownloadProgress(1, 4);
        OnFilmDataDownloadProgress(3, 4);
        OnFilmDataDownloadProgressComplete(4, 4);
        RollsDownloaded = 4;
        RollsAccepted = 0;
        FFilmsAbandoned = Abandons;
        // The throw comes before the message and the interrupted flag are set.
        if (End == TEnd::Error)
            throw EFilmDBError(QStringLiteral("disk I/O error"));
        FLastErrorMessage = Message;
        FLastFilmDataDownloadInterrupted = End == TEnd::Interrupted;
        return End != TEnd::Failure;
    }
    bool DeleteFilmData() override
    {
        ++Erases;
        return DeleteWorks;
    }
    QString GetExtraAfterImportPrompt() override { return QStringLiteral(" [extra]"); }
    void FillImageDetails(const QSqlRecord &, const QSqlRecord &, QStringList &) override {}
};

// -1 when the query fails, so a broken library never looks like an empty one.
int CountFilms(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT count(*) FROM films")) && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestCameraImport : public QObject {
    Q_OBJECT

    void RunImport(TCameraImport &import)
    {
        // Run goes to a pool thread; QTRY_VERIFY_WITH_TIMEOUT processes events on this thread
        // while it polls, so calls queued to the UI thread are delivered while waiting, for up to
        // 60 s.
        QFuture<void> task = QtConcurrent::run([&import] { import.Run(); });
        QTRY_VERIFY_WITH_TIMEOUT(task.isFinished(), 60000);
    }

private slots:
    void initTestCase()
    {
        qputenv("HALVEX_SIM_WIRE_TIMING", "0");
        // The adapter port is built from this setting; tests that switch to "sim:ECHO" put it back
        // to "sim:F100".
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:F100");
        halvex::RegisterEmulator(QStringLiteral("F100"), [](const QString &) -> std::unique_ptr<TCameraEmulator> {
            // The spec matches the films added back later with Make(5, 3) and Make(6, 2), which
            // hold 5 frames in all.
            return TF100Emulator::FromSpec(QStringLiteral("5x3 6x2"));
        });
    }

    // The whole conversation: every view call on the UI thread in order,
    // two films stored, the camera erased without a question ("always"),
    // and a second run meeting both films as duplicates.
    void downloadStoreEraseThenDuplicates()
    {
        TestDataDir data;
        TScopedDbConnection main(halvex::openUserFilmDatabase(QStringLiteral("main")));
        TCameraClassList classes;
        TAdapterPort port;
        TScriptedPrompts prompts;
        TRecordingView view;
        view.DeletionWord = QStringLiteral("always");
        view.Rights = TDefaultRights{QStringLiteral("Ann"), QStringLiteral("(c) Ann"), QString(), QString()};
        // The import gets the database name, not the connection, and opens its own on the task.
        TCameraImport import(port, classes, main.db().databaseName(), prompts, view);
        import.SetRetryPauseMsec(0);
        RunImport(import);

        QVERIFY(!view.OffUIThread);
        // The F100 counts its films as it stores them (the total comes only at the end).
        QCOMPARE(view.Calls, (QStringList{"starting", "download", "rights", "progress 0", "progress 0", "ended",
                                          "finished F100", "restored"}));
        QCOMPARE(import.RollsDownloaded(), 2);
        QCOMPARE(import.RollsAccepted(), 2);
        QCOMPARE(CountFilms(main.db()), 2);
        // The rights came with each film's own transaction, on the task's connection.
        QSqlQuery rights(main.db());
        QVERIFY(rights.exec(QStringLiteral("SELECT count(*) FROM frames WHERE exif_author_name='Ann' AND "
                                           "exif_copyright_notice='(c) Ann' AND exif_credit_line=''")));
        QVERIFY(rights.next());
        // 3 + 2 frames, each carrying the default rights.
        QCOMPARE(rights.value(0).toInt(), 5);
        QCOMPARE(prompts.Shown.size(), 1);
        QVERIFY(prompts.Shown[0].startsWith("Information: Import was completed. 2 new film records were imported. "
                                            "They hold 5 frames.\r\n\r\nIMPORTANT: please disconnect"));
        // The port was built from "sim:F100", so its emulator is the F100 registered in
        // initTestCase.
        auto &camera = static_cast<TF100Emulator &>(port.SimulatedPort()->Emulator());
        // One erase, with no question, because the preference is "always".
        QCOMPARE(camera.EraseCount(), 1);

        // The same films again: the camera was erased, so put them back.
        camera.AddFilm(TF100Film::Make(5, 3));
        camera.AddFilm(TF100Film::Make(6, 2));
        view.Calls.clear();
        // "never" keeps the second run from erasing, so the erase count stays 1.
        view.DeletionWord = QStringLiteral("never");
        prompts.Shown.clear();
        TCameraImport again(port, classes, main.db().databaseName(), prompts, view);
        again.SetRetryPauseMsec(0);
        RunImport(again);
        // Overwrite is false, so both duplicates are asked about and skipped.
        QVERIFY(view.Calls.contains("exists 5"));
        QVERIFY(view.Calls.contains("exists 6"));
        QCOMPARE(CountFilms(main.db()), 2);
        QCOMPARE(camera.EraseCount(), 1);
        QCOMPARE(prompts.Shown.size(), 1);
        QVERIFY(prompts.Shown[0].startsWith(
            "Information: Import was completed. No new film records were found. Your camera storage contains 2 "
            "previously imported films. These film records are remaining in your camera."));
    }

    // Progress reaches the window in percent; how the download ended decides
    // what the user is told, and the camera is erased only after a "Yes".
    void downloadEndings_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("deleteWorks");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("finishedTag");
        // The driver's extra text followed by the disconnect advice ends each summary after a
        // complete download.
        const QString extra = " [extra]" + QString::fromLatin1(halvex::import_texts::kDisconnectCamera);
        // One box: the summary, the question, what No means, the driver's note.
        const QString ask = "Confirmation? Import was completed. No new film records were found.\r\n\r\nYour camera "
                            "storage contains 4 film rolls. Do you want to delete this data? This will help free "
                            "more storage.\r\n\r\nNo keeps the film data in your camera." + extra;
        QTest::newRow("yes, erased") << int(TCamera_Scripted::TEnd::Success) << true << true
                                     << QStringList{ask, "Information: Film data has been deleted from your "
                                                         "Scripted Camera." + extra}
                                     << "SCRIPTED";
        QTest::newRow("yes, erase fails")
            << int(TCamera_Scripted::TEnd::Success) << true << false
            << QStringList{ask, "Warning: Film data could not be deleted. Please power cycle your camera and "
                                "try again."}
            << "SCRIPTED";
        QTest::newRow("no") << int(TCamera_Scripted::TEnd::Success) << false << true
                            << QStringList{ask}
                            << "SCRIPTED";
        // A failed download gives no camera tag, so the view gets "finished " with nothing after
        // it.
        QTest::newRow("download fails")
            << int(TCamera_Scripted::TEnd::Failure) << true << true
            << QStringList{"Warning: Film data could not be downloaded. Please power cycle your camera and try "
                           "again."}
            << "";
        QTest::newRow("download raises")
            << int(TCamera_Scripted::TEnd::Error) << true << true
            << QStringList{"Error: There was an error while importing film data.\r\n\r\ndisk I/O error"} << "";
    }
    void downloadEndings()
    {
        // Cleared first because the driver's message is static and shared across tests.
        TCamera_Scripted::Message.clear();
        QFETCH(int, end);
        QFETCH(bool, answerYes);
        QFETCH(bool, deleteWorks);
        QFETCH(QStringList, shown);
        QFETCH(QString, finishedTag);
        TCamera_Scripted::End = TCamera_Scripted::TEnd(end);
        TCamera_Scripted::DeleteWorks = deleteWorks;
        // The scripted driver needs a port but never uses the emulator, so any simulated port
        // serves.
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:ECHO");
        // Puts the setting back even when a compare returns early.
        auto restore = qScopeGuard([] { qputenv(TAdapterPort::EnvironmentVariable(), "sim:F100"); });
        TestDataDir data;
        TScopedDbConnection main(halvex::openUserFilmDatabase(QStringLiteral("main")));
        TCameraClassList classes({&CameraClassOf<TCamera_Scripted>()});
        TAdapterPort port;
        TScriptedPrompts prompts;
        // The single scripted Yes/No answer goes to the deletion question.
        prompts.YesNoAnswers = {answerYes};
        TRecordingView view;
        view.DeletionWord = QStringLiteral("prompt");
        TCameraImport import(port, classes, main.db().databaseName(), prompts, view);
        RunImport(import);
        // "finished" and "restored" come after the download ends, whatever the ending.
        QCOMPARE(view.Calls, (QStringList{"starting", "download", "rights", "progress start", "progress 25",
                                          "progress 75", "progress complete", "ended", "finished " + finishedTag,
                                          "restored"}));
        QCOMPARE(prompts.Shown, shown);
    }

    // A failed or cut-off download is never followed by an erase, with any
    // preference and any answer, and the driver's reason reaches the user.
    void brokenDownloadNeverErases_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("shown");
        const QString P = QStringLiteral("\r\n\r\n");
        const QString failed = "Warning: Film data could not be downloaded. Please power cycle your camera and "
                               "try again." + P + "The film data could not be read.";
        const QString cut = "Information: Import was completed." + P +
                            QString::fromLatin1(halvex::import_texts::kInterrupted) + P +
                            " No new film records were found." + P + "The film data could not be read." + P +
                            QString::fromLatin1(halvex::import_texts::kDataRemains) + " [extra]" +
                            QString::fromLatin1(halvex::import_texts::kDisconnectCamera);
        // Three preferences times two endings: six rows, all with the same expected box.
        for (const char *word : {"prompt", "always", "never"}) {
            QTest::addRow("failed, %s", word) << int(TCamera_Scripted::TEnd::Failure) << word << QStringList{failed};
            QTest::addRow("interrupted, %s", word)
                << int(TCamera_Scripted::TEnd::Interrupted) << word << QStringList{cut};
        }
    }
    void brokenDownloadNeverErases()
    {
        QFETCH(int, end);
        QFETCH(QString, word);
        QFETCH(QStringList, shown);
        TCamera_Scripted::End = TCamera_Scripted::TEnd(end);
        TCamera_Scripted::Erases = 0;
        // The driver's reason, which must appear in both the failure and the interrupted text.
        TCamera_Scripted::Message = QStringLiteral("The film data could not be read.");
        auto restore = qScopeGuard([] {
            qputenv(TAdapterPort::EnvironmentVariable(), "sim:F100");
            TCamera_Scripted::Message.clear();
            TCamera_Scripted::End = TCamera_Scripted::TEnd::Success;
        });
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:ECHO");
        TestDataDir data;
        TScopedDbConnection main(halvex::openUserFilmDatabase(QStringLiteral("main")));
        TCameraClassList classes({&CameraClassOf<TCamera_Scripted>()});
        TAdapterPort port;
        TScriptedPrompts prompts;
        // A Yes is ready, so any deletion question would lead to an erase; none may be asked.
        prompts.YesNoAnswers = {true};
        TRecordingView view;
        view.DeletionWord = word;
        TCameraImport import(port, classes, main.db().databaseName(), prompts, view);
        RunImport(import);
        QCOMPARE(prompts.Shown, shown);
        QCOMPARE(TCamera_Scripted::Erases, 0);
        QVERIFY(!import.DeletionPromptShown());
        QVERIFY(!import.Erased());
    }

    // A complete download that gave films up: the camera is neither erased
    // nor offered to be, whatever the preference, and the summary says why.
    void abandonedFilmsKeepTheCamera_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("erases");
        QTest::addColumn<bool>("asked");
        // Only "prompt" and "always" could erase, so only they are checked.
        QTest::newRow("prompt") << "prompt" << QList<bool>{true} << 0 << false;
        QTest::newRow("always") << "always" << QList<bool>{true} << 0 << false;
    }
    void abandonedFilmsKeepTheCamera()
    {
        QFETCH(QString, word);
        QFETCH(QList<bool>, answers);
        TCamera_Scripted::End = TCamera_Scripted::TEnd::Success;
        TCamera_Scripted::DeleteWorks = true;
        TCamera_Scripted::Erases = 0;
        // One abandoned film is enough to keep the camera.
        TCamera_Scripted::Abandons = 1;
        auto restore = qScopeGuard([] {
            qputenv(TAdapterPort::EnvironmentVariable(), "sim:F100");
            TCamera_Scripted::Abandons = 0;
        });
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:ECHO");
        TestDataDir data;
        TScopedDbConnection main(halvex::openUserFilmDatabase(QStringLiteral("main")));
        TCameraClassList classes({&CameraClassOf<TCamera_Scripted>()});
        TAdapterPort port;
        TScriptedPrompts prompts;
        prompts.YesNoAnswers = answers;
        TRecordingView view;
        view.DeletionWord = word;
        TCameraImport import(port, classes, main.db().databaseName(), prompts, view);
        RunImport(import);
        QTEST(TCamera_Scripted::Erases, "erases");
        QTEST(import.DeletionPromptShown(), "asked");
        // The count comes from the driver's FFilmsAbandoned.
        QCOMPARE(import.FilmsAbandoned(), 1);
        QVERIFY(!prompts.Shown.isEmpty());
        // The summary names the film not stored and says the data remains in the camera.
        QVERIFY(prompts.Shown[0].contains(halvex::import_texts::FilmsNotStored(1)));
        QVERIFY(prompts.Shown[0].contains(QLatin1String(halvex::import_texts::kDataRemains)));
    }

    // Films stored incomplete keep the camera; so does skipping them as
    // duplicates while the library holds them incomplete; once a download
    // stores them whole (replacing the copies without asking) the camera
    // is erased.
    void incompleteFilmsKeepTheCameraUntilStoredWhole_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("always") << "always";
        QTest::newRow("prompt, answered yes") << "prompt";
    }
    void incompleteFilmsKeepTheCameraUntilStoredWhole()
    {
        QFETCH(QString, word);
        // Two films per download, first stored as incomplete copies.
        TCamera_Scripted::Films = 2;
        TCamera_Scripted::PartialCopies = true;
        TCamera_Scripted::Erases = 0;
        auto restore = qScopeGuard([] {
            qputenv(TAdapterPort::EnvironmentVariable(), "sim:F100");
            TCamera_Scripted::Films = 0;
            TCamera_Scripted::PartialCopies = false;
        });
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:ECHO");
        TestDataDir data;
        TScopedDbConnection main(halvex::openUserFilmDatabase(QStringLiteral("main")));
        TCameraClassList classes({&CameraClassOf<TCamera_Scripted>()});
        TAdapterPort port;
        // Each run uses fresh prompts and view but the same library and port; it answers Yes twice
        // and returns how many films were left incomplete.
        const auto importOnce = [&](QStringList &Shown, QStringList &Calls) {
            TScriptedPrompts prompts;
            prompts.YesNoAnswers = {true, true};
            TRecordingView view;
            view.DeletionWord = word;
            TCameraImport import(port, classes, main.db().databaseName(), prompts, view);
            import.SetRetryPauseMsec(0);
            RunImport(import);
            Shown = prompts.Shown;
            Calls = view.Calls;
            return import.FilmsLeftIncomplete();
        };
        QStringList shown, calls;
        // First run: both films stored incomplete, no erase, and the summary says so.
        QCOMPARE(importOnce(shown, calls), 2);
        QCOMPARE(TCamera_Scripted::Erases, 0);
        QVERIFY2(shown.join(QLatin1Char('|')).contains(halvex::import_texts::FilmsIncomplete(2)),
                 qPrintable(shown.join(QLatin1Char('|'))));

        // Incomplete again: asked like any duplicate, skipped, still kept.
        QCOMPARE(importOnce(shown, calls), 2);
        QVERIFY(calls.contains(QStringLiteral("exists 1")));
        QCOMPARE(TCamera_Scripted::Erases, 0);

        // Whole copies now: they replace the incomplete ones without an "exists" question, and the
        // camera is erased once.
        TCamera_Scripted::PartialCopies = false;
        QCOMPARE(importOnce(shown, calls), 0);
        QVERIFY2(!calls.join(QLatin1Char(',')).contains(QLatin1String("exists")), qPrintable(calls.join(QLatin1Char(','))));
        QCOMPARE(TCamera_Scripted::Erases, 1);
        QSqlQuery q(main.db());
        // coalesce counts a missing flag as 0, so a sum of 0 means no film is marked incomplete.
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), sum(coalesce(incomplete, 0)) FROM films")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        QCOMPARE(q.value(1).toInt(), 0);
    }

    // Cancel between films: the films stored before it stay and are counted,
    // the summary says so, and the camera is neither erased nor offered to be.
    void cancelStopsBetweenFilms()
    {
        // Four films, so the cancel after film 2 leaves two unstored.
        TCamera_Scripted::Films = 4;
        TCamera_Scripted::Erases = 0;
        auto restore = qScopeGuard([] {
            qputenv(TAdapterPort::EnvironmentVariable(), "sim:F100");
            TCamera_Scripted::Films = 0;
        });
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:ECHO");
        TestDataDir data;
        TScopedDbConnection main(halvex::openUserFilmDatabase(QStringLiteral("main")));
        TCameraClassList classes({&CameraClassOf<TCamera_Scripted>()});
        TAdapterPort port;
        TScriptedPrompts prompts;
        prompts.YesNoAnswers = {true, true};
        TRecordingView view;
        view.DeletionWord = QStringLiteral("prompt");
        TCameraImport import(port, classes, main.db().databaseName(), prompts, view);
        import.SetRetryPauseMsec(0);
        // The user presses Cancel while the second film is reported.
        view.OnProgress = [&import](int Done) {
            if (Done == 2)
                import.RequestCancel();
        };
        RunImport(import);
        QCOMPARE(import.Result(), TCameraImportResult::Cancelled);
        // The two films stored before the cancel stay in the library.
        QCOMPARE(CountFilms(main.db()), 2);
        QCOMPARE(import.RollsAccepted(), 2);
        QCOMPARE(prompts.Shown, QStringList{"Information: " + halvex::import_texts::ImportCancelled(2)});
        QVERIFY(!import.DeletionPromptShown());
        QCOMPARE(TCamera_Scripted::Erases, 0);
        QVERIFY(view.Calls.contains("finished SCRIPTED"));
        // The window is restored last, after the import has finished.
        QCOMPARE(view.Calls.last(), QStringLiteral("restored"));
        QSqlQuery frames(main.db());
        // Counts films whose frame_count differs from their stored frames; 0 means no stored film
        // was cut short by the cancel.
        QVERIFY(frames.exec(QStringLiteral("SELECT count(*) FROM films f WHERE frame_count <> "
                                           "(SELECT count(*) FROM frames WHERE film_id=f.id)")));
        QVERIFY(frames.next());
        QCOMPARE(frames.value(0).toInt(), 0);
    }

    // No adapter: the detection message, and the window restored without a
    // film list refresh (it was never emptied).
    void noAdapter()
    {
        TestDataDir data;
        TScopedDbConnection main(halvex::openUserFilmDatabase(QStringLiteral("main")));
        // With this setting the port finds no adapter, as the expected message shows.
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:NO_SUCH_CAMERA");
        auto restore = qScopeGuard([] { qputenv(TAdapterPort::EnvironmentVariable(), "sim:F100"); });
        TCameraClassList classes;
        TAdapterPort port;
        TScriptedPrompts prompts;
        TRecordingView view;
        TCameraImport import(port, classes, main.db().databaseName(), prompts, view);
        RunImport(import);
        // Only "starting" and "restored": no download calls and no film list refresh.
        QCOMPARE(view.Calls, (QStringList{"starting", "restored"}));
        QCOMPARE(prompts.Shown.size(), 1);
        QVERIFY(prompts.Shown[0].startsWith("Error: No Halvex camera adapters found."));
    }

    // The library cannot be opened for the import: the error is told and the
    // window comes back.
    void libraryMissing()
    {
        TestDataDir data;
        TCameraClassList classes;
        TAdapterPort port;
        TScriptedPrompts prompts;
        TRecordingView view;
        // A database path in the test's data directory that no test created.
        TCameraImport import(port, classes, data.path() + QStringLiteral("/missing.db"), prompts, view);
        RunImport(import);
        QCOMPARE(view.Calls, (QStringList{"starting", "restored"}));
        QCOMPARE(prompts.Shown.size(), 1);
        // The generic import error, followed by the reason after the blank line.
        QVERIFY(prompts.Shown[0].startsWith("Error: There was an error while importing film data.\r\n\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestCameraImport)
#include "tst_camera_import.moc"
