/*
 * Checks the F100 lookup tables that turn camera byte codes into ISO, shutter, aperture, metering,
 * exposure-mode, focal-length and EV values. One instance of each table is built once and kept in
 * a map by name, and the data rows pick a table by that name. One test checks each table's size,
 * that its codes are unique, ascending and fit in a byte, and that its texts and EXIF rationals
 * agree. A second decodes chosen codes through ValueByOEM and DisplayValue, including codes
 * outside the tables. A third walks every byte code through the focal-length and EV lookups.
 */
#include "cameras/drivers/f100/f100_values.h"

#include <QtTest>
#include <map>
#include <memory>
#include <set>

class TstF100Values : public QObject {
    Q_OBJECT

private:
    // Owns one table per name used in the data rows; std::map::at throws std::out_of_range for a
    // name that was never added, so a misspelt table column fails loudly.
    std::map<QString, std::unique_ptr<TCameraValueList>> FTables;

private slots:
    // QtTest runs this once before the first test function, so every test shares these seven
    // instances.
    void initTestCase()
    {
        FTables[QStringLiteral("ISO")] = std::make_unique<TList_F100_ISO>();
        FTables[QStringLiteral("Shutter")] = std::make_unique<TList_F100_ShutterSpeed>();
        FTables[QStringLiteral("Aperture")] = std::make_unique<TList_F100_Aperture>();
        FTables[QStringLiteral("Metering")] = std::make_unique<TList_F100_MeteringMode>();
        FTables[QStringLiteral("Exposure")] = std::make_unique<TList_F100_ExposureMode>();
        FTables[QStringLiteral("Focal")] = std::make_unique<TList_F100_FocalLength>();
        FTables[QStringLiteral("EV")] = std::make_unique<TList_F100_EV>();
    }

    // Every table holds its rows once each, sorted, with the code range the
    // camera uses (a transcription slip shows up as a wrong size or a clash).
    void rowsAreCompleteAndUnique_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        // Expected row counts; Count() must match exactly, so a dropped or doubled row shows up
        // even when the codes still ascend.
        QTest::newRow("ISO") << "ISO" << 31;
        QTest::newRow("Shutter") << "Shutter" << 75;
        QTest::newRow("Aperture") << "Aperture" << 81;
        QTest::newRow("Metering") << "Metering" << 3;
        QTest::newRow("Exposure") << "Exposure" << 4;
        QTest::newRow("Focal") << "Focal" << 254;
        QTest::newRow("EV") << "EV" << 52;
    }
    void rowsAreCompleteAndUnique()
    {
        QFETCH(QString, table);
        QFETCH(int, rows);
        const TCameraValueList &list = *FTables.at(table);
        QCOMPARE(list.Count(), rows);
        std::set<uint32_t> codes;
        for (int i = 0; i < list.Count(); ++i) {
            const TOEMCameraValue &v = list.At(i);
            // insert(...).second is false for a code already seen, and the message then prints
            // that code.
            QVERIFY2(codes.insert(v.OEMValue).second, qPrintable(QString::number(v.OEMValue)));
            // Strictly ascending order would also reject a duplicate, but the set check above
            // names the clashing code.
            if (i > 0)
                QVERIFY(list.At(i - 1).OEMValue < v.OEMValue);
            // Camera codes are single bytes, so no table row may exceed 255.
            QVERIFY(v.OEMValue <= 255);
            QVERIFY(!v.AsString.isEmpty());
            // The EXIF rational agrees with the number it stands for.
            if (v.EXIFString.endsWith(QLatin1String("/10")) && table != QLatin1String("Shutter"))
                QCOMPARE(v.EXIFString.chopped(3).toInt(), qRound(v.AsDouble * 10));
        }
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

        // Off-table ISO codes (0 and 32) decode to "Unknown" with an empty EXIF string and zero
        // numbers, not to the nearest row.
        QTest::newRow("iso 1") << "ISO" << 1 << "6" << "6" << 6.0 << 6 << "6";
        QTest::newRow("iso 30") << "ISO" << 30 << "5000" << "5000" << 5000.0 << 5000 << "5000";
        QTest::newRow("iso 31") << "ISO" << 31 << "6400" << "6400" << 6400.0 << 6400 << "6400";
        QTest::newRow("iso 0 unknown") << "ISO" << 0 << "Unknown" << "" << 0.0 << 0 << "Unknown";
        QTest::newRow("iso 32 unknown") << "ISO" << 32 << "Unknown" << "" << 0.0 << 0 << "Unknown";

        // For shutter speeds AsInteger is the time in 1/32768 s, rounded to nearest: 1/8000 s
        // gives 4.096, stored as 4; 1/250 s gives 131.07, stored as 131; 30 s gives 983040.
        QTest::newRow("shutter 1/8000") << "Shutter" << 78 << "1/8000" << "10/80000" << 1.0 / 8000 << 4 << "1/8000";
        QTest::newRow("shutter 1/6000") << "Shutter" << 75 << "1/6000" << "10/60000" << 1.0 / 6000 << 5 << "1/6000";
        QTest::newRow("shutter 1/250") << "Shutter" << 48 << "1/250" << "10/2500" << 0.004 << 131 << "1/250";
        // Codes 26 and 27 both decode to 1/20: texts may repeat while codes stay unique.
        QTest::newRow("shutter 26 1/20") << "Shutter" << 26 << "1/20" << "10/200" << 0.05 << 1638 << "1/20";
        QTest::newRow("shutter 27 1/20") << "Shutter" << 27 << "1/20" << "10/200" << 0.05 << 1638 << "1/20";
        QTest::newRow("shutter 1/3") << "Shutter" << 10 << "1/3" << "10/30" << 1.0 / 3 << 10923 << "1/3";
        QTest::newRow("shutter 1/2.5") << "Shutter" << 8 << "1/2.5" << "10/25" << 0.4 << 13107 << "1/2.5";
        QTest::newRow("shutter 1/1.3") << "Shutter" << 2 << "1/1.3" << "10/13" << 1 / 1.3 << 25206 << "1/1.3";
        // Whole and long times carry a trailing double quote; their EXIF rational is tenths of a
        // second (1.3 s gives "13/10").
        QTest::newRow("shutter 1s") << "Shutter" << 0 << "1\"" << "10/10" << 1.0 << 32768 << "1\"";
        QTest::newRow("shutter 1.3s") << "Shutter" << 254 << "1.3\"" << "13/10" << 1.3 << 42598 << "1.3\"";
        QTest::newRow("shutter 30s") << "Shutter" << 226 << "30\"" << "300/10" << 30.0 << 983040 << "30\"";
        // Hi and Lo are named codes with no time, so their EXIF string is empty and both numbers
        // are zero.
        QTest::newRow("shutter Hi") << "Shutter" << 125 << "Hi" << "" << 0.0 << 0 << "Hi";
        QTest::newRow("shutter Lo") << "Shutter" << 126 << "Lo" << "" << 0.0 << 0 << "Lo";
        // Code 77 falls between table rows 75 and 78 and is not filled in for shutter speeds.
        QTest::newRow("shutter 77 unknown") << "Shutter" << 77 << "Unknown" << "" << 0.0 << 0 << "Unknown";

        // Aperture AsInteger is the f-number times 100, and DisplayValue prefixes "F/" while
        // AsString stays bare.
        QTest::newRow("aperture f/1") << "Aperture" << 0 << "1" << "10/10" << 1.0 << 100 << "F/1";
        QTest::newRow("aperture f/2") << "Aperture" << 12 << "2" << "20/10" << 2.0 << 200 << "F/2";
        QTest::newRow("aperture f/5.6") << "Aperture" << 30 << "5.6" << "56/10" << 5.6 << 560 << "F/5.6";
        QTest::newRow("aperture f/90") << "Aperture" << 78 << "90" << "900/10" << 90.0 << 9000 << "F/90";
        QTest::newRow("aperture Hi") << "Aperture" << 253 << "Hi" << "" << 0.0 << 0 << "Hi";
        QTest::newRow("aperture Lo") << "Aperture" << 254 << "Lo" << "" << 0.0 << 0 << "Lo";
        // Code 79 is not a table row and comes from the f-number curve: 95.9 with EXIF "959/10",
        // shown rounded to "96".
        QTest::newRow("aperture 79 curve") << "Aperture" << 79 << "96" << "959/10" << 95.9 << 9590 << "F/96";
        // Curve values past f/100 are dropped: codes 80 to 255 decode to empty strings and zeros,
        // not to "Unknown".
        QTest::newRow("aperture 80 beyond f/100") << "Aperture" << 80 << "" << "" << 0.0 << 0 << "";
        QTest::newRow("aperture 255 beyond f/100") << "Aperture" << 255 << "" << "" << 0.0 << 0 << "";
        // 256 is no byte and decodes like the codes beyond f/100.
        QTest::newRow("aperture 256 not a byte") << "Aperture" << 256 << "" << "" << 0.0 << 0 << "";

        // The EXIF metering value is its own numbering (multi is 5, spot 3), and the unknown code
        // 3 still gets EXIF "0".
        QTest::newRow("metering multi") << "Metering" << 0 << "Multi" << "5" << 5.0 << 5 << "Multi";
        QTest::newRow("metering spot") << "Metering" << 1 << "Spot" << "3" << 3.0 << 3 << "Spot";
        QTest::newRow("metering center") << "Metering" << 2 << "Center Weighted" << "2" << 2.0 << 2
                                         << "Center Weighted";
        QTest::newRow("metering 3 unknown") << "Metering" << 3 << "Unknown" << "0" << 0.0 << 0 << "Unknown";

        // Exposure modes map to EXIF program numbers (manual 1, program 2, aperture priority 3,
        // shutter priority 4); unknown gives "0".
        QTest::newRow("exposure program") << "Exposure" << 0 << "Program" << "2" << 2.0 << 2 << "Program";
        QTest::newRow("exposure shutter") << "Exposure" << 1 << "Shutter priority" << "4" << 4.0 << 4
                                          << "Shutter priority";
        QTest::newRow("exposure aperture") << "Exposure" << 2 << "Aperture priority" << "3" << 3.0 << 3
                                           << "Aperture priority";
        QTest::newRow("exposure manual") << "Exposure" << 3 << "Manual" << "1" << 1.0 << 1 << "Manual";
        QTest::newRow("exposure 4 unknown") << "Exposure" << 4 << "Unknown" << "0" << 0.0 << 0 << "Unknown";

        // Focal AsInteger rounds halves up (5.5 to 6, 10.5 to 11), and DisplayValue appends "mm".
        QTest::newRow("focal 5") << "Focal" << 1 << "5" << "50/10" << 5.0 << 5 << "5mm";
        QTest::newRow("focal 5.5 rounds up") << "Focal" << 5 << "5.5" << "55/10" << 5.5 << 6 << "5.5mm";
        QTest::newRow("focal 10.5 rounds up") << "Focal" << 26 << "10.5" << "105/10" << 10.5 << 11 << "10.5mm";
        QTest::newRow("focal 28") << "Focal" << 61 << "28" << "280/10" << 28.0 << 28 << "28mm";
        QTest::newRow("focal 50") << "Focal" << 80 << "50" << "500/10" << 50.0 << 50 << "50mm";
        QTest::newRow("focal 105") << "Focal" << 106 << "105" << "1050/10" << 105.0 << 105 << "105mm";
        QTest::newRow("focal 7600") << "Focal" << 254 << "7600" << "76000/10" << 7600.0 << 7600 << "7600mm";
        // Code 0 means no focal length: "--" with empty EXIF; 256 decodes the same way.
        QTest::newRow("focal 0") << "Focal" << 0 << "--" << "" << 0.0 << 0 << "--";
        // Code 255 comes from the curve, and its EXIF string is a plain integer ("7870"), not
        // tenths.
        QTest::newRow("focal 255 curve") << "Focal" << 255 << "7870" << "7870" << 7870.0 << 7870 << "7870mm";
        QTest::newRow("focal 256") << "Focal" << 256 << "--" << "" << 0.0 << 0 << "--";

        // EV codes above 127 are negative: 186 gives -11.7 and 129 gives -21.2, while 127 gives
        // +21.2; AsInteger is tenths of an EV.
        QTest::newRow("ev -11.7") << "EV" << 186 << "-11.7" << "-117/10" << -11.7 << -117 << "-11.7 EV";
        // Zero is written "0.0" with no sign, while positive values carry "+".
        QTest::newRow("ev 0") << "EV" << 0 << "0.0" << "0/10" << 0.0 << 0 << "0.0 EV";
        QTest::newRow("ev +0.2") << "EV" << 1 << "+0.2" << "2/10" << 0.2 << 2 << "+0.2 EV";
        QTest::newRow("ev +1.3") << "EV" << 8 << "+1.3" << "13/10" << 1.3 << 13 << "+1.3 EV";
        QTest::newRow("ev +4.2") << "EV" << 25 << "+4.2" << "42/10" << 4.2 << 42 << "+4.2 EV";
        QTest::newRow("ev 254 with unit") << "EV" << 254 << "-0.3" << "-3/10" << -0.3 << -3 << "-0.3 EV";
        // Code 255 is displayed without the " EV" unit that code 254 gets.
        QTest::newRow("ev 255 without unit") << "EV" << 255 << "-0.2" << "-2/10" << -0.2 << -2 << "-0.2";
        QTest::newRow("ev 2 curve") << "EV" << 2 << "+0.3" << "3/10" << 0.3 << 3 << "+0.3 EV";
        QTest::newRow("ev 129 curve") << "EV" << 129 << "-21.2" << "-212/10" << -21.2 << -212 << "-21.2 EV";
        QTest::newRow("ev 127 curve") << "EV" << 127 << "+21.2" << "212/10" << 21.2 << 212 << "+21.2 EV";
        QTest::newRow("ev 256 unknown") << "EV" << 256 << "Unknown" << "" << 0.0 << 0 << "Unknown";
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

        // FTables.at takes the table by name; the tables are shared, so decoding must not change
        // them.
        const TCameraValueList &list = *FTables.at(table);
        const TOEMCameraValue v = list.ValueByOEM(uint32_t(code));
        // ValueByOEM echoes the asked code even for codes that are not in the table.
        QCOMPARE(v.OEMValue, uint32_t(code));
        QCOMPARE(v.AsString, text);
        QCOMPARE(v.EXIFString, exif);
        // Doubles are compared within 1e-9 so that values like 1/1.3 match; on failure the message
        // shows 17 significant digits.
        QVERIFY2(qAbs(v.AsDouble - number) < 1e-9, qPrintable(QString::number(v.AsDouble, 'g', 17)));
        QCOMPARE(v.AsInteger, integer);
        // DisplayValue works from the decoded value, so the unit or prefix follows the table, not
        // the code.
        QCOMPARE(list.DisplayValue(v), display);
    }

    // The f-number and focal-length curves fill every code the tables leave out.
    void curvesCoverTheGaps()
    {
        // Focal lengths must not fall from code 1 up to 255. Because previous is truncated to an
        // int, each value is checked against the whole-number part of the one before.
        const TList_F100_FocalLength focal;
        int previous = 0;
        for (uint32_t code = 1; code <= 255; ++code) {
            const TOEMCameraValue v = focal.ValueByOEM(code);
            QVERIFY(v.AsDouble >= previous);
            previous = int(v.AsDouble);
        }
        // Every EV byte, in or out of the table, gives a tenths rational whose numerator equals
        // AsInteger.
        const TList_F100_EV ev;
        for (uint32_t code = 0; code <= 255; ++code) {
            const TOEMCameraValue v = ev.ValueByOEM(code);
            QVERIFY2(v.EXIFString.endsWith(QLatin1String("/10")), qPrintable(QString::number(code)));
            QCOMPARE(v.EXIFString.chopped(3).toInt(), v.AsInteger);
        }
    }
};

// QTEST_GUILESS_MAIN builds main on QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TstF100Values)
#include "tst_f100_values.moc"
