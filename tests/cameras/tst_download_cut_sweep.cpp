// Every serial driver's download cut across its conversation (the line goes
// dead after N answer bytes, N spread over the whole download): no exception,
// no partial film, the films committed before the cut complete, the library
// intact, and a cut download is never reported as a whole one without a
// reason for the user.

#include "cameras/camera_class_list.h"
#include "cameras/test_cameras.h"
#include "emulators/camera_emulator.h"
#include "emulators/emulator_registry.h"
#include "emulators/virtual_port.h"

#include <QtTest>

namespace {

struct TDownload {
    bool Result = false;
    bool Interrupted = false;
    int Downloaded = 0;
    int Accepted = 0;
    QString Message;
    qint64 Bytes = 0;
};

// One download from a fresh emulator of Tag, the line dying after CutAt
// answer bytes of the download (< 0: never).
TDownload Download(const QString &Tag, int CutAt, const TTestFilmDB &DB)
{
    TDownload d;
    const QString name = QStringLiteral("sim:") + Tag;
    TVirtualSerialPort port(halvex::CreateEmulator(Tag), name);
    if (!port.Open(name))
        return d;
    std::unique_ptr<TCameraBase> camera = TCameraClassList().ClassByTag(Tag)->Create(&port);
    camera->SetFilmDB(DB.db());
    if (!camera->Probe())
        return d;
    TEmulatorFaults faults;
    faults.DisconnectAfterBytes = CutAt;
    port.Emulator().SetFaults(faults);
    d.Result = camera->DownloadFilmData(d.Downloaded, d.Accepted);
    d.Interrupted = camera->LastFilmDataDownloadInterrupted();
    d.Message = camera->TakeLastErrorMessage();
    d.Bytes = port.Emulator().AnsweredBytes();
    return d;
}

} // namespace

class TestDownloadCutSweep : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("HALVEX_SIM_WIRE_TIMING", "0"); }

    void everyOffset_data()
    {
        QTest::addColumn<QString>("tag");
        const TCameraClassList classes;
        for (const QString &tag : halvex::EmulatorTags()) {
            const TCameraClass *cls = classes.ClassByTag(tag);
            if (cls && cls->SupportsDirectFilmDownload())
                QTest::newRow(qPrintable(tag)) << tag;
        }
    }
    void everyOffset()
    {
        QFETCH(QString, tag);
        TDownload whole;
        {
            TTestFilmDB db;
            whole = Download(tag, -1, db);
        }
        QVERIFY(whole.Result && !whole.Interrupted && whole.Downloaded > 0);
        QVERIFY(whole.Bytes > 0);
        // A dead line costs each read its timeout: the demo memories are swept
        // at about 20 evenly spread offsets, the first and the last byte included.
        const int stride = int(qMax<qint64>(1, whole.Bytes / 20));
        int failures = 0, interruptions = 0;
        QList<int> cuts;
        for (int cut = 0; cut < whole.Bytes; cut += stride)
            cuts << cut;
        cuts << int(whole.Bytes - 1);
        for (int cut : std::as_const(cuts)) {
            const QByteArray where = QStringLiteral("%1 cut after %2 of %3 bytes").arg(tag).arg(cut).arg(whole.Bytes).toUtf8();
            TTestFilmDB db;
            TDownload d;
            try {
                d = Download(tag, cut, db);
            } catch (const std::exception &e) {
                QFAIL(where + ": " + e.what());
            }
            QVERIFY2(db.count(QStringLiteral("films")) == d.Accepted, where);
            QVERIFY2(db.count(QStringLiteral("films"), QStringLiteral("coalesce(frame_count,0) <> (SELECT count(*) "
                                                                      "FROM frames WHERE film_id=films.id)")) == 0,
                     where);
            QVERIFY2(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok"), where);
            if (d.Result && !d.Interrupted) {
                // Only a cut after the data (the sign-off) may leave a whole download.
                QVERIFY2(d.Downloaded == whole.Downloaded, where);
                continue;
            }
            QVERIFY2(!d.Message.isEmpty(), where + ": no reason for the user");
            ++(d.Result ? interruptions : failures);
        }
        qInfo("%s: %lld bytes, %d failed, %d interrupted", qPrintable(tag), whole.Bytes, failures, interruptions);
    }
};

QTEST_GUILESS_MAIN(TestDownloadCutSweep)
#include "tst_download_cut_sweep.moc"
