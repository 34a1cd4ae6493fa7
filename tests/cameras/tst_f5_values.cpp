// The F5's decoding tables: its own film-speed, shutter and metering codes,
// the F100's exposure values with the opposite sign, and the tables it
// shares with the F100.

#include "cameras/drivers/f5/f5_values.h"

#include <QtTest>
#include <map>
#include <memory>

// Data-driven Qt test of the F5 value tables: the tables are built once, looked up by name from
// each data row, and checked for row counts, ordering, per-code decoding and the EV sign relation
// to the F100.
class TstF5Values : public QObject {
    Q_OBJECT

private:
    // Keys must match the "table" column of the data rows, because at() throws std::out_of_range
    // on a name that initTestCase did not register.
    std::map<QString, std::unique_ptr<TCameraValueList>> FTables;

private slots:
    // Qt runs initTestCase once before any test function, so every table exists before rowCounts
    // or decode look it up.
    void initTestCase()
    {
        FTables[QStringLiteral("ISO")] = std::make_unique<TList_F5_ISO>();
        FTables[QStringLiteral("Shutter")] = std::make_unique<TList_F5_ShutterSpeed>();
        FTables[QStringLiteral("Aperture")] = std::make_unique<TList_F5_Aperture>();
        FTables[QStringLiteral("Metering")] = std::make_unique<TList_F5_MeteringMode>();
        FTables[QStringLiteral("Exposure")] = std::make_unique<TList_F5_ExposureMode>();
        FTables[QStringLiteral("Focal")] = std::make_unique<TList_F5_FocalLength>();
        FTables[QStringLiteral("EV")] = std::make_unique<TList_F5_EV>();
    }

    void rowCounts_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        // 31 rows matches one row for each code from 3 to 33, the edges probed in decode.
        QTest::newRow("ISO") << "ISO" << 31;
        QTest::newRow("Shutter") << "Shutter" << 57;
        QTest::newRow("Metering") << "Metering" << 3;
        QTest::newRow("EV") << "EV" << 52;
    }
    void rowCounts()
    {
        QFETCH(QString, table);
        QFETCH(int, rows);
        const TCameraValueList &list = *FTables.at(table);
        QCOMPARE(list.Count(), rows);
        // Starting at 1 and using strict less-than fails on duplicate or unsorted OEM codes, and
        // passes trivially for a table with zero or one row.
        for (int i = 1; i < list.Count(); ++i)
            QVERIFY(list.At(i - 1).OEMValue < list.At(i).OEMValue);
    }

    void decode_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("exif");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("integer");
        QTest::addColumn<QString>("display");

        QTest::newRow("iso 3") << "ISO" << 3 << "6" << "6" << 6.0 << 6 << "6";
        QTest::newRow("iso 21") << "ISO" << 21 << "400" << "400" << 400.0 << 400 << "400";
        QTest::newRow("iso 33") << "ISO" << 33 << "6400" << "6400" << 6400.0 << 6400 << "6400";
        // Codes just outside the listed 3..33 range decode to "Unknown" with empty EXIF text and
        // zero numbers.
        QTest::newRow("iso 2 unknown") << "ISO" << 2 << "Unknown" << "" << 0.0 << 0 << "Unknown";
        QTest::newRow("iso 34 unknown") << "ISO" << 34 << "Unknown" << "" << 0.0 << 0 << "Unknown";

        // AsInteger is seconds times 32768, rounded: 1/8000 gives 4.096 → 4, 3.2 s gives 104857.6
        // → 104858, 30 s gives 983040. EXIF text is in tenths, e.g. "10/80000".
        QTest::newRow("shutter 1/8000") << "Shutter" << 108 << "1/8000" << "10/80000" << 1.0 / 8000 << 4 << "1/8000";
        QTest::newRow("shutter 1/250") << "Shutter" << 78 << "1/250" << "10/2500" << 0.004 << 131 << "1/250";
        QTest::newRow("shutter 1/2.5") << "Shutter" << 38 << "1/2.5" << "10/25" << 0.4 << 13107 << "1/2.5";
        QTest::newRow("shutter 1/1.3") << "Shutter" << 32 << "1/1.3" << "10/13" << 1 / 1.3 << 25206 << "1/1.3";
        QTest::newRow("shutter 1s") << "Shutter" << 30 << "1\"" << "10/10" << 1.0 << 32768 << "1\"";
        QTest::newRow("shutter 3.2s") << "Shutter" << 20 << "3.2\"" << "32/10" << 3.2 << 104858 << "3.2\"";
        QTest::newRow("shutter 30s") << "Shutter" << 0 << "30\"" << "300/10" << 30.0 << 983040 << "30\"";
        // Hi and Lo are listed codes with text only: empty EXIF and zero numbers.
        QTest::newRow("shutter Hi") << "Shutter" << 128 << "Hi" << "" << 0.0 << 0 << "Hi";
        QTest::newRow("shutter Lo") << "Shutter" << 129 << "Lo" << "" << 0.0 << 0 << "Lo";
        // A code falling between listed rows is not interpolated; it decodes as "Unknown".
        QTest::newRow("shutter 107 between rows") << "Shutter" << 107 << "Unknown" << "" << 0.0 << 0 << "Unknown";
        QTest::newRow("shutter 0x85 not listed") << "Shutter" << 0x85 << "Unknown" << "" << 0.0 << 0 << "Unknown";

        // The F5 code is remapped: code 1 yields EXIF and number 5.
        QTest::newRow("metering matrix") << "Metering" << 1 << "Color Matrix" << "5" << 5.0 << 5 << "Color Matrix";
        QTest::newRow("metering center") << "Metering" << 2 << "Center Weighted" << "2" << 2.0 << 2
                                         << "Center Weighted";
        QTest::newRow("metering spot") << "Metering" << 3 << "Spot" << "3" << 3.0 << 3 << "Spot";
        // Unlike other unknown rows, metering code 0 still carries EXIF text "0".
        QTest::newRow("metering 0 unknown") << "Metering" << 0 << "Unknown" << "0" << 0.0 << 0 << "Unknown";

        QTest::newRow("ev 186 +11.7") << "EV" << 186 << "+11.7" << "117/10" << 11.7 << 117 << "+11.7 EV";
        // Code 255 is displayed without the " EV" unit that the other EV rows get.
        QTest::newRow("ev 255 +0.2 without unit") << "EV" << 255 << "+0.2" << "2/10" << 0.2 << 2 << "+0.2";
        QTest::newRow("ev 0") << "EV" << 0 << "0.0" << "0/10" << 0.0 << 0 << "0.0 EV";
        QTest::newRow("ev 1 -0.2") << "EV" << 1 << "-0.2" << "-2/10" << -0.2 << -2 << "-0.2 EV";
        QTest::newRow("ev 25 -4.2") << "EV" << 25 << "-4.2" << "-42/10" << -4.2 << -42 << "-4.2 EV";
        // Codes 2 and 129 are not taken directly from the 52 listed rows, yet still decode, so EV
        // covers codes outside the list up to 255, while 256 is unknown.
        QTest::newRow("ev 2 curve") << "EV" << 2 << "-0.3" << "-3/10" << -0.3 << -3 << "-0.3 EV";
        QTest::newRow("ev 129 curve") << "EV" << 129 << "+21.2" << "212/10" << 21.2 << 212 << "+21.2 EV";
        QTest::newRow("ev 256 unknown") << "EV" << 256 << "Unknown" << "" << 0.0 << 0 << "Unknown";

        // Shared with the F100 unchanged.
        QTest::newRow("aperture f/5.6") << "Aperture" << 30 << "5.6" << "56/10" << 5.6 << 560 << "F/5.6";
        // For aperture, AsInteger is hundredths (9590) while the display rounds to whole numbers
        // ("F/96").
        QTest::newRow("aperture 79 curve") << "Aperture" << 79 << "96" << "959/10" << 95.9 << 9590 << "F/96";
        QTest::newRow("exposure manual") << "Exposure" << 3 << "Manual" << "1" << 1.0 << 1 << "Manual";
        // Focal length keeps EXIF in tenths ("500/10") but AsInteger in whole millimetres (50).
        QTest::newRow("focal 50") << "Focal" << 80 << "50" << "500/10" << 50.0 << 50 << "50mm";
    }
    void decode()
    {
        QFETCH(QString, table);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, exif);
        QFETCH(double, number);
        QFETCH(int, integer);
        QFETCH(QString, display);

        const TCameraValueList &list = *FTables.at(table);
        // Lookup returns a value even for unknown codes, and echoes the requested code in
        // OEMValue.
        const TOEMCameraValue v = list.ValueByOEM(uint32_t(code));
        QCOMPARE(v.OEMValue, uint32_t(code));
        QCOMPARE(v.AsString, text);
        QCOMPARE(v.EXIFString, exif);
        // Values such as 1/1.3 are compared with a tolerance; on failure the message shows the
        // actual value to 17 significant digits.
        QVERIFY2(qAbs(v.AsDouble - number) < 1e-9, qPrintable(QString::number(v.AsDouble, 'g', 17)));
        QCOMPARE(v.AsInteger, integer);
        // DisplayValue adds the per-table prefix or unit, e.g. "F/" or "mm".
        QCOMPARE(list.DisplayValue(v), display);
    }

    // Listed or computed, every F5 exposure value is the F100's negated, with
    // the text of its own sign ("0.0", never "-0.0").
    void evIsTheF100sNegated()
    {
        const TList_F100_EV f100;
        const TList_F5_EV f5;
        // Stops at 254; code 255 is checked on its own in decode as "+0.2".
        for (uint32_t code = 0; code <= 254; ++code) {
            const TOEMCameraValue mine = f5.ValueByOEM(code);
            QCOMPARE(mine.AsInteger, -f100.ValueByOEM(code).AsInteger);
            // The EXIF numerator is AsInteger in tenths of EV, e.g. -4.2 gives "-42/10".
            QCOMPARE(mine.EXIFString, QString::number(mine.AsInteger) + QStringLiteral("/10"));
            QCOMPARE(mine.AsString.toDouble(), mine.AsDouble);
            // A leading '+' appears exactly for positive values, so zero must read "0.0".
            QCOMPARE(mine.AsString.startsWith(QLatin1Char('+')), mine.AsInteger > 0);
            QVERIFY(!mine.AsString.startsWith(QLatin1String("-0.0")));
        }
    }
};

// The moc include is required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TstF5Values)
#include "tst_f5_values.moc"
