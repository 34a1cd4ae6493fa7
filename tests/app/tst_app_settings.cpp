/*
 * Tests TAppSettings, a key=value text file named settings.txt in the per-user data folder, along
 * with the Delphi day-number conversions. SetAppName finds that folder, creating it when missing,
 * and loads the file; WriteValue and ReadValue work on memory, and Save, or destruction, writes it
 * back as UTF-8 with a byte-order mark and CR LF line ends. Load rereads the file and keeps memory
 * when there is none, while Save raises. Each test makes its own TestDataDir before the settings
 * object, so the object finds that folder.
 */
#include "app/app_settings.h"
#include "common/delphi_datetime.h"
#include "support/file_size_limit.h"
#include "support/test_env.h"

#include <QtTest>

namespace {

// Passed to SetAppName in every test; the file path it yields is settings.txt in the data folder.
const QString kApp = QStringLiteral("Tessaro Halvex");

// Empty when the file cannot be opened.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders and replaces any earlier content.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Restores the default locale when a test changes it.
struct LocaleGuard {
    // Default-constructed, so it holds the default locale in effect when the guard is made.
    QLocale saved;
    ~LocaleGuard() { QLocale::setDefault(saved); }
};

} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT
private slots:
    void appNameCreatesFolderAndLoads();
    void keysIgnoreCaseAndFirstLineWins();
    void emptyTextRemovesKey();
    void booleanAndIntegerReads_data();
    void booleanAndIntegerReads();
    void floatsFollowLocaleSeparator_data();
    void floatsFollowLocaleSeparator();
    void fileIsUtf8WithBomAndCrLf();
    void readsEncodings_data();
    void readsEncodings();
    void garbageLinesTolerated();
    void lineBreakInValueStaysOneEntry();
    void saveWithoutAppNameRaises();
    void unusableFolderIsSilent();
    void failedWriteRaisesAndKeepsOldFile();
    void fullDiskKeepsOldFile();
    void delphiDateTime_data();
    void delphiDateTime();
};

void TestAppSettings::appNameCreatesFolderAndLoads()
{
    TestDataDir data;
    // Written before SetAppName, since that call is what loads the file.
    writeAll(data.path() + QStringLiteral("/settings.txt"), "skip_walkthrough=1\r\n");
    {
        TAppSettings settings;
        settings.SetAppName(kApp);
        QCOMPARE(settings.AppName(), kApp);
        QCOMPARE(settings.ConfigFilePath(), data.path() + QStringLiteral("/settings.txt"));
        QCOMPARE(settings.ReadValue(QStringLiteral("skip_walkthrough"), false), true);
        // Held only in memory until the object is destroyed at the end of the block.
        settings.WriteValue(QStringLiteral("form_width"), 1300);
    } // destruction writes the file
    TAppSettings again;
    again.SetAppName(kApp);
    QCOMPARE(again.ReadValue(QStringLiteral("form_width"), 0), 1300);
    QCOMPARE(again.ReadValue(QStringLiteral("skip_walkthrough"), false), true);

    // A missing folder is created.
    TestDataDir fresh;
    // A second TestDataDir points later objects at a folder that does not exist yet.
    QVERIFY(!QFileInfo::exists(fresh.path()));
    TAppSettings created;
    created.SetAppName(kApp);
    QVERIFY(QFileInfo(fresh.path()).isDir());
    // Nothing was loaded there, so the default comes back.
    QCOMPARE(created.ReadValue(QStringLiteral("form_width"), 7), 7);
}

void TestAppSettings::keysIgnoreCaseAndFirstLineWins()
{
    TestDataDir data;
    const QString file = data.path() + QStringLiteral("/settings.txt");
    // Two lines with the same key in different case; the first, holding 1, is the one read.
    writeAll(file, "Form_MAX=1\r\nform_max=0\r\nother=x\r\n");
    TAppSettings settings;
    settings.SetAppName(kApp);
    QCOMPARE(settings.ReadValue(QStringLiteral("form_max"), false), true);
    // The write lands on that first line and gives it the spelling FORM_MAX, as the saved lines
    // show.
    settings.WriteValue(QStringLiteral("FORM_MAX"), false);
    QCOMPARE(settings.ReadValue(QStringLiteral("form_max"), true), false);
    settings.Save();
    // The first line changed, the second and the order are kept.
    const QStringList lines = QString::fromUtf8(readAll(file).mid(3)).split(QStringLiteral("\r\n"));
    // mid(3) skipped the byte-order mark, and the split leaves an empty piece after the final CR
    // LF.
    QCOMPARE(lines, (QStringList{QStringLiteral("FORM_MAX=0"), QStringLiteral("form_max=0"),
                                 QStringLiteral("other=x"), QString()}));
    // New keys go to the end.
    settings.WriteValue(QStringLiteral("exif_author"), QStringLiteral("Ann"));
    settings.Save();
    QVERIFY(readAll(file).endsWith("other=x\r\nexif_author=Ann\r\n"));
}

void TestAppSettings::emptyTextRemovesKey()
{
    TestDataDir data;
    TAppSettings settings;
    settings.SetAppName(kApp);
    settings.WriteValue(QStringLiteral("exif_author"), QStringLiteral("Ann"));
    settings.WriteValue(QStringLiteral("exif_copyright"), "(c) Ann");
    // An empty text deletes the key, whatever its case, instead of storing an empty value.
    settings.WriteValue(QStringLiteral("EXIF_AUTHOR"), QString());
    QCOMPARE(settings.ReadValue(QStringLiteral("exif_author"), "none"), QStringLiteral("none"));
    settings.Save();
    // Only the remaining key is written, after the byte-order mark.
    QCOMPARE(readAll(settings.ConfigFilePath()), QByteArray("\xEF\xBB\xBF" "exif_copyright=(c) Ann\r\n"));

    // A line that is present with an empty value reads as empty, not as the default.
    writeAll(settings.ConfigFilePath(), "exif_author=\r\n");
    settings.Load();
    QCOMPARE(settings.ReadValue(QStringLiteral("exif_author"), "none"), QString());
}

// The boolean read is true when the low byte of the integer is non-zero: 256 is 0x100, low byte 0,
// so false, and 257 is 0x101, so true; text that is no integer in int range gives the default for
// both reads.
void TestAppSettings::booleanAndIntegerReads_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("boolDefault");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<int>("asInt"); // read with default -7

    QTest::newRow("one") << "1" << false << true << 1;
    QTest::newRow("zero") << "0" << true << false << 0;
    QTest::newRow("two is true") << "2" << false << true << 2;
    QTest::newRow("256 has zero low byte") << "256" << true << false << 256;
    QTest::newRow("257") << "257" << false << true << 257;
    QTest::newRow("minus one") << "-1" << false << true << -1;
    QTest::newRow("text gives default true") << "abc" << true << true << -7;
    QTest::newRow("text gives default false") << "abc" << false << false << -7;
    QTest::newRow("fraction is not an integer") << "1.5" << true << true << -7;
    QTest::newRow("empty") << "" << true << true << -7;
    // 99999999999 is beyond int range, so it counts as no integer.
    QTest::newRow("too large") << "99999999999" << false << false << -7;
}

void TestAppSettings::booleanAndIntegerReads()
{
    QFETCH(QString, stored);
    QFETCH(bool, boolDefault);
    QFETCH(bool, asBool);
    QFETCH(int, asInt);
    TestDataDir data;
    writeAll(data.path() + QStringLiteral("/settings.txt"), "key=" + stored.toUtf8() + "\r\n");
    TAppSettings settings;
    settings.SetAppName(kApp);
    QCOMPARE(settings.ReadValue(QStringLiteral("key"), boolDefault), asBool);
    QCOMPARE(settings.ReadValue(QStringLiteral("key"), -7), asInt);
    // An absent key gives the default.
    QCOMPARE(settings.ReadValue(QStringLiteral("absent"), boolDefault), boolDefault);
}

// Floats are written and read with the default locale's decimal separator and without grouping; a
// value written with the other separator is no number on reading and gives the default -1.
void TestAppSettings::floatsFollowLocaleSeparator_data()
{
    QTest::addColumn<QLocale>("writeLocale");
    QTest::addColumn<QLocale>("readLocale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<double>("readBack"); // read with default -1

    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("comma locale round trip") << german << german << 45123.5 << QByteArray("v=45123,5") << 45123.5;
    QTest::newRow("point locale round trip") << english << english << 0.01 << QByteArray("v=0.01") << 0.01;
    QTest::newRow("comma written, point read") << german << english << 1.25 << QByteArray("v=1,25") << -1.0;
    QTest::newRow("point written, comma read") << english << german << 1.25 << QByteArray("v=1.25") << -1.0;
    QTest::newRow("no grouping") << english << english << 1234567.0 << QByteArray("v=1234567") << 1234567.0;
    // 0.1 + 0.2 is 0.30000000000000004 as a double; written with 15 significant digits it becomes
    // 0.3 and reads back as exactly 0.3.
    QTest::newRow("15 digits") << english << english << 0.1 + 0.2 << QByteArray("v=0.3") << 0.3;
}

void TestAppSettings::floatsFollowLocaleSeparator()
{
    QFETCH(QLocale, writeLocale);
    QFETCH(QLocale, readLocale);
    QFETCH(double, value);
    QFETCH(QByteArray, line);
    QFETCH(double, readBack);
    // Declared first, so it restores the default locale after everything else in the test is
    // destroyed.
    LocaleGuard guard;
    TestDataDir data;
    TAppSettings settings;
    settings.SetAppName(kApp);
    // The default locale changes only after SetAppName, right before the value is written.
    QLocale::setDefault(writeLocale);
    settings.WriteValue(QStringLiteral("v"), value);
    settings.Save();
    QCOMPARE(readAll(settings.ConfigFilePath()), QByteArray("\xEF\xBB\xBF") + line + "\r\n");
    QLocale::setDefault(readLocale);
    QCOMPARE(settings.ReadValue(QStringLiteral("v"), -1.0), readBack);
}

void TestAppSettings::fileIsUtf8WithBomAndCrLf()
{
    TestDataDir data;
    const QString russian = QStringLiteral("Анна Иванова");
    const QString japanese = QStringLiteral("山田花子 ©");
    {
        TAppSettings settings;
        settings.SetAppName(kApp);
        settings.WriteValue(QStringLiteral("exif_author"), russian);
        settings.WriteValue(QStringLiteral("exif_copyright"), japanese);
    }
    // The settings object was destroyed at the closing brace above, which saved the file.
    const QByteArray bytes = readAll(data.path() + QStringLiteral("/settings.txt"));
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Keys in write order, each line ended by CR LF, values in UTF-8.
    QCOMPARE(bytes.mid(3), ("exif_author=" + russian + "\r\nexif_copyright=" + japanese + "\r\n").toUtf8());
    // No temporary file is left beside it.
    QCOMPARE(QDir(data.path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.txt")});

    // A new object reads the non-Latin text back unchanged.
    TAppSettings reloaded;
    reloaded.SetAppName(kApp);
    QCOMPARE(reloaded.ReadValue(QStringLiteral("exif_author"), ""), russian);
    QCOMPARE(reloaded.ReadValue(QStringLiteral("exif_copyright"), ""), japanese);
}

void TestAppSettings::readsEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Every letter here fits in one UTF-16 unit, so each QChar below gives exactly one two-byte
    // unit.
    const QString text = QStringLiteral("exif_author=Zoë Łukasz\r\nform_max=1\r\n");
    // Byte-order marks FF FE and FE FF, then each unit with its low byte first or its high byte
    // first.
    QByteArray utf16le("\xFF\xFE");
    QByteArray utf16be("\xFE\xFF");
    for (QChar c : text) {
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QTest::newRow("utf-8 without mark") << text.toUtf8();
    QTest::newRow("utf-16 le") << utf16le;
    QTest::newRow("utf-16 be") << utf16be;
    // Bare LF line ends are read as well.
    QTest::newRow("bare LF line ends") << text.toUtf8().replace("\r\n", "\n");
}

void TestAppSettings::readsEncodings()
{
    QFETCH(QByteArray, bytes);
    TestDataDir data;
    writeAll(data.path() + QStringLiteral("/settings.txt"), bytes);
    TAppSettings settings;
    settings.SetAppName(kApp);
    QCOMPARE(settings.ReadValue(QStringLiteral("exif_author"), ""), QStringLiteral("Zoë Łukasz"));
    QCOMPARE(settings.ReadValue(QStringLiteral("form_max"), false), true);
}

void TestAppSettings::garbageLinesTolerated()
{
    TestDataDir data;
    const QString file = data.path() + QStringLiteral("/settings.txt");
    // Latin-1 bytes (not valid UTF-8), a line without "=", a value holding "=".
    writeAll(file, "just some text\r\n\r\n=orphan\r\nexif_author=Zo\xEB\r\nurl=a=b\r\n");
    TAppSettings settings;
    settings.SetAppName(kApp);
    // The lone byte that is not valid UTF-8 is read as its Latin-1 letter.
    QCOMPARE(settings.ReadValue(QStringLiteral("exif_author"), ""), QStringLiteral("Zoë"));
    // Only the first '=' splits the key from the value.
    QCOMPARE(settings.ReadValue(QStringLiteral("url"), ""), QStringLiteral("a=b"));
    // A line without '=' is kept but holds no key.
    QCOMPARE(settings.ReadValue(QStringLiteral("just some text"), "d"), QStringLiteral("d"));
    // Saving drops the empty line but keeps the line without '=' and the one with an empty key.
    settings.Save();
    // Nothing the user had is dropped, and it is now proper UTF-8.
    QCOMPARE(readAll(file), QByteArray("\xEF\xBB\xBFjust some text\r\n=orphan\r\nexif_author=Zo\xC3\xAB\r\nurl=a=b\r\n"));
}

void TestAppSettings::lineBreakInValueStaysOneEntry()
{
    TestDataDir data;
    TAppSettings settings;
    settings.SetAppName(kApp);
    // CR LF and a bare LF inside the value, with key=value text after the first.
    settings.WriteValue(QStringLiteral("exif_contact"), QStringLiteral("a\r\nskip_walkthrough=1\nb"));
    settings.Save();
    settings.Load();
    QCOMPARE(settings.ReadValue(QStringLiteral("skip_walkthrough"), false), false);
    // Each line break, a CR LF counted as one, becomes a single space, so the value stays on one
    // line and the text after it never becomes a key of its own.
    QCOMPARE(settings.ReadValue(QStringLiteral("exif_contact"), ""), QStringLiteral("a skip_walkthrough=1 b"));
}

void TestAppSettings::saveWithoutAppNameRaises()
{
    TAppSettings settings;
    // Without an app name there is no file path.
    QVERIFY(settings.ConfigFilePath().isEmpty());
    try {
        settings.Save();
        QFAIL("Save without a file must raise");
    } catch (const EAppSettings &e) {
        // Save raises EAppSettings with exactly this message.
        QCOMPARE(e.message(), QStringLiteral("Config file not specified (possibly missing app name)."));
    }
    // Load without a file keeps what is in memory.
    settings.WriteValue(QStringLiteral("k"), 5);
    settings.Load();
    QCOMPARE(settings.ReadValue(QStringLiteral("k"), 0), 5);
}

void TestAppSettings::unusableFolderIsSilent()
{
    // The per-user folder path is taken by a file: it cannot be created.
    QTemporaryDir root;
    const QString blocked = root.filePath(QStringLiteral("blocked"));
    writeAll(blocked, "not a folder");
    // The environment variable is saved and put back after the block, so the folder it names is
    // restored for whatever runs next.
    const QByteArray previous = qgetenv("HALVEX_DATA_DIR");
    qputenv("HALVEX_DATA_DIR", blocked.toUtf8());
    {
        TAppSettings settings;
        settings.SetAppName(kApp);
        // The name is kept although the folder could not be made, and the file path stays empty.
        QCOMPARE(settings.AppName(), kApp);
        QVERIFY(settings.ConfigFilePath().isEmpty());
        // Reads give defaults, and writes stay in memory.
        QCOMPARE(settings.ReadValue(QStringLiteral("skip_existing_films"), true), true);
        settings.WriteValue(QStringLiteral("skip_existing_films"), false);
    } // destruction must not throw
    qputenv("HALVEX_DATA_DIR", previous);
    // The file in the way is left as it was.
    QCOMPARE(readAll(blocked), QByteArray("not a folder"));
}

void TestAppSettings::failedWriteRaisesAndKeepsOldFile()
{
    TestDataDir data;
    TAppSettings settings;
    settings.SetAppName(kApp);
    // The settings file's name is taken by a folder.
    QVERIFY(QDir().mkpath(settings.ConfigFilePath()));
    settings.WriteValue(QStringLiteral("k"), 1);
    // The folder at the file's own path makes Save raise.
    QVERIFY_THROWS_EXCEPTION(EAppSettings, settings.Save());
    QVERIFY(QFileInfo(settings.ConfigFilePath()).isDir());
    // Nothing is written into the data folder, not even a temporary file.
    QCOMPARE(QDir(data.path()).entryList(QDir::Files), QStringList());
}

// A full disk: the cause is raised, the file saved before stays byte for byte.
void TestAppSettings::fullDiskKeepsOldFile()
{
    TestDataDir data;
    TAppSettings settings;
    settings.SetAppName(kApp);
    settings.WriteValue(QStringLiteral("k"), 1);
    settings.Save();
    const QByteArray before = readAll(settings.ConfigFilePath());
    // A 200 KiB value makes the file larger than the 64 KiB limit below.
    settings.WriteValue(QStringLiteral("exif_contact"), QString(200 * 1024, QLatin1Char('c')));
    QString message;
    {
        // The limit holds inside this block only; where the system refuses it, the test is
        // skipped.
        TFileSizeLimit full(64 * 1024);
        if (!full.Active())
            QSKIP("this system refuses a file size limit");
        try {
            settings.Save();
        } catch (const EAppSettings &e) {
            message = e.message();
        }
    }
    // The message ends with a colon and the system's text for the size limit.
    QVERIFY2(message.endsWith(QStringLiteral(": File too large")), qPrintable(message));
    QCOMPARE(readAll(settings.ConfigFilePath()), before);
    // Hidden files are listed too, so no leftover temporary of any name remains.
    QCOMPARE(QDir(QFileInfo(settings.ConfigFilePath()).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("settings.txt")});
}

// A Delphi value counts days from day zero, and its fraction is the time of day: 0.01 day is 864
// s, or 14 min 24 s, and 1.5 is noon of the next day.
void TestAppSettings::delphiDateTime_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QDateTime>("dateTime");
    QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("default of last update check") << 0.01 << QDateTime(QDate(1899, 12, 30), QTime(0, 14, 24));
    QTest::newRow("noon next day") << 1.5 << QDateTime(QDate(1899, 12, 31), QTime(12, 0));
    QTest::newRow("modern") << 45658.75 << QDateTime(QDate(2025, 1, 1), QTime(18, 0));
    // For -1.25 the whole part picks the day before day zero and the fraction's size, 0.25, gives
    // 06:00, not a point 1.25 days earlier.
    QTest::newRow("before epoch") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    // One hour and 250 ms past midnight, written as a fraction of 86400 s.
    QTest::newRow("milliseconds") << 36526.0 + (3600.0 + 0.25) / 86400.0
                                  << QDateTime(QDate(2000, 1, 1), QTime(1, 0, 0, 250));
}

void TestAppSettings::delphiDateTime()
{
    QFETCH(double, days);
    QFETCH(QDateTime, dateTime);
    QCOMPARE(halvex::fromDelphiDateTime(days), dateTime);
    // The reverse conversion must land within 1e-9 day, under a tenth of a millisecond.
    QVERIFY(qAbs(halvex::toDelphiDateTime(dateTime) - days) < 1e-9);
}

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_app_settings.moc"
