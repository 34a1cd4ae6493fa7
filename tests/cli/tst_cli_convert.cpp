// `halvex-cli convert`: a roll of synthetic camera scans of negatives into
// positives, read back by ExifTool; what exists is kept, a crashing decoder
// costs one frame, the roll's choices stay with the film.
#include "app/library/film_database.h"
#include "support/cli_runner.h"
#include "support/film_rows.h"
#include "support/synthetic_roll.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QtTest>

namespace {

// ExifTool's short value of each tag, in the order asked.
QStringList exifTool(const QString &File, const QStringList &Tags)
{
    // -s3 makes ExifTool print bare values one per line, with no tag names, so the result lines up
    // with Tags by position.
    QStringList args{QStringLiteral("-s3")};
    for (const QString &t : Tags)
        args << QLatin1Char('-') + t;
    QProcess p;
    p.start(QStringLiteral("exiftool"), args << File);
    // The wait lasts up to 60 s; if exiftool is missing or gives no output, the trimmed empty text
    // splits into a list holding one empty string, so comparisons fail instead of indexing past
    // the end.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
}

} // namespace

class TestCliConvert : public QObject {
    Q_OBJECT
private slots:
    // The scans are written once into FScans and shared by every test; each test removes only the
    // Positives folder made from them.
    void initTestCase()
    {
        synthetic::TRollSpec spec;
        // Three frames: two charts in variants 0 and 1 and one photograph; later checks expect
        // files named frame_01 to frame_03.
        spec.Frames = {{synthetic::TScene::Chart, 0}, {synthetic::TScene::Chart, 1}, {synthetic::TScene::Photograph, 0}};
        // The ImageSize check expects the positives at exactly these dimensions, 360x240.
        spec.Width = 360;
        spec.Height = 240;
        FRoll = synthetic::WriteRoll(spec, FScans.path());
    }
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("cli_convert"))));
        // Each test gets a fresh database holding one colour-negative film whose frames 1 to 3 all
        // have sync set to 1.
        FFilm = InsertFilm(Db(), QStringLiteral("LOGGED"), QStringLiteral("F3"), QVariant(), QStringLiteral("1"), 200,
                           QStringLiteral("2026-05-01 10:00:00.000"),
                           {{QStringLiteral("film_type"), QStringLiteral("Colour negative")}});
        for (int n = 1; n <= 3; ++n)
            InsertFrame(Db(), FFilm, n, {{QStringLiteral("sync"), 1}});
        // Positives lies inside the shared scan folder, so leftovers from an earlier test would
        // trigger the "exist already" refusal; removing it gives every test an empty start.
        QDir(Positives()).removeRecursively();
    }
    void cleanup()
    {
        // Teardown runs in the reverse order of init(): the connection goes before the data
        // directory.
        FConnection.reset();
        FData.reset();
    }

    void writesPositivesAndKeepsWhatExists()
    {
        const TCliRun run = runCli({QStringLiteral("convert"), QString::number(FFilm), QStringLiteral("--folder"), FScans.path()});
        QVERIFY2(run.Code == 0, qPrintable(run.Err + run.Out));
        QVERIFY(run.Out.contains(QLatin1String("3 of 3 positives written")));
        const QString first = QDir(Positives()).filePath(QStringLiteral("frame_01.tif"));
        QCOMPARE(exifTool(first, {QStringLiteral("Validate"), QStringLiteral("ProfileDescription"),
                                  QStringLiteral("BitsPerSample"), QStringLiteral("ImageSize")}),
                 QStringList({QStringLiteral("OK"), QStringLiteral("sRGB IEC61966-2.1"), QStringLiteral("16 16 16"),
                              QStringLiteral("360x240")}));
        QSqlQuery stored(Db());
        // The roll's choices are stored against the film: the settings text must name srgb as the
        // space, and a roll base must have been recorded.
        QVERIFY(stored.exec(QStringLiteral("SELECT settings, roll_base FROM negative_settings WHERE film_id = %1").arg(FFilm)));
        QVERIFY(stored.next());
        QVERIFY(stored.value(0).toString().contains(QLatin1String("\"space\":\"srgb\"")));
        QVERIFY(!stored.value(1).isNull());

        // The first positive's modification time is recorded so the refused second run can be
        // shown to have left the file untouched.
        const QDateTime written = QFileInfo(first).lastModified();
        const TCliRun again = runCli({QStringLiteral("convert"), QString::number(FFilm), QStringLiteral("--folder"), FScans.path()});
        // Without --overwrite, existing positives make the command exit 1 and list how many are
        // already there.
        QCOMPARE(again.Code, 1);
        QVERIFY2(again.Err.contains(QLatin1String("3 positives exist already")), qPrintable(again.Err));
        QCOMPARE(QFileInfo(first).lastModified(), written);
        const TCliRun replaced = runCli({QStringLiteral("convert"), QString::number(FFilm), QStringLiteral("--folder"),
                                         FScans.path(), QStringLiteral("--overwrite")});
        QCOMPARE(replaced.Code, 0);
        // --overwrite replaces the files instead of adding to them: the folder still holds exactly
        // 3, hidden files counted.
        QCOMPARE(QDir(Positives()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    void outputChoices_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected"); // ProfileDescription, BitsPerSample
        QTest::newRow("Adobe RGB") << QStringList{QStringLiteral("--space"), QStringLiteral("adobergb")}
                                   << QStringLiteral("frame_02.tif")
                                   << QStringList{QStringLiteral("Compatible with Adobe RGB (1998)"), QStringLiteral("16 16 16")};
        QTest::newRow("ProPhoto") << QStringList{QStringLiteral("--space"), QStringLiteral("prophoto")}
                                  << QStringLiteral("frame_02.tif")
                                  << QStringList{QStringLiteral("ProPhoto RGB"), QStringLiteral("16 16 16")};
        // --bw writes single-channel grey, so BitsPerSample has one value instead of three.
        QTest::newRow("black and white") << QStringList{QStringLiteral("--bw")} << QStringLiteral("frame_02.tif")
                                         << QStringList{QStringLiteral("Grey"), QStringLiteral("16")};
        // JPEG changes the extension to .jpg and drops to 8 bits per sample while keeping sRGB.
        QTest::newRow("JPEG") << QStringList{QStringLiteral("--format"), QStringLiteral("jpeg")}
                              << QStringLiteral("frame_02.jpg")
                              << QStringList{QStringLiteral("sRGB IEC61966-2.1"), QStringLiteral("8")};
    }
    void outputChoices()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        const TCliRun run = runCli(QStringList{QStringLiteral("convert"), QString::number(FFilm), QStringLiteral("--folder"),
                                               FScans.path()} + options);
        QVERIFY2(run.Code == 0, qPrintable(run.Err + run.Out));
        QCOMPARE(exifTool(QDir(Positives()).filePath(file), {QStringLiteral("ProfileDescription"), QStringLiteral("BitsPerSample")}),
                 expected);
    }

    // A scan that brings the decoder down is that frame's failure only, and
    // a roll with a frame missing keeps its scans.
    void crashingDecoderCostsOneFrame()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Naming frame_02.dng in HALVEX_RAW_DECODER_CRASH makes the run report that scan as having
        // crashed the raw decoder, as the output check below expects.
        env.insert(QStringLiteral("HALVEX_RAW_DECODER_CRASH"), QStringLiteral("frame_02.dng"));
        // --switch is passed so the test can show that a roll with a failed frame is not switched
        // over.
        const TCliRun run = runCli({QStringLiteral("convert"), QString::number(FFilm), QStringLiteral("--folder"),
                                    FScans.path(), QStringLiteral("--switch")},
                                   env);
        // Exit 1 marks the failed frame, yet the other two positives are still written.
        QCOMPARE(run.Code, 1);
        QVERIFY2(run.Out.contains(QLatin1String("frame_02.dng: failed: frame_02.dng made the raw decoder crash")),
                 qPrintable(run.Out));
        QCOMPARE(QDir(Positives()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("frame_01.tif"), QStringLiteral("frame_03.tif")}));
        QSqlQuery film(Db());
        QVERIFY(film.exec(QStringLiteral("SELECT sync_folder FROM films WHERE id = %1").arg(FFilm)));
        QVERIFY(film.next());
        // sync_folder stays null, so the film is not pointed at a positives folder that lacks a
        // frame.
        QVERIFY(film.value(0).isNull());
    }

    void switchMakesThePositivesTheRoll()
    {
        const TCliRun run = runCli({QStringLiteral("convert"), QString::number(FFilm), QStringLiteral("--folder"),
                                    FScans.path(), QStringLiteral("--switch")});
        QVERIFY2(run.Code == 0, qPrintable(run.Err + run.Out));
        QSqlQuery film(Db());
        QVERIFY(film.exec(QStringLiteral("SELECT sync_folder, image_file_order FROM films WHERE id = %1").arg(FFilm)));
        QVERIFY(film.next());
        // Canonical paths make the stored folder equal to Positives even when one of them goes
        // through a symlink or is written differently.
        QCOMPARE(QFileInfo(film.value(0).toString()).canonicalFilePath(), QFileInfo(Positives()).canonicalFilePath());
        // The image order is stored as the file names joined by '|' in frame order.
        QCOMPARE(film.value(1).toString(), QStringLiteral("frame_01.tif|frame_02.tif|frame_03.tif"));
        // Each positive carries its frame's data, the digitising camera as the scanner.
        QVERIFY2(run.Out.contains(QLatin1String("carry their frames' data")), qPrintable(run.Out + run.Err));
        QCOMPARE(exifTool(QDir(Positives()).filePath(QStringLiteral("frame_02.tif")),
                          {QStringLiteral("Validate"), QStringLiteral("XMP-AnalogExif:ExposureNumber"),
                           QStringLiteral("XMP-AnalogExif:ScannerMaker"), QStringLiteral("XMP-AnalogExif:Scanner")}),
                 QStringList({QStringLiteral("OK"), QStringLiteral("2"), QStringLiteral("Halvex"),
                              QStringLiteral("Synthetic Light Table")}));
        QSqlQuery scanner(Db());
        QVERIFY(scanner.exec(QStringLiteral("SELECT scanner_maker, scanner_model FROM films WHERE id = %1").arg(FFilm)));
        QVERIFY(scanner.next());
        // The digitising camera's maker is also recorded on the film row as its scanner maker.
        QCOMPARE(scanner.value(0).toString(), QStringLiteral("Halvex"));
    }

    void wrongArguments_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("format") << QStringList{QStringLiteral("--format"), QStringLiteral("png")} << QStringLiteral("unknown format");
        QTest::newRow("space") << QStringList{QStringLiteral("--space"), QStringLiteral("p3")} << QStringLiteral("unknown colour space");
        // Frame 9 lies outside the three-frame roll, so the area given to --base names a frame
        // with no scan.
        QTest::newRow("frame without scan") << QStringList{QStringLiteral("--base"), QStringLiteral("9:1,1,5,5")}
                                            << QStringLiteral("frame 9 has no scan");
        // An area needs four numbers after FRAME:, so two numbers are refused.
        QTest::newRow("area form") << QStringList{QStringLiteral("--neutral"), QStringLiteral("1:1,1")}
                                   << QStringLiteral("is not FRAME:X,Y,W,H");
        // An exposure takes the FRAME=EV form, so a colon between frame and value is refused.
        QTest::newRow("exposure form") << QStringList{QStringLiteral("--exposure"), QStringLiteral("1:+1")}
                                       << QStringLiteral("is not FRAME=EV");
    }
    void wrongArguments()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        const TCliRun run = runCli(QStringList{QStringLiteral("convert"), QString::number(FFilm), QStringLiteral("--folder"),
                                               FScans.path()} + options);
        // Bad arguments give exit code 2 and no Positives folder, because they are checked before
        // anything is written.
        QCOMPARE(run.Code, 2);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        QVERIFY(!QFileInfo::exists(Positives()));
    }

private:
    // This is usable only between init() and cleanup(), while FConnection is set.
    QSqlDatabase Db() { return FConnection->db(); }
    QString Positives() const { return QDir(FScans.path()).filePath(QStringLiteral("Positives")); }

    // The scan folder lives as long as the test object, so it outlasts every test function and is
    // removed when the object is destroyed.
    QTemporaryDir FScans;
    synthetic::TWrittenRoll FRoll;
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    qint64 FFilm = 0;
};

QTEST_GUILESS_MAIN(TestCliConvert)
#include "tst_cli_convert.moc"
