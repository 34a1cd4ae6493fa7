// The roll export table: quoting, file names, layout, values, writing.
#include "app/library/film_database.h"
#include "app/library/roll_export.h"
#include "common/film_db_errors.h"
#include "support/csv_reader.h"
#include "support/file_size_limit.h"
#include "support/film_rows.h"
#include "support/test_env.h"

#include <QtTest>

#include <unistd.h>

namespace {

// Fixed US English locale passed to the export, so date cells come out in one known form whatever
// the machine's locale is.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// expected content instead of stopping the test.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRollExport : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, giving every test its own data directory and a database
    // connection under a fresh unique name.
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("export"))));
    }
    void cleanup()
    {
        // The connection goes before the data directory, the reverse of the order init made them
        // in.
        FConnection.reset();
        FData.reset();
    }

    // Every value is quoted, even an empty or plain one, and each row ends with CR LF; a row with
    // no values is just the line end.
    void quoteRow_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("row");
        QTest::newRow("tab") << QStringList{"a", "", "c"} << QStringLiteral("\t")
                             << QStringLiteral("\"a\"\t\"\"\t\"c\"\r\n");
        QTest::newRow("comma inside stays") << QStringList{"a,b", "c"} << QStringLiteral(",")
                                            << QStringLiteral("\"a,b\",\"c\"\r\n");
        // Quotes are doubled so a reader keeps the columns.
        QTest::newRow("quote doubled") << QStringList{"12\" lens", "\"x\""} << QStringLiteral(",")
                                       << QStringLiteral("\"12\"\" lens\",\"\"\"x\"\"\"\r\n");
        // A line break inside a value is written as is, inside the quotes, so one value may span
        // two physical lines.
        QTest::newRow("line break stays inside") << QStringList{"one\r\ntwo"} << QStringLiteral("\t")
                                                 << QStringLiteral("\"one\r\ntwo\"\r\n");
        QTest::newRow("no values") << QStringList{} << QStringLiteral(",") << QStringLiteral("\r\n");
    }
    void quoteRow()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, separator);
        QFETCH(QString, row);
        QCOMPARE(halvex::QuoteRow(values, separator), row);
    }

    // The mask's extension is compared without regard to case; another extension stays and the
    // mask's is appended after it, while an empty name or an empty mask leaves the name as it is.
    void ensureFilterExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("result");
        QTest::newRow("appended") << "/x/roll12" << "*.csv" << "/x/roll12.csv";
        QTest::newRow("case ignored") << "/x/roll12.TXT" << "*.txt" << "/x/roll12.TXT";
        QTest::newRow("other extension kept, ours appended") << "/x/roll12.txt" << "*.csv" << "/x/roll12.txt.csv";
        QTest::newRow("empty name") << "" << "*.csv" << "";
        QTest::newRow("empty mask") << "/x/roll12" << "" << "/x/roll12";
    }
    void ensureFilterExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, mask);
        QFETCH(QString, result);
        QCOMPARE(halvex::EnsureFilterExtension(name, mask), result);
    }

    // Whatever the separator, a CSV reader gets both blocks: the film's
    // names and values, an empty line, the frame headings and a line per
    // frame in frame order, the values kept whole (quotes, line breaks,
    // non-ASCII letters).
    void twoBlocksReadBack_data()
    {
        // The format travels through the data table as an int and is cast back to
        // TRollExportFormat in the test.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("delimiter");
        QTest::newRow("csv") << int(halvex::TRollExportFormat::Csv) << ",";
        QTest::newRow("tsv") << int(halvex::TRollExportFormat::Tsv) << "\t";
    }
    void twoBlocksReadBack()
    {
        QFETCH(int, format);
        QFETCH(QString, delimiter);
        QSqlDatabase db = FConnection->db();
        // The notes hold a quote, a comma, a CR LF and a tab, so under either separator they would
        // split into extra cells unless kept inside quotes.
        const QString notes = QStringLiteral("Say \"cheese\",\r\nnext\tline");
        // No camera number (a null QVariant), film number 12 and ISO 400; camera_name and notes
        // are set through the extra column values.
        const qint64 film = InsertFilm(db, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                                       QStringLiteral("12"), 400, QStringLiteral("2016-01-02 10:11:12.000"),
                                       {{QStringLiteral("camera_name"), QStringLiteral("Nikon F100")},
                                        {QStringLiteral("notes"), notes}});
        // Frame 2 is inserted before frame 1, so the export's frame order must come from the frame
        // number, not from insertion.
        InsertFrame(db, film, 2, {{QStringLiteral("is_bulb"), true}, {QStringLiteral("shutter_speed_text"),
                                                                       QStringLiteral("Bulb")}});
        // ISO 800 differs from the film's 400 to show which one the frame line uses; the lens text
        // carries letters outside ASCII.
        InsertFrame(db, film, 1, {{QStringLiteral("is_bulb"), false}, {QStringLiteral("mult_exposure"), true},
                                  {QStringLiteral("iso"), 800},
                                  {QStringLiteral("lens"), QStringLiteral("Zeiss Planar 50mm ƒ/1.4 – Ä")}});
        // The .csv name is used for the tab format too; the separator follows the format argument,
        // not the file name.
        const QString path = FData->root() + QStringLiteral("/roll.csv");
        // An empty returned string means the write succeeded; otherwise it holds the reason.
        QCOMPARE(halvex::WriteRollExportFile(
                     path, halvex::BuildRollExportText(db, film, halvex::TRollExportFormat(format), kUS)),
                 QString());

        // The file is read back with the delimiter expected for this format; a non-empty Error
        // means it did not parse.
        const TCsvTable table = ReadCsvWithPython(path, delimiter);
        QVERIFY2(table.Error.isEmpty(), qPrintable(table.Error));
        // Six rows: film headings, film values, the empty separator line, frame headings and one
        // line per frame.
        QCOMPARE(table.Rows.size(), 6);
        QCOMPARE(table.Rows[0], (QStringList{"camera_name", "camera_number", "film_number", "iso", "frame_count",
                                             "download_date", "sync_date", "notes"}));
        // The null camera number and sync date give empty cells, frame_count reads 0 although two
        // frames were inserted, and the download date comes out in the US short form with seconds
        // through kUS.
        QCOMPARE(table.Rows[1], (QStringList{"Nikon F100", "", "12", "400", "0", "1/2/16 10:11:12 AM", "", notes}));
        QCOMPARE(table.Rows[2], QStringList());
        const QStringList header = table.Rows[3];
        QCOMPARE(header, (QStringList{"frame_number", "lens", "focal_length", "is_bulb", "shutter_speed",
                                      "aperture", "iso", "metering_mode", "exposure_mode", "drive_mode",
                                      "focus_mode", "flash_metering_mode", "flash_sync_mode", "flash_exp_comp",
                                      "exp_comp", "ev_diff", "mult_exposure", "ae_lock", "vr", "frame_date",
                                      "download_time"}));
        // Cells are found by heading, so later checks do not depend on column positions; a missing
        // heading gives index -1 and QStringList::value then returns an empty string.
        const auto value = [&](int row, const char *name) { return table.Rows[row].value(header.indexOf(name)); };
        // On both frame lines a null ae_lock reads as No, the same as false, and an unset frame
        // date is empty.
        for (int row = 4; row <= 5; ++row) {
            // Each frame line has exactly one cell per heading.
            QCOMPARE(table.Rows[row].size(), header.size());
            QCOMPARE(value(row, "ae_lock"), QStringLiteral("No")); // NULL
            QCOMPARE(value(row, "frame_date"), QString());
        }
        QCOMPARE(value(4, "frame_number"), QStringLiteral("1"));
        QCOMPARE(value(4, "lens"), QStringLiteral("Zeiss Planar 50mm ƒ/1.4 – Ä"));
        QCOMPARE(value(4, "iso"), QStringLiteral("800")); // the frame's own, not the film's
        QCOMPARE(value(4, "is_bulb"), QStringLiteral("No"));
        QCOMPARE(value(4, "mult_exposure"), QStringLiteral("Yes"));
        // The frame inserted first comes out second, and its bulb shutter text is exported as
        // given.
        QCOMPARE(value(5, "frame_number"), QStringLiteral("2"));
        QCOMPARE(value(5, "is_bulb"), QStringLiteral("Yes"));
        QCOMPARE(value(5, "shutter_speed"), QStringLiteral("Bulb"));
        // Every line ends with CR LF, the third one empty; UTF-8 without a byte-order mark.
        const QByteArray bytes = FileBytes(path);
        // Checked on the raw bytes, because the CSV reader would hide line ends and any leading
        // mark.
        QVERIFY(bytes.startsWith("\"camera_name\""));
        // The film values line ends in a closing quote and CR LF, then the empty line is a bare CR
        // LF before the frame headings.
        QVERIFY(bytes.contains("\"\r\n\r\n\"frame_number\""));
        // The last frame line is ended but not followed by another empty line.
        QVERIFY(bytes.endsWith("\"\r\n"));
        QCOMPARE(bytes.count("\r\n"), 7); // six lines and the line break inside the notes
    }

    // A film without frames: its two lines, the empty line and the frame
    // headings, and nothing after them.
    void filmWithoutFrames()
    {
        QSqlDatabase db = FConnection->db();
        const qint64 film = InsertFilm(db, QStringLiteral("F100"), QStringLiteral("F100"), QStringLiteral("7"),
                                       QStringLiteral("12"), 400, QStringLiteral("2016-01-02 10:11:12.000"));
        const QString text = halvex::BuildRollExportText(db, film, halvex::TRollExportFormat::Tsv);
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // Splitting text that ends in CR LF leaves one empty piece after the last line, hence five
        // pieces.
        QCOMPARE(lines.size(), 5); // four lines, each ended
        // The film values line starts with the camera name, camera number 7, film number 12 and
        // ISO 400, each quoted and tab separated.
        QVERIFY(lines[1].startsWith(QStringLiteral("\"Camera F100\"\t\"7\"\t\"12\"\t\"400\"\t")));
        QCOMPARE(lines[2], QString());
        QVERIFY(lines[3].startsWith(QStringLiteral("\"frame_number\"\t")));
        // Nothing follows the frame headings.
        QCOMPARE(lines[4], QString());
    }

    void unknownFilmIsAnError()
    {
        try {
            // Film 9999 was never inserted; the export must throw rather than return a table, and
            // QFAIL runs only if it returns.
            halvex::BuildRollExportText(FConnection->db(), 9999, halvex::TRollExportFormat::Csv);
            QFAIL("no error");
        } catch (const EFilmDBError &e) {
            // UserErrorText gives the text shown to the user, which names the missing film id.
            QCOMPARE(UserErrorText(e), QStringLiteral("Film 9999 is not in the library."));
        }
    }

    void writeReplacesContent()
    {
        const QString path = FData->root() + QStringLiteral("/roll.txt");
        // The first content is longer, so any old bytes left after the second write would show in
        // the comparison below.
        QCOMPARE(halvex::WriteRollExportFile(path, QStringLiteral("long old content\r\n")), QString());
        QCOMPARE(halvex::WriteRollExportFile(path, QStringLiteral("\"ä\"\r\n")), QString());
        QCOMPARE(FileBytes(path), QByteArray("\"\xC3\xA4\"\r\n")); // UTF-8, no byte-order mark
    }

    // Two targets the write cannot create: a file in a folder that does not exist, and a path that
    // is an existing folder.
    void writeFailureLeavesNothingBroken_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << QStringLiteral("/no such folder/roll.csv");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }
    void writeFailureLeavesNothingBroken()
    {
        QFETCH(QString, target);
        QDir root(FData->root());
        root.mkpath(QStringLiteral("folder"));
        // Targets starting with a slash are appended to the test root, so the missing folder is
        // looked for inside it, not at the file system root.
        const QString path = target.startsWith(QLatin1Char('/')) ? FData->root() + target : root.filePath(target);
        QVERIFY(!halvex::WriteRollExportFile(path, QStringLiteral("x")).isEmpty()); // the reason is kept
        // The failed write does not create the missing folder.
        QVERIFY(!QFile::exists(FData->root() + QStringLiteral("/no such folder")));
        // The folder in the way is still a folder afterwards.
        QVERIFY(QFileInfo(root.filePath(QStringLiteral("folder"))).isDir());
    }

    // A file whose folder refuses new files (the atomic write needs one)
    // keeps its old content.
    void lockedFileKeepsItsContent()
    {
        // Permission bits do not stop the superuser, so the write would succeed and the test would
        // prove nothing.
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        QDir root(FData->root());
        root.mkpath(QStringLiteral("locked"));
        const QString path = root.filePath(QStringLiteral("locked/roll.csv"));
        QCOMPARE(halvex::WriteRollExportFile(path, QStringLiteral("old")), QString());
        // The file is made read-only and its folder read and search only, so no new entry, such as
        // a temporary file, can be created there.
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        QFile::setPermissions(root.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool written = halvex::WriteRollExportFile(path, QStringLiteral("new")).isEmpty();
        // Write permission is restored before the checks, since a failing QVERIFY returns at once
        // and the data directory must stay removable.
        QFile::setPermissions(root.filePath(QStringLiteral("locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!written);
        // The refused write left the old bytes in place.
        QCOMPARE(FileBytes(path), QByteArray("old"));
    }

    // A full disk: the old file stays byte for byte, nothing is left beside
    // it, and the system's cause comes back.
    void fullDiskKeepsTheOldFile()
    {
        QDir root(FData->root());
        root.mkpath(QStringLiteral("out"));
        const QString path = root.filePath(QStringLiteral("out/roll.csv"));
        QCOMPARE(halvex::WriteRollExportFile(path, QStringLiteral("old")), QString());
        // 200 KiB of text is above the 64 KiB limit set below, so the write must fail partway.
        const QString text(200 * 1024, QLatin1Char('x'));
        QString failure;
        {
            // The limit holds only within this block; Active() is false where the system refuses
            // to set it, and then the test is skipped.
            TFileSizeLimit full(64 * 1024);
            if (!full.Active())
                QSKIP("this system refuses a file size limit");
            failure = halvex::WriteRollExportFile(path, text);
        }
        // The returned reason is the system's text for exceeding the file size limit.
        QCOMPARE(failure, QStringLiteral("File too large"));
        QCOMPARE(FileBytes(path), QByteArray("old"));
        // Hidden files are listed too, so a dot-named leftover temporary would also fail the
        // check.
        QCOMPARE(QDir(root.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("roll.csv")});
    }

private:
    // Both are recreated by init and released by cleanup for each test function.
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
};

QTEST_GUILESS_MAIN(TestRollExport)
#include "tst_roll_export.moc"
