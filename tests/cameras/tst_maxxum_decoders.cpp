/*
 * Unit tests for the static field decoders of TCamera_Maxxum_Base, TCamera_Maxxum_7 and
 * TCamera_Maxxum_9, and for the shared helpers ParseDecimal, RoundHalfEven, Tenths, DecodeText and
 * SplitLines. Most cases are data-driven: a _data function declares columns and rows, and the
 * paired test fetches one row, calls a single decoder with fresh output strings and compares the
 * outputs only when the call succeeds. A decoder returns false for text it cannot read. It returns
 * true with empty outputs for a readable number that no camera writes, so that field becomes a
 * missing value instead of failing the film. Exif values are rationals in tenths: f/5.6 is 56/10.
 */
#include "cameras/drivers/data_file/data_file_text.h"
#include "cameras/drivers/maxxum/camera_maxxum_7.h"
#include "cameras/drivers/maxxum/camera_maxxum_9.h"

#include <QLocale>
#include <QtTest>

using namespace halvex::datafile;

// Field decoders of the Maxxum data files, and the number and text reading
// they share with the Lumu import.
class TestMaxxumDecoders : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so a locale set by decimalsAcceptPointAndLocaleSeparator
    // does not carry into the next case and each decoder starts from the C locale.
    void init() { QLocale::setDefault(QLocale::c()); }

    void shutterSpeed_data();
    void shutterSpeed();
    void aperture_data();
    void aperture();
    void lens_data();
    void lens();
    void exposureCompensation_data();
    void exposureCompensation();
    void exposureAndMeteringModes();
    void frameDateTime_data();
    void frameDateTime();
    void maxxum7Flash_data();
    void maxxum7Flash();
    void maxxum9Flash_data();
    void maxxum9Flash();

    void decimalsAcceptPointAndLocaleSeparator_data();
    void decimalsAcceptPointAndLocaleSeparator();
    void roundingIsHalfToEven();
    void textDecodingAndLineEnds();
};

// Columns are the raw field, the expected return value, the bulb flag, the display text and the
// Exif exposure time. A plain number is the denominator of a fraction: "250" means 1/250 s and is
// written 10/2500, ten over 250 tenths. A trailing double quote marks whole seconds, so "2\""
// gives 20/10.
void TestMaxxumDecoders::shutterSpeed_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("bulb");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("exif");
    QTest::newRow("fraction") << "250" << true << false << "1/250" << "10/2500";
    QTest::newRow("decimal fraction") << "1.5" << true << false << "1/1.5" << "10/15";
    QTest::newRow("bulb any case") << "BuLb" << true << true << "Bulb" << "";
    QTest::newRow("one second") << "1\"" << true << false << "1\"" << "10/10";
    QTest::newRow("two seconds") << "2\"" << true << false << "2\"" << "20/10";
    // A quote between digits acts as the decimal point: "1\"5" is 1.5 s, which is 15 tenths, so
    // 15/10, while the display text keeps the field as written.
    QTest::newRow("mark as decimal point") << "1\"5" << true << false << "1\"5" << "15/10";
    QTest::newRow("decimal seconds") << "0.7\"" << true << false << "0.7\"" << "7/10";
    QTest::newRow("empty") << "" << false << false << "" << "";
    QTest::newRow("not a number") << "fast" << false << false << "" << "";
    // A number no camera writes is a missing value, not a lost film.
    QTest::newRow("zero is missing") << "0" << true << false << "" << "";
    QTest::newRow("negative is missing") << "-250" << true << false << "" << "";
    // 1e300 seconds parses but is out of range, so the call succeeds with empty outputs.
    QTest::newRow("absurd seconds are missing") << "1e300\"" << true << false << "" << "";
    // 0.01 s is 0.1 tenths, which rounds to 0, so it is treated like the zero field above.
    QTest::newRow("rounds to zero") << "0.01\"" << true << false << "" << "";
    // A lone quote leaves no digits to parse, so unlike "0" it fails outright.
    QTest::newRow("quotes only") << "\"" << false << false << "" << "";
}

// bulb starts false, so a decoder that leaves the flag untouched still passes the non-bulb rows.
// After a failed decode the outputs are not checked.
void TestMaxxumDecoders::shutterSpeed()
{
    QFETCH(QString, field);
    QFETCH(bool, ok);
    bool bulb = false;
    QString exif, text;
    QCOMPARE(TCamera_Maxxum_Base::DecodeShutterSpeed(field, bulb, exif, text), ok);
    if (!ok)
        return;
    QTEST(bulb, "bulb");
    QTEST(text, "text");
    QTEST(exif, "exif");
    // Empty outputs must be empty strings, not null QStrings, because the stored value must be ''
    // and not NULL.
    QVERIFY2(!exif.isNull(), "empty text is stored as '', never NULL");
}

// Apertures are also kept in tenths: "5.6" gives 56/10 and "8" gives 80/10. "--" is accepted as
// the text "F--" with an empty Exif value. A leading letter fails, while a negative or huge number
// is accepted as missing.
void TestMaxxumDecoders::aperture_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("exif");
    QTest::newRow("f-number") << "5.6" << true << "f/5.6" << "56/10";
    QTest::newRow("whole") << "8" << true << "f/8" << "80/10";
    QTest::newRow("no lens contact") << "--" << true << "F--" << "";
    QTest::newRow("empty") << "" << false << "" << "";
    QTest::newRow("letter prefix") << "f5.6" << false << "" << "";
    QTest::newRow("negative is missing") << "-5.6" << true << "" << "";
    QTest::newRow("absurd is missing") << "1e300" << true << "" << "";
}

void TestMaxxumDecoders::aperture()
{
    QFETCH(QString, field);
    QFETCH(bool, ok);
    QString exif, text;
    QCOMPARE(TCamera_Maxxum_Base::DecodeAperture(field, exif, text), ok);
    if (!ok)
        return;
    QTEST(text, "text");
    QTEST(exif, "exif");
    QVERIFY2(!exif.isNull(), "empty text is stored as '', never NULL");
}

// A lens field is "length/maximum aperture" with exactly one slash, and the aperture part may be
// empty. The focal Exif value keeps the exact tenths (24.5 gives 245/10), but the focal text
// rounds half to even, so 24.5 shows as "24mm". A "----" length means an unknown lens: the lens
// text is empty and both focal values are "--".
void TestMaxxumDecoders::lens_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("lens");
    QTest::addColumn<QString>("focalText");
    QTest::addColumn<QString>("focalExif");
    QTest::newRow("prime") << "50/1.4" << true << "50mm f/1.4" << "50mm" << "500/10";
    QTest::newRow("no maximum aperture") << "135/" << true << "135mm" << "135mm" << "1350/10";
    QTest::newRow("fractional length rounds to even") << "24.5/2.8" << true << "24.5mm f/2.8" << "24mm" << "245/10";
    QTest::newRow("unknown lens") << "----/" << true << "" << "--" << "--";
    QTest::newRow("no slash") << "50" << false << "" << "" << "";
    QTest::newRow("two slashes") << "28/2.8/4" << false << "" << "" << "";
    QTest::newRow("zero length is missing") << "0/1.4" << true << "" << "" << "";
    QTest::newRow("absurd length is missing") << "1e300/1.4" << true << "" << "" << "";
    QTest::newRow("length not a number") << "abc/1.4" << false << "" << "" << "";
}

void TestMaxxumDecoders::lens()
{
    QFETCH(QString, field);
    QFETCH(bool, ok);
    QString lens, focalExif, focalText;
    QCOMPARE(TCamera_Maxxum_Base::DecodeLens(field, lens, focalExif, focalText), ok);
    if (!ok)
        return;
    QTEST(lens, "lens");
    QVERIFY2(!lens.isNull(), "empty text is stored as '', never NULL");
    QTEST(focalText, "focalText");
    QTEST(focalExif, "focalExif");
}

// The text drops a leading plus and the Exif value keeps any minus sign: "-1.3" gives "-1.3 EV"
// and -13/10. A signed zero prints as "0 EV", and a sign with no digits fails.
void TestMaxxumDecoders::exposureCompensation_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("exif");
    QTest::newRow("plus") << "+0.7" << true << "0.7 EV" << "7/10";
    QTest::newRow("minus") << "-1.3" << true << "-1.3 EV" << "-13/10";
    QTest::newRow("zero with sign") << "+0.0" << true << "0 EV" << "0/10";
    QTest::newRow("only a plus") << "+" << false << "" << "";
    QTest::newRow("empty") << "" << false << "" << "";
    QTest::newRow("word") << "none" << false << "" << "";
    QTest::newRow("absurd is missing") << "1e300" << true << "" << "";
}

void TestMaxxumDecoders::exposureCompensation()
{
    QFETCH(QString, field);
    QFETCH(bool, ok);
    QString exif, text;
    QCOMPARE(TCamera_Maxxum_Base::DecodeExposureCompensation(field, exif, text), ok);
    if (!ok)
        return;
    QTEST(text, "text");
    QTEST(exif, "exif");
}

// Mode letters and metering words are matched regardless of letter case. "p" gives Program with
// Exif code 2, and "SPOT" gives Spot with metering code 3. An unknown letter, an empty field or a
// word outside the table, such as "center", makes the decoder fail.
void TestMaxxumDecoders::exposureAndMeteringModes()
{
    const struct {
        const char *Field, *Text, *Exif;
    } modes[] = {{"p", "Program", "2"}, {"A", "Aperture priority", "3"}, {"S", "Shutter priority", "4"},
                 {"m", "Manual", "1"}};
    for (const auto &mode : modes) {
        QString exif, text;
        QVERIFY(TCamera_Maxxum_Base::DecodeExposureMode(QString::fromLatin1(mode.Field), exif, text));
        QCOMPARE(text, QString::fromLatin1(mode.Text));
        QCOMPARE(exif, QString::fromLatin1(mode.Exif));
    }
    const struct {
        const char *Field, *Text, *Exif;
    } metering[] = {{"Multi", "Multi", "5"}, {"SPOT", "Spot", "3"}, {"ave", "Average", "2"}};
    for (const auto &mode : metering) {
        QString exif, text;
        QVERIFY(TCamera_Maxxum_Base::DecodeMeteringMode(QString::fromLatin1(mode.Field), exif, text));
        QCOMPARE(text, QString::fromLatin1(mode.Text));
        QCOMPARE(exif, QString::fromLatin1(mode.Exif));
    }
    QString exif, text;
    QVERIFY(!TCamera_Maxxum_Base::DecodeExposureMode(QStringLiteral("X"), exif, text));
    QVERIFY(!TCamera_Maxxum_Base::DecodeExposureMode(QString(), exif, text));
    QVERIFY(!TCamera_Maxxum_Base::DecodeMeteringMode(QStringLiteral("center"), exif, text));
}

// Dates are year/month/day with slashes, and times are hour:minute without seconds. A two-digit
// year such as 16 becomes 2016, and a four-digit year is taken as written, so 1999 stays 1999.
void TestMaxxumDecoders::frameDateTime_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QDateTime>("expected"); // invalid = decoding fails
    const QDateTime april12(QDate(2016, 4, 12), QTime(9, 5));
    QTest::newRow("two-digit year") << "16/4/12" << "9:05" << april12;
    QTest::newRow("four-digit year") << "2016/04/12" << "9:05" << april12;
    QTest::newRow("1999 stays") << "1999/12/31" << "23:59" << QDateTime(QDate(1999, 12, 31), QTime(23, 59));
    QTest::newRow("empty date") << "" << "9:05" << QDateTime();
    QTest::newRow("empty time") << "16/4/12" << "" << QDateTime();
    QTest::newRow("two date parts") << "16/4" << "9:05" << QDateTime();
    QTest::newRow("dashes") << "2016-04-12" << "9:05" << QDateTime();
    QTest::newRow("seconds given") << "16/4/12" << "9:05:30" << QDateTime();
    // Month 13, February 30 and hour 24 must all fail, so out-of-range calendar values must be
    // rejected and not rolled over into the next month or day.
    QTest::newRow("month 13") << "16/13/1" << "9:05" << QDateTime();
    QTest::newRow("February 30") << "16/2/30" << "9:05" << QDateTime();
    QTest::newRow("hour 24") << "16/4/12" << "24:00" << QDateTime();
    QTest::newRow("letters") << "16/4/1x" << "9:05" << QDateTime();
}

void TestMaxxumDecoders::frameDateTime()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QDateTime, expected);
    QDateTime decoded;
    // An invalid expected value marks a failing row, so the return value is compared with
    // expected.isValid() and the decoded value is checked only on success.
    QCOMPARE(TCamera_Maxxum_Base::DecodeFrameDateTime(date, time, decoded), expected.isValid());
    if (expected.isValid())
        QCOMPARE(decoded, expected);
}

// This body packs the flash into one field. "-" means the flash did not fire, giving Exif 0, "No
// flash" and "0 EV". Any number means it fired in TTL with that compensation. Zero prints as "0
// EV", while other values keep their written digits, as in "-1.0 EV".
void TestMaxxumDecoders::maxxum7Flash_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("exif");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("comp");
    QTest::newRow("no flash") << "-" << true << "0" << "No flash" << "0 EV";
    QTest::newRow("fired, compensated") << "-1.0" << true << "1" << "TTL" << "-1.0 EV";
    QTest::newRow("fired, no compensation") << "0.0" << true << "1" << "TTL" << "0 EV";
    QTest::newRow("empty") << "" << false << "" << "" << "";
    QTest::newRow("word") << "on" << false << "" << "" << "";
}

void TestMaxxumDecoders::maxxum7Flash()
{
    QFETCH(QString, field);
    QFETCH(bool, ok);
    QString exif, mode, comp;
    QCOMPARE(TCamera_Maxxum_7::DecodeFlash(field, exif, mode, comp), ok);
    if (!ok)
        return;
    QTEST(exif, "exif");
    QTEST(mode, "mode");
    QTEST(comp, "comp");
}

// This body has separate mode and compensation fields. "off" wins over any compensation, even
// unreadable text such as "junk". Any other mode means a fired TTL flash: rear, RedEye, ON and wl
// map to sync texts, and an unlisted mode such as HSS leaves the sync text empty. With the flash
// on, the compensation must parse, so an empty one fails.
void TestMaxxumDecoders::maxxum9Flash_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("comp");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("exif");
    QTest::addColumn<QString>("modeText");
    QTest::addColumn<QString>("compText");
    QTest::addColumn<QString>("sync");
    QTest::newRow("off ignores compensation") << "off" << "junk" << true << "0" << "No flash" << "0 EV" << "";
    QTest::newRow("rear") << "rear" << "+0.5" << true << "1" << "TTL" << "0.5 EV" << "Rear Curtain";
    QTest::newRow("red-eye") << "RedEye" << "0" << true << "1" << "TTL" << "0 EV" << "Red-Eye";
    QTest::newRow("normal") << "ON" << "-1.0" << true << "1" << "TTL" << "-1.0 EV" << "Normal";
    QTest::newRow("wireless") << "wl" << "0" << true << "1" << "TTL" << "0 EV" << "Wireless";
    QTest::newRow("other mode") << "HSS" << "0" << true << "1" << "TTL" << "0 EV" << "";
    QTest::newRow("empty mode") << "" << "0" << false << "" << "" << "" << "";
    QTest::newRow("bad compensation") << "ON" << "" << false << "" << "" << "" << "";
}

void TestMaxxumDecoders::maxxum9Flash()
{
    QFETCH(QString, mode);
    QFETCH(QString, comp);
    QFETCH(bool, ok);
    QString exif, modeText, compText, sync;
    QCOMPARE(TCamera_Maxxum_9::DecodeFlash(mode, comp, exif, modeText, compText, sync), ok);
    if (!ok)
        return;
    QTEST(exif, "exif");
    QTEST(modeText, "modeText");
    QTEST(compText, "compText");
    QTEST(sync, "sync");
    QVERIFY2(!sync.isNull(), "empty text is stored as '', never NULL");
}

// Decimals are read in the default locale, and a point is accepted in both tested locales. On
// de_DE both "5.6" and "5,6" give 5.6. On en_US the comma is rejected, and so is a grouping
// separator such as "1,000". A sign and surrounding blanks are allowed, and "inf" is refused.
void TestMaxxumDecoders::decimalsAcceptPointAndLocaleSeparator_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");
    QTest::newRow("point on a point machine") << "en_US" << "5.6" << true << 5.6;
    QTest::newRow("point on a comma machine") << "de_DE" << "5.6" << true << 5.6;
    QTest::newRow("comma on a comma machine") << "de_DE" << "5,6" << true << 5.6;
    QTest::newRow("comma on a point machine") << "en_US" << "5,6" << false << 0.0;
    QTest::newRow("grouping refused") << "en_US" << "1,000" << false << 0.0;
    QTest::newRow("signs and blanks") << "en_US" << " -0.5 " << true << -0.5;
    QTest::newRow("infinity refused") << "en_US" << "inf" << false << 0.0;
    QTest::newRow("empty") << "de_DE" << "" << false << 0.0;
}

void TestMaxxumDecoders::decimalsAcceptPointAndLocaleSeparator()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    // This changes the process-wide default locale. init puts it back to C before the next case.
    QLocale::setDefault(QLocale(locale));
    double value = 0;
    QCOMPARE(ParseDecimal(text, value), ok);
    if (ok)
        QTEST(value, "expected");
}

// Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Values a hair
// away from an integer, such as -13.0000001 and 55.99999999, give that integer. Tenths writes a
// value as tenths over 10: 0.25 is 2.5 tenths and is expected as 2/10.
void TestMaxxumDecoders::roundingIsHalfToEven()
{
    QCOMPARE(RoundHalfEven(2.5), 2);
    QCOMPARE(RoundHalfEven(3.5), 4);
    QCOMPARE(RoundHalfEven(-2.5), -2);
    QCOMPARE(RoundHalfEven(-13.0000001), -13);
    QCOMPARE(RoundHalfEven(55.99999999), 56);
    QCOMPARE(Tenths(0.25), QStringLiteral("2/10"));
    QCOMPARE(Tenths(1e300), QStringLiteral("1000000000000000/10")); // clamped, not undefined
}

// The list holds an accented name and an empty line, is joined with CRLF, and must come back
// unchanged from four encodings: UTF-8, UTF-8 after the EF BB BF byte order mark, Latin-1 bytes,
// and UTF-16 little-endian after FF FE.
void TestMaxxumDecoders::textDecodingAndLineEnds()
{
    const QStringList expected{QStringLiteral("dn1-0012,ISO:100"), QStringLiteral("Zo\u00e9"), QString(),
                               QStringLiteral("end")};
    const QString text = expected.join(QStringLiteral("\r\n"));
    QCOMPARE(SplitLines(DecodeText(text.toUtf8())), expected);
    QCOMPARE(SplitLines(DecodeText("\xEF\xBB\xBF" + text.toUtf8())), expected);
    QCOMPARE(SplitLines(DecodeText(text.toLatin1())), expected); // not UTF-8: Latin-1
    QByteArray utf16le("\xFF\xFE");
    // Each UTF-16 unit is written low byte first, then high byte, to match the FF FE mark. Every
    // character here fits in a single unit.
    for (QChar c : text)
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    QCOMPARE(SplitLines(DecodeText(utf16le)), expected);
    // CR, LF and CRLF each end exactly one line, so "\r\n\r\n" yields one empty line, not two or
    // three.
    QCOMPARE(SplitLines(QStringLiteral("a\rb\nc\r\n\r\nd")),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(),
                          QStringLiteral("d")}));
}

QTEST_GUILESS_MAIN(TestMaxxumDecoders)
#include "tst_maxxum_decoders.moc"
