/*
 * Tests TDataFileImport, which offers a file to each driver class in registry order and stores
 * what the claiming driver downloads. The tests check the outcome and message that Import returns
 * for new, repeated, foreign, missing, truncated and refused files. They also check how database
 * errors raised before and after the commit reach the caller, that default rights are written in
 * the film's transaction, and which names DataFilesInFolder lists. TCamera_File<N> is a fake
 * driver: its static IsFilmDataFile claims files whose first line is MARK<N>, and its
 * ImportDataFromFile logs the path it receives in a per-N static list and stores one film.
 */
#include "app/import/data_file_import.h"
#include "app/library/film_database.h"
#include "cameras/camera_class_list.h"
#include "cameras/data_file_fixtures.h"
#include "cameras/test_cameras.h"

using namespace fixtures;

#include <QtTest>

namespace {

// A file-import driver that claims files whose first line is its marker and
// stores one film per claimed file, numbered by the file's second line.
template <int N>
class TCamera_File : public TCamera_Test {
public:
    using TCamera_Test::TCamera_Test;
    // The tag is FILE followed by N, so N=2 gives FILE2, the value later expected both in the
    // returned tag and in films.camera_type_tag.
    static QString GetCameraTypeTag() { return QStringLiteral("FILE%1").arg(N); }
    static QString GetCameraFullName() { return QStringLiteral("File Camera %1").arg(N); }
    static bool SupportsFileImport() { return true; }
    static bool SupportsDirectFilmDownload() { return false; }
    // On a match the path argument is replaced with its absolute form. offersFilesInRegistryOrder
    // passes a relative name and expects Seen to hold the absolute path.
    static bool IsFilmDataFile(QString &FilePath)
    {
        QFile file(FilePath);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // The line is compared after trimming, so a trailing newline or CR still matches. A file
        // that cannot be opened, or is empty, is not claimed.
        if (file.readLine().trimmed() != "MARK" + QByteArray::number(N))
            return false;
        FilePath = QFileInfo(FilePath).absoluteFilePath(); // a corrected path
        return true;
    }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_File<N>>(); }

    bool ImportDataFromFile(const QString &Filename) override
    {
        // The path is recorded before anything is read, so a test can tell which driver was asked
        // to import even when it stores nothing.
        Seen() << Filename;
        QFile file(Filename);
        file.open(QIODevice::ReadOnly);
        // This skips the marker line. The trimmed second line becomes the single film's number, so
        // "MARK2\n17\n" yields film 17.
        file.readLine();
        Films = {{QString::fromLatin1(file.readLine().trimmed())}};
        int downloaded = 0, accepted = 0;
        // The driver's success depends only on the accepted count that DownloadFilmData fills in.
        DownloadFilmData(downloaded, accepted);
        return accepted > 0;
    }
    // The list is a function-local static, giving one list per N that lasts the whole test run and
    // is never cleared.
    static QStringList &Seen()
    {
        static QStringList seen;
        return seen;
    }
};

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // On failure QVERIFY records it and returns from this helper only; the calling test keeps
    // running.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestDataFileImport : public QObject {
    Q_OBJECT
private slots:
    void offersFilesInRegistryOrder();
    void folderListing();
    void databaseErrorIsAnError_data();
    void databaseErrorIsAnError();
    void rejectedFileIsNeverNothingNew();
    void errorAfterCommitKeepsTheFilm();
    void defaultRightsComeWithTheFilm();
};

void TestDataFileImport::offersFilesInRegistryOrder()
{
    TTestFilmDB db;
    QTemporaryDir dir;
    // TCamera_Test imports no files; FILE1 claims MARK1 files; FILE2 claims MARK2.
    const TCameraClassList classes({&CameraClassOf<TCamera_Test>(), &CameraClassOf<TCamera_File<1>>(),
                                    &CameraClassOf<TCamera_File<2>>()});
    TDataFileImport importer(classes, db.db());
    QList<int> added;
    // Collects the ids of added films, so the test can check that exactly one film was stored.
    importer.AfterAddFilm = [&](int id) { added << id; };
    int asked = 0;
    // Declines every overwrite and counts the calls, so the repeated import of one.txt must ask
    // exactly once.
    importer.OnFilmAlreadyExists = [&](const TFilmInfo &, bool &allow) {
        ++asked;
        allow = false;
    };

    writeFile(dir.filePath("one.txt"), "MARK2\n17\n");
    writeFile(dir.filePath("other.txt"), "hello\n");
    // Changes the working directory so that the relative names below resolve inside the temporary
    // folder.
    QDir::setCurrent(dir.path());

    // The tag starts non-empty to show that ImportDataFile overwrites it on success and clears it
    // on failure.
    QString tag = QStringLiteral("stale");
    QVERIFY(importer.ImportDataFile(QStringLiteral("one.txt"), tag));
    QCOMPARE(tag, QStringLiteral("FILE2"));
    QCOMPARE(TCamera_File<2>::Seen(), QStringList{dir.filePath("one.txt")});
    // FILE1 is offered the file before FILE2, but its marker check fails, so it never imports.
    QVERIFY(TCamera_File<1>::Seen().isEmpty());
    QCOMPARE(added.size(), 1);
    QCOMPARE(db.scalar("SELECT camera_type_tag || ':' || film_number FROM films").toString(), QStringLiteral("FILE2:17"));

    // The same file again: recognised, nothing new.
    const TFileImportResult again = importer.Import(QStringLiteral("one.txt"));
    QCOMPARE(again.Outcome, TFileImportOutcome::NotNew);
    QVERIFY(again.CameraTypeTag.isEmpty());
    QCOMPARE(asked, 1);

    // No driver's file: never "nothing new", and the reason travels with it.
    QVERIFY_THROWS_EXCEPTION(ENotFilmData, importer.ImportDataFile(QStringLiteral("other.txt"), tag));
    QVERIFY(tag.isEmpty());
    const TFileImportResult other = importer.Import(QStringLiteral("other.txt"));
    QCOMPARE(other.Outcome, TFileImportOutcome::NotADataFile);
    QVERIFY2(other.Message.contains(QStringLiteral("\u201Chello\u201D")), qPrintable(other.Message));
    // A file that does not exist is also NotADataFile, with a fixed message of its own.
    const TFileImportResult missing = importer.Import(QStringLiteral("missing.txt"));
    QCOMPARE(missing.Outcome, TFileImportOutcome::NotADataFile);
    QCOMPARE(missing.Message, QStringLiteral("there is no such file"));
}

// A database failure while a data file is stored reaches the caller as the
// database's error, never as "nothing new", and leaves no film behind.
void TestDataFileImport::databaseErrorIsAnError_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("name");
    // The real F6 file is split on CRLF into lines, which writeLines later writes back out.
    QFile f6(QStringLiteral(HALVEX_TEST_SOURCE_DIR "/cameras/data/f6/N0012.TXT"));
    QVERIFY(f6.open(QIODevice::ReadOnly));
    QTest::newRow("Nikon F6") << QString::fromUtf8(f6.readAll()).split(QStringLiteral("\r\n")) << "N0012.TXT";
    QTest::newRow("Maxxum 7") << maxxum7File(QStringLiteral("dn1-0012,ISO:100"), {maxxum7Row(1), maxxum7Row(2)})
                              << "m7.txt";
    QTest::newRow("Lumu") << lumuFile(QStringLiteral("400\tPortra\tLeica M6"),
                                      {lumuRow(1, "1/250", "F5.6", "note", "48.8566", "2.3522")})
                          << "lumu.txt";
}

void TestDataFileImport::databaseErrorIsAnError()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, name);
    TestDataDir data;
    TScopedDbConnection db(halvex::openUserFilmDatabase(QStringLiteral("files")));
    QSqlQuery q(db.db());
    // Every insert into frames aborts with SQLite's full-disk message, so storing any film with
    // frames fails inside its transaction.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER full_disk BEFORE INSERT ON frames "
                                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    QVERIFY(writeLines(file, lines));
    const TCameraClassList classes;
    TDataFileImport importer(classes, db.db());
    QString error;
    // An import that ends without throwing is turned into a text naming the outcome number, so the
    // check below fails with a readable message.
    try {
        const TFileImportResult result = importer.Import(file);
        error = QStringLiteral("no error, outcome %1").arg(int(result.Outcome));
    } catch (const EFilmDBError &e) {
        error = e.message();
    }
    QVERIFY2(error.contains(QStringLiteral("database or disk is full")), qPrintable(error));
    // No film row may remain, which shows the film insert was rolled back together with the
    // frames.
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM films")) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

// A recognised file a driver refuses is reported with the driver's reason;
// an F6 file cut after its header stores no empty film that would later
// block the complete file.
void TestDataFileImport::rejectedFileIsNeverNothingNew()
{
    TestDataDir data;
    TScopedDbConnection db(halvex::openUserFilmDatabase(QStringLiteral("files")));
    QFile f6(QStringLiteral(HALVEX_TEST_SOURCE_DIR "/cameras/data/f6/N0012.TXT"));
    QVERIFY(f6.open(QIODevice::ReadOnly));
    const QStringList whole = QString::fromUtf8(f6.readAll()).split(QStringLiteral("\r\n"));
    QTemporaryDir dir;
    // Writes only the first three lines of the file, i.e. its header with no frames.
    QVERIFY(writeLines(dir.filePath("N0012.TXT"), whole.mid(0, 3)));
    const TCameraClassList classes;
    TDataFileImport importer(classes, db.db());
    const TFileImportResult cut = importer.Import(dir.filePath("N0012.TXT"));
    QCOMPARE(cut.Outcome, TFileImportOutcome::Rejected);
    QCOMPARE(cut.Message, QStringLiteral("The file holds no frame that can be read."));
    QString tag;
    try {
        // The same truncated file through ImportDataFile must throw EDataFileRejected, whose
        // message ends with the reason Import returned.
        importer.ImportDataFile(dir.filePath("N0012.TXT"), tag);
        QFAIL("a rejected file is no plain \"not imported\"");
    } catch (const EDataFileRejected &e) {
        QVERIFY(e.message().endsWith(cut.Message));
    }

    // After the complete file is written, importing it gives Imported, so the truncated attempt
    // left no film that would make it count as nothing new.
    QVERIFY(writeLines(dir.filePath("N0012.TXT"), whole));
    const TFileImportResult complete = importer.Import(dir.filePath("N0012.TXT"));
    QCOMPARE(complete.Outcome, TFileImportOutcome::Imported);
    QVERIFY(complete.Message.isEmpty());
}

// An error after the COMMIT (the after-add step) leaves the film stored: the
// file counts as imported and the error is in its message.
void TestDataFileImport::errorAfterCommitKeepsTheFilm()
{
    TestDataDir data;
    TScopedDbConnection db(halvex::openUserFilmDatabase(QStringLiteral("files")));
    QTemporaryDir dir;
    QVERIFY(QFile::copy(QStringLiteral(HALVEX_TEST_SOURCE_DIR "/cameras/data/f6/N0012.TXT"), dir.filePath("N0012.TXT")));
    const TCameraClassList classes;
    TDataFileImport importer(classes, db.db());
    // The error is thrown after the film is committed, so the film stays stored and the error only
    // appears in the message.
    importer.AfterAddFilm = [](int) { throw EFilmDBError(QStringLiteral("database or disk is full")); };
    const TFileImportResult result = importer.Import(dir.filePath("N0012.TXT"));
    QCOMPARE(result.Outcome, TFileImportOutcome::Imported);
    QCOMPARE(result.Message, QStringLiteral("Film 780 was stored, but an error followed: database or disk is full"));
    QSqlQuery q(db.db());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM films")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

// The default rights are written in the film's own transaction: a film whose
// rights cannot be written is not stored at all.
void TestDataFileImport::defaultRightsComeWithTheFilm()
{
    TestDataDir data;
    TScopedDbConnection db(halvex::openUserFilmDatabase(QStringLiteral("files")));
    QSqlQuery q(db.db());
    QTemporaryDir dir;
    const QStringList good = lumuFile(QStringLiteral("400\tPortra\tLeica M6"),
                                      {lumuRow(1, "1/250", "F5.6", "note", "48.8566", "2.3522")});
    QVERIFY(writeLines(dir.filePath("a.txt"), good));
    QVERIFY(writeLines(dir.filePath("b.txt"), QStringList(good).replaceInStrings("Portra", "Ektar")));
    const TCameraClassList classes;
    TDataFileImport importer(classes, db.db());
    // Only the author is set. The other rights are empty strings, which are expected to be stored
    // as '' rather than NULL.
    importer.DefaultRights = TDefaultRights{QStringLiteral("Ann"), QString(), QString(), QString()};
    QCOMPARE(importer.Import(dir.filePath("a.txt")).Outcome, TFileImportOutcome::Imported);
    QVERIFY(q.exec(QStringLiteral("SELECT exif_author_name, exif_copyright_notice IS NULL FROM frames")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Ann"));
    QCOMPARE(q.value(1).toInt(), 0); // '' rather than NULL

    // The trigger fires when exif_author_name is updated, so writing the rights fails after the
    // frames were inserted.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER full_disk BEFORE UPDATE OF exif_author_name ON frames "
                                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    // b.txt differs from a.txt only in Portra being replaced by Ektar. Its import must throw, and
    // no film numbered Ektar may remain.
    QVERIFY_THROWS_EXCEPTION(EFilmDBError, importer.Import(dir.filePath("b.txt")));
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM films WHERE film_number='Ektar'")) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void TestDataFileImport::folderListing()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("b.txt"), "");
    writeFile(dir.filePath("a.TXT"), "");
    writeFile(dir.filePath(".hidden.txt"), "");
    writeFile(dir.filePath("c.dat"), "");
    writeFile(dir.filePath("roll.json"), "");
    writeFile(dir.filePath("rolls.xml"), "");
    QDir(dir.path()).mkdir("sub");
    writeFile(dir.filePath("sub/d.txt"), "");
    // A folder with a .txt name, which must not be listed.
    QDir(dir.path()).mkdir("e.txt"); // a folder, not a file

    QStringList names;
    for (const QString &path : TDataFileImport::DataFilesInFolder(dir.path()))
        names << QFileInfo(path).fileName();
    // Expected: only top-level .txt files, matched case-insensitively, plus the .json and .xml
    // names, in name order. The hidden file, the .dat file, the subfolder's contents and the
    // folder are left out.
    QCOMPARE(names, (QStringList{"a.TXT", "b.txt", "roll.json", "rolls.xml"}));
    // A folder that does not exist yields an empty list rather than an error.
    QVERIFY(TDataFileImport::DataFilesInFolder(dir.filePath("nowhere")).isEmpty());
}

// A GUI-less main is enough, since no widget is created.
QTEST_GUILESS_MAIN(TestDataFileImport)
#include "tst_data_file_import.moc"
