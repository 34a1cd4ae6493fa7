/*
 * Checks the EOS-1V value tables against fixed expectations: each table's row count and the
 * uniqueness of its codes, then how single codes decode into text, EXIF string, number, integer
 * and display text. The tables are built once in initTestCase and looked up by name from both
 * data-driven tests, so every name in the _data rows must match a key registered there.
 */
#include "cameras/drivers/eos1v/eos1v_values.h"

#include <QtTest>
#include <map>
#include <memory>
#include <set>

class Tst1VValues : public QObject {
    Q_OBJECT

private:
    // Owns one instance of each table for the whole run; at() throws for a name that was never
    // registered.
    std::map<QString, std::unique_ptr<TCameraValueList>> FTables;

private slots:
    void initTestCase()
    {
        FTables[QStringLiteral("ISO")] = std::make_unique<TList_1V_ISO>();
        FTables[QStringLiteral("Shutter")] = std::make_unique<TList_1V_ShutterSpeed>();
        FTables[QStringLiteral("Aperture")] = std::make_unique<TList_1V_Aperture>();
        FTables[QStringLiteral("Metering")] = std::make_unique<TList_1V_MeteringMode>();
        FTables[QStringLiteral("Exposure")] = std::make_unique<TList_1V_ExposureMode>();
        FTables[QStringLiteral("Drive")] = std::make_unique<TList_1V_DriveMode>();
        FTables[QStringLiteral("EV")] = std::make_unique<TList_1V_EV>();
    }

    // Each table holds its rows once each, sorted (a transcription slip
    // shows up as a wrong size or a clash).
    void rowsAreCompleteAndUnique_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        QTest::newRow("ISO") << "ISO" << 31;
        QTest::newRow("Shutter") << "Shutter" << 73;
        QTest::newRow("Aperture") << "Aperture" << 55;
        QTest::newRow("Metering") << "Metering" << 4;
        QTest::newRow("Exposure") << "Exposure" << 6;
        QTest::newRow("Drive") << "Drive" << 6;
        QTest::newRow("EV") << "EV" << 0;
    }
    // The EV table reports zero rows, so the loop below does nothing for it and its codes are
    // covered only by decode.
    void rowsAreCompleteAndUnique()
    {
        QFETCH(QString, table);
        QFETCH(int, rows);
        const TCameraValueList &list = *FTables.at(table);
        QCOMPARE(list.Count(), rows);
        std::set<uint32_t> codes;
        for (int i = 0; i < list.Count(); ++i) {
            const TOEMCameraValue &v = list.At(i);
            // insert reports false for a code already seen, and the failure message names that
            // code.
            QVERIFY2(codes.insert(v.OEMValue).second, qPrintable(QString::number(v.OEMValue)));
            QVERIFY(!v.AsString.isEmpty());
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

        // ISO codes decode to the plain number in every field; 41 falls between rows and gives
        // Unknown with empty EXIF text and zeros.
        QTest::newRow("iso 72") << "ISO" << 72 << "100" << "100" << 100.0 << 100 << "100";
        QTest::newRow("iso 40") << "ISO" << 40 << "6" << "6" << 6.0 << 6 << "6";
        QTest::newRow("iso 120") << "ISO" << 120 << "6400" << "6400" << 6400.0 << 6400 << "6400";
        QTest::newRow("iso 41 between rows") << "ISO" << 41 << "Unknown" << "" << 0.0 << 0 << "Unknown";

        // Shutter EXIF text is a fraction with 10 as numerator or denominator, and the integer is
        // the time in seconds times 32768, rounded: 1/250 gives 131.07, so 131; 1/3 gives
        // 10922.67, so 10923; 30 s gives 983040.
        QTest::newRow("shutter 1/8000") << "Shutter" << 72 << "1/8000" << "10/80000" << 1.0 / 8000 << 4 << "1/8000";
        QTest::newRow("shutter 1/250") << "Shutter" << 52 << "1/250" << "10/2500" << 0.004 << 131 << "1/250";
        QTest::newRow("shutter 1 s") << "Shutter" << 20 << "1\"" << "10/10" << 1.0 << 32768 << "1\"";
        QTest::newRow("shutter 30 s") << "Shutter" << 0 << "30\"" << "300/10" << 30.0 << 983040 << "30\"";
        // Codes 26 and 27 both decode to one third of a second; the text is rounded for display
        // while AsDouble keeps the exact value, as with 0.625 shown as 0.6.
        QTest::newRow("shutter 27 keeps 1/3") << "Shutter" << 27 << "0.3\"" << "3/10" << 1.0 / 3 << 10923 << "0.3\"";
        QTest::newRow("shutter 26 keeps 1/3") << "Shutter" << 26 << "0.3\"" << "3/10" << 1.0 / 3 << 10923 << "0.3\"";
        QTest::newRow("shutter 23") << "Shutter" << 23 << "0.6\"" << "6/10" << 0.625 << 20480 << "0.6\"";
        QTest::newRow("shutter 22") << "Shutter" << 22 << "0.7\"" << "7/10" << 1 / 1.5 << 21845 << "0.7\"";
        QTest::newRow("shutter 21") << "Shutter" << 21 << "0.8\"" << "8/10" << 1 / 1.3 << 25206 << "0.8\"";
        // A code with no row decodes to Unknown with empty EXIF text and zero numbers.
        QTest::newRow("shutter 240 not listed") << "Shutter" << 240 << "Unknown" << "" << 0.0 << 0 << "Unknown";

        // The display adds an F/ prefix and the integer is the f-number times 100. Code 0 has no
        // row yet still decodes to 1, while 56 returns empty text in every field rather than
        // Unknown.
        QTest::newRow("aperture 1") << "Aperture" << 1 << "1.0" << "10/10" << 1.0 << 100 << "F/1.0";
        QTest::newRow("aperture 20") << "Aperture" << 20 << "5.6" << "56/10" << 5.6 << 560 << "F/5.6";
        QTest::newRow("aperture 55") << "Aperture" << 55 << "90" << "900/10" << 90.0 << 9000 << "F/90";
        QTest::newRow("aperture 0 by curve") << "Aperture" << 0 << "1" << "10/10" << 1.0 << 100 << "F/1";
        QTest::newRow("aperture 56 beyond the curve") << "Aperture" << 56 << "" << "" << 0.0 << 0 << "";

        // Unknown metering and exposure codes keep EXIF text 0, but an unknown drive code gives an
        // empty EXIF string.
        QTest::newRow("metering 32") << "Metering" << 32 << "Evaluative" << "5" << 5.0 << 5 << "Evaluative";
        QTest::newRow("metering 128") << "Metering" << 128 << "Spot" << "3" << 3.0 << 3 << "Spot";
        QTest::newRow("metering unknown") << "Metering" << 1 << "Unknown" << "0" << 0.0 << 0 << "Unknown";
        QTest::newRow("exposure 8") << "Exposure" << 8 << "A-Dep" << "3" << 3.0 << 3 << "A-Dep";
        QTest::newRow("exposure 4") << "Exposure" << 4 << "Bulb" << "1" << 1.0 << 1 << "Bulb";
        QTest::newRow("exposure unknown") << "Exposure" << 0 << "Unknown" << "0" << 0.0 << 0 << "Unknown";
        QTest::newRow("drive 2") << "Drive" << 2 << "HS-Cont" << "4" << 4.0 << 4 << "HS-Cont";
        QTest::newRow("drive unknown") << "Drive" << 3 << "Unknown" << "" << 0.0 << 0 << "Unknown";

        // Codes above 127 give negative values, as a signed byte would: 253 is -3 and gives -0.3,
        // 243 is -13 and gives -1.7, 128 gives -16.0. The integer is the value in tenths, the
        // display appends EV, and 255 decodes to Unknown.
        QTest::newRow("ev 3") << "EV" << 3 << "+0.3" << "3/10" << 0.3 << 3 << "+0.3 EV";
        QTest::newRow("ev 13") << "EV" << 13 << "+1.7" << "17/10" << 1.7 << 17 << "+1.7 EV";
        QTest::newRow("ev 253") << "EV" << 253 << "-0.3" << "-3/10" << -0.3 << -3 << "-0.3 EV";
        QTest::newRow("ev 243") << "EV" << 243 << "-1.7" << "-17/10" << -1.7 << -17 << "-1.7 EV";
        QTest::newRow("ev 12") << "EV" << 12 << "+1.5" << "15/10" << 1.5 << 15 << "+1.5 EV";
        QTest::newRow("ev 8") << "EV" << 8 << "+1.0" << "10/10" << 1.0 << 10 << "+1.0 EV";
        QTest::newRow("ev 0") << "EV" << 0 << "0.0" << "0/10" << 0.0 << 0 << "0.0 EV";
        QTest::newRow("ev 128") << "EV" << 128 << "-16.0" << "-160/10" << -16.0 << -160 << "-16.0 EV";
        QTest::newRow("ev 255") << "EV" << 255 << "Unknown" << "" << 0.0 << 0 << "Unknown";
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
        // In every row, unknown ones included, ValueByOEM echoes the requested code in OEMValue.
        const TOEMCameraValue v = list.ValueByOEM(uint32_t(code));
        QCOMPARE(v.OEMValue, uint32_t(code));
        QCOMPARE(v.AsString, text);
        QCOMPARE(v.EXIFString, exif);
        // Doubles are compared within 1e-9 because values such as 1/3 and 1/1.3 are not exact; the
        // failure message prints 12 significant digits.
        QVERIFY2(qAbs(v.AsDouble - number) < 1e-9, qPrintable(QString::number(v.AsDouble, 'g', 12)));
        QCOMPARE(v.AsInteger, integer);
        // DisplayValue is checked apart from AsString because it adds units such as F/ and EV.
        QCOMPARE(list.DisplayValue(v), display);
    }
};

QTEST_GUILESS_MAIN(Tst1VValues)
#include "tst_1v_values.moc"
