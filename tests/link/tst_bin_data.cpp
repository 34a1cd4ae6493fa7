/*
 * Unit tests pin down the TBinData byte buffer and its EBinData exception: the range rule shared
 * by GetBytes and the checksums, clamped and negative indexes, comparison, the hex and Base64 text
 * forms, and the cursor that reads and writes advance. Each test builds a buffer, mostly through
 * the hex helper, then checks content, position and sometimes the exception message. Data-driven
 * tests pair a _data slot that adds columns and rows with a slot that fetches them by QFETCH, and
 * QtTest runs the latter once per row. QTEST_GUILESS_MAIN runs the suite without a GUI.
 */
#include "link/bin_data.h"

#include <QtTest>

namespace {

// Builds a buffer from Latin-1 hex text; as hexString asserts, such a buffer has its cursor at the
// end, so a test that reads from it must call SetPosition(0) first.
TBinData hex(const char *Text)
{
    return TBinData::InitWithHexString(QString::fromLatin1(Text));
}

// Expected values are decoded by Qt itself, so a check does not rest on TBinData's own hex parser.
QByteArray bytes(const char *HexText)
{
    return QByteArray::fromHex(HexText);
}

} // namespace

class TstBinData : public QObject {
    Q_OBJECT

private slots:
    void rangeRule_data();
    void rangeRule();
    void checksums();
    void getByte_data();
    void getByte();
    void setByteOutOfBounds();
    void cursorClamping();
    void compare_data();
    void compare();
    void hexString_data();
    void hexString();
    void hexStringRejectsNonHex();
    void toStringForm();
    void base64RoundTrip();
    void base64Errors();
    void readIntoBuffer();
    void readIntegers();
    void shortIntegerReadConsumesAndThrows_data();
    void shortIntegerReadConsumesAndThrows();
    void writesGrowAndOverwrite();
    void valueSemantics();
};

// GetBytes and the checksums share one range rule.
void TstBinData::rangeRule_data()
{
    // Rows run over 10 20 30 40 50. A negative count leaves that many bytes off the end (from 1,
    // count -2 gives 20 30), a count past the end stops at the end, and from -4 with count 0
    // yields all five bytes. A start past the end, or a negative count reaching before the start,
    // gives an empty result rather than an exception.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("all but last two") << 1 << -2 << bytes("2030");
    QTest::newRow("count past end") << 3 << 10 << bytes("4050");
    QTest::newRow("negative from, count 0") << -4 << 0 << bytes("1020304050");
    QTest::newRow("from past end") << 9 << 2 << QByteArray();
    QTest::newRow("negative count beyond start") << 2 << -9 << QByteArray();
    QTest::newRow("exact middle") << 1 << 3 << bytes("203040");
}

void TstBinData::rangeRule()
{
    QFETCH(int, from);
    QFETCH(int, count);
    QFETCH(QByteArray, expected);
    const TBinData d = hex("1020304050");
    QCOMPARE(d.GetBytes(from, count), expected);
    // The expected sum and XOR are folded from the expected bytes, which holds the checksums to
    // exactly the range GetBytes returns; for from 1, count 3 that is 0x20+0x30+0x40 = 144 and
    // 0x20^0x30^0x40 = 0x50.
    int sum = 0;
    uint8_t x = 0;
    for (char c : expected) {
        sum += uint8_t(c);
        x ^= uint8_t(c);
    }
    QCOMPARE(d.ContentSum(from, count), sum);
    QCOMPARE(d.ContentXOR(from, count), x);
}

void TstBinData::checksums()
{
    // Over 01 02 the LRC from index 0 is 0xFD, the two's complement of the byte sum 3; from index
    // 2, past the end, the range is empty and the LRC is 0.
    QCOMPARE(hex("0102").ContentLRC(0), uint8_t(0xFD));
    QCOMPARE(hex("0102").ContentLRC(2), uint8_t(0x00));
    // The sum is not reduced modulo 256.
    QCOMPARE(hex("FFFFFF").ContentSum(0), 765);
    // An empty buffer gives an XOR of 0 rather than an exception.
    QCOMPARE(TBinData().ContentXOR(0), uint8_t(0));
}

void TstBinData::getByte_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("expected"); // -1: "Out of bounds"
    // Over 0A 0B 0C an index past the end reads the last byte instead of raising, and negative
    // indexes count back from the end down to -3; only -4, before the first byte, raises.
    QTest::newRow("first") << 0 << 0x0A;
    QTest::newRow("beyond end reads last") << 5 << 0x0C;
    QTest::newRow("-1 is last") << -1 << 0x0C;
    QTest::newRow("-3 is first") << -3 << 0x0A;
    QTest::newRow("-4 out of bounds") << -4 << -1;
}

void TstBinData::getByte()
{
    QFETCH(int, pos);
    QFETCH(int, expected);
    const TBinData d = hex("0A0B0C");
    if (expected < 0) {
        // QVERIFY_THROWS_EXCEPTION checks only the type, so the call is repeated inside try to
        // check the message text as well.
        QVERIFY_THROWS_EXCEPTION(EBinData, d.GetByte(pos));
        try {
            d.GetByte(pos);
        } catch (const EBinData &e) {
            QCOMPARE(e.message(), QStringLiteral("Out of bounds"));
        }
    } else {
        QCOMPARE(int(d.GetByte(pos)), expected);
    }
}

void TstBinData::setByteOutOfBounds()
{
    TBinData d = hex("0A0B");
    d.SetByte(1, 0xEE);
    QCOMPARE(d.toByteArray(), bytes("0AEE"));
    // SetByte does not clamp the way GetByte does: index 2 on a two-byte buffer and index -1 both
    // raise.
    QVERIFY_THROWS_EXCEPTION(EBinData, d.SetByte(2, 1));
    QVERIFY_THROWS_EXCEPTION(EBinData, d.SetByte(-1, 1));
    try {
        // An empty buffer raises with its own message, distinct from Out of bounds, even for index
        // 0.
        TBinData().GetByte(0);
        QFAIL("GetByte on an empty buffer must raise");
    } catch (const EBinData &e) {
        QCOMPARE(e.message(), QStringLiteral("Empty data"));
    }
}

void TstBinData::cursorClamping()
{
    // Init(n) makes n zero bytes. The cursor stays within 0..Length: a negative SetPosition is
    // ignored, so it stays at 2, and 100 clamps to 3 = Length, where Eof holds.
    TBinData d = TBinData::Init(3);
    QCOMPARE(d.toByteArray(), QByteArray(3, '\0'));
    d.SetPosition(2);
    d.SetPosition(-1);
    QCOMPARE(d.Position(), 2);
    d.SetPosition(100);
    QCOMPARE(d.Position(), 3);
    QVERIFY(d.Eof());
    d.Seek(-5); // before the start: ignored
    QCOMPARE(d.Position(), 3);
    // Seek moves relative to the cursor: from 3, -2 gives 1.
    d.Seek(-2);
    QCOMPARE(d.Position(), 1);
    // Growing the buffer keeps the cursor where it is; shrinking to 2 from position 6 pulls it
    // back to the new end.
    d.SetLength(6);
    QCOMPARE(d.Position(), 1);
    d.SetPosition(6);
    d.SetLength(2);
    QCOMPARE(d.Position(), 2);
    // A negative size yields an empty buffer.
    QCOMPARE(TBinData::Init(-5).Length(), 0);
}

void TstBinData::compare_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("expected");
    // With differing lengths the result is the shorter length whatever the content (2 for 010203
    // against 0902, although byte 0 already differs; 0 for empty against one byte). With equal
    // lengths it is the first differing index, and -1 means equal.
    QTest::newRow("lengths differ") << bytes("010203") << bytes("0902") << 2;
    QTest::newRow("second byte differs") << bytes("0102") << bytes("0103") << 1;
    QTest::newRow("equal") << bytes("0102") << bytes("0102") << -1;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << -1;
    QTest::newRow("empty vs one") << QByteArray() << bytes("00") << 0;
}

void TstBinData::compare()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, expected);
    const TBinData x = TBinData::Init(a);
    // The QByteArray and TBinData overloads must agree, and == and != follow from whether the
    // result is negative.
    QCOMPARE(x.Compare(b), expected);
    QCOMPARE(x.Compare(TBinData::Init(b)), expected);
    QCOMPARE(x == TBinData::Init(b), expected < 0);
    QCOMPARE(x != TBinData::Init(b), expected >= 0);
}

void TstBinData::hexString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    // Blanks and CR LF are skipped and either letter case is accepted; with an odd digit count the
    // last digit becomes a byte of its own, so ABC gives AB 0C.
    QTest::newRow("blanks and line breaks, either case") << QStringLiteral("0a 1B\r\nff") << bytes("0A1BFF");
    QTest::newRow("odd digit count") << QStringLiteral("ABC") << bytes("AB0C");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TstBinData::hexString()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    TBinData d = TBinData::InitWithHexString(text);
    QCOMPARE(d.toByteArray(), expected);
    // Parsing writes through the cursor, leaving it at the end of the new content.
    QCOMPARE(d.Position(), int(expected.size()));
}

void TstBinData::hexStringRejectsNonHex()
{
    try {
        TBinData::InitWithHexString(QStringLiteral("01 ZZ"));
        QFAIL("non-hex text must raise");
    } catch (const EBinData &e) {
        // The message must quote the offending text.
        QVERIFY2(e.message().contains(QStringLiteral("ZZ")), qPrintable(e.message()));
    }
    // A single bad digit next to a good one also raises.
    QVERIFY_THROWS_EXCEPTION(EBinData, TBinData::InitWithHexString(QStringLiteral("0G")));
}

void TstBinData::toStringForm()
{
    // ToString gives upper-case pairs separated by single spaces, and an empty buffer gives an
    // empty string.
    QCOMPARE(hex("01ABFF").ToString(), QStringLiteral("01 AB FF"));
    QCOMPARE(TBinData().ToString(), QString());
}

void TstBinData::base64RoundTrip()
{
    // All 256 byte values go through the round trip.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString encoded = TBinData::Init(all).GetAsBase64();
    // GetAsBase64 produces one unbroken line.
    QVERIFY(!encoded.contains(QLatin1Char('\n')));
    TBinData d = hex("FFFF");
    d.SetPosition(2);
    // SetAsBase64 replaces the whole content, dropping the old FF FF, and resets the cursor from 2
    // to 0.
    d.SetAsBase64(encoded);
    QCOMPARE(d.toByteArray(), all);
    QCOMPARE(d.Position(), 0);
    // Line-wrapped text decodes the same.
    d.SetAsBase64(encoded.left(40) + QStringLiteral("\r\n") + encoded.mid(40));
    QCOMPARE(d.toByteArray(), all);
    QCOMPARE(TBinData().GetAsBase64(), QString());
    // Empty text empties the buffer.
    d.SetAsBase64(QString());
    QCOMPARE(d.Length(), 0);
}

void TstBinData::base64Errors()
{
    TBinData d = hex("01");
    // A character outside the Base64 alphabet raises, as does a non-ASCII character after valid
    // text; in both cases the buffer keeps its old content.
    QVERIFY_THROWS_EXCEPTION(EBinData, d.SetAsBase64(QStringLiteral("AB*D")));
    QVERIFY_THROWS_EXCEPTION(EBinData, d.SetAsBase64(QStringLiteral("QUJD\u00e9")));
    QCOMPARE(d.toByteArray(), bytes("01")); // unchanged after a failed decode
}

void TstBinData::readIntoBuffer()
{
    TBinData d = hex("0102030405");
    d.SetPosition(3);
    TBinData out = hex("FFFFFFFFFF");
    // From position 3 only two bytes remain, yet Read into a TBinData returns 4: the target is
    // resized to 4, zero-filled past the copied bytes, loses its old content and has its cursor at
    // 0.
    QCOMPARE(d.Read(out, 4), 4);
    QCOMPARE(out.toByteArray(), bytes("04050000"));
    QCOMPARE(out.Position(), 0);
    QVERIFY(d.Eof());

    char raw[4] = {};
    // The raw-pointer form returns the count actually copied: 0 at the end and 0 for a zero or
    // negative count. It advances the cursor by that count, here from 1 to 3.
    QCOMPARE(d.Read(raw, 4), 0);
    d.SetPosition(1);
    QCOMPARE(d.Read(raw, 0), 0);
    QCOMPARE(d.Read(raw, -1), 0);
    QCOMPARE(d.Read(raw, 2), 2);
    QCOMPARE(QByteArray(raw, 2), bytes("0203"));
    QCOMPARE(d.Position(), 3);
}

void TstBinData::readIntegers()
{
    TBinData d = hex("0102 03040506 0708 090A0B0C 0D");
    d.SetPosition(0); // built from hex text, the cursor is at the end
    // ReadU16 and ReadU32 are little-endian, the _BE forms big-endian, and each advances the
    // cursor by its width.
    QCOMPARE(d.ReadU16(), uint16_t(0x0201));
    QCOMPARE(d.ReadU32(), uint32_t(0x06050403));
    QCOMPARE(d.ReadU16_BE(), uint16_t(0x0708));
    QCOMPARE(d.ReadU32_BE(), uint32_t(0x090A0B0C));
    QCOMPARE(d.ReadU8(), uint8_t(0x0D));
    QVERIFY(d.Eof());
    // Reading at the end raises.
    QVERIFY_THROWS_EXCEPTION(EBinData, d.ReadU8());
}

void TstBinData::shortIntegerReadConsumesAndThrows_data()
{
    QTest::addColumn<int>("width"); // negative: big-endian
    QTest::addColumn<QByteArray>("data");
    // Each row holds fewer bytes than the width asked for.
    QTest::newRow("U16 one byte") << 2 << bytes("01");
    QTest::newRow("U32 three bytes") << 4 << bytes("010203");
    QTest::newRow("U16_BE one byte") << -2 << bytes("01");
    QTest::newRow("U32_BE two bytes") << -4 << bytes("0102");
}

void TstBinData::shortIntegerReadConsumesAndThrows()
{
    QFETCH(int, width);
    QFETCH(QByteArray, data);
    TBinData d = TBinData::Init(data);
    try {
        switch (width) {
        case 2: d.ReadU16(); break;
        case 4: d.ReadU32(); break;
        case -2: d.ReadU16_BE(); break;
        case -4: d.ReadU32_BE(); break;
        }
        QFAIL("a short read must raise");
    } catch (const EBinData &e) {
        QCOMPARE(e.message(), QStringLiteral("Out of bounds"));
    }
    // A short read still consumes the remaining bytes before raising, so the cursor ends at the
    // buffer's length rather than where the read began.
    QCOMPARE(d.Position(), int(data.size()));
}

void TstBinData::writesGrowAndOverwrite()
{
    TBinData d = hex("AABBCCDD");
    d.SetPosition(2);
    // Writes overwrite from the cursor and grow the buffer past its end: from 2, four bytes
    // replace CC DD and add two more, leaving six bytes and the cursor at 6.
    d.WriteU32(0x04030201);
    QCOMPARE(d.toByteArray(), bytes("AABB01020304"));
    QCOMPARE(d.Position(), 6);
    d.SetPosition(0);
    d.WriteU16_BE(0x1122);
    d.WriteU32_BE(0x33445566);
    // The first two writes overwrite all six bytes, leaving the cursor at the end, so this
    // little-endian write appends 88 77.
    d.WriteU16(0x7788);
    QCOMPARE(d.toByteArray(), bytes("1122334455668877"));
    // A null pointer with length 0 writes nothing; a TBinData argument writes its whole content
    // even though its own cursor sits at its end.
    d.Write(nullptr, 0);
    d.Write(hex("99"));
    QCOMPARE(d.toByteArray(), bytes("112233445566887799"));

    // Append does not move the cursor; + keeps the left cursor.
    TBinData a = hex("01");
    a.SetPosition(1);
    a.Append(bytes("02"));
    a.Append(hex("03"));
    QCOMPARE(a.Position(), 1);
    const TBinData sum = a + hex("04");
    QCOMPARE(sum.toByteArray(), bytes("01020304"));
    QCOMPARE(sum.Position(), 1);
}

void TstBinData::valueSemantics()
{
    // Copies are independent in both content and cursor.
    TBinData a = TBinData::Init(bytes("0102"));
    TBinData b = a;
    b.SetByte(0, 9);
    b.SetPosition(2);
    QCOMPARE(a.toByteArray(), bytes("0102"));
    QCOMPARE(a.Position(), 0);
    QCOMPARE(QByteArray(b), bytes("0902"));
    // InitWithArrayOfByte takes a braced list of byte values; an empty list gives an empty buffer.
    QCOMPARE(TBinData::InitWithArrayOfByte({}).Length(), 0);
    QCOMPARE(TBinData::InitWithArrayOfByte({1, 255}).toByteArray(), bytes("01FF"));
}

QTEST_GUILESS_MAIN(TstBinData)
#include "tst_bin_data.moc"
