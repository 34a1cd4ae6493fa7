// Every serial driver's download of a small memory, the line dropped after
// each byte of the camera's answers in turn: no exception or hang, the films
// stored before the drop equal those of a clean download, no partial film
// (but the roll the EOS-1V was fetching), the library intact, and a dropped
// download is reported as failed or interrupted with a reason, never as a
// whole one. The disconnect fault fails every later read at once, and the
// port ends reads as soon as nothing more can come, so each offset costs
// only the drivers' own settle delays.

#include "cameras/camera_class_list.h"
#include "cameras/test_cameras.h"
#include "emulators/camera_emulator.h"
#include "emulators/emulator_registry.h"
#include "emulators/virtual_port.h"

#include <QElapsedTimer>
#include <QMap>
#include <QtTest>

namespace {

struct TDownload {
    bool Probed = false;
    bool Result = false;
    bool Interrupted = false;
    int Downloaded = 0;
    int Accepted = 0;
    QString Message;
    qint64 Bytes = 0;
};

// Probe, then the download with the line dropped after DropAfter answer
// bytes of the download (< 0: never).
TDownload Download(const QString &Tag, const QString &Films, int DropAfter, const QSqlDatabase &DB)
{
    TDownload d;
    const QString name = QStringLiteral("sim:") + Tag;
    TVirtualSerialPort port(halvex::CreateEmulator(Tag, Films), name);
    port.SetEndReadsWhenQuiet(true);
    std::unique_ptr<TCameraBase> camera = TCameraClassList().ClassByTag(Tag)->Create(&port);
    camera->SetFilmDB(DB);
    d.Probed = port.Open(name) && camera->Probe();
    if (!d.Probed)
        return d;
    TEmulatorFaults faults;
    faults.DisconnectAfterBytes = DropAfter;
    port.Emulator().SetFaults(faults);
    d.Result = camera->DownloadFilmData(d.Downloaded, d.Accepted);
    d.Interrupted = camera->LastFilmDataDownloadInterrupted();
    d.Message = camera->TakeLastErrorMessage();
    d.Bytes = port.Emulator().AnsweredBytes();
    return d;
}

// Each stored film by number: its frame count and its frames' records in
// order (the bytes the camera sent, which a clean download stores the same).
QMap<QString, QString> StoredFilms(const TTestFilmDB &DB)
{
    QMap<QString, QString> films;
    QSqlQuery q(DB.db());
    q.exec(QStringLiteral("SELECT f.film_number, f.frame_count, "
                          "(SELECT group_concat(hex(raw_data) || '@' || frame_number, ' ') FROM "
                          "(SELECT raw_data, frame_number FROM frames WHERE film_id = f.id ORDER BY id)) "
                          "FROM films f"));
    while (q.next())
        films.insert(q.value(0).toString(), q.value(1).toString() + QLatin1Char(':') + q.value(2).toString());
    return films;
}

} // namespace

class TestDownloadEveryOffset : public QObject {
    Q_OBJECT
private slots:
    void everyOffset_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("films");
        // The EOS-1V keeps the roll it was fetching with the frames that
        // arrived (the rest may never come after a storage error), and says
        // the download was interrupted.
        QTest::addColumn<bool>("keepsCutFilm");
        // Two films of two frames each: every driver's film boundary, its
        // frame records and its closing answers, in a few hundred bytes.
        QTest::newRow("N90s") << "N90s" << "1:2;2:2" << false;
        QTest::newRow("N90") << "N90" << "1:2;2:2" << false;
        QTest::newRow("F100") << "F100" << "1x2;2x2" << false;
        QTest::newRow("F5") << "F5" << "1x2;2x2" << false;
        QTest::newRow("F6") << "F6" << "780/400x2;781/100x2" << false;
        QTest::newRow("1V") << "1V" << "10-001x2;10-002x2" << true;
    }
    void everyOffset()
    {
        QFETCH(QString, tag);
        QFETCH(QString, films);
        QFETCH(bool, keepsCutFilm);
        QElapsedTimer timer;
        timer.start();
        QMap<QString, QString> whole;
        TDownload clean;
        {
            TTestFilmDB db;
            clean = Download(tag, films, -1, db.db());
            whole = StoredFilms(db);
        }
        QVERIFY(clean.Probed && clean.Result && !clean.Interrupted);
        QCOMPARE(clean.Accepted, 2);
        QCOMPARE(whole.size(), 2);

        int failed = 0, interrupted = 0, completed = 0;
        for (int drop = 0; drop < clean.Bytes; ++drop) {
            const QByteArray where =
                QStringLiteral("%1 dropped after %2 of %3 bytes").arg(tag).arg(drop).arg(clean.Bytes).toUtf8();
            TTestFilmDB db;
            TDownload d;
            try {
                d = Download(tag, films, drop, db.db());
            } catch (const std::exception &e) {
                QFAIL(where + ": " + e.what());
            }
            QVERIFY2(d.Probed, where);
            const QMap<QString, QString> stored = StoredFilms(db);
            QVERIFY2(stored.size() == d.Accepted, where);
            int cutFilms = 0;
            for (auto film = stored.cbegin(); film != stored.cend(); ++film) {
                const QString expected = whole.value(film.key());
                if (film.value() == expected)
                    continue;
                // Only the roll being fetched, with the first frames of the whole one.
                const QStringList frames =
                    film.value().section(QLatin1Char(':'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                const QStringList all = expected.section(QLatin1Char(':'), 1).split(QLatin1Char(' '));
                const bool cutFilm = keepsCutFilm && d.Interrupted && frames == all.mid(0, frames.size());
                QVERIFY2(cutFilm && ++cutFilms == 1, where + ": film " + film.key().toUtf8() + " differs: "
                                                          + film.value().toUtf8() + " instead of " + expected.toUtf8());
            }
            QVERIFY2(db.count(QStringLiteral("films"), QStringLiteral("coalesce(frame_count,0) <> (SELECT count(*) "
                                                                      "FROM frames WHERE film_id=films.id)")) == 0,
                     where);
            QVERIFY2(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok"), where);
            if (d.Result && !d.Interrupted) {
                // Only a drop after the film data (in the closing answers) may
                // leave a whole download, and then with every film.
                QVERIFY2(d.Downloaded == 2 && stored == whole, where);
                ++completed;
                continue;
            }
            QVERIFY2(!d.Message.isEmpty(), where + ": no reason for the user");
            ++(d.Result ? interrupted : failed);
        }
        qInfo("%s: %lld answer bytes, %d failed, %d interrupted, %d whole (drop in the closing answers), %lld ms",
              qPrintable(tag), clean.Bytes, failed, interrupted, completed, timer.elapsed());
    }
};

QTEST_GUILESS_MAIN(TestDownloadEveryOffset)
#include "tst_download_every_offset.moc"
