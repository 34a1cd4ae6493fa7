// `halvex-cli export`: the window's roll table from the command line, to a
// file or standard output, and a clear failure for every wrong input.
#include "app/library/film_database.h"
#include "app/library/roll_export.h"
#include "support/cli_runner.h"
#include "support/csv_reader.h"
#include "support/file_size_limit.h"
#include "support/film_rows.h"
#include "support/test_env.h"

#include <QSqlQuery>
#include <QtTest>

#include <unistd.h>

namespace {

// True only when the file opened and every byte was written.
bool WriteTestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test gets a fresh data folder and database with one film of two frames, then runs
// halvex-cli export as a separate process. The tests compare the bytes it writes with those of
// BuildRollExportText, and check that a failure leaves the existing files as they were.
class TestCliExport : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("cli_export"))));
        // The notes hold quotes, a comma and non-ASCII letters, so the CSV check covers quoting
        // and UTF-8.
        FFilm = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("12"), 400,
                           QStringLiteral("2016-01-02 10:11:12.000"),
                           {{QStringLiteral("camera_name"), QStringLiteral("Nikon F100")},
                            {QStringLiteral("notes"), QStringLiteral("the \"good\" roll, Größe")}});
        // The F100 has no clock: frame 1 holds the download time, frame 2 a date the user typed.
        InsertFrame(Db(), FFilm, 2, {{QStringLiteral("is_bulb"), true},
                                     {QStringLiteral("frame_date"), QStringLiteral("2015-12-24 18:30:00.000")},
                                     {QStringLiteral("date_origin"), QStringLiteral("user")}});
        InsertFrame(Db(), FFilm, 1, {{QStringLiteral("lens"), QStringLiteral("50mm f/1.4")},
                                     {QStringLiteral("frame_date"), QStringLiteral("2016-01-02 10:11:12.000")},
                                     {QStringLiteral("date_origin"), QStringLiteral("download")}});
    }
    void cleanup()
    {
        FConnection.reset();
        FData.reset();
    }

    // The bytes are the window's table for the same film (this process
    // builds it with the same locale); a CSV reader finds both blocks.
    void writesTheWindowsTable_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<int>("format");
        QTest::newRow("standard output, csv by default") << QStringList{} << false
                                                         << int(halvex::TRollExportFormat::Csv);
        QTest::newRow("file, csv by default") << QStringList{} << true << int(halvex::TRollExportFormat::Csv);
        QTest::newRow("file, tsv") << QStringList{"--format", "tsv"} << true << int(halvex::TRollExportFormat::Tsv);
        QTest::newRow("standard output, csv named") << QStringList{"--format", "CSV"} << false
                                                    << int(halvex::TRollExportFormat::Csv);
    }
    void writesTheWindowsTable()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, toFile);
        QFETCH(int, format);
        // The space in the file name checks that the path reaches the program as a single
        // argument.
        const QString path = FData->root() + QStringLiteral("/roll 12.table");
        QStringList args{QStringLiteral("export"), QString::number(FFilm)};
        if (toFile)
            args << path;
        const TCliRun r = runCli(args + options);
        QCOMPARE(r.Err, QString()); // no warning either
        QCOMPARE(r.Code, 0);
        if (toFile)
            QCOMPARE(r.Out, QStringLiteral("Export completed. Saved to ") + path + QLatin1Char('\n'));
        else
            QVERIFY(WriteTestFile(path, r.Out.toUtf8()));

        // The expected text is built in this process with the same locale, so dates format the
        // same on both sides.
        const QString expected = halvex::BuildRollExportText(Db(), FFilm, halvex::TRollExportFormat(format));
        QCOMPARE(FileBytes(path), expected.toUtf8());
        // The file is parsed with a tab delimiter for tsv and a comma otherwise.
        const TRollBlocks roll = RollBlocksOf(ReadCsvWithPython(
            path, format == int(halvex::TRollExportFormat::Tsv) ? QStringLiteral("\t") : QStringLiteral(",")));
        QVERIFY2(roll.Error.isEmpty(), qPrintable(roll.Error));
        QCOMPARE(roll.Film(QStringLiteral("notes")), QStringLiteral("the \"good\" roll, Größe"));
        QCOMPARE(roll.Frames.size(), 2);
        QCOMPARE(roll.Frame(0, QStringLiteral("lens")), QStringLiteral("50mm f/1.4"));
        // A bulb frame is exported as "Yes".
        QCOMPARE(roll.Frame(1, QStringLiteral("is_bulb")), QStringLiteral("Yes"));
        // A download time is labelled as one, in a column appended last;
        // frame_date keeps its place and stays empty without a shooting date.
        const QStringList headings = roll.FrameHeadings;
        // Of 21 frame columns, frame_date is index 19 and download_time is appended last at index
        // 20.
        QCOMPARE(headings.size(), 21);
        QCOMPARE(headings.value(19), QStringLiteral("frame_date"));
        QCOMPARE(headings.value(20), QStringLiteral("download_time"));
        const QLocale locale;
        // A date in the locale's short format followed by a space; exported values begin with it,
        // and the time follows.
        const auto shown = [&](const char *Date) {
            return locale.toString(QDate::fromString(QLatin1String(Date), Qt::ISODate), QLocale::ShortFormat) +
                   QLatin1Char(' ');
        };
        QCOMPARE(roll.Frame(0, QStringLiteral("frame_date")), QString());
        QVERIFY2(roll.Frame(0, QStringLiteral("download_time")).startsWith(shown("2016-01-02")),
                 qPrintable(roll.Frame(0, QStringLiteral("download_time"))));
        QVERIFY2(roll.Frame(1, QStringLiteral("frame_date")).startsWith(shown("2015-12-24")),
                 qPrintable(roll.Frame(1, QStringLiteral("frame_date"))));
        QCOMPARE(roll.Frame(1, QStringLiteral("download_time")), QString());
        // The stored values do not change.
        QSqlQuery stored(Db());
        // Both frames still hold their stored frame_date; the export only labels them.
        QVERIFY(stored.exec(QStringLiteral("SELECT count(*) FROM frames WHERE frame_date IS NOT NULL")) && stored.next());
        QCOMPARE(stored.value(0).toInt(), 2);
    }

    void failures_data()
    {
        // FILM, FILE, LOCKED and NOFOLDER in the arguments are replaced with real paths and ids in
        // failures().
        QTest::addColumn<QStringList>("args"); // FILM and FILE stand for the test's
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown film") << QStringList{"export", "9999"} << 1
                                      << "Error: Film 9999 is not in the library.\n";
        QTest::newRow("bad format") << QStringList{"export", "FILM", "FILE", "--format", "xls"} << 2
                                    << "halvex-cli: unknown format 'xls' (csv or tsv)\n";
        QTest::newRow("no film id") << QStringList{"export"} << 2
                                    << "halvex-cli: export needs a film id and at most one file name\n";
        QTest::newRow("two files") << QStringList{"export", "FILM", "FILE", "FILE"} << 2
                                   << "halvex-cli: export needs a film id and at most one file name\n";
        QTest::newRow("unwritable file") << QStringList{"export", "FILM", "LOCKED"} << 1 << "Error: Cannot write ";
        QTest::newRow("missing folder") << QStringList{"export", "FILM", "NOFOLDER"} << 1 << "Error: Cannot write ";
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The superuser is not bound by file permissions, so the locked case cannot fail as
        // expected.
        if (args.contains(QStringLiteral("LOCKED")) && ::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        const QString file = FData->root() + QStringLiteral("/roll.csv");
        QVERIFY(WriteTestFile(file, "old"));
        // A folder that takes no new file: the replacement cannot be made there.
        const QString locked = FData->root() + QStringLiteral("/locked");
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(WriteTestFile(locked + QStringLiteral("/roll.csv"), "old"));
        // The folder becomes read and execute only: the existing roll.csv stays readable, but no
        // new file can be created beside it.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        args.replaceInStrings(QStringLiteral("FILM"), QString::number(FFilm));
        args.replaceInStrings(QStringLiteral("FILE"), file);
        args.replaceInStrings(QStringLiteral("LOCKED"), locked + QStringLiteral("/roll.csv"));
        args.replaceInStrings(QStringLiteral("NOFOLDER"), FData->root() + QStringLiteral("/no such folder/roll.csv"));
        const TCliRun r = runCli(args);
        // Permissions are restored before any check, so a failing QCOMPARE cannot leave a folder
        // that the data folder cleanup is unable to delete.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(r.Code, code);
        QVERIFY2(r.Err.startsWith(message), qPrintable(r.Err));
        // Exactly one newline means a single error line with nothing after it.
        QVERIFY2(r.Err.count(QLatin1Char('\n')) == 1, qPrintable(r.Err)); // the one line, nothing after it
        QCOMPARE(r.Out, QString());
        // After a failure, the old contents are still in place and no missing folder has been
        // created.
        QCOMPARE(FileBytes(file), QByteArray("old"));
        QCOMPARE(FileBytes(locked + QStringLiteral("/roll.csv")), QByteArray("old"));
        QVERIFY(!QFileInfo::exists(FData->root() + QStringLiteral("/no such folder")));
    }

    // A full disk: a non-zero exit with the system's cause, the old file
    // byte for byte.
    void fullDiskKeepsTheOldFile()
    {
        QSqlQuery notes(Db());
        // 200 KiB of notes exceed the 64 KiB file size limit set below.
        QVERIFY(notes.exec(QStringLiteral("UPDATE films SET notes='%1' WHERE id=%2")
                               .arg(QString(200 * 1024, QLatin1Char('n')))
                               .arg(FFilm)));
        const QString out = FData->root() + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(out));
        const QString file = out + QStringLiteral("/roll.csv");
        QVERIFY(WriteTestFile(file, "old"));
        TCliRun r;
        {
            // The limit holds only inside this block, so it covers the runCli call and nothing
            // after it.
            TFileSizeLimit full(64 * 1024);
            if (!full.Active())
                QSKIP("this system refuses a file size limit");
            r = runCli({QStringLiteral("export"), QString::number(FFilm), file});
        }
        QCOMPARE(r.Code, 1);
        // "File too large" is the system's message for a write past the size limit.
        QCOMPARE(r.Err, QStringLiteral("Error: Cannot write %1: File too large\n").arg(file));
        QCOMPARE(r.Out, QString());
        QCOMPARE(FileBytes(file), QByteArray("old"));
        // Only roll.csv is left in the folder, so no partial or temporary file remains.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("roll.csv")});
    }

private:
    QSqlDatabase Db() { return FConnection->db(); }

    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    qint64 FFilm = 0;
};

QTEST_GUILESS_MAIN(TestCliExport)
#include "tst_cli_export.moc"
