// The embedding run against a scan writer that crashes, hangs or is killed
// mid-write: whatever happens, every scan is either untouched or completely
// embedded, nothing is left behind, and the film counts as embedded only
// after a run that wrote every image.
#include "app/embedding/embed_run.h"
#include "app/library/film_database.h"
#include "app/embedding/film_lock.h"
#include "app/geotag/film_geotag.h"
#include "cameras/camera_class_list.h"
#include "images/exif_metadata.h"
#include "images/image_fixtures.h"
#include "support/exiftool_reader.h"
#include "support/film_rows.h"
#include "support/scripted_prompts.h"
#include "support/standin_scan_writer.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TFault = TStandInScanWriter::TFault;

class TRecordingView : public TEmbedRunView {
public:
    // Holds bare file names, not paths, so tests can compare them with fixed lists whatever the
    // temporary folder is called.
    QStringList Failed; // file names
    // Called with the image index after every image, failed or not. Tests use it to act between
    // images: trying a geotag write, or asking the run to stop.
    std::function<void(int)> OnImageDone;

    void BackupProgress(int, int) override {}
    void Progress(int) override {}
    void ImageDone(int Index, const QString &ImageFilename, const QString &Error) override
    {
        // Only a non-empty error counts as a failure. A successful image reaches the hook without
        // being recorded.
        if (!Error.isEmpty())
            Failed << QFileInfo(ImageFilename).fileName();
        if (OnImageDone)
            OnImageDone(Index);
    }
};

// Returns an empty array when the file cannot be opened. A missing scan then differs from its
// original and is checked as a changed scan.
QByteArray FileBytes(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test gets a fresh database with one film of four titled frames and four scans in a new
// temporary folder. FOriginals records each scan's bytes in the same order as
// FInput.ImageFilenames.
class TestEmbedFaults : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    std::unique_ptr<QTemporaryDir> FScans;
    TCameraClassList FClasses;
    qint64 FFilm = 0;
    TEmbedRunInput FInput;
    // Bytes of each scan as written in init, indexed like FInput.ImageFilenames. A test that
    // deliberately spoils a scan must replace its entry here too.
    QList<QByteArray> FOriginals;

    QSqlDatabase Db() { return FConnection->db(); }

    // Null both when the film row is missing and when sync_date is NULL. The tests treat null as
    // "the film does not count as embedded".
    QVariant SyncDate()
    {
        QSqlQuery query(Db());
        query.exec(QStringLiteral("SELECT sync_date FROM films WHERE id=%1").arg(FFilm));
        return query.next() ? query.value(0) : QVariant();
    }

    // Each scan is its original byte for byte, or holds all it should: the
    // frame's title for libexiv2 and ExifTool, our keyword, and the original
    // pixels. Returns the numbers of the embedded ones.
    QList<int> CheckScans()
    {
        QList<int> embedded;
        for (int i = 0; i < FInput.ImageFilenames.size(); ++i) {
            const QString path = FInput.ImageFilenames.at(i);
            const QByteArray bytes = FileBytes(path);
            // An untouched scan is neither checked nor listed, so the result holds only scans the
            // run really rewrote.
            if (bytes == FOriginals.at(i))
                continue;
            const QString what = QFileInfo(path).fileName();
            // The keyword is checked first: a changed scan without it was left partly written,
            // which is the state these tests must never see.
            if (!halvex::ReadImageKeywords(path).IptcKeywords.contains(QStringLiteral("halvex"))) {
                QTest::qFail(qPrintable(what + QStringLiteral(" changed but is not embedded")), __FILE__, __LINE__);
                return {};
            }
            const TExifToolTags tags = ReadTagsWithExifTool(path);
            // The expected title is "Frame i+1" because init gave frame n the title "Frame n" and
            // paired it with scan n.
            if (tags.Num(QStringLiteral("XMP-dc:Title")) != QStringLiteral("Frame %1").arg(i + 1)) {
                QTest::qFail(qPrintable(what + QStringLiteral(": ExifTool reads no title ") + tags.Error), __FILE__,
                             __LINE__);
                return {};
            }
            // Pixels are compared after decoding, because embedding changes the bytes; a scan Qt
            // cannot decode gives a null image and fails.
            const QImage now(path);
            QImage before;
            before.loadFromData(FOriginals.at(i));
            if (now.isNull() || now != before) {
                QTest::qFail(qPrintable(what + QStringLiteral(": the pixels changed")), __FILE__, __LINE__);
                return {};
            }
            // Numbers are 1-based, so a result of {2, 4} means scan2.tif and scan4.tif.
            embedded << i + 1;
        }
        return embedded;
    }

    // Work copies left beside the scans.
    QStringList LeftOvers() const
    {
        // Work copies are hidden files named like ".scan1.jpg.halvex-<pid>-<suffix>.jpg", so
        // QDir::Hidden is needed for the pattern to find them.
        return QDir(FScans->path()).entryList({QStringLiteral(".*.halvex-*")}, QDir::Files | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        // CheckScans reads every embedded title with ExifTool, so without it no test here can
        // judge a scan.
        if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
            QSKIP("exiftool is needed");
    }

    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("embed_faults"))));
        FFilm = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), 1, QStringLiteral("12"), 400,
                           QStringLiteral("2023-04-01 10:00:00"));
        // Each test gets a fresh folder, so work copies and embedded scans from an earlier test
        // never count.
        FScans = std::make_unique<QTemporaryDir>();
        // Resetting the input keeps frame IDs and file names from piling up across tests.
        FInput = {};
        FInput.FilmID = FFilm;
        FInput.ImageFolder = FScans->path();
        // With backup off no backup folder appears beside the scans, so LeftOvers and CheckScans
        // see only the four scans.
        FInput.Backup = false;
        FOriginals.clear();
        // JPEGs and TIFFs in turn, each written by the scan writer.
        for (int n = 1; n <= 4; ++n) {
            FInput.FrameIDs << qint32(InsertFrame(Db(), FFilm, n,
                                                  {{QStringLiteral("exif_title"), QStringLiteral("Frame %1").arg(n)}}));
            // n odd gives a JPEG and n even a TIFF: scan1.jpg, scan2.tif, scan3.jpg, scan4.tif.
            const QString image =
                FScans->path() + QStringLiteral("/scan%1.%2").arg(n).arg(n % 2 ? QStringLiteral("jpg") : QStringLiteral("tif"));
            QVERIFY(imagefixtures::WriteImage(image, QSize(48, 32)));
            FInput.ImageFilenames << image;
            FOriginals << FileBytes(image);
        }
    }

    void cleanup()
    {
        TStandInScanWriter::Uninstall();
        FConnection.reset();
        FData.reset();
        FScans.reset();
    }

    void faultsLeaveScansWholeAndTheFilmNotEmbedded_data()
    {
        QTest::addColumn<TFault>("fault");
        QTest::newRow("writes half and hangs until the time limit") << TFault::Hang;
        QTest::newRow("writes half and crashes") << TFault::Crash;
        QTest::newRow("dies of SIGBUS") << TFault::Bus;
        QTest::newRow("killed with SIGKILL mid-write") << TFault::Kill;
    }

    // Scans 1 and 3 (the JPEGs) meet the fault; "Ignore" goes on.
    void faultsLeaveScansWholeAndTheFilmNotEmbedded()
    {
        QFETCH(TFault, fault);
        TStandInScanWriter writer;
        writer.Install(fault, QStringLiteral("1 3"));
        TScriptedPrompts prompts;
        // One "Ignore" answer for each of the two faulty scans, so the run goes on to scans 2 and
        // 4.
        prompts.ButtonAnswers = {1, 1};
        TRecordingView view;
        {
            TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
            // The time limit bounds the Hang case: the writer that hangs is given up after 3000 ms
            // instead of blocking the test.
            run.SetTimeLimitMsec(3000);
            run.Run(FInput);
            QCOMPARE(run.Result(), TEmbedRunResult::Incomplete);
            // Two failures and Incomplete rather than Cancelled, because both questions were
            // answered with "Ignore".
            QCOMPARE(run.ImagesFailed(), 2);
        }
        QCOMPARE(view.Failed, (QStringList{"scan1.jpg", "scan3.jpg"}));
        QCOMPARE(prompts.Shown.size(), 2);
        // The TIFFs are fully embedded while the faulted JPEGs are byte for byte their originals.
        QCOMPARE(CheckScans(), (QList<int>{2, 4}));
        QCOMPARE(LeftOvers(), QStringList());
        // sync_date stays NULL after a run with failures, so the film still needs embedding.
        QVERIFY(SyncDate().isNull());

        // The next run with a sound scan writer completes the job.
        TStandInScanWriter::Uninstall();
        // The same prompts and view are reused; no question is expected because nothing fails this
        // time.
        TEmbedRun again(Db().databaseName(), FClasses, prompts, view);
        again.Run(FInput);
        QCOMPARE(again.Result(), TEmbedRunResult::Completed);
        QCOMPARE(CheckScans(), (QList<int>{1, 2, 3, 4}));
        QVERIFY(!SyncDate().isNull());
    }

    // libexiv2 cannot read back an XMP text that begins with an unknown
    // "type=": such a film's scans fail whole, and a film that can be
    // written then is.
    void valuesThatCannotBeReadBackFailEveryScanWhole()
    {
        // Changes the film's developer directly in the database and reports whether the UPDATE
        // succeeded.
        auto setDeveloper = [this](const QString &Developer) {
            QSqlQuery update(Db());
            update.prepare(QStringLiteral("UPDATE films SET developer=? WHERE id=?"));
            update.addBindValue(Developer);
            update.addBindValue(FFilm);
            return update.exec();
        };
        QVERIFY(setDeveloper(QStringLiteral("type=Rodinal")));
        TScriptedPrompts prompts;
        // Four "Ignore" answers, one per scan, since every scan is expected to fail.
        prompts.ButtonAnswers = {1, 1, 1, 1};
        TRecordingView view;
        {
            TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
            run.Run(FInput);
            QCOMPARE(run.Result(), TEmbedRunResult::Incomplete);
        }
        // The TIFFs fail as well as the JPEGs: the value breaks every scan, whatever the file
        // type.
        QCOMPARE(view.Failed, (QStringList{"scan1.jpg", "scan2.tif", "scan3.jpg", "scan4.tif"}));
        QCOMPARE(CheckScans(), QList<int>());
        QCOMPARE(LeftOvers(), QStringList());
        QVERIFY(SyncDate().isNull());

        QVERIFY(setDeveloper(QStringLiteral("Rodinal")));
        TEmbedRun again(Db().databaseName(), FClasses, prompts, view);
        again.Run(FInput);
        QCOMPARE(again.Result(), TEmbedRunResult::Completed);
        QCOMPARE(CheckScans(), (QList<int>{1, 2, 3, 4}));
        // Index 1 is scan2.tif; this checks that a TIFF carries the developer as ExifTool reads
        // it.
        QCOMPARE(ReadTagsWithExifTool(FInput.ImageFilenames.at(1)).Num(QStringLiteral("XMP-AnalogExif:Developer")),
                 QStringLiteral("Rodinal"));
    }

    // A run that was killed left its work copy; the next one removes it,
    // but not those of a run still alive.
    void leftoversOfAKilledRunAreRemoved()
    {
        // The file name carries a process ID. `dead` uses one taken to name no running process,
        // while `alive` uses this test's parent process, which is running.
        const QString dead = FScans->path() + QStringLiteral("/.scan1.jpg.halvex-999999999-AbC123.jpg");
        const QString alive = FScans->path() + QStringLiteral("/.scan1.jpg.halvex-%1-AbC123.jpg").arg(::getppid());
        // Empty files are enough: the run judges them by name only.
        for (const QString &path : {dead, alive}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        TScriptedPrompts prompts;
        TRecordingView view;
        TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
        run.Run(FInput);
        // Clearing leftovers does not stop the run from completing.
        QCOMPARE(run.Result(), TEmbedRunResult::Completed);
        QVERIFY(!QFile::exists(dead));
        QVERIFY(QFile::exists(alive));
        // The run leaves the live copy in place, so the test removes it itself.
        QFile::remove(alive);
    }

    // Esc or closing the error question means "Cancel Import".
    void dismissingTheErrorQuestionStopsTheRun()
    {
        {
            // Scan2 becomes a few bytes that are no TIFF, and FOriginals is updated so CheckScans
            // counts the file as untouched.
            QFile spoilt(FInput.ImageFilenames.at(1));
            QVERIFY(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
            spoilt.write("no TIFF");
            FOriginals[1] = "no TIFF";
        }
        TScriptedPrompts prompts;
        prompts.Dismiss = true;
        TRecordingView view;
        TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
        run.Run(FInput);
        QCOMPARE(run.Result(), TEmbedRunResult::Cancelled);
        // Dismissing the first question stops the run at once, so no second question appears.
        QCOMPARE(prompts.Shown.size(), 1);
        // The question shows the file name, a blank line, then the writer's cause, which is
        // FirstError without its "scan2.tif: " prefix.
        QCOMPARE(prompts.Shown.first(), "Error? Error embedding tags into scan2.tif.\r\n\r\n"
                                            + run.FirstError().mid(QStringLiteral("scan2.tif: ").size()));
        // Only scan1 was written before the failure; scans 3 and 4 were never tried.
        QCOMPARE(CheckScans(), QList<int>{1});
        QVERIFY(SyncDate().isNull());
    }

    // While the run works on the film, a geotag write of it is refused; the
    // lock goes with the run.
    void theRunLocksTheFilmAgainstGeotag()
    {
        // A geotag plan placing the film's first frame on a point. It is written during the run
        // and again afterwards.
        TGeotagPlan plan;
        plan.FilmID = FFilm;
        TGeotagFrame frame;
        frame.FrameID = FInput.FrameIDs.first();
        frame.Match.Outcome = TGeotagOutcome::OnPoint;
        frame.Match.Latitude = 47.5;
        frame.Match.Longitude = 8.5;
        plan.Frames << frame;

        QStringList refusals;
        TScriptedPrompts prompts;
        TRecordingView view;
        // Tries the geotag write after every image while the run is still working, collecting each
        // refusal's message.
        view.OnImageDone = [&](int) {
            try {
                halvex::WriteFilmGeotag(Db(), plan);
            } catch (const EFilmLocked &e) {
                refusals << e.message();
            }
        };
        TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
        run.Run(FInput);
        QCOMPARE(run.Result(), TEmbedRunResult::Completed);
        // Four images, four attempts, four refusals: none got through while the run held the film.
        QCOMPARE(refusals.size(), 4);
        QVERIFY2(refusals.first().startsWith(QStringLiteral("Geotag is not possible now: film %1 is being embedded")
                                                 .arg(FFilm)),
                 qPrintable(refusals.first()));
        QVERIFY(!SyncDate().isNull()); // the frames did not change under the run
        // Once Run has returned the same write goes through. It reports 1 for the plan's single
        // frame and resets the film's sync_date.
        QCOMPARE(halvex::WriteFilmGeotag(Db(), plan), 1);
        QVERIFY(SyncDate().isNull());
    }

    void interruptedRunStopsBetweenImages()
    {
        TScriptedPrompts prompts;
        TRecordingView view;
        TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
        // Index is 0-based, so the stop is asked for after the second image.
        view.OnImageDone = [&](int Index) {
            if (Index == 1)
                run.RequestStop();
        };
        run.Run(FInput);
        QCOMPARE(run.Result(), TEmbedRunResult::Interrupted);
        // Scans 1 and 2 are fully embedded and 3 and 4 untouched: the stop takes effect between
        // images, never inside one.
        QCOMPARE(CheckScans(), (QList<int>{1, 2}));
        QVERIFY(SyncDate().isNull());
    }
};

QTEST_GUILESS_MAIN(TestEmbedFaults)
#include "tst_embed_faults.moc"
