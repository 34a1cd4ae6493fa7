// Preset files (lines, encoding, naming, listing) and the value texts of the
// setting controls.

#include "csm/csm_preset.h"
#include "csm/csm_value_text.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A failed open is recorded through QVERIFY, which returns from this helper only.
void writeFile(const QString &Path, const QByteArray &Bytes)
{
    QFile file(Path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
}

// Yields an empty array when the file cannot be opened, so a later QCOMPARE shows an empty actual
// value.
QByteArray readFile(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstCSMPreset : public QObject {
    Q_OBJECT

private slots:
    void encodeDecode_data();
    void encodeDecode();
    void corruptedDataRefused();
    void keysIgnoreCaseAndEmptyValueRemovesLine();
    void fileWrittenAsUtf8WithBomAndCrLf();
    void readingHonoursByteOrderMarks_data();
    void readingHonoursByteOrderMarks();
    void failedReadLeavesNothing();
    void fileNames();
    void listKeepsOwnCameraAndFileType();

    void formats_data();
    void formats();
    void shortenedLabels();
    void editValidation_data();
    void editValidation();
    void dateClamping();
    void intListCountCapped();
};

void TstCSMPreset::encodeDecode_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("text");
    QTest::newRow("two bytes") << QByteArray::fromHex("0102") << QStringLiteral("AQL9");
    QTest::newRow("xor zero") << QByteArray::fromHex("0505") << QStringLiteral("BQUA");
    // An empty block encodes to an empty string. Decoding that string returns false, as the test's
    // comparison with !block.isEmpty() expects.
    QTest::newRow("empty") << QByteArray() << QString();
}

void TstCSMPreset::encodeDecode()
{
    QFETCH(QByteArray, block);
    QFETCH(QString, text);
    QCOMPARE(EncodePresetData(block), text);
    QByteArray decoded;
    // Decoding succeeds exactly when the block is non-empty and must give back the original bytes.
    QCOMPARE(DecodePresetData(text, decoded), !block.isEmpty());
    QCOMPARE(decoded, block);
}

void TstCSMPreset::corruptedDataRefused()
{
    const QString good = EncodePresetData(QByteArray::fromHex("a5c3f01f0102"));
    QByteArray block;
    QVERIFY(DecodePresetData(good, block));
    // One character changed anywhere breaks the check byte or the Base64.
    for (int i = 0; i < good.size() && good[i] != QLatin1Char('='); ++i) {
        QString bad = good;
        bad[i] = bad[i] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QVERIFY2(!DecodePresetData(bad, block), qPrintable(bad));
        QVERIFY(block.isEmpty());
    }
    QVERIFY(!DecodePresetData(QStringLiteral("not base64!"), block));
}

void TstCSMPreset::keysIgnoreCaseAndEmptyValueRemovesLine()
{
    TCSMPresetData data;
    // The later "name=second" does not replace the first value, and "Data=a=b" splits at its first
    // '=' only.
    data.FromBytes("Name=Sports\r\nDESCRIPTION=fast\r\nData=a=b\r\nname=second\r\n");
    QCOMPARE(data.Value(QStringLiteral("name")), QStringLiteral("Sports"));
    QCOMPARE(data.Value(QStringLiteral("data")), QStringLiteral("a=b")); // first "=" splits
    // Setting an empty value removes the key, and setting NAME updates the existing "Name" entry.
    // That entry keeps its original spelling and its place before Data.
    data.SetValue(QStringLiteral("description"), QString());
    data.SetValue(QStringLiteral("NAME"), QStringLiteral("Portrait"));
    QCOMPARE(data.Keys(), (QStringList{QStringLiteral("Name"), QStringLiteral("Data")}));
    QCOMPARE(data.Value(QStringLiteral("Name")), QStringLiteral("Portrait"));
    // Checking "escription" catches the removed line whatever the case of its first letter.
    QVERIFY(!data.ToBytes().contains("escription"));
}

void TstCSMPreset::fileWrittenAsUtf8WithBomAndCrLf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p0.hvxpreset"));
    TCSMPresetData data;
    data.SetValue(QStringLiteral("name"), QStringLiteral("Straße"));
    data.SetValue(QStringLiteral("description"), QStringLiteral("two\nlines"));
    data.SaveToFile(path);
    // The output starts with the UTF-8 BOM EF BB BF, encodes ß as C3 9F and ends each line with
    // CRLF, and the newline inside the description becomes a space. The literal is split after
    // \x9F so the 'e' is not read as part of the hex escape.
    QCOMPARE(readFile(path), QByteArray("\xEF\xBB\xBFname=Stra\xC3\x9F" "e\r\ndescription=two lines\r\n"));

    // An overwrite goes through a temporary file: no stray files remain.
    data.SetValue(QStringLiteral("name"), QStringLiteral("Other"));
    data.SaveToFile(path);
    // After an overwrite only the preset file itself is left in the directory.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("p0.hvxpreset")});
    TCSMPresetData back;
    back.LoadFromFile(path);
    QCOMPARE(back.Value(QStringLiteral("name")), QStringLiteral("Other"));
}

void TstCSMPreset::readingHonoursByteOrderMarks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("name=Café\r\n");
    // The UTF-16LE bytes are built by hand: the FF FE mark, then each code unit low byte first, so
    // é becomes E9 00.
    QByteArray utf16le("\xFF\xFE");
    for (QChar c : text)
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QTest::newRow("utf-16le bom") << utf16le;
    QTest::newRow("no bom") << text.toUtf8();
}

void TstCSMPreset::readingHonoursByteOrderMarks()
{
    QFETCH(QByteArray, bytes);
    TCSMPresetData data;
    data.FromBytes(bytes);
    QCOMPARE(data.Value(QStringLiteral("name")), QStringLiteral("Café"));
}

void TstCSMPreset::failedReadLeavesNothing()
{
    QTemporaryDir dir;
    TCSMPresetData data;
    data.SetValue(QStringLiteral("data"), QStringLiteral("AQL9"));
    // A failed load also clears data that was set before it. This holds both for a missing file
    // and for one larger than the size limit.
    QVERIFY_THROWS_EXCEPTION(ECSMPreset, data.LoadFromFile(dir.filePath(QStringLiteral("missing.hvxpreset"))));
    QVERIFY(data.IsEmpty());

    const QString big = dir.filePath(QStringLiteral("big.hvxpreset"));
    // The "data=" prefix makes this file 5 bytes longer than kMaxFileSize.
    writeFile(big, "data=" + QByteArray(TCSMPresetData::kMaxFileSize, 'A'));
    data.SetValue(QStringLiteral("data"), QStringLiteral("AQL9"));
    QVERIFY_THROWS_EXCEPTION(ECSMPreset, data.LoadFromFile(big));
    QVERIFY(data.IsEmpty());
}

void TstCSMPreset::fileNames()
{
    QTemporaryDir dir;
    // Each chosen name is written at once so that the next call sees it as taken.
    auto add = [&](const QString &Name) {
        const QString path = ChoosePresetFileName(dir.path(), Name);
        writeFile(path, "x=1");
        return QFileInfo(path).fileName();
    };
    // "SPORTS!" gives the stem "sports_" because '!' becomes '_', so it starts its own numbering
    // at 0. The second "Sports" gets 1 because sports0 exists.
    QCOMPARE(add(QStringLiteral("Sports")), QStringLiteral("sports0.hvxpreset"));
    QCOMPARE(add(QStringLiteral("SPORTS!")), QStringLiteral("sports_0.hvxpreset"));
    QCOMPARE(add(QStringLiteral("Sports")), QStringLiteral("sports1.hvxpreset"));
    QFile::remove(dir.filePath(QStringLiteral("sports0.hvxpreset")));
    QCOMPARE(add(QStringLiteral("sports")), QStringLiteral("sports0.hvxpreset")); // smallest free number
    // A file about to be replaced counts as free.
    QCOMPARE(QFileInfo(ChoosePresetFileName(dir.path(), QStringLiteral("Sports"),
                                            dir.filePath(QStringLiteral("sports0.hvxpreset"))))
                 .fileName(),
             QStringLiteral("sports0.hvxpreset"));

    // The name is lowercased and each run of other characters becomes one '_', so "  " and " #"
    // each give a single '_'. "../../x" becomes "_x", leaving no dots or slashes, and a
    // 300-character name is cut to kMaxPresetStem.
    QCOMPARE(PresetFileStem(QStringLiteral("My Cool  Preset #2 (f/2.8)")), QStringLiteral("my_cool_preset_2_f_2_8_"));
    QCOMPARE(PresetFileStem(QStringLiteral("../../x")), QStringLiteral("_x"));
    QCOMPARE(PresetFileStem(QString(300, QLatin1Char('a'))).size(), kMaxPresetStem);
}

void TstCSMPreset::listKeepsOwnCameraAndFileType()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("b0.hvxpreset")),
              "name=Beta\r\ncamera=F100\r\nfiletype=csm_preset\r\ndata=AQL9\r\n");
    writeFile(dir.filePath(QStringLiteral("a0.hvxpreset")),
              "NAME=Alpha\r\ndescription=first\r\nCamera=F100\r\nFILETYPE=csm_preset\r\n");
    writeFile(dir.filePath(QStringLiteral("c0.hvxpreset")), "name=Other\r\ncamera=N90s\r\nfiletype=csm_preset\r\n");
    writeFile(dir.filePath(QStringLiteral("d0.hvxpreset")), "name=Lower\r\ncamera=f100\r\nfiletype=csm_preset\r\n");
    writeFile(dir.filePath(QStringLiteral("e0.hvxpreset")), "name=Kind\r\ncamera=F100\r\nfiletype=other\r\n");
    writeFile(dir.filePath(QStringLiteral("f0.txt")), "name=Ext\r\ncamera=F100\r\nfiletype=csm_preset\r\n");

    // Only a0 and b0 qualify. c0 names another camera, and d0's "f100" shows the camera value is
    // compared by case although keys are not. e0 has another filetype and f0 another extension.
    // Alpha precedes Beta, and a missing description is returned as an empty string.
    const QList<TCSMPresetEntry> list = ListPresets(dir.path(), QStringLiteral("F100"));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].Name, QStringLiteral("Alpha"));
    QCOMPARE(list[0].Description, QStringLiteral("first"));
    QCOMPARE(list[1].Name, QStringLiteral("Beta"));
    QCOMPARE(list[1].Description, QString());
    QCOMPARE(list[1].Path, dir.filePath(QStringLiteral("b0.hvxpreset")));
}

void TstCSMPreset::formats_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringLiteral("%d") << qint64(7) << QStringLiteral("7");
    QTest::newRow("literal text") << QStringLiteral("%d sec") << qint64(10) << QStringLiteral("10 sec");
    QTest::newRow("zero pad") << QStringLiteral("%04d") << qint64(42) << QStringLiteral("0042");
    // As in printf, the width includes the sign, so -4 padded to 4 gives "-004".
    QTest::newRow("zero pad negative") << QStringLiteral("%04d") << qint64(-4) << QStringLiteral("-004");
    QTest::newRow("width") << QStringLiteral("[%3d]") << qint64(5) << QStringLiteral("[  5]");
    QTest::newRow("left") << QStringLiteral("[%-3d]") << qint64(5) << QStringLiteral("[5  ]");
    QTest::newRow("percent") << QStringLiteral("%d%%") << qint64(50) << QStringLiteral("50%");
    // Only the first %d is filled. Later placeholders, %s, %n and %p stay as text, as does a
    // trailing '%'.
    QTest::newRow("second placeholder stays") << QStringLiteral("%d/%d") << qint64(1) << QStringLiteral("1/%d");
    QTest::newRow("text placeholder stays") << QStringLiteral("%s %d") << qint64(3) << QStringLiteral("%s 3");
    QTest::newRow("dangling percent") << QStringLiteral("x%") << qint64(3) << QStringLiteral("x%");
    QTest::newRow("pointer conversion is text") << QStringLiteral("%n%p%d") << qint64(3) << QStringLiteral("%n%p3");
    // An oversized width leaves the whole pattern unchanged instead of padding.
    QTest::newRow("huge width capped") << QStringLiteral("%999999d") << qint64(1) << QStringLiteral("%999999d");
}

void TstCSMPreset::formats()
{
    QFETCH(QString, pattern);
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatCSMInt(pattern, value), expected);
}

void TstCSMPreset::shortenedLabels()
{
    QCOMPARE(FormatCSMText(QStringLiteral("Name: %s"), QStringLiteral("Ann")), QStringLiteral("Name: Ann"));
    // A pattern without %s returns unchanged.
    QCOMPARE(FormatCSMText(QStringLiteral("%d"), QStringLiteral("Ann")), QStringLiteral("%d"));
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz1234");
    // The 30-character label is cut to its first 22 characters plus "...", 25 in all, while a
    // 25-character label is kept as is.
    QCOMPARE(ShortenCSMLabel(thirty), QStringLiteral("abcdefghijklmnopqrstuv..."));
    QCOMPARE(ShortenCSMLabel(thirty.left(25)), thirty.left(25));
}

void TstCSMPreset::editValidation_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("bounds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    const QString digits = QStringLiteral("^[0-9]+$");
    // The bounds are 1 to 50. " 7 " passes after trimming, while "70" and "0" fall outside, even
    // when no pattern is set. The pattern is not anchored by the check and ignores case, and an
    // invalid pattern rejects everything.
    QTest::newRow("in range") << digits << true << QStringLiteral("7") << true;
    QTest::newRow("trimmed") << digits << true << QStringLiteral(" 7 ") << true;
    QTest::newRow("above max") << digits << true << QStringLiteral("70") << false;
    QTest::newRow("letters") << digits << true << QStringLiteral("abc") << false;
    QTest::newRow("empty") << digits << true << QString() << false;
    QTest::newRow("bounds without pattern") << QString() << true << QStringLiteral("0") << false;
    QTest::newRow("pattern not anchored") << QStringLiteral("[0-9]") << false << QStringLiteral("a1b") << true;
    QTest::newRow("letters without case") << QStringLiteral("^abc$") << false << QStringLiteral("ABC") << true;
    QTest::newRow("invalid pattern") << QStringLiteral("(") << false << QStringLiteral("(") << false;
    QTest::newRow("no checks") << QString() << false << QStringLiteral("anything") << true;
}

void TstCSMPreset::editValidation()
{
    QFETCH(QString, pattern);
    QFETCH(bool, bounds);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    TCSMEditCheck check;
    check.CheckPattern = pattern;
    check.CheckIntBounds = bounds;
    check.IntMin = 1;
    check.IntMax = 50;
    QCOMPARE(check.IsValid(text), valid);
}

void TstCSMPreset::dateClamping()
{
    // Day 1 is 1899-12-31, so day 0 is 1899-12-30, the base used for min and max. With both bounds
    // at 0, 1800-01-01 comes back unchanged.
    QCOMPARE(CSMDayToDate(1), QDate(1899, 12, 31));
    const qint64 min = QDate(1899, 12, 30).daysTo(QDate(2000, 1, 1));
    const qint64 max = QDate(1899, 12, 30).daysTo(QDate(2030, 12, 31));
    QCOMPARE(ClampCSMDate(QDate(1995, 6, 1), min, max), QDate(2000, 1, 1));
    QCOMPARE(ClampCSMDate(QDate(2040, 6, 1), min, max), QDate(2030, 12, 31));
    QCOMPARE(ClampCSMDate(QDate(2010, 6, 1), min, max), QDate(2010, 6, 1));
    QCOMPARE(ClampCSMDate(QDate(1800, 1, 1), 0, 0), QDate(1800, 1, 1));
}

void TstCSMPreset::intListCountCapped()
{
    // The count is inclusive (1..3 gives 3) and 0 when start exceeds end. The full int range is
    // capped at kMaxIntListEntries, and INT_MAX-1..INT_MAX gives 2 without overflow.
    QCOMPARE(CSMIntListCount(1, 3), 3);
    QCOMPARE(CSMIntListCount(3, 1), 0);
    QCOMPARE(CSMIntListCount(INT_MIN, INT_MAX), kMaxIntListEntries);
    QCOMPARE(CSMIntListCount(INT_MAX - 1, INT_MAX), 2);
}

QTEST_GUILESS_MAIN(TstCSMPreset)
#include "tst_csm_preset.moc"
