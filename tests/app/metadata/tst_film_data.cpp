// The roll's own data: what a typed value is stored as, the time zones a
// roll may name, the shipped stock list, and writing that clears the
// embedded state only when something changed.
#include "app/metadata/film_data.h"
#include "app/library/film_database.h"
#include "app/metadata/film_stocks.h"
#include "common/capture_time.h"
#include "support/film_rows.h"
#include "support/test_env.h"

#include <QSet>
#include <QtTest>

// No fixture is shared; the one test that needs a database makes its own data directory and
// connection.
class TestFilmData : public QObject {
    Q_OBJECT
private slots:
    void timeZoneOffsets_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("wallClock");
        QTest::addColumn<int>("offset"); // -1: no zone
        // One summer and one winter wall clock, so a zone with daylight saving shows both of its
        // offsets.
        const QDateTime summer(QDate(2016, 7, 1), QTime(12, 0));
        const QDateTime winter(QDate(2016, 1, 15), QTime(12, 0));
        QTest::newRow("offset with colon") << "+02:00" << winter << 7200;
        // Offsets are in seconds: minus five and a half hours is -(5 × 3600 + 30 × 60) = -19800.
        QTest::newRow("offset without colon") << "-0530" << winter << -19800;
        QTest::newRow("hours only after UTC") << "UTC+1" << winter << 3600;
        QTest::newRow("UTC") << "utc" << summer << 0;
        QTest::newRow("zone name in summer") << "Europe/Zurich" << summer << 7200;
        QTest::newRow("zone name in winter") << "Europe/Zurich" << winter << 3600;
        // A January wall clock falls in the southern summer, so this zone is at +11 h, 39600 s.
        QTest::newRow("southern summer") << "Australia/Sydney" << winter << 39600;
        QTest::newRow("no such zone") << "Mars/Olympus" << summer << -1;
        // Fifteen hours is outside the accepted offset range, so no offset results.
        QTest::newRow("hours out of range") << "+15:00" << summer << -1;
        QTest::newRow("empty") << "" << summer << -1;
    }

    void timeZoneOffsets()
    {
        QFETCH(QString, zone);
        QFETCH(QDateTime, wallClock);
        QFETCH(int, offset);
        const std::optional<int> got = halvex::TimeZoneOffsetAt(zone, wallClock);
        // A missing offset is mapped to -1 so that it compares with the table's no-zone marker.
        QCOMPARE(got.value_or(-1), offset);
        // The empty text counts as a valid zone although it yields no offset; every other text is
        // valid exactly when an offset was found.
        QCOMPARE(halvex::IsValidTimeZone(zone), offset != -1 || zone.isEmpty());
        // Every offset found formats to six characters, positive and negative alike.
        if (got)
            QCOMPARE(halvex::OffsetText(*got).size(), 6);
    }

    void typedValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored"); // invalid: refused
        QTest::newRow("text trimmed") << "lab" << "  Studio Nord " << QVariant(QStringLiteral("Studio Nord"));
        // Blank text becomes a null string, a typed NULL, not an empty value.
        QTest::newRow("empty text is NULL") << "developer" << "   " << QVariant(QMetaType(QMetaType::QString));
        QTest::newRow("speed") << "ei" << "1600" << QVariant(1600);
        QTest::newRow("empty speed is NULL") << "box" << "" << QVariant(QMetaType(QMetaType::Int));
        // Zero, words and a value as high as 70000 are all refused for a speed field.
        QTest::newRow("speed zero") << "ei" << "0" << QVariant();
        QTest::newRow("speed in words") << "box" << "fast" << QVariant();
        QTest::newRow("speed too high") << "ei" << "70000" << QVariant();
        QTest::newRow("zone") << "zone" << "Europe/Zurich" << QVariant(QStringLiteral("Europe/Zurich"));
        QTest::newRow("no zone") << "zone" << "Atlantis" << QVariant();
    }

    void typedValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        // Each key in the table must name a known field; an unknown key gives null.
        const halvex::TFilmDataField *field = halvex::FindFilmDataField(key);
        QVERIFY(field);
        try {
            const QVariant value = halvex::FilmDataValue(*field, typed);
            // Reaching this line means the value was accepted; if the row expected a refusal, the
            // returned value is printed.
            QVERIFY2(stored.isValid(), qPrintable(value.toString()));
            // Nullness is compared on its own, because a null and an empty string compare equal as
            // values.
            QCOMPARE(value.isNull(), stored.isNull());
            QCOMPARE(value, stored);
        } catch (const EFilmDataError &e) {
            QVERIFY2(!stored.isValid(), qPrintable(e.message()));
            // The refusal message quotes the input as trimmed.
            QVERIFY(e.message().contains(typed.trimmed()));
        }
    }

    // Every stock names a maker, a speed, one of the types and a process,
    // once; a name is found whatever its letter case and blanks.
    void stockList()
    {
        // Names are kept case-folded, so two stocks that differ only in letter case count as
        // duplicates.
        QSet<QString> names;
        const QStringList types = halvex::FilmTypes();
        for (const halvex::TFilmStock &stock : halvex::FilmStocks()) {
            const QString name = stock.FullName();
            QVERIFY2(!names.contains(name.toCaseFolded()), qPrintable(name));
            names.insert(name.toCaseFolded());
            QVERIFY2(stock.BoxSpeed > 0 && stock.BoxSpeed <= 6400, qPrintable(name));
            QVERIFY2(types.contains(QLatin1String(stock.Type)), qPrintable(name));
            QVERIFY2(qstrlen(stock.Process) > 0 && qstrlen(stock.Maker) > 0, qPrintable(name));
        }
        // Lower case, leading blanks and a run of inner blanks still find the stock.
        const halvex::TFilmStock *hp5 = halvex::FindFilmStock(QStringLiteral("  ilford   hp5 plus 400"));
        QVERIFY(hp5);
        QCOMPARE(hp5->BoxSpeed, 400);
        QCOMPARE(QLatin1String(hp5->Process), QLatin1String("B&W"));
        // A shortened form of a full name finds nothing, and neither does an empty name.
        QVERIFY(!halvex::FindFilmStock(QStringLiteral("Ilford HP5")));
        QVERIFY(!halvex::FindFilmStock(QString()));
    }

    // Writing clears the film's embedded state, and only when a value
    // changed; another film is not touched.
    void savingClearsTheEmbeddedStateOnChange()
    {
        // Local data directory and connection; the connection, declared later, is destroyed first.
        TestDataDir data;
        TScopedDbConnection db(halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("filmdata"))));
        // A set sync_date stands for the embedded state here; both films start with one.
        const TRowValues embedded = {{QStringLiteral("sync_date"), QStringLiteral("2020-01-01 00:00:00.000")}};
        const qint64 film = InsertFilm(db.db(), QStringLiteral("F6"), QStringLiteral("F6"), QVariant(),
                                       QStringLiteral("1"), 100, QStringLiteral("2020-01-01 00:00:00.000"), embedded);
        const qint64 other = InsertFilm(db.db(), QStringLiteral("F6"), QStringLiteral("F6"), QVariant(),
                                        QStringLiteral("2"), 100, QStringLiteral("2020-01-01 00:00:00.000"), embedded);
        // True when the film row exists and its sync_date is not NULL.
        const auto syncDate = [&](qint64 id) {
            QSqlQuery q(db.db());
            q.exec(QStringLiteral("SELECT sync_date FROM films WHERE id=%1").arg(id));
            return q.next() && !q.isNull(0);
        };
        // A real change: the call returns true and clears this film's sync_date, but not the other
        // film's.
        QVERIFY(halvex::SaveFilmData(db.db(), film, {{QStringLiteral("stock"), QStringLiteral("Kodak Gold 200")},
                                                     {QStringLiteral("exposure_index"), 400}}));
        QVERIFY(!syncDate(film));
        QVERIFY(syncDate(other));
        const QVariantMap stored = halvex::ReadFilmData(db.db(), film);
        // Written under stock and read back under film_stock, so both names reach the same value.
        QCOMPARE(stored.value(QStringLiteral("film_stock")).toString(), QStringLiteral("Kodak Gold 200"));
        QCOMPARE(stored.value(QStringLiteral("exposure_index")).toInt(), 400);
        QVERIFY(stored.value(QStringLiteral("lab")).isNull());

        // There is no WHERE clause, so every film gets a sync_date again.
        QSqlQuery(db.db()).exec(QStringLiteral("UPDATE films SET sync_date='2020-02-01 00:00:00.000'"));
        // The same values under the other key names, with the index as text, count as no change:
        // the call returns false and the sync_date stays.
        QVERIFY(!halvex::SaveFilmData(db.db(), film, {{QStringLiteral("film_stock"), QStringLiteral("Kodak Gold 200")},
                                                      {QStringLiteral("ei"), QStringLiteral("400")}}));
        QVERIFY(syncDate(film));
        // An id that matches no film throws instead of saving nothing.
        QVERIFY_THROWS_EXCEPTION(EFilmDBError, halvex::SaveFilmData(db.db(), other + 10, {{QStringLiteral("lab"), 1}}));
    }
};

QTEST_GUILESS_MAIN(TestFilmData)
#include "tst_film_data.moc"
