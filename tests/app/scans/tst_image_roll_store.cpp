// The film's image folder and order, frame inclusion and the embedded state
// in the film library.
#include "app/library/film_database.h"
#include "app/scans/image_roll_store.h"
#include "support/film_rows.h"
#include "support/test_env.h"

#include <QtTest>

class TestImageRollStore : public QObject {
    Q_OBJECT
private slots:
    // Both films get a sync_date, so each starts embedded; the first gets frames 1 to 5, with
    // their ids kept in FFrames in number order, and the second gets one frame to show that
    // changes stay per film.
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("roll"))));
        FFilm = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), 1, QStringLiteral("7"), 400,
                           QStringLiteral("2023-04-01 10:00:00"),
                           {{QStringLiteral("sync_date"), QStringLiteral("2023-04-05 10:00:00")}});
        FOther = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), 1, QStringLiteral("8"), 400,
                            QStringLiteral("2023-04-02 10:00:00"),
                            {{QStringLiteral("sync_date"), QStringLiteral("2023-04-05 10:00:00")}});
        for (int n = 1; n <= 5; ++n)
            FFrames << InsertFrame(Db(), FFilm, n);
        InsertFrame(Db(), FOther, 1);
    }
    void cleanup()
    {
        // init appends to FFrames, so it is emptied for the next test.
        FFrames.clear();
        FConnection.reset();
        FData.reset();
    }

    void folderAndOrder()
    {
        TImageRollStore store(Db());
        // A film with no folder chosen reads an empty folder.
        QCOMPARE(store.Read(FFilm).Folder, QString());
        store.SetFolder(FFilm, QStringLiteral("/scans/roll 7"));
        QVERIFY(store.Read(FFilm).Embedded); // choosing the folder alone keeps it

        // The order is stored as given, file names joined by a bar.
        store.StoreImageOrder(FFilm, QStringLiteral("a.tif|b.tif"));
        TImageRollStore::TFilmImageRoll roll = store.Read(FFilm);
        QCOMPARE(roll.Folder, QStringLiteral("/scans/roll 7"));
        QCOMPARE(roll.FileOrder, QStringLiteral("a.tif|b.tif"));
        QVERIFY(roll.Embedded); // the caller decides about the embedded state

        // Returns true because it cleared the state, and the other film keeps its own.
        QVERIFY(store.RequireReEmbed(FFilm));
        QVERIFY(!store.Read(FFilm).Embedded);
        QVERIFY(store.Read(FOther).Embedded);
        QVERIFY(!store.RequireReEmbed(FFilm)); // once only

        // Clearing sets sync_folder to NULL and the order to an empty text, as the query below
        // checks.
        store.ClearImageRoll(FFilm);
        QSqlQuery query(Db());
        QVERIFY(query.exec(QStringLiteral("SELECT sync_folder IS NULL, image_file_order FROM films WHERE id=%1")
                               .arg(FFilm)));
        QVERIFY(query.next());
        QVERIFY(query.value(0).toBool());
        QCOMPARE(query.value(1).toString(), QString());
        // An id with no film reads with Found false rather than throwing.
        QVERIFY(!store.Read(12345).Found);
    }

    // Excluding a frame shifts the pairing of every later image by one.
    void frameInclusion()
    {
        TImageRollStore store(Db());
        // Frames are included by default and listed in number order.
        QCOMPARE(store.IncludedFrameIDs(FFilm), QList<qint32>({qint32(FFrames[0]), qint32(FFrames[1]),
                                                               qint32(FFrames[2]), qint32(FFrames[3]),
                                                               qint32(FFrames[4])}));
        store.SetFrameSync(FFrames[1], false);
        QCOMPARE(store.IncludedFrameIDs(FFilm),
                 QList<qint32>({qint32(FFrames[0]), qint32(FFrames[2]), qint32(FFrames[3]), qint32(FFrames[4])}));

        // Only the given film's frames change; the other film keeps its single included frame.
        store.SetAllFramesSync(FFilm, false);
        QVERIFY(store.IncludedFrameIDs(FFilm).isEmpty());
        QCOMPARE(store.IncludedFrameIDs(FOther).size(), 1);
        store.SetAllFramesSync(FFilm, true);
        QCOMPARE(store.IncludedFrameIDs(FFilm).size(), 5);
    }

    // The start frame is the film's own; none is stored as NULL. The stored
    // pairing reads the frames in number order whatever order they came in.
    void startFrameAndStoredPairing()
    {
        TImageRollStore store(Db());
        QCOMPARE(store.Read(FFilm).StartFrame, std::nullopt);
        // A negative start frame is stored as given.
        store.SetStartFrame(FFilm, -2);
        QCOMPARE(store.Read(FFilm).StartFrame, std::optional<int>(-2));
        QCOMPARE(store.Read(FOther).StartFrame, std::nullopt);
        QVERIFY(store.Read(FFilm).Embedded); // the caller decides about the embedded state
        // nullopt writes NULL, which reads back as no start frame.
        store.SetStartFrame(FFilm, std::nullopt);
        QCOMPARE(store.Read(FFilm).StartFrame, std::nullopt);

        // Frame 0 is added last and excluded, with its own shutter text.
        const qint64 zero = InsertFrame(Db(), FFilm, 0, {{QStringLiteral("shutter_speed_text"), QStringLiteral("1/60")},
                                                        {QStringLiteral("sync"), 0}});
        // All six frames are listed, included or not, and sorted by number, so frame 0 comes first
        // although it was inserted last.
        const QList<halvex::TPairingFrame> frames = store.PairingFrames(FFilm);
        QCOMPARE(frames.size(), 6);
        QCOMPARE(frames.first().ID, qint32(zero));
        QCOMPARE(frames.first().Shutter, QStringLiteral("1/60"));
        QVERIFY(!frames.first().Included);
        QCOMPARE(frames.last().Number, 5);

        QTemporaryDir scans;
        // Three empty image files, so the stored names exist in the folder.
        for (const char *name : {"x1.tif", "x2.tif", "x3.tif"})
            QVERIFY(QFile(scans.filePath(QLatin1String(name))).open(QIODevice::WriteOnly));
        store.SetFolder(FFilm, scans.path());
        store.StoreImageOrder(FFilm, QStringLiteral("x3.tif|x1.tif|x2.tif"));
        // Start frame 4 leaves frames 4 and 5: x3.tif pairs with frame 4, whose id is FFrames[3],
        // x1.tif pairs with frame 5, and x2.tif is left over.
        store.SetStartFrame(FFilm, 4);
        const halvex::TRollPairing pairing = store.StoredPairing(FFilm);
        QCOMPARE(pairing.Pairs().size(), 2);
        // Pairs carry the full path under the folder, not the bare name.
        QCOMPARE(pairing.Pairs().at(0).ImageFilename, scans.filePath(QStringLiteral("x3.tif")));
        QCOMPARE(pairing.Pairs().at(0).FrameID, qint32(FFrames[3]));
        QVERIFY(pairing.Mismatch()); // x2.tif has no frame left
    }

    void failuresReachTheCaller()
    {
        TImageRollStore store(Db());
        QSqlQuery query(Db());
        // Without the frames table every frame query fails, and each method must raise
        // EFilmDBError rather than return an empty result.
        QVERIFY(query.exec(QStringLiteral("DROP TABLE frames")));
        QVERIFY_THROWS_EXCEPTION(EFilmDBError, store.IncludedFrameIDs(FFilm));
        QVERIFY_THROWS_EXCEPTION(EFilmDBError, store.PairingFrames(FFilm));
        QVERIFY_THROWS_EXCEPTION(EFilmDBError, store.SetAllFramesSync(FFilm, true));
    }

private:
    // Connection of the current test, valid between init and cleanup.
    QSqlDatabase Db() { return FConnection->db(); }

    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    qint64 FFilm = 0;
    qint64 FOther = 0;
    QList<qint64> FFrames;
};

QTEST_GUILESS_MAIN(TestImageRollStore)
#include "tst_image_roll_store.moc"
