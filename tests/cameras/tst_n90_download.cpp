// Reading the N90 family's data memory into films and frames: full
// downloads through the virtual port, the ring wrap of both models, the
// film parse's rules, erasing, and what the grid and image strip show.

#include "tst_n90_rig.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

QByteArray hex(const char *Text)
{
    return QByteArray::fromHex(Text);
}

using TReads = QList<TN90EmulatorBase::TRead>;

// Reads of the data memory (0x10000 and up), as (offset, length).
TReads memoryReads(const TN90EmulatorBase &Camera)
{
    // The data memory starts at address 0x10000 in the emulator's read log; subtracting it gives
    // offsets into the ring that can be compared with ring positions.
    TReads reads;
    for (const auto &read : Camera.Reads())
        if (read.Address >= 0x10000)
            reads.append({read.Address - 0x10000, read.Length});
    return reads;
}

// A NULL value also reads as an empty string here, so tests that must tell the two apart use
// isNull.
QString text(const QSqlRecord &Row, const char *Field)
{
    return Row.value(QString::fromLatin1(Field)).toString();
}

bool isNull(const QSqlRecord &Row, const char *Field)
{
    return Row.value(QString::fromLatin1(Field)).isNull();
}

} // namespace

// The images in these tests use 2-byte frame records at level 5, 4-byte records at level 14 and
// 6-byte records at level 31, each film being a two-byte BCD header, its records and an end record
// starting with 0xFF.
class TstN90Download : public QObject {
    Q_OBJECT

private slots:
    void n90sThreeFullFilms();
    void n90LevelEFramesHaveNoModeColumns();
    void n90NothingRecordedAtOtherLevels();
    void n90sRingWrapsAt8192();
    void n90RingWrapsAtWord256();
    void filmNumberHeaderIsBCD_data();
    void filmNumberHeaderIsBCD();
    void parseRules_data();
    void parseRules();
    void corruptionCheckEndsWithFirstGoodFilm();
    void readFailureKeepsOnlyWholeFilms();
    void garbageMemoryNeverHalfStores();
    void deleteAndWriteChecks();
    void gridAndImageDetails();
};

void TstN90Download::n90sThreeFullFilms()
{
    // In the sample memory, frame k of film n holds sample record n + k - 1, so film 1, frame 6 is
    // record 6.
    TN90EmuMemory memory = SampleMemory(31, {{1, 36}, {2, 36}, {3, 36}});
    memory.Films[1].IsoCode = 18; // ISO 400
    TN90sRig rig(memory);
    int downloaded = -1;
    int accepted = -1;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 3);
    QCOMPARE(accepted, 3);
    QCOMPARE(rig.Films(), 3);
    QCOMPARE(rig.Frames(), 108);
    // The driver drops the fast rate before returning, so a later conversation starts at the slow
    // rate.
    QVERIFY(!rig.Camera->AtHighRate()); // signed off
    // Every read of the data memory asks for at most 128 bytes.
    for (const auto &read : memoryReads(*rig.Camera))
        QVERIFY(read.Length <= 128);

    const QSqlRecord film = rig.Film(QStringLiteral("2"));
    QCOMPARE(text(film, "camera_type_tag"), QStringLiteral("N90s"));
    QCOMPARE(text(film, "camera_name"), QStringLiteral("Nikon N90s"));
    QCOMPARE(text(film, "camera_short_name"), QStringLiteral("N90s"));
    QCOMPARE(film.value(QStringLiteral("film_number_int")).toInt(), 2);
    QCOMPARE(film.value(QStringLiteral("frame_count")).toInt(), 36);
    QCOMPARE(film.value(QStringLiteral("iso")).toInt(), 400);
    // The header is BCD with its low byte first: 02 00 reads as film 2.
    QCOMPARE(film.value(QStringLiteral("raw_data")).toByteArray(), hex("0200"));
    QVERIFY(!isNull(film, "download_date"));
    QVERIFY(isNull(film, "camera_number"));

    // Film 1, frame 1 is sample record 1: 1/125, f/8, aperture priority,
    // centre-weighted, no flash, 40 mm, -1 EV.
    const QSqlRecord frame = rig.Frame(QStringLiteral("1"), 1);
    QCOMPARE(frame.value(QStringLiteral("raw_data")).toByteArray(), n90emu::SampleFrame(1, 31));
    QCOMPARE(frame.value(QStringLiteral("is_bulb")).toInt(), 0);
    QCOMPARE(text(frame, "shutter_speed_text"), QStringLiteral("1/125"));
    // Exposure values in EXIF form are rationals: 10/1250 = 1/125, 80/10 = f/8, 400/10 = 40 mm and
    // -10/10 = -1 EV.
    QCOMPARE(text(frame, "shutter_speed_exif"), QStringLiteral("10/1250"));
    QCOMPARE(text(frame, "aperture_text"), QStringLiteral("F/8"));
    QCOMPARE(text(frame, "aperture_exif"), QStringLiteral("80/10"));
    QCOMPARE(text(frame, "exposure_mode_text"), QStringLiteral("Aperture priority"));
    QCOMPARE(text(frame, "exposure_mode_exif"), QStringLiteral("3"));
    QCOMPARE(text(frame, "exposure_mode_letter"), QStringLiteral("A"));
    QCOMPARE(text(frame, "metering_mode_text"), QStringLiteral("Center Weighted"));
    QCOMPARE(text(frame, "metering_mode_exif"), QStringLiteral("2"));
    QCOMPARE(text(frame, "focal_length_text"), QStringLiteral("40mm"));
    QCOMPARE(text(frame, "focal_length_exif"), QStringLiteral("400/10"));
    QCOMPARE(text(frame, "flash_exif"), QStringLiteral("0"));
    // Without flash the sync mode is an empty string, not NULL.
    QVERIFY(!isNull(frame, "flash_sync_mode_text"));
    QCOMPARE(text(frame, "flash_sync_mode_text"), QString());
    QCOMPARE(text(frame, "exp_comp_text"), QStringLiteral("-1.0 EV"));
    QCOMPARE(text(frame, "exp_comp_exif"), QStringLiteral("-10/10"));
    QCOMPARE(text(frame, "flash_exp_comp"), QStringLiteral("0.0 EV"));
    QVERIFY(!isNull(frame, "frame_date"));

    // Film 1, frame 6 is sample record 6, shot with flash.
    const QSqlRecord flash = rig.Frame(QStringLiteral("1"), 6);
    QCOMPARE(flash.value(QStringLiteral("raw_data")).toByteArray(), n90emu::SampleFrame(6, 31));
    QCOMPARE(text(flash, "flash_exif"), QStringLiteral("1"));
    QCOMPARE(text(flash, "flash_sync_mode_text"), QStringLiteral("Front curtain sync"));
    QCOMPARE(text(flash, "flash_metering_mode_text"), QStringLiteral("TTL"));

    // The same memory again: every film is known, nothing new is stored.
    auto again = rig.NewDriver();
    QVERIFY(again->DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 3);
    QCOMPARE(accepted, 0);
    QCOMPARE(rig.Films(), 3);
    QCOMPARE(rig.Frames(), 108);
    QVERIFY(rig.TransactionClosed());
}

void TstN90Download::n90LevelEFramesHaveNoModeColumns()
{
    TN90EmuMemory memory;
    memory.Level = 5;
    TN90EmuFilm film;
    film.Number = 40;
    film.IsoCode = 31; // a code the camera has no speed for
    // At level 5 each frame is two bytes: the first is the shutter code and the second the
    // aperture code, as frames 2 and 3 show.
    film.Frames = {hex("3c1e"), hex("5400"), hex("3054")};
    memory.Films = {film};
    TN90BodyRig rig(memory);
    int downloaded = 0;
    int accepted = 0;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 1);
    // The unknown ISO code leaves iso NULL, and the film is still stored.
    QVERIFY(isNull(rig.Film(QStringLiteral("40")), "iso"));

    const QSqlRecord first = rig.Frame(QStringLiteral("40"), 1);
    QCOMPARE(text(first, "shutter_speed_text"), QStringLiteral("1/500"));
    QCOMPARE(text(first, "aperture_text"), QStringLiteral("F/5.6"));
    // A level-5 record carries no lens, metering, mode, flash or compensation data, so every one
    // of these columns stays NULL.
    for (const char *field : {"focal_length_exif", "focal_length_text", "metering_mode_exif", "metering_mode_text",
                              "exposure_mode_exif", "exposure_mode_text", "exposure_mode_letter", "flash_exif",
                              "flash_sync_mode_text", "flash_metering_mode_text", "flash_exp_comp", "exp_comp_exif",
                              "exp_comp_text"})
        QVERIFY2(isNull(first, field), field);

    const QSqlRecord bulb = rig.Frame(QStringLiteral("40"), 2);
    QCOMPARE(bulb.value(QStringLiteral("is_bulb")).toInt(), 1);
    QCOMPARE(text(bulb, "shutter_speed_text"), QStringLiteral("Bulb"));
    // A bulb frame has an empty EXIF shutter value rather than NULL.
    QVERIFY(!isNull(bulb, "shutter_speed_exif"));
    QCOMPARE(text(bulb, "shutter_speed_exif"), QString());
    QCOMPARE(text(bulb, "aperture_text"), QStringLiteral("F--")); // aperture code 0
    QCOMPARE(text(rig.Frame(QStringLiteral("40"), 3), "aperture_text"), QStringLiteral("F--")); // 0x54
}

void TstN90Download::n90NothingRecordedAtOtherLevels()
{
    TN90BodyRig rig(SampleMemory(14, {{1, 10}}));
    rig.Camera->SetLevel(0x40); // low bits 0: recording off
    int downloaded = -1;
    int accepted = -1;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 0);
    QCOMPARE(accepted, 0);
    // With recording off, the download ends without a single read of the data memory and still
    // reports success.
    QVERIFY(memoryReads(*rig.Camera).isEmpty());
    QCOMPARE(rig.Films(), 0);
    QVERIFY(!rig.Camera->AtHighRate());
}

void TstN90Download::n90sRingWrapsAt8192()
{
    // 328 bytes from offset 8000: the ring ends at 464 + 136 = 600.
    TN90sRig rig(SampleMemory(14, {{11, 40}, {12, 38}}, 8000));
    QCOMPARE(rig.Camera->RingStart(), 8000);
    QCOMPARE(rig.Camera->RingEnd(), 600);
    int downloaded = 0;
    int accepted = 0;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    // The reads are split at the wrap and at 128 bytes: 128 + 64 = 192 before it and 128 + 8 = 136
    // after it.
    const TReads expected{{8000, 128}, {8128, 64}, {464, 128}, {592, 8}};
    QCOMPARE(memoryReads(*rig.Camera), expected);
    QCOMPARE(accepted, 2);
    QCOMPARE(rig.Film(QStringLiteral("11")).value(QStringLiteral("frame_count")).toInt(), 40);
    QCOMPARE(rig.Film(QStringLiteral("12")).value(QStringLiteral("frame_count")).toInt(), 38);
    // Frame 38 of film 12 is sample record 12 + 37 = 49.
    QCOMPARE(rig.Frame(QStringLiteral("12"), 38).value(QStringLiteral("raw_data")).toByteArray(),
             n90emu::SampleFrame(12 + 37, 14));
}

void TstN90Download::n90RingWrapsAtWord256()
{
    // 136 words from word 200: 56 up to word 255, then 80 from word 34.
    TN90BodyRig rig(SampleMemory(31, {{7, 20}, {8, 24}}, 200));
    QVERIFY(rig.Camera->RingWrapped());
    QCOMPARE(rig.Camera->RingEnd(), 114);
    int downloaded = 0;
    int accepted = 0;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    // The offsets are in bytes: word 200 is byte 400 and 56 words are 112 bytes; the 80 words
    // after the wrap, 160 bytes, start at byte 68 = word 34 and are read as 128 + 32.
    const TReads expected{{400, 112}, {68, 128}, {196, 32}};
    QCOMPARE(memoryReads(*rig.Camera), expected);
    QCOMPARE(accepted, 2);
    QCOMPARE(rig.Frames(), 44);
}

void TstN90Download::filmNumberHeaderIsBCD_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("number");
    // Low byte first: 23 01 holds the digits 0123.
    QTest::newRow("123") << hex("2301") << "123";
    QTest::newRow("5") << hex("0500") << "5";
    QTest::newRow("9999") << hex("9999") << "9999";
    QTest::newRow("0") << hex("0000") << "0";
}

void TstN90Download::filmNumberHeaderIsBCD()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, number);
    TN90sRig rig;
    int accepted = 0;
    int downloaded = 0;
    // One 4-byte record and the end record ff0c follow the header; the last argument is false, so
    // no padding is expected after the end record.
    QVERIFY(rig.Driver->ParseFilmData(14, TBinData::Init(header + hex("3c1e0350 ff0c")), accepted, downloaded, false));
    QCOMPARE(accepted, 1);
    const QSqlRecord film = rig.Film(number);
    QCOMPARE(film.value(QStringLiteral("film_number_int")).toInt(), number.toInt());
    QCOMPARE(film.value(QStringLiteral("raw_data")).toByteArray(), header);
}

void TstN90Download::parseRules_data()
{
    // Level N (4-byte records) unless said otherwise; N90s images carry 4
    // bytes of padding after each end record.
    QTest::addColumn<bool>("n90s");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("stored"); // "number:frames"
    QTest::addColumn<int>("downloaded");

    const QByteArray film1 = hex("0100 3c1e0350 401e0350 ff0c");
    const QByteArray film2 = hex("0200 3c1e0350 ff12");
    QTest::newRow("two films") << false << film1 + film2 << true << QStringList{"1:2", "2:1"} << 2;
    // The parse stops when film 1 comes round again, so film 3 behind it is never stored.
    QTest::newRow("repeated number ends the parse")
        << false << film1 + film2 + film1 + hex("0300 3c1e0350 ff0c") << true << QStringList{"1:2", "2:1"} << 2;
    // Film 2 has no end record, so it is neither stored nor counted.
    QTest::newRow("film without end record is dropped")
        << false << film1 + hex("0200 3c1e0350 401e") << true << QStringList{"1:2"} << 1;
    // The parse fails, but film 1, already complete, stays stored and counted.
    QTest::newRow("half a header is an error") << false << film1 + hex("05") << false << QStringList{"1:2"} << 1;
    QTest::newRow("n90s padding is skipped")
        << true << film1 + hex("00000000") + film2 + hex("00000000") << true << QStringList{"1:2", "2:1"} << 2;
    // Two of the four padding bytes are missing at the end of the image; film 2 had already ended
    // and is kept.
    QTest::newRow("n90s padding cut short keeps the ended film")
        << true << film1 + hex("00000000") + film2 + hex("0000") << true << QStringList{"1:2", "2:1"} << 2;
    QTest::newRow("n90s image ending at an end record")
        << true << film1 + hex("00000000") + film2 << true << QStringList{"1:2", "2:1"} << 2;
}

void TstN90Download::parseRules()
{
    QFETCH(bool, n90s);
    QFETCH(QByteArray, image);
    QFETCH(bool, result);
    QFETCH(QStringList, stored);
    QFETCH(int, downloaded);
    TN90sRig rig;
    int accepted = 0;
    int counted = 0;
    // accepted counts the films stored, counted the films found.
    QCOMPARE(rig.Driver->ParseFilmData(14, TBinData::Init(image), accepted, counted, n90s), result);
    QStringList films;
    QSqlQuery q(rig.DB.db());
    QVERIFY(q.exec(QStringLiteral("SELECT film_number, frame_count, "
                                  "(SELECT count(*) FROM frames WHERE film_id=films.id) FROM films ORDER BY id")));
    while (q.next()) {
        // Each film's frame_count must equal the number of frame rows stored for it.
        QCOMPARE(q.value(1).toInt(), q.value(2).toInt());
        films << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
    }
    QCOMPARE(films, stored);
    QCOMPARE(accepted, stored.size());
    QCOMPARE(counted, downloaded);
    QVERIFY(rig.TransactionClosed());
}

void TstN90Download::corruptionCheckEndsWithFirstGoodFilm()
{
    // Level "_": a record with 0xFF in byte 4 while one shutter code makes
    // up more than a third of the film's records.
    const QByteArray corrupt = hex("0100 3c1e0350ff00 3c1e0350ff00 ff0c");
    const QByteArray varied = hex("0200 301e03500000 341e03500000 381e03500000 3c1e0350ff00 ff0c");
    const QByteArray good = hex("0300 3c1e03500000 ff0c");

    TN90sRig rig;
    int accepted = 0;
    int downloaded = 0;
    QVERIFY(rig.Driver->ParseFilmData(31, TBinData::Init(corrupt + varied + good + corrupt), accepted, downloaded,
                                      false));
    // Film 1 is dropped; film 2 has the mark but no dominant shutter code
    // (1 in 4) and is stored. From then on the check is off: the same
    // records as film 1 are stored when they come again at the end.
    QCOMPARE(downloaded, 3);
    QCOMPARE(accepted, 3);
    QCOMPARE(rig.Film(QStringLiteral("1")).value(QStringLiteral("frame_count")).toInt(), 2);
    QCOMPARE(rig.Film(QStringLiteral("2")).value(QStringLiteral("frame_count")).toInt(), 4);
    QCOMPARE(rig.Film(QStringLiteral("3")).value(QStringLiteral("frame_count")).toInt(), 1);
    QVERIFY(rig.TransactionClosed());

    // Alone at the front, the corrupt film is dropped and the next one found.
    TN90sRig second;
    accepted = downloaded = 0;
    QVERIFY(second.Driver->ParseFilmData(31, TBinData::Init(corrupt + good), accepted, downloaded, false));
    QCOMPARE(downloaded, 1);
    QCOMPARE(second.Films(), 1);
    // The corrupt film 1 leaves no row, so its record comes back empty.
    QVERIFY(second.Film(QStringLiteral("1")).isEmpty());
}

void TstN90Download::readFailureKeepsOnlyWholeFilms()
{
    TN90sRig rig(SampleMemory(31, {{1, 36}, {2, 36}, {3, 36}}));
    TEmulatorFaults faults;
    // With every checksum wrong, not a single film reaches the library.
    faults.CorruptChecksum = true;
    rig.Camera->SetFaults(faults);
    int downloaded = 0;
    int accepted = 0;
    QVERIFY(!rig.Driver->DownloadFilmData(downloaded, accepted));
    QCOMPARE(rig.Films(), 0);

    // An answer cut off in the middle of the memory read: the film inside
    // the two chunks read whole is kept, the download still fails.
    TN90sRig cut(SampleMemory(31, {{1, 36}, {2, 36}, {3, 36}}));
    faults = TEmulatorFaults();
    // Identification, baud ack, level, pointers, two chunks, then 40 bytes
    // into the third.
    faults.CutAfterBytes = 16 + 2 + 4 + 7 + 131 * 2 + 40;
    cut.Camera->SetFaults(faults);
    QVERIFY(!cut.Driver->DownloadFilmData(downloaded, accepted));
    // The driver records that the last download was cut off rather than ending normally.
    QVERIFY(cut.Driver->LastFilmDataDownloadInterrupted());
    QCOMPARE(cut.Films(), 1);
    QCOMPARE(accepted, 1);
    QVERIFY(!cut.Camera->AtHighRate()); // signed off all the same
}

void TstN90Download::garbageMemoryNeverHalfStores()
{
    // Fixed seeds make the random images the same on every run.
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        QRandomGenerator random(seed);
        QByteArray bytes(int(random.bounded(200, 2000)), '\0');
        for (char &c : bytes)
            c = char(random.bounded(256));
        if (seed % 2) // now and then a plausible film in front of the garbage
            bytes.prepend(n90emu::FilmBytes(n90emu::SampleFilm(77, 5, 31), 31, true));
        TN90sRig rig;
        // The random bytes are written into the ring starting at offset 464.
        rig.Camera->StoreRingBytes(bytes, 464);
        // The level is random as well, so some runs have recording off and others pick any of the
        // record sizes.
        rig.Camera->SetLevel(uint8_t(random.bounded(256)));
        int downloaded = 0;
        int accepted = 0;
        // Success or failure of the download are both allowed here; what matters is that nothing
        // throws and no film is stored only in part.
        try {
            rig.Driver->DownloadFilmData(downloaded, accepted);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        // Every stored film is counted in accepted, and each one has a frame_count that matches
        // its frame rows.
        QCOMPARE(rig.Films(), accepted);
        QSqlQuery q(rig.DB.db());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM films WHERE frame_count IS NULL OR frame_count <> "
                                      "(SELECT count(*) FROM frames WHERE film_id=films.id)")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY(rig.TransactionClosed());
    }
}

void TstN90Download::deleteAndWriteChecks()
{
    {
        TN90sRig rig(SampleMemory(31, {{1, 3}}));
        QCOMPARE(rig.Driver->VerifyCanWriteFilmDataSetting(), TFilmDataWriteCheckResult::CannotWriteWithFilmData);
        QVERIFY(rig.Driver->DeleteFilmData());
        // After erasing, the ring is empty: its start has been moved to its end.
        QCOMPARE(rig.Camera->RingStart(), rig.Camera->RingEnd());
        QVERIFY(rig.Camera->RingContents().isEmpty());
        QVERIFY(!rig.Camera->AtHighRate());
        rig.Camera->Poke(0xFD21, 5); // a film is loaded, frame 4
        QCOMPARE(rig.Driver->VerifyCanWriteFilmDataSetting(), TFilmDataWriteCheckResult::CannotWriteWithReeledFilm);
        rig.Camera->Poke(0xFD21, 0);
        QCOMPARE(rig.Driver->VerifyCanWriteFilmDataSetting(), TFilmDataWriteCheckResult::CanWrite);
        // After the slow rate is set, a download finds the empty ring and reads nothing from the
        // data memory.
        rig.Driver->SwitchToLowBaudRate();

        int downloaded = -1;
        int accepted = -1;
        QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
        QCOMPARE(downloaded, 0);
        QVERIFY(memoryReads(*rig.Camera).isEmpty());
    }
    {
        TN90BodyRig rig(SampleMemory(31, {{7, 20}, {8, 24}}, 200));
        QCOMPARE(rig.Driver->VerifyCanWriteFilmDataSetting(), TFilmDataWriteCheckResult::CannotWriteWithFilmData);
        QVERIFY(rig.Driver->DeleteFilmData());
        // On the N90, erasing moves the ring start to the old end at 114 and clears the wrap.
        QCOMPARE(rig.Camera->RingStart(), 114);
        QVERIFY(!rig.Camera->RingWrapped());
        QCOMPARE(rig.Driver->VerifyCanWriteFilmDataSetting(), TFilmDataWriteCheckResult::CanWrite);
    }
    {
        TN90sRig rig(SampleMemory(31, {{1, 3}}));
        TEmulatorFaults faults;
        // A camera that does not answer: the check reports no connection and the erase fails.
        faults.Silence = true;
        rig.Camera->SetFaults(faults);
        QCOMPARE(rig.Driver->VerifyCanWriteFilmDataSetting(), TFilmDataWriteCheckResult::NoConnection);
        QVERIFY(!rig.Driver->DeleteFilmData());
    }
}

void TstN90Download::gridAndImageDetails()
{
    TN90sRig rig(SampleMemory(31, {{1, 7}}));
    int downloaded = 0;
    int accepted = 0;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));

    // The list passed in is replaced in full, so the "Old" column must disappear.
    QList<TFrameGridColumn> columns{{QStringLiteral("Old"), QStringLiteral("x")}};
    rig.Driver->ProcessFrameGridColumns(columns);
    QStringList headers;
    for (const auto &c : columns)
        headers << c.Header + QLatin1Char('/') + c.Field;
    QCOMPARE(headers, (QStringList{"#/frame_number", "Date/frame_date", "Shutter/shutter_speed_text",
                                   "F-Num/aperture_text", "Include/sync"}));
    QCOMPARE(columns.at(1).Width, 140);
    QCOMPARE(columns.at(1).Format, TColumnFormat::OrNA);

    const QSqlRecord film = rig.Film(QStringLiteral("1"));
    // values is also replaced in full, so the stale entry must not survive.
    QStringList values{QStringLiteral("stale=1")};
    // Frame 2 is sample record 2: 1/250, f/4, shutter priority, spot,
    // 100 mm, +1 EV, no flash.
    rig.Driver->FillImageDetails(rig.Frame(QStringLiteral("1"), 2), film, values);
    // The frame has no flash data of its own, so flash_mode is empty; the ISO is the film's own
    // 100.
    QCOMPARE(values, (QStringList{"exp_mode_letter=S", "flash=0", "flash_mode=", "1=1/250", "2=F/4", "3=Spot",
                                  "4=100mm", "6=+1.0 EV", "8=ISO 100"}));

    // Frame 6 is sample record 6: front-curtain flash.
    rig.Driver->FillImageDetails(rig.Frame(QStringLiteral("1"), 6), film, values);
    QVERIFY(values.contains(QStringLiteral("flash=1")));
    QVERIFY(values.contains(QStringLiteral("flash_exp_comp=0.0 EV")));
    QVERIFY(values.contains(QStringLiteral("flash_mode=Front curtain sync")));

    // An empty frame record leaves values empty.
    rig.Driver->FillImageDetails(QSqlRecord(), film, values);
    QVERIFY(values.isEmpty());
}

QTEST_GUILESS_MAIN(TstN90Download)
#include "tst_n90_download.moc"
