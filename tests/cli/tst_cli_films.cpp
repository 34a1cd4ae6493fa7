// halvex-cli films writes each field as Qt's SQLite driver has always shown
// it, byte for byte, whatever a row holds: the listing is compared with the
// lines read through Qt in this process, in a zone with daylight saving.
#include "app/library/film_database.h"
#include "support/film_rows.h"
#include "support/test_env.h"

#include <QtTest>
#include <ctime>

namespace {

QString DateText(const QVariant &Value)
{
    if (Value.isNull())
        return QString();
    const QDateTime dt = halvex::dbTextToDateTime(Value.toString());
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : Value.toString();
}

// The listing as the command wrote it when every field went through Qt.
QByteArray ListingThroughQt(QSqlDatabase Db)
{
    QSqlQuery query(Db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, camera_type_tag, film_number, frame_count, download_date, sync_date, "
                                   "film_stock FROM films ORDER BY id")))
        return query.lastError().text().toUtf8();
    QString listing;
    while (query.next())
        listing += QString::number(query.value(0).toLongLong()) + u'\t' + query.value(1).toString() + u'\t'
                   + query.value(2).toString() + u'\t' + QString::number(query.value(3).toInt()) + u'\t'
                   + DateText(query.value(4)) + u'\t' + DateText(query.value(5)) + u'\t'
                   + query.value(6).toString() + u'\n';
    return listing.toUtf8();
}

struct TFilmsRun {
    int Code = -1;
    QByteArray Out;
    QByteArray Err;
};

TFilmsRun RunFilms(const QStringList &Extra = {})
{
    QProcess process;
    process.start(testBinDir() + QStringLiteral("/halvex-cli"), QStringList{QStringLiteral("films")} + Extra);
    if (!process.waitForFinished(60000))
        return {};
    // A crash is -2, so that it cannot pass for an exit code.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// Sets the library's journal mode when Set is given; the mode it has then.
QString JournalMode(const QString &Path, const QString &Set = QString())
{
    QString mode;
    {
        QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        plain.setDatabaseName(Path);
        if (plain.open()) {
            QSqlQuery query(plain);
            if (query.exec(QStringLiteral("PRAGMA journal_mode") + (Set.isEmpty() ? QString() : u'=' + Set))
                && query.next())
                mode = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    return mode;
}

} // namespace

class TestCliFilms : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    QSqlDatabase Db() { return FConnection->db(); }

    qint64 AddFilm(const QString &Number)
    {
        return InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), 1, Number, 400,
                          QStringLiteral("2016-05-01 10:00:00.000"),
                          {{QStringLiteral("frame_count"), 36}, {QStringLiteral("film_stock"), QStringLiteral("HP5")}});
    }

private slots:
    void initTestCase()
    {
        // The program inherits it.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("cli_films"))));
    }

    void cleanup()
    {
        FConnection.reset();
        FData.reset();
    }

    void fieldsAsQtShowsThem_data()
    {
        QTest::addColumn<QString>("assignment"); // of the middle of three films
        QTest::newRow("ordinary") << "film_stock='Fomapan 100 – Ä'";
        QTest::newRow("unset fields") << "film_stock=NULL, frame_count=NULL, film_number=NULL, sync_date=NULL";
        QTest::newRow("whole number as text") << "camera_type_tag=90, film_number=-7";
        QTest::newRow("real numbers") << "film_number=12.5, film_stock=1e20, frame_count=36.6";
        QTest::newRow("frame count as text") << "frame_count='36 frames'";
        QTest::newRow("frame count past int") << "frame_count=5000000000";
        QTest::newRow("blob") << "film_stock=X'4B6F64616B'";
        QTest::newRow("not UTF-8") << "film_stock=CAST(X'4B6FFF6461' AS TEXT)";
        QTest::newRow("surrogate in UTF-8") << "film_number=CAST(X'41EDA08042' AS TEXT)";
        QTest::newRow("NUL inside") << "film_stock=CAST(X'4100420043' AS TEXT)";
        QTest::newRow("date in the spring gap") << "download_date='2016-03-27 02:30:00.000'";
        QTest::newRow("date with a zone") << "sync_date='2016-07-02 10:00:00+05:30'";
        QTest::newRow("date as a number") << "download_date=20160101, sync_date=1.5";
        QTest::newRow("date that is none") << "sync_date='soon'";
        QTest::newRow("date before 1971") << "download_date='1960-05-01 12:00:00'";
    }
    void fieldsAsQtShowsThem()
    {
        QFETCH(QString, assignment);
        AddFilm(QStringLiteral("1"));
        const qint64 odd = AddFilm(QStringLiteral("2"));
        AddFilm(QStringLiteral("3"));
        QSqlQuery update(Db());
        QVERIFY2(update.exec(QStringLiteral("UPDATE films SET %1 WHERE id=%2").arg(assignment).arg(odd)),
                 qPrintable(update.lastError().text()));
        const TFilmsRun run = RunFilms();
        QCOMPARE(run.Err, QByteArray());
        QCOMPARE(run.Code, 0);
        QCOMPARE(run.Out, ListingThroughQt(Db()));
    }

    // A library the program cannot list on its own yet (one to turn to
    // write-ahead journaling) is listed alike by the command's Qt side.
    void anOlderLibraryListsAlike()
    {
        AddFilm(QStringLiteral("1"));
        AddFilm(QStringLiteral("2"));
        const QByteArray expected = ListingThroughQt(Db());
        const QString path = Db().databaseName();
        FConnection.reset();
        QCOMPARE(JournalMode(path, QStringLiteral("DELETE")), QStringLiteral("delete"));
        const TFilmsRun run = RunFilms();
        QCOMPARE(run.Err, QByteArray());
        QCOMPARE(run.Out, expected);
        QCOMPARE(JournalMode(path), QStringLiteral("wal")); // the Qt side opened it
    }

    // The header comes from the commands module, the bare listing from the
    // program itself: the rows must be the same bytes.
    void headerThenTheSameRows()
    {
        AddFilm(QStringLiteral("1"));
        const qint64 odd = AddFilm(QStringLiteral("2"));
        QSqlQuery update(Db());
        QVERIFY(update.exec(QStringLiteral("UPDATE films SET film_stock=NULL, sync_date='2016-06-01 09:00:00' "
                                           "WHERE id=%1").arg(odd)));
        const TFilmsRun bare = RunFilms();
        const TFilmsRun headed = RunFilms({QStringLiteral("--header")});
        QCOMPARE(bare.Err, QByteArray());
        QCOMPARE(headed.Err, QByteArray());
        QCOMPARE(headed.Code, 0);
        QCOMPARE(headed.Out, "id\tcamera\tfilm_number\tframes\tdownloaded\tembedded\tfilm_stock\n" + bare.Out);
        QCOMPARE(bare.Out, ListingThroughQt(Db()));
    }

    void errors()
    {
        AddFilm(QStringLiteral("1"));
        TFilmsRun run = RunFilms({QStringLiteral("extra")});
        QCOMPARE(run.Code, 2);
        QCOMPARE(run.Err, QByteArray("halvex-cli: films takes no arguments\n"));
        QVERIFY(run.Out.isEmpty());
        // A library that is no database.
        const QString path = Db().databaseName();
        FConnection.reset();
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
        file.close();
        run = RunFilms();
        QCOMPARE(run.Code, 1);
        QVERIFY2(run.Err.startsWith("Error: "), run.Err.constData());
        QVERIFY(run.Out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliFilms)
#include "tst_cli_films.moc"
