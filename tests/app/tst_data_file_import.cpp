/*
 * Tests TDataFileImport in two parts: offering one file to a registry of driver classes, and
 * listing the data files in a folder. TCamera_File<N> claims a file only when its first line is
 * its marker. It stores one film numbered by the file's second line and logs each path it imported
 * in a list kept per N, so a test can see which class received the file. The first test names
 * files relative to the current directory, which it sets to the temporary folder.
 */
#include "app/data_file_import.h"
#include "cameras/camera_class_list.h"
#include "cameras/test_cameras.h"

#include <QtTest>

namespace {

// A file-import driver that claims files whose first line is its marker and
// stores one film per claimed file, numbered by the file's second line.
template <int N>
class TCamera_File : public TCamera_Test {
public:
    using TCamera_Test::TCamera_Test;
    static QString GetCameraTypeTag() { return QStringLiteral("FILE%1").arg(N); }
    static QString GetCameraFullName() { return QStringLiteral("File Camera %1").arg(N); }
    static bool SupportsFileImport() { return true; }
    static bool SupportsDirectFilmDownload() { return false; }
    // On a match the path is rewritten to its absolute form. The test passes "one.txt" and expects
    // Seen() to hold dir.filePath("one.txt"), so the corrected path is what reaches
    // ImportDataFromFile.
    static bool IsFilmDataFile(QString &FilePath)
    {
        QFile file(FilePath);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // For N = 2 the first line must trim to "MARK2". "MARK1" or "hello" return false, and so
        // does a file that cannot be opened, which is how missing.txt is declined.
        if (file.readLine().trimmed() != "MARK" + QByteArray::number(N))
            return false;
        FilePath = QFileInfo(FilePath).absoluteFilePath(); // a corrected path
        return true;
    }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_File<N>>(); }

    // Replaces Films with one film and stores it through the inherited DownloadFilmData. It
    // returns true only when the writer accepted the film, so a film the writer refuses gives
    // false.
    bool ImportDataFromFile(const QString &Filename) override
    {
        Seen() << Filename;
        QFile file(Filename);
        file.open(QIODevice::ReadOnly);
        file.readLine();
        Films = {{QString::fromLatin1(file.readLine().trimmed())}};
        int downloaded = 0, accepted = 0;
        DownloadFilmData(downloaded, accepted);
        return accepted > 0;
    }
    // This is a function-local static, so there is one list per instantiation. It is never cleared
    // and lasts for the whole test run.
    static QStringList &Seen()
    {
        static QStringList seen;
        return seen;
    }
};

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // On failure QVERIFY records it and returns from this helper only. The file is closed when f
    // goes out of scope.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestDataFileImport : public QObject {
    Q_OBJECT
private slots:
    void offersFilesInRegistryOrder();
    void folderListing();
};

void TestDataFileImport::offersFilesInRegistryOrder()
{
    TTestFilmDB db;
    QTemporaryDir dir;
    // TCamera_Test imports no files; FILE1 claims MARK1 files; FILE2 claims MARK2.
    const TCameraClassList classes({&CameraClassOf<TCamera_Test>(), &CameraClassOf<TCamera_File<1>>(),
                                    &CameraClassOf<TCamera_File<2>>()});
    // The registry order is the order checked here: TCamera_Test is skipped, FILE1 declines, and
    // FILE2 claims.
    TDataFileImport importer(classes, db.db());
    QList<int> added;
    importer.AfterAddFilm = [&](int id) { added << id; };
    int asked = 0;
    // Refusing every duplicate means the second import of one.txt must ask exactly once and store
    // nothing.
    importer.OnFilmAlreadyExists = [&](const TFilmInfo &, bool &allow) {
        ++asked;
        allow = false;
    };

    writeFile(dir.filePath("one.txt"), "MARK2\n17\n");
    writeFile(dir.filePath("other.txt"), "hello\n");
    QDir::setCurrent(dir.path());

    QString tag = QStringLiteral("stale");
    QVERIFY(importer.ImportDataFile(QStringLiteral("one.txt"), tag));
    QCOMPARE(tag, QStringLiteral("FILE2"));
    QCOMPARE(TCamera_File<2>::Seen(), QStringList{dir.filePath("one.txt")});
    QVERIFY(TCamera_File<1>::Seen().isEmpty());
    QCOMPARE(added.size(), 1);
    // || is SQLite's concatenation, and scalar reads the first row only.
    QCOMPARE(db.scalar("SELECT camera_type_tag || ':' || film_number FROM films").toString(), QStringLiteral("FILE2:17"));

    // The same file again: recognised, nothing new.
    const TFileImportResult again = importer.Import(QStringLiteral("one.txt"));
    QCOMPARE(again.Outcome, TFileImportOutcome::NotNew);
    QVERIFY(again.CameraTypeTag.isEmpty());
    QCOMPARE(asked, 1);

    // other.txt has no marker, so no class claims it.
    QVERIFY(!importer.ImportDataFile(QStringLiteral("other.txt"), tag));
    QVERIFY(tag.isEmpty());
    QCOMPARE(importer.Import(QStringLiteral("other.txt")).Outcome, TFileImportOutcome::NotADataFile);
    // A file that does not exist gives the same outcome as an unclaimed one.
    QCOMPARE(importer.Import(QStringLiteral("missing.txt")).Outcome, TFileImportOutcome::NotADataFile);
}

void TestDataFileImport::folderListing()
{
    QTemporaryDir dir;
    // Empty contents are enough, because the listing only looks at names and entry types.
    writeFile(dir.filePath("b.txt"), "");
    writeFile(dir.filePath("a.TXT"), "");
    // The hidden file, c.dat, sub/d.txt in a subfolder and the folder e.txt are all expected to be
    // left out. a.TXT is kept, so the extension match ignores case.
    writeFile(dir.filePath(".hidden.txt"), "");
    writeFile(dir.filePath("c.dat"), "");
    QDir(dir.path()).mkdir("sub");
    writeFile(dir.filePath("sub/d.txt"), "");
    QDir(dir.path()).mkdir("e.txt"); // a folder, not a file

    QStringList names;
    for (const QString &path : TDataFileImport::DataFilesInFolder(dir.path()))
        names << QFileInfo(path).fileName();
    // The list is compared in order, so a.TXT must come before b.txt.
    QCOMPARE(names, (QStringList{"a.TXT", "b.txt"}));
    // A folder that does not exist gives an empty list rather than an error.
    QVERIFY(TDataFileImport::DataFilesInFolder(dir.filePath("nowhere")).isEmpty());
}

QTEST_GUILESS_MAIN(TestDataFileImport)
#include "tst_data_file_import.moc"
