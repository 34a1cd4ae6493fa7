// The embedding run over a roll of real JPEG files through the real scan writer:
// error answers, progress, backup and the embedded state of the film.
#include "app/embedding/embed_run.h"
#include "images/scan_writer_client.h"
#include "app/library/film_database.h"
#include "cameras/camera_class_list.h"
#include "images/exif_embedder.h"
#include "images/exif_metadata.h"
#include "images/image_fixtures.h"
#include "support/film_rows.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records what the run reports to its view: every progress percentage, the names of failed scans,
// how many images were reported and the latest backup count.
class TRecordingView : public TEmbedRunView {
public:
    QList<int> ProgressValues;
    QStringList Failed; // file names
    int Done = 0;
    int BackupDone = 0;

    // Keeps only the latest count of copied files; the total is ignored.
    void BackupProgress(int Done_, int) override { BackupDone = Done_; }
    void Progress(int Percent) override { ProgressValues << Percent; }
    void ImageDone(int, const QString &ImageFilename, const QString &Error) override
    {
        // Counts every reported image, failed or not, so after a cancel it shows how far the run
        // got.
        ++Done;
        if (!Error.isEmpty())
            Failed << QFileInfo(ImageFilename).fileName();
    }
};

// SHA-1 of the file's bytes, or an empty array when it cannot be opened.
QByteArray Digest(const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// A scan counts as embedded when its IPTC keywords include "halvex".
bool Embedded(const QString &Path)
{
    return halvex::ReadImageKeywords(Path).IptcKeywords.contains(QStringLiteral("halvex"));
}

QByteArray Bytes(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A sidecar another program made: a rating only.
const QByteArray kRatedSidecar =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"5\"/>"
    "</rdf:RDF></x:xmpmeta>\n";

// A property of a sidecar as libexiv2 reads it; empty when missing.
QString SidecarValue(const QString &Path, const char *Key)
{
    // Empty result for a missing or empty file, XMP that does not parse, or a missing key.
    const QByteArray bytes = Bytes(Path);
    Exiv2::XmpData data;
    if (bytes.isEmpty() || Exiv2::XmpParser::decode(data, bytes.toStdString()) != 0)
        return {};
    const auto it = data.findKey(Exiv2::XmpKey(Key));
    if (it == data.end())
        return {};
    // Language-alternative values such as dc:title hold one text per language; only the
    // "x-default" one is returned, or empty if there is none.
    if (const auto *langAlt = dynamic_cast<const Exiv2::LangAltValue *>(&it->value()))
        return QString::fromStdString(langAlt->value_.count("x-default") ? langAlt->value_.at("x-default") : "");
    return QString::fromStdString(it->toString());
}

// Start of the error question as the scripted prompts record it: the kind of box, then the message
// text.
const QString kErrorPrefix = QStringLiteral("Error? Error embedding tags into ");

} // namespace

// Each test starts from a fresh database holding one film of 36 titled frames and 36 JPEG scans,
// paired by position in FInput.
class TestEmbedRun : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    std::unique_ptr<QTemporaryDir> FScans;
    TCameraClassList FClasses;
    qint64 FFilm = 0;
    TEmbedRunInput FInput;

    QSqlDatabase Db() { return FConnection->db(); }

    // The column name is placed into the SQL text, so the same helper reads sync_date and
    // embed_date.
    QVariant SyncDate(const char *Column = "sync_date")
    {
        QSqlQuery query(Db());
        query.exec(QStringLiteral("SELECT %1 FROM films WHERE id=%2").arg(QLatin1String(Column)).arg(FFilm));
        return query.next() ? query.value(0) : QVariant();
    }

    // Replaces image Number (1-based) with a file libexiv2 cannot read.
    void Spoil(int Number)
    {
        // The path stays in the input, so the run still tries this image and meets a file libexiv2
        // cannot read.
        QFile file(FInput.ImageFilenames.at(Number - 1));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("this is no JPEG");
    }

    // Puts a camera file made by the test in the place of image Number (1-based).
    QString UseCameraFile(int Number, const QString &Name)
    {
        const QString path = FScans->filePath(Name);
        // The JPEG is removed first, so the folder keeps exactly one file per frame.
        QFile::remove(FInput.ImageFilenames.at(Number - 1));
        const bool made = Name.endsWith(QLatin1String(".dng")) ? imagefixtures::WriteDng(path, QSize(24, 16))
                                                               : imagefixtures::WriteRawWithPreview(path, QSize(32, 24));
        FInput.ImageFilenames[Number - 1] = path;
        // An empty result means the fixture could not be written, though the input already points
        // at the new path.
        return made ? path : QString();
    }

    QString BackupFolder() const
    {
        // The backup folder lies inside the image folder, so every test's backups vanish with its
        // temporary folder.
        return FInput.ImageFolder + QLatin1Char('/') + QLatin1String(TEmbedRun::kBackupFolderName);
    }

private slots:
    void initTestCase()
    {
        if (halvex::TScanWriterClient::Locate().isEmpty())
            QSKIP("the scan writer is not built");
    }

    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("embed_run"))));
        FFilm = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), 1, QStringLiteral("12"), 400,
                           QStringLiteral("2023-04-01 10:00:00"));
        FScans = std::make_unique<QTemporaryDir>();
        FInput = {};
        FInput.FilmID = FFilm;
        FInput.ImageFolder = FScans->path();
        FInput.Backup = false;
        for (int n = 1; n <= 36; ++n) {
            FInput.FrameIDs << qint32(InsertFrame(Db(), FFilm, n,
                                                  {{QStringLiteral("exif_title"), QStringLiteral("Frame %1").arg(n)}}));
            // Two-digit numbers, e.g. n = 5 gives "scan05.jpg", which the tests name directly.
            const QString image = FScans->path() + QStringLiteral("/scan%1.jpg").arg(n, 2, 10, QLatin1Char('0'));
            QVERIFY(imagefixtures::WriteImage(image, QSize(24, 16)));
            FInput.ImageFilenames << image;
        }
    }

    void cleanup()
    {
        FConnection.reset();
        FData.reset();
        FScans.reset();
    }

    void errorAnswers_data()
    {
        QTest::addColumn<int>("answer"); // 0 "Cancel Import", 1 "Ignore", 2 "Ignore All Errors"
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("embedded");
        QTest::addColumn<bool>("finished"); // every image was tried
        // With "Ignore" both errors ask and 36 - 2 = 34 scans are embedded. "Ignore All Errors"
        // asks once. "Cancel Import" stops at image 5, leaving 1 to 4.
        QTest::newRow("Ignore") << 1 << 2 << 34 << true;
        QTest::newRow("Ignore All Errors") << 2 << 1 << 34 << true;
        QTest::newRow("Cancel Import") << 0 << 1 << 4 << false;
    }

    // Images 5 and 9 cannot be written: the film never counts as embedded.
    void errorAnswers()
    {
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(int, embedded);
        QFETCH(bool, finished);
        Spoil(5);
        Spoil(9);
        TScriptedPrompts prompts;
        // Two answers are ready, but only "Ignore" uses the second one.
        prompts.ButtonAnswers = {answer, answer};
        TRecordingView view;
        TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
        run.Run(FInput);

        // A run that tried every image but had failures is Incomplete; a cancelled one is
        // Cancelled.
        QCOMPARE(run.Result(), finished ? TEmbedRunResult::Incomplete : TEmbedRunResult::Cancelled);
        QCOMPARE(run.ImagesEmbedded(), embedded);
        QCOMPARE(prompts.Shown.size(), questions);
        // The question and the summary name the cause the writer gave.
        const QString cause = run.FirstError().mid(QStringLiteral("scan05.jpg: ").size());
        QVERIFY(run.FirstError().startsWith(QStringLiteral("scan05.jpg: ")));
        QVERIFY(!cause.isEmpty());
        QCOMPARE(prompts.Shown.value(0), kErrorPrefix + QStringLiteral("scan05.jpg.\r\n\r\n") + cause);
        QVERIFY(SyncDate().isNull());
        QVERIFY(SyncDate("embed_date").isNull()); // never embedded completely
        for (int n = 1; n <= 36; ++n) {
            // Expected embedded: every image except 5 and 9, and after a cancel only those before
            // 5. For example n = 7 with "Cancel Import" gives false.
            const bool expected = n != 5 && n != 9 && (finished || n < 5);
            QVERIFY2(Embedded(FInput.ImageFilenames.at(n - 1)) == expected, qPrintable(QString::number(n)));
        }
        if (finished) {
            QCOMPARE(view.Failed, (QStringList{"scan05.jpg", "scan09.jpg"}));
            // 37 values: 0 before any image, then one per image. Entry 18 follows image 18 of 36,
            // which is 50.
            QCOMPARE(view.ProgressValues.size(), 37); // 0, then one per image
            QCOMPARE(view.ProgressValues.value(18), 50);
            QCOMPARE(view.ProgressValues.last(), 100);
        } else {
            // Images 1 to 5 were reported, the fifth with its error, and then the run stopped.
            QCOMPARE(view.Done, 5);
        }
    }

    void eachImageGetsItsFrame()
    {
        TScriptedPrompts prompts;
        TRecordingView view;
        // After the swap, list position 0 holds scan02.jpg, so frame 1 must go to scan02.
        std::swap(FInput.ImageFilenames[0], FInput.ImageFilenames[1]); // a reordered roll
        TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
        run.Run(FInput);
        QCOMPARE(run.Result(), TEmbedRunResult::Completed);
        QVERIFY(prompts.Shown.isEmpty());
        // Image i carries frame i's title whatever its name.
        auto titleOf = [](const QString &path) {
            // Reads the IPTC object name, which carries the frame's title.
            auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
            image->readMetadata();
            return QString::fromStdString(
                image->iptcData().findKey(Exiv2::IptcKey("Iptc.Application2.ObjectName"))->toString());
        };
        QCOMPARE(titleOf(FScans->path() + QStringLiteral("/scan02.jpg")), QStringLiteral("Frame 1"));
        QCOMPARE(titleOf(FScans->path() + QStringLiteral("/scan01.jpg")), QStringLiteral("Frame 2"));
        QCOMPARE(titleOf(FScans->path() + QStringLiteral("/scan36.jpg")), QStringLiteral("Frame 36"));
    }

    void backup_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void backup()
    {
        QFETCH(bool, enabled);
        QList<QByteArray> untouched;
        // Digests taken before the run, to prove the backups are the untouched files.
        for (const QString &image : std::as_const(FInput.ImageFilenames))
            untouched << Digest(image);
        FInput.Backup = enabled;
        TScriptedPrompts prompts;
        TRecordingView view;
        TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
        run.Run(FInput);
        QCOMPARE(run.Result(), TEmbedRunResult::Completed);
        // The backup folder exists only when backup is on.
        QCOMPARE(QFileInfo::exists(BackupFolder()), enabled);
        if (!enabled)
            return;
        QCOMPARE(run.ImagesBackedUp(), 36);
        for (int i = 0; i < 36; ++i) {
            const QString name = QFileInfo(FInput.ImageFilenames.at(i)).fileName();
            QCOMPARE(Digest(BackupFolder() + QLatin1Char('/') + name), untouched.at(i));
            // The scan itself was rewritten, so only the backup keeps the old bytes.
            QVERIFY(Digest(FInput.ImageFilenames.at(i)) != untouched.at(i));
        }
        // Exactly 36 files, hidden ones included, so no partial or temporary copy was left.
        QCOMPARE(QDir(BackupFolder()).entryList(QDir::Files | QDir::Hidden).size(), 36);

        // A second run keeps the first copies: the untouched files.
        TEmbedRun again(Db().databaseName(), FClasses, prompts, view);
        again.Run(FInput);
        QCOMPARE(again.Result(), TEmbedRunResult::Completed);
        // The second run copies nothing, since a backup that exists is kept even though the scans
        // have changed since.
        QCOMPARE(again.ImagesBackedUp(), 0);
        for (int i = 0; i < 36; ++i) {
            const QString name = QFileInfo(FInput.ImageFilenames.at(i)).fileName();
            QCOMPARE(Digest(BackupFolder() + QLatin1Char('/') + name), untouched.at(i));
        }
    }

    // Raw files get their frame in a sidecar of the chosen name (an
    // existing one updated, backed up first) and are never written; a DNG
    // is written like a TIFF.
    void cameraScans_data()
    {
        QTest::addColumn<int>("naming");
        QTest::newRow("name.ext.xmp") << int(halvex::TSidecarNaming::NameExtXmp);
        QTest::newRow("name.xmp") << int(halvex::TSidecarNaming::NameXmp);
    }
    void cameraScans()
    {
        QFETCH(int, naming);
        FInput.SidecarNaming = halvex::TSidecarNaming(naming);
        // Position 2 is a raw file with another program's sidecar, 3 a raw file without one
        // (upper-case extension), and 4 a DNG.
        const QString rated = UseCameraFile(2, QStringLiteral("scan02.nef"));
        const QString fresh = UseCameraFile(3, QStringLiteral("scan03.NEF"));
        const QString dng = UseCameraFile(4, QStringLiteral("scan04.dng"));
        QVERIFY(!rated.isEmpty() && !fresh.isEmpty() && !dng.isEmpty());
        // The sidecar path follows the chosen naming, so both rows check the same cases.
        const QString ratedSidecar = halvex::SidecarPath(rated, FInput.SidecarNaming);
        const QString freshSidecar = halvex::SidecarPath(fresh, FInput.SidecarNaming);
        QFile file(ratedSidecar);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kRatedSidecar);
        file.close();
        const QByteArray ratedRaw = Bytes(rated);
        const QByteArray freshRaw = Bytes(fresh);
        const QByteArray dngBefore = Bytes(dng);

        FInput.Backup = true;
        TScriptedPrompts prompts;
        TRecordingView view;
        TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
        run.Run(FInput);
        QCOMPARE(run.Result(), TEmbedRunResult::Completed);
        QVERIFY(prompts.Shown.isEmpty());
        QVERIFY(!SyncDate().isNull());
        // The last embedding is remembered with the same time.
        QCOMPARE(SyncDate("embed_date"), SyncDate());

        QCOMPARE(Bytes(rated), ratedRaw);
        QCOMPARE(Bytes(fresh), freshRaw);
        QCOMPARE(SidecarValue(ratedSidecar, "Xmp.dc.title"), QStringLiteral("Frame 2"));
        // The rating written by the other program survives, so the sidecar was updated rather than
        // replaced.
        QCOMPARE(SidecarValue(ratedSidecar, "Xmp.xmp.Rating"), QStringLiteral("5"));
        QCOMPARE(SidecarValue(freshSidecar, "Xmp.dc.title"), QStringLiteral("Frame 3"));
        QVERIFY(Embedded(dng));

        // The backup holds what the run changed as it was: no raw file.
        QStringList backedUp = QDir(BackupFolder()).entryList(QDir::Files | QDir::Hidden);
        // 35 = 33 JPEGs + the DNG + the existing sidecar. The raw files are not copied and the new
        // sidecar had no earlier state.
        QCOMPARE(backedUp.size(), 35);
        QCOMPARE(Bytes(BackupFolder() + QLatin1Char('/') + QFileInfo(ratedSidecar).fileName()), kRatedSidecar);
        QCOMPARE(Bytes(BackupFolder() + QStringLiteral("/scan04.dng")), dngBefore);
        QVERIFY(!backedUp.contains(QStringLiteral("scan02.nef")));
    }

    // A sidecar that cannot be updated is an image error like any other.
    void brokenSidecarAsks()
    {
        // Image 5 becomes a CR2 whose sidecar holds text that is no XMP.
        const QString raw = UseCameraFile(5, QStringLiteral("scan05.cr2"));
        const QString sidecar = halvex::SidecarPath(raw, halvex::TSidecarNaming::NameExtXmp);
        QFile file(sidecar);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not XMP");
        file.close();
        TScriptedPrompts prompts;
        prompts.ButtonAnswers = {1}; // "Ignore"
        TRecordingView view;
        TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
        run.Run(FInput);
        QCOMPARE(run.Result(), TEmbedRunResult::Incomplete);
        QCOMPARE(prompts.Shown.size(), 1);
        QVERIFY2(prompts.Shown.first().startsWith(kErrorPrefix + QStringLiteral("scan05.cr2.\r\n\r\n"))
                     && prompts.Shown.first().contains(QStringLiteral("is not XMP")),
                 qPrintable(prompts.Shown.first()));
        QCOMPARE(view.Failed, QStringList{QStringLiteral("scan05.cr2")});
        // The broken sidecar is left exactly as it was.
        QCOMPARE(Bytes(sidecar), QByteArray("not XMP"));
        // The other 35 scans are embedded even though this one failed.
        QCOMPARE(run.ImagesEmbedded(), 35);
    }

    // An earlier backup stopped after ten images (one copy differs from the
    // image now, a partial copy is left): the rest is copied, nothing replaced.
    void halfFinishedBackupIsCompleted()
    {
        // A backup of the first ten images is made by hand, as an earlier stopped run would have
        // left it.
        QVERIFY(QDir().mkpath(BackupFolder()));
        for (int i = 0; i < 10; ++i)
            QVERIFY(QFile::copy(FInput.ImageFilenames.at(i),
                                BackupFolder() + QLatin1Char('/') + QFileInfo(FInput.ImageFilenames.at(i)).fileName()));
        const QString earlier = BackupFolder() + QStringLiteral("/scan03.jpg");
        QFile::remove(earlier);
        // Scan03's copy is replaced by a green image, so its digest differs from the current scan.
        QVERIFY(imagefixtures::WriteImage(earlier, QSize(24, 16), Qt::green));
        const QByteArray earlierDigest = Digest(earlier);
        {
            // A hidden partial copy of scan11, as a copy cut short would leave it.
            QFile partial(BackupFolder() + QStringLiteral("/.scan11.jpg.partial"));
            QVERIFY(partial.open(QIODevice::WriteOnly));
            partial.write("cut short");
        }
        const QByteArray untouched11 = Digest(FInput.ImageFilenames.at(10));

        FInput.Backup = true;
        TScriptedPrompts prompts;
        TRecordingView view;
        TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
        run.Run(FInput);
        QCOMPARE(run.Result(), TEmbedRunResult::Completed);
        // 36 - 10 = 26 copied; the ten existing copies are kept.
        QCOMPARE(run.ImagesBackedUp(), 26);
        // The differing copy of scan03 is not replaced.
        QCOMPARE(Digest(earlier), earlierDigest);
        // Scan11 gets a full, untouched copy instead of the partial one.
        QCOMPARE(Digest(BackupFolder() + QStringLiteral("/scan11.jpg")), untouched11);
        // 36 files, hidden ones included, so the partial copy is gone.
        QCOMPARE(QDir(BackupFolder()).entryList(QDir::Files | QDir::Hidden).size(), 36);
    }

    void failedBackupAsks_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }

    void failedBackupAsks()
    {
        QFETCH(bool, goOn);
        { // a file where the folder should be
            // A plain file at the backup folder's path makes creating the folder fail.
            QFile blocker(BackupFolder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        FInput.Backup = true;
        TScriptedPrompts prompts;
        // The single Yes/No answer decides whether the run goes on without a backup.
        prompts.YesNoAnswers = {goOn};
        TRecordingView view;
        TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
        run.Run(FInput);
        QCOMPARE(prompts.Shown,
                 QStringList{QStringLiteral("Confirmation? Images could not be backed up: Cannot create the folder "
                                            "\"%1\".\r\n\r\nDo you want to synchronize without the backup?\r\n\r\n"
                                            "Note: image backup can be turned off in Preferences")
                                 .arg(BackupFolder())});
        QCOMPARE(run.Result(), goOn ? TEmbedRunResult::Completed : TEmbedRunResult::BackupDeclined);
        QCOMPARE(run.BackupError(), QStringLiteral("Cannot create the folder \"%1\".").arg(BackupFolder()));
        // The scans are written only when the user chose to go on.
        QCOMPARE(Embedded(FInput.ImageFilenames.first()), goOn);
        QCOMPARE(SyncDate().isNull(), !goOn);
    }

    void nothingIsWrittenWhenTheRunCannotStart_data()
    {
        QTest::addColumn<bool>("missingWriter");
        QTest::addColumn<int>("images");
        QTest::addColumn<QString>("message");
        QTest::newRow("scan writer missing") << true << 36
                                       << "Error: Cannot find a program component. Please reinstall program.";
        QTest::newRow("one image too few")
            << false << 35
            << "Error: The film has 36 included frames but the image folder holds 35 images: exclude the frames "
               "without a scan, or choose another folder.";
    }

    void nothingIsWrittenWhenTheRunCannotStart()
    {
        QFETCH(bool, missingWriter);
        QFETCH(int, images);
        QFETCH(QString, message);
        // Pointing the writer's variable at a path that does not exist makes the run unable to
        // find the writer.
        if (missingWriter)
            qputenv(halvex::TScanWriterClient::kProgramVariable, QByteArray("/nonexistent/halvex-scan-writer"));
        // Dropping the last scan leaves 35 images for 36 included frames.
        FInput.ImageFilenames = FInput.ImageFilenames.mid(0, images);
        // Backup is on to show that not even the backup folder is made before the run gives up.
        FInput.Backup = true;
        TScriptedPrompts prompts;
        TRecordingView view;
        TEmbedRun run(Db().databaseName(), FClasses, prompts, view);
        run.Run(FInput);
        // The variable is cleared before any check, because a failed check returns at once and
        // would leave it set for later tests.
        qunsetenv(halvex::TScanWriterClient::kProgramVariable);
        QCOMPARE(run.Result(), TEmbedRunResult::Failed);
        QCOMPARE(prompts.Shown, QStringList{message});
        // The run stopped before backing up, writing scans or changing the film row.
        QVERIFY(!QFileInfo::exists(BackupFolder()));
        QVERIFY(!Embedded(FInput.ImageFilenames.first()));
        QVERIFY(SyncDate().isNull());
    }
};

QTEST_GUILESS_MAIN(TestEmbedRun)
#include "tst_embed_run.moc"
