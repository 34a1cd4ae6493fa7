/*
 * Runs `halvex-cli import` on one folder holding Maxxum 7, Maxxum 9 and Lumu text files plus an
 * unrelated note. Each known file must become one film of its own camera tag, and a second run
 * must add nothing. A further test runs `download` with the adapter port unset and
 * HALVEX_REMOVABLE_ROOTS pointing at a card folder laid out with ID0001/DATA0001 and NEXTAREA; it
 * expects the DM7 file to be stored as one film. All results are read back from filmdata.db in the
 * test data directory.
 */
#include "support/cli_runner.h"
#include "support/library_query.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// `halvex-cli import` on a folder of Maxxum 7, Maxxum 9 and Lumu files: each
// becomes a film of its own camera, and a second run adds nothing.
class TestMaxxumLumuCliImport : public QObject {
    Q_OBJECT
private slots:
    void folderOfThreeKindsImportsOnce();
    void cardDownloadNeedsNoAdapter();
};

namespace {

// Counts success only when at least one byte is written, so passing empty text would make the
// calling QVERIFY fail.
bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0;
}

// tag -> "film number:frame count" of every film in the library, sorted.
QStringList libraryFilms(const QString &dbPath)
{
    // A correlated subquery counts each film's frames. The rows are ordered by camera tag only,
    // which is stable here because each tag has exactly one film.
    return libraryColumn(dbPath, QStringLiteral("SELECT camera_type_tag || ' ' || film_number || ':' || "
                                                "(SELECT count(*) FROM frames WHERE film_id=films.id) FROM films "
                                                "ORDER BY camera_type_tag"));
}

} // namespace

void TestMaxxumLumuCliImport::folderOfThreeKindsImportsOnce()
{
    TestDataDir data;
    QTemporaryDir folder;
    // Two tab-separated frame rows follow the heading line, matching the frame count 2 expected
    // for M7D 0012.
    QVERIFY(writeText(folder.filePath(QStringLiteral("DN000012.txt")),
                      QStringLiteral("dn1-0012,ISO:100\r\nheadings\r\n"
                                     "1\t250\t5.6\t50/1.4\t+0.7\tP\tMulti\t-\t16/4/12\t9:05\r\n"
                                     "2\t125\t8\t50/1.4\t0.0\tA\tSpot\t-\t16/4/12\t9:10\r\n")));
    QString m9 = QStringLiteral("DNO-0034\r\nheadings\r\n");
    // QString::arg replaces every %1, so each row sets both the frame number and the last digit of
    // the time. Frame 3, for example, gives 14:03.
    for (int frame = 1; frame <= 3; ++frame)
        m9 += QStringLiteral("%1\t60\t4\t35/4\t0.0\tP\tMulti\tS\t-\t-\tSingle\toff\t\t-\t400\t-\t-\t2004/7/1\t14:0%1\r\n")
                  .arg(frame);
    QVERIFY(writeText(folder.filePath(QStringLiteral("DNO-0034.txt")), m9));
    QVERIFY(writeText(folder.filePath(QStringLiteral("roll.txt")),
                      QStringLiteral("LUMU\nFilm speed,Film name,Camera name\n400\tPortra\tLeica M6\nheadings\n"
                                     "1\t1/250\tF5.6\t2023/5/20\t18:01\t\"note\"\t48.85\t2.35\tPont Neuf\tParis\tFrance\n")));
    // Not a known logbook format. The import must still exit with code 0, so unrecognised text
    // files are passed over rather than failing the run.
    QVERIFY(writeText(folder.filePath(QStringLiteral("notes.txt")), QStringLiteral("shopping list\n")));

    const TCliRun first = runCli({QStringLiteral("import"), folder.path()});
    QVERIFY2(first.Code == 0, qPrintable(first.Out + first.Err));
    QVERIFY2(first.Out.contains(QStringLiteral("imported as Minolta DM7")), qPrintable(first.Out));
    QVERIFY2(first.Out.contains(QStringLiteral("imported as Minolta DM9")), qPrintable(first.Out));
    QVERIFY2(first.Out.contains(QStringLiteral("imported as Lumu Data")), qPrintable(first.Out));
    const QString dbPath = data.path() + QStringLiteral("/filmdata.db");
    // Each tag comes with its number and frame count. The Lumu film carries its film name, Portra,
    // where the others carry a number.
    const QStringList films{QStringLiteral("LUMU Portra:1"), QStringLiteral("M7D 0012:2"), QStringLiteral("M9D 0034:3")};
    QCOMPARE(libraryFilms(dbPath), films);

    const TCliRun second = runCli({QStringLiteral("import"), folder.path()});
    QVERIFY2(second.Code == 0, qPrintable(second.Out + second.Err));
    QVERIFY2(second.Out.contains(QStringLiteral("imported: 0,")), qPrintable(second.Out));
    QCOMPARE(libraryFilms(dbPath), films);
}

// A Minolta user has a card reader, not a camera adapter.
void TestMaxxumLumuCliImport::cardDownloadNeedsNoAdapter()
{
    TestDataDir data;
    QTemporaryDir reader;
    const QString card = reader.filePath(QStringLiteral("card"));
    // The card root holds the ID0001/DATA0001 folder and an empty NEXTAREA file; the DM7 file sits
    // inside DATA0001.
    QVERIFY(QDir().mkpath(card + QStringLiteral("/ID0001/DATA0001")));
    QVERIFY(QFile(card + QStringLiteral("/NEXTAREA")).open(QIODevice::WriteOnly));
    QVERIFY(writeText(card + QStringLiteral("/ID0001/DATA0001/DN000012.txt"),
                      QStringLiteral("dn1-0012,ISO:100\r\nheadings\r\n"
                                     "1\t250\t5.6\t50/1.4\t+0.7\tP\tMulti\t-\t16/4/12\t9:05\r\n")));
    // With the adapter port unset, download can only find the film through the removable roots.
    qunsetenv("HALVEX_ADAPTER_PORT");
    qputenv("HALVEX_REMOVABLE_ROOTS", card.toLocal8Bit());

    const TCliRun run = runCli({QStringLiteral("download")});
    // The variable is cleared before any QVERIFY. A failing check returns at once, and this order
    // keeps the variable from leaking into later tests.
    qunsetenv("HALVEX_REMOVABLE_ROOTS");
    QVERIFY2(run.Code == 0, qPrintable(run.Out + run.Err));
    QVERIFY2(run.Out.contains(QStringLiteral("Minolta DM7")), qPrintable(run.Out));
    QVERIFY2(run.Out.contains(QStringLiteral("Films stored: 1")), qPrintable(run.Out));
    QCOMPARE(libraryFilms(data.path() + QStringLiteral("/filmdata.db")), QStringList{QStringLiteral("M7D 0012:1")});
}

QTEST_GUILESS_MAIN(TestMaxxumLumuCliImport)
#include "tst_maxxum_lumu_import.moc"
