// The N90 family's decoding tables: listed rows, display overrides and the
// values computed for codes the tables do not hold.

#include "cameras/drivers/n90/n90_values.h"

#include <QtTest>
#include <memory>

namespace {

// Maps a short name to its table. An unknown name gives nullptr, which decodes checks before using
// it.
std::unique_ptr<TCameraValueList> makeList(const QString &Name)
{
    if (Name == QLatin1String("iso"))
        return std::make_unique<TList_N90_ISO>();
    if (Name == QLatin1String("shutter"))
        return std::make_unique<TList_N90_ShutterSpeed>();
    if (Name == QLatin1String("aperture"))
        return std::make_unique<TList_N90_Aperture>();
    if (Name == QLatin1String("metering"))
        return std::make_unique<TList_N90_MeteringMode>();
    if (Name == QLatin1String("mode"))
        return std::make_unique<TList_N90_ExposureMode>();
    if (Name == QLatin1String("focal"))
        return std::make_unique<TList_N90_FocalLength>();
    if (Name == QLatin1String("ev"))
        return std::make_unique<TList_N90_EV>();
    return nullptr;
}

} // namespace

class TstN90Values : public QObject {
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void tableSizes_data();
    void tableSizes();
    void shortExposureModeNames_data();
    void shortExposureModeNames();
};

void TstN90Values::decodes_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("exif");
    QTest::addColumn<int>("asInteger");
    QTest::addColumn<double>("asDouble");

    QTest::newRow("iso 0") << "iso" << 0u << "6" << "6" << "6" << 6 << 6.0;
    QTest::newRow("iso 12") << "iso" << 12u << "100" << "100" << "100" << 100 << 100.0;
    QTest::newRow("iso 30") << "iso" << 30u << "6400" << "6400" << "6400" << 6400 << 6400.0;
    // ISO codes 0 to 30 are listed; code 31 is past the table and decodes as Unknown, with an
    // empty EXIF string and zeros.
    QTest::newRow("iso 31 unknown") << "iso" << 31u << "Unknown" << "Unknown" << "" << 0 << 0.0;

    // For shutter, AsInteger is the time in units of 1/32768 s, rounded. So 1/8 s gives 4096, 1 s
    // gives 32768, 30 s gives 983040, and 1.45 s gives 47513.6, kept as 47514. EXIF uses 10 as the
    // numerator for fractions.
    QTest::newRow("shutter 1/8") << "shutter" << 36u << "1/8" << "1/8" << "10/80" << 4096 << 0.125;
    QTest::newRow("shutter 1.45 s") << "shutter" << 22u << "1.45\"" << "1.45\"" << "145/100" << 47514 << 1.45;
    QTest::newRow("shutter 30 s") << "shutter" << 4u << "30\"" << "30\"" << "300/10" << 983040 << 30.0;
    QTest::newRow("shutter 2.5 s") << "shutter" << 19u << "2.5\"" << "2.5\"" << "25/10" << 81920 << 2.5;
    QTest::newRow("shutter 1 s") << "shutter" << 24u << "1\"" << "1\"" << "10/10" << 32768 << 1.0;
    // 32768 / 1.3 = 25206.15, kept as 25206, and 32768 × 0.4 = 13107.2, kept as 13107; the EXIF
    // strings are 10/13 and 10/25.
    QTest::newRow("shutter 1/1.3") << "shutter" << 25u << "1/1.3" << "1/1.3" << "10/13" << 25206 << 1 / 1.3;
    QTest::newRow("shutter 1/2.5") << "shutter" << 29u << "1/2.5" << "1/2.5" << "10/25" << 13107 << 0.4;
    QTest::newRow("shutter 1/250") << "shutter" << 56u << "1/250" << "1/250" << "10/2500" << 131 << 0.004;
    // 32768 / 8000 = 4.096, which rounds down to 4.
    QTest::newRow("shutter 1/8000") << "shutter" << 76u << "1/8000" << "1/8000" << "10/80000" << 4 << 0.000125;
    QTest::newRow("shutter Hi") << "shutter" << 85u << "Hi" << "Hi" << "" << 0 << 0.0;
    // Code 0x54 sits just below Hi (85) but has no row, so it is Unknown with an empty EXIF
    // string.
    QTest::newRow("shutter bulb code not listed") << "shutter" << 0x54u << "Unknown" << "Unknown" << "" << 0 << 0.0;

    // For aperture, AsInteger is the f-number times 100 and EXIF is tenths over 10: f/5.6 gives
    // 560 and 56/10. DisplayValue adds "F/" but leaves Hi bare.
    QTest::newRow("aperture 5.6") << "aperture" << 30u << "5.6" << "F/5.6" << "56/10" << 560 << 5.6;
    QTest::newRow("aperture code 0") << "aperture" << 0u << "1" << "F/1" << "10/10" << 100 << 1.0;
    QTest::newRow("aperture 22") << "aperture" << 54u << "22" << "F/22" << "220/10" << 2200 << 22.0;
    QTest::newRow("aperture Hi") << "aperture" << 85u << "Hi" << "Hi" << "" << 0 << 0.0;
    // Code 79 has no row and is computed as f/95.9. It is shown rounded as 96 but kept as 959/10
    // and 9590.
    QTest::newRow("aperture fallback 79") << "aperture" << 79u << "96" << "F/96" << "959/10" << 9590 << 95.9;
    // Codes 80 and 300 leave every field empty or zero rather than Unknown, unlike ISO and
    // shutter.
    QTest::newRow("aperture fallback past f/100") << "aperture" << 80u << "" << "" << "" << 0 << 0.0;
    QTest::newRow("aperture code past a byte") << "aperture" << 300u << "" << "" << "" << 0 << 0.0;

    // Metering and mode give EXIF numbers even for unknown codes ("0"), whereas ISO and shutter
    // leave the EXIF string empty for an unknown code.
    QTest::newRow("metering matrix") << "metering" << 2u << "Matrix" << "Matrix" << "5" << 5 << 5.0;
    QTest::newRow("metering unknown") << "metering" << 3u << "Unknown" << "Unknown" << "0" << 0 << 0.0;

    QTest::newRow("mode aperture priority") << "mode" << 1u << "Aperture priority" << "Aperture priority" << "3" << 3
                                            << 3.0;
    QTest::newRow("mode custom program") << "mode" << 15u << "Custom Program" << "Custom Program" << "5" << 5 << 5.0;
    QTest::newRow("mode unknown") << "mode" << 4u << "Unknown" << "Unknown" << "0" << 0 << 0.0;

    // For focal length, AsInteger is whole millimetres, rounded: 5.5 mm gives 6, while AsDouble
    // keeps 5.5 and EXIF 55/10. The display adds "mm".
    QTest::newRow("focal 50") << "focal" << 80u << "50" << "50mm" << "500/10" << 50 << 50.0;
    QTest::newRow("focal 5.5 rounds up") << "focal" << 2u << "5.5" << "5.5mm" << "55/10" << 6 << 5.5;
    QTest::newRow("focal 7600") << "focal" << 254u << "7600" << "7600mm" << "76000/10" << 7600 << 7600.0;
    // Code 0 shows "--" with no unit and an empty EXIF string.
    QTest::newRow("focal 0") << "focal" << 0u << "--" << "--" << "" << 0 << 0.0;
    // The computed 255 row gives a plain integer EXIF string, "7870", with no "/10".
    QTest::newRow("focal fallback 255") << "focal" << 255u << "7870" << "7870mm" << "7870" << 7870 << 7870.0;

    // For EV, AsInteger counts tenths of a stop: -1.3 gives -13 and EXIF -13/10. Positive values
    // carry "+", and zero shows as "0.0".
    QTest::newRow("ev -1.3") << "ev" << 8u << "-1.3" << "-1.3 EV" << "-13/10" << -13 << -1.3;
    QTest::newRow("ev 0") << "ev" << 0u << "0.0" << "0.0 EV" << "0/10" << 0 << 0.0;
    QTest::newRow("ev +11.7") << "ev" << 186u << "+11.7" << "+11.7 EV" << "117/10" << 117 << 11.7;
    // Code 255 decodes to +0.2 but its display leaves out the " EV" unit.
    QTest::newRow("ev 255 without unit") << "ev" << 255u << "+0.2" << "+0.2" << "2/10" << 2 << 0.2;
    // Codes 2 and 128 have no rows and are computed: -0.3 and +21.3, each with EXIF in tenths.
    QTest::newRow("ev fallback 2") << "ev" << 2u << "-0.3" << "-0.3 EV" << "-3/10" << -3 << -0.3;
    QTest::newRow("ev fallback 128") << "ev" << 128u << "+21.3" << "+21.3 EV" << "213/10" << 213 << 21.3;
    // 256 does not fit in a byte and is Unknown, with an empty EXIF string and zeros.
    QTest::newRow("ev past a byte") << "ev" << 256u << "Unknown" << "Unknown" << "" << 0 << 0.0;
}

void TstN90Values::decodes()
{
    QFETCH(QString, list);
    QFETCH(uint, code);
    QFETCH(QString, text);
    QFETCH(QString, display);
    QFETCH(QString, exif);
    QFETCH(int, asInteger);
    QFETCH(double, asDouble);

    const auto values = makeList(list);
    QVERIFY(values);
    // OEMValue must echo the code asked for, also for codes that no row holds.
    const TOEMCameraValue v = values->ValueByOEM(code);
    QCOMPARE(v.OEMValue, code);
    QCOMPARE(v.AsString, text);
    QCOMPARE(values->DisplayValue(v), display);
    QCOMPARE(v.EXIFString, exif);
    QCOMPARE(v.AsInteger, asInteger);
    // Doubles are compared within 1e-9 so that 1/1.3 and 0.004 pass. A failure prints the value to
    // 12 digits.
    QVERIFY2(qAbs(v.AsDouble - asDouble) < 1e-9, qPrintable(QString::number(v.AsDouble, 'g', 12)));
}

void TstN90Values::tableSizes_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("rows");
    // These are the expected row counts. Together with the ordering check they catch a lost or
    // doubled row.
    QTest::newRow("iso") << "iso" << 31;
    QTest::newRow("shutter") << "shutter" << 75;
    QTest::newRow("aperture") << "aperture" << 81;
    QTest::newRow("metering") << "metering" << 3;
    QTest::newRow("mode") << "mode" << 12;
    QTest::newRow("focal") << "focal" << 254;
    QTest::newRow("ev") << "ev" << 52;
}

void TstN90Values::tableSizes()
{
    // A row lost or doubled when the tables were typed in shows here.
    QFETCH(QString, list);
    QFETCH(int, rows);
    const auto values = makeList(list);
    QCOMPARE(values->Count(), rows);
    // Each row's code must be greater than the one before it, so a duplicate or a row out of order
    // fails even when the count is right.
    for (int i = 1; i < values->Count(); ++i)
        QVERIFY(values->At(i - 1).OEMValue < values->At(i).OEMValue);
}

void TstN90Values::shortExposureModeNames_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("manual") << 0u << "M";
    QTest::newRow("aperture") << 1u << "A";
    QTest::newRow("shutter") << 2u << "S";
    QTest::newRow("program") << 3u << "P";
    QTest::newRow("portrait") << 8u << "Po";
    QTest::newRow("silhouette") << 12u << "Sl";
    QTest::newRow("custom program") << 15u << "CP";
    // Code 5 is not an exposure mode, so its short name is "U".
    QTest::newRow("unknown") << 5u << "U";
}

void TstN90Values::shortExposureModeNames()
{
    QFETCH(uint, code);
    QFETCH(QString, name);
    // A default-built list answers by code alone, with no lookup through ValueByOEM.
    QCOMPARE(TList_N90_ExposureMode().GetShortExposureModeName(code), name);
}

QTEST_GUILESS_MAIN(TstN90Values)
#include "tst_n90_values.moc"
