// The roll export table: quoting, file names, layout, values, writing.
#include "app/library/film_database.h"
#include "app/library/roll_export.h"
#include "support/film_rows.h"
#include "support/test_env.h"

#include <QtTest>

#include <unistd.h>

namespace {

const QLocale kUS(QLocale::English, QLocale::UnitedStates);

QSqlRecord FilmRecord(QSqlDatabase db, qint64 id)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("select * from films where id=%1").arg(id));
    query.next();
    return query.record();
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRollExport : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("export"))));
    }
    void cleanup()
    {
        FConnection.reset();
        FData.reset();
    }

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

    void emptyRollHasFourLines()
    {
        QSqlDatabase db = FConnection->db();
        const qint64 film = InsertFilm(db, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                                       QStringLiteral("12"), 400, QStringLiteral("2016-01-02 10:11:12.000"),
                                       {{QStringLiteral("camera_name"), QStringLiteral("Nikon F100")}});
        const QString text = halvex::BuildRollExportText(db, FilmRecord(db, film), QStringLiteral(","), kUS);
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 5); // four lines, each ended by CR LF
        QCOMPARE(lines[0], QStringLiteral("\"camera_name\",\"camera_number\",\"film_number\",\"iso\",\"frame_count\","
                                          "\"download_date\",\"sync_date\",\"notes\""));
        // No camera number, no embedding, no notes: empty quoted values.
        QVERIFY2(lines[1].startsWith(QStringLiteral("\"Nikon F100\",\"\",\"12\",\"400\",\"0\",\"1/2/16 10:11:12")),
                 qPrintable(lines[1]));
        QVERIFY(lines[1].endsWith(QStringLiteral(",\"\",\"\"")));
        QCOMPARE(lines[2], QString());
        QCOMPARE(lines[3], QStringLiteral("\"frame_number\",\"lens\",\"focal_length\",\"is_bulb\",\"shutter_speed\","
                                          "\"aperture\",\"iso\",\"metering_mode\",\"exposure_mode\",\"drive_mode\","
                                          "\"focus_mode\",\"flash_metering_mode\",\"flash_sync_mode\","
                                          "\"flash_exp_comp\",\"exp_comp\",\"ev_diff\",\"mult_exposure\",\"ae_lock\","
                                          "\"vr\",\"frame_date\""));
        QCOMPARE(lines[4], QString());
    }

    void frameRowsInOrderWithFlags()
    {
        QSqlDatabase db = FConnection->db();
        const qint64 film = InsertFilm(db, QStringLiteral("F100"), QStringLiteral("F100"), QStringLiteral("2"),
                                       QStringLiteral("12"), 400, QStringLiteral("2016-01-02 10:11:12.000"),
                                       {{QStringLiteral("notes"), QStringLiteral("Say \"cheese\"\nnext line")}});
        InsertFrame(db, film, 2, {{QStringLiteral("is_bulb"), true}, {QStringLiteral("shutter_speed_text"),
                                                                       QStringLiteral("Bulb")}});
        InsertFrame(db, film, 1, {{QStringLiteral("is_bulb"), false}, {QStringLiteral("mult_exposure"), true},
                                  {QStringLiteral("lens"), QStringLiteral("50mm f/1.4")}});
        const QString text = halvex::BuildRollExportText(db, FilmRecord(db, film), QStringLiteral("\t"), kUS);
        QVERIFY(text.contains(QStringLiteral("\"Say \"\"cheese\"\"\nnext line\"")));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 7);
        const QStringList first = lines[4].split(QLatin1Char('\t'));
        const QStringList second = lines[5].split(QLatin1Char('\t'));
        QCOMPARE(first.size(), 20);
        QCOMPARE(first[0], QStringLiteral("\"1\""));
        QCOMPARE(first[1], QStringLiteral("\"50mm f/1.4\""));
        QCOMPARE(first[3], QStringLiteral("\"No\""));  // is_bulb
        QCOMPARE(first[16], QStringLiteral("\"Yes\"")); // mult_exposure
        QCOMPARE(first[17], QStringLiteral("\"No\""));  // ae_lock NULL
        QCOMPARE(first[19], QStringLiteral("\"\""));    // frame_date NULL
        QCOMPARE(second[0], QStringLiteral("\"2\""));
        QCOMPARE(second[3], QStringLiteral("\"Yes\"")); // bulb
        QCOMPARE(second[4], QStringLiteral("\"Bulb\""));
    }

    void writeReplacesContent()
    {
        const QString path = FData->root() + QStringLiteral("/roll.txt");
        QCOMPARE(halvex::WriteRollExportFile(path, QStringLiteral("long old content\r\n")), QString());
        QCOMPARE(halvex::WriteRollExportFile(path, QStringLiteral("\"ä\"\r\n")), QString());
        QCOMPARE(FileBytes(path), QByteArray("\"\xC3\xA4\"\r\n")); // UTF-8, no byte-order mark
    }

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
        const QString path = target.startsWith(QLatin1Char('/')) ? FData->root() + target : root.filePath(target);
        QVERIFY(!halvex::WriteRollExportFile(path, QStringLiteral("x")).isEmpty()); // the reason is kept
        QVERIFY(!QFile::exists(FData->root() + QStringLiteral("/no such folder")));
        QVERIFY(QFileInfo(root.filePath(QStringLiteral("folder"))).isDir());
    }

    // A file whose folder refuses new files (the atomic write needs one)
    // keeps its old content.
    void lockedFileKeepsItsContent()
    {
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        QDir root(FData->root());
        root.mkpath(QStringLiteral("locked"));
        const QString path = root.filePath(QStringLiteral("locked/roll.csv"));
        QCOMPARE(halvex::WriteRollExportFile(path, QStringLiteral("old")), QString());
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        QFile::setPermissions(root.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool written = halvex::WriteRollExportFile(path, QStringLiteral("new")).isEmpty();
        QFile::setPermissions(root.filePath(QStringLiteral("locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!written);
        QCOMPARE(FileBytes(path), QByteArray("old"));
    }

private:
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
};

QTEST_GUILESS_MAIN(TestRollExport)
#include "tst_roll_export.moc"
