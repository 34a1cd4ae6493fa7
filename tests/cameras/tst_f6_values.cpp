// Nikon F6 value tables: its own film-speed and metering codes, the focal
// length's empty display, and the tables it shares with the F100.

#include "cameras/drivers/f6/f6_values.h"

#include <QtTest>

class TestF6Values : public QObject {
    Q_OBJECT
private slots:
    void filmSpeed_data();
    void filmSpeed();
    void meteringMode_data();
    void meteringMode();
    void focalLengthDisplay();
    void sharedTablesDecodeAsTheF100s();
};

// Valid codes are the even numbers from 6 to 66, (66 - 6) / 2 + 1 = 31 entries. Odd codes, codes
// outside that range and 0 all give "Unknown" with number 0.
void TestF6Values::filmSpeed_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");

    QTest::newRow("6 is ISO 6") << 6 << "6" << 6;
    QTest::newRow("30 is ISO 100") << 30 << "100" << 100;
    QTest::newRow("42 is ISO 400") << 42 << "400" << 400;
    QTest::newRow("64 is ISO 5000") << 64 << "5000" << 5000;
    QTest::newRow("66 is ISO 6400") << 66 << "6400" << 6400;
    QTest::newRow("odd code") << 7 << "Unknown" << 0;
    QTest::newRow("below the range") << 4 << "Unknown" << 0;
    QTest::newRow("above the range") << 68 << "Unknown" << 0;
    QTest::newRow("no film speed") << 0 << "Unknown" << 0;
}

// An unknown code still echoes its code in OEMValue, but its EXIF string is empty rather than
// "Unknown".
void TestF6Values::filmSpeed()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(int, number);
    const TList_F6_ISO isos;
    QCOMPARE(isos.Count(), 31);
    const TOEMCameraValue v = isos.ValueByOEM(uint32_t(code));
    QCOMPARE(v.AsString, text);
    QCOMPARE(v.AsInteger, number);
    QCOMPARE(v.AsDouble, double(number));
    QCOMPARE(v.EXIFString, number ? text : QString());
    QCOMPARE(v.OEMValue, uint32_t(code));
}

// Code 1 lies between used codes yet decodes like an out-of-range code. Matrix metering has code 0
// but EXIF 5.
void TestF6Values::meteringMode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("exif");
    QTest::addColumn<int>("number");

    QTest::newRow("matrix") << 0 << "Color Matrix" << "5" << 5;
    QTest::newRow("code 1 is not used") << 1 << "Unknown" << "0" << 0;
    QTest::newRow("centre-weighted") << 2 << "Center Weighted" << "2" << 2;
    QTest::newRow("spot") << 3 << "Spot" << "3" << 3;
    QTest::newRow("beyond") << 4 << "Unknown" << "0" << 0;
}

void TestF6Values::meteringMode()
{
    QFETCH(int, code);
    const TList_F6_MeteringMode modes;
    const TOEMCameraValue v = modes.ValueByOEM(uint32_t(code));
    QTEST(v.AsString, "text");
    QTEST(v.EXIFString, "exif");
    QTEST(v.AsInteger, "number");
    QTEST(int(v.AsDouble), "number");
}

// The loop covers all 256 codes, so the tables differ only for a default-constructed value: "--"
// on the F6 and empty on the F100. Code 0 gives "--" in both.
void TestF6Values::focalLengthDisplay()
{
    const TList_F6_FocalLength f6;
    const TList_F100_FocalLength f100;
    QCOMPARE(f6.DisplayValue(f6.ValueByOEM(80)), QStringLiteral("50mm"));
    QCOMPARE(f6.DisplayValue(f6.ValueByOEM(0)), QStringLiteral("--"));
    QCOMPARE(f6.DisplayValue(f6.ValueByOEM(255)), QStringLiteral("7870mm"));
    // Only a value with no length at all differs from the F100's table.
    QCOMPARE(f6.DisplayValue(TOEMCameraValue()), QStringLiteral("--"));
    QCOMPARE(f100.DisplayValue(TOEMCameraValue()), QString());
    for (uint32_t code = 0; code < 256; ++code)
        QCOMPARE(f6.DisplayValue(f6.ValueByOEM(code)), f100.DisplayValue(f100.ValueByOEM(code)));
}

// Spot checks across the four tables: an unknown shutter code, the aperture "Hi" display, an
// exposure code past the table giving EXIF "0", and an EV code of 255 displaying without " EV".
void TestF6Values::sharedTablesDecodeAsTheF100s()
{
    // The F6 rows are the F100's, fallbacks and display rules included.
    const TList_F6_ShutterSpeed shutter;
    const TList_F6_Aperture aperture;
    const TList_F6_ExposureMode exposure;
    const TList_F6_EV ev;
    QCOMPARE(shutter.ValueByOEM(26).AsString, QStringLiteral("1/20"));
    QCOMPARE(shutter.ValueByOEM(77).AsString, QStringLiteral("Unknown"));
    QCOMPARE(aperture.DisplayValue(aperture.ValueByOEM(253)), QStringLiteral("Hi"));
    QCOMPARE(aperture.ValueByOEM(79).EXIFString, QStringLiteral("959/10"));
    QCOMPARE(exposure.ValueByOEM(3).AsString, QStringLiteral("Manual"));
    QCOMPARE(exposure.ValueByOEM(9).EXIFString, QStringLiteral("0"));
    QCOMPARE(ev.DisplayValue(ev.ValueByOEM(255)), QStringLiteral("-0.2"));
    QCOMPARE(ev.DisplayValue(ev.ValueByOEM(8)), QStringLiteral("+1.3 EV"));
    QCOMPARE(ev.ValueByOEM(2).EXIFString, QStringLiteral("3/10"));
}

QTEST_GUILESS_MAIN(TestF6Values)
#include "tst_f6_values.moc"
