// Custom settings of the N90 family: register bit fields, the four-digit
// BCD number, catalogue defaults, loading from and saving to the camera,
// and settings blocks moved between bodies.

#include "tst_n90_rig.h"

#include <QtTest>

namespace {

// Register 0xFD40, bits 0-4: writing 14 over 0xE0 gives 0xEE, and the upper three bits stay as
// they were.
constexpr int32_t kLevel = int32_t(0xFD400005u);
// Width 0 selects the four-digit BCD number, low digits in 0xFD3E and high digits in 0xFD3F: 1234
// is stored as 0x34, 0x12.
constexpr int32_t kNumber = int32_t(0xFD3E0000u);
constexpr int32_t kTestField = int32_t(0xFD300202u); // register 0xFD30, bits 2-3

// Builds the function for a data_int and sets its value, ready for WriteCSMFunction.
TCSMFunction function(int32_t DataInt, int Value = 0)
{
    TCSMFunction f = TCSMFunction::Init(DataInt);
    f.SetAsInteger(Value);
    return f;
}

// Returns FAsInteger whether or not the read succeeded; callers that must tell the two apart pass
// Ok.
int readValue(TCameraBase &Driver, int32_t DataInt, bool *Ok = nullptr)
{
    TCSMFunction f = TCSMFunction::Init(DataInt);
    const bool ok = Driver.ReadCSMFunction(f);
    if (Ok)
        *Ok = ok;
    return f.FAsInteger;
}

// The shipped catalogue plus a test-only field of the N90s at 0xFD30 (bits
// 2-3, default 2), in a temporary copy.
class TTestCatalogue {
public:
    // The shipped catalogue is copied into a temporary directory, so the inserts below never touch
    // the shipped file; the new rows give camera type 10 a group, the field and its two values,
    // 'Two' being the default.
    TTestCatalogue()
    {
        const QString path = FDir.path() + QStringLiteral("/csm.db");
        QFile::copy(testBinDir() + QStringLiteral("/Database/csm.db"), path);
        // QFile::copy keeps the source's permissions, and a read-only copy would make every insert
        // fail.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // A named connection, so the catalogue does not replace the default connection.
        FDB = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        FDB.setDatabaseName(path);
        FOpen = FDB.open();
        for (const char *sql :
             {"INSERT INTO fgroups (id,camera_type_id,name,sort_order) VALUES (1099,10,'Test',9)",
              "INSERT INTO functions (id,fgroup_id,code,description,sort_order,data_int,display_as) "
              "VALUES (10099,1099,'T1','Test field',1,0xFD300202,'value_list')",
              "INSERT INTO fvalues (id,function_id,name,data_int,is_default) VALUES "
              "(1099001,10099,'One',1,0),(1099002,10099,'Two',2,1)"}) {
            QSqlQuery q(FDB);
            // FOpen ends true only if the open and every insert succeeded.
            FOpen = FOpen && q.exec(QString::fromLatin1(sql));
        }
    }
    ~TTestCatalogue()
    {
        // The handle held here is dropped before removeDatabase, because Qt warns when a
        // connection still in use is removed.
        FDB.close();
        FDB = QSqlDatabase();
        QSqlDatabase::removeDatabase(FName);
    }
    bool isOpen() const { return FOpen; }
    QSqlDatabase db() const { return FDB; }

private:
    // Deleted with the object, taking the copied catalogue with it.
    QTemporaryDir FDir;
    QString FName = QStringLiteral("n90_csm_catalogue");
    QSqlDatabase FDB;
    bool FOpen = false;
};

} // namespace

class TstN90CSM : public QObject {
    Q_OBJECT

private slots:
    void writeAndRead_data();
    void writeAndRead();
    void fourDigitNumberNeedsBothRegisters();
    void filmDataSetting();
    void resetTakesCatalogueDefaults();
    void loadAndSaveThroughCamera();
    void blockRoundTripKeepsOwnLevelAndNumber();
};

void TstN90CSM::writeAndRead_data()
{
    // The top 16 bits of dataInt name the register, the next byte the lowest bit of the field and
    // the low byte its width, as the rows show.
    QTest::addColumn<uint>("dataInt");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("registers"); // 0xFD30, 0xFD3E, 0xFD3F, 0xFD40 after the write
    QTest::addColumn<int>("readBack");         // -1: the read fails

    // Registers start as FD30=FF, FD3E/3F absent (00 here), FD40=E0.
    QTest::newRow("bits 2-3 of FD30") << 0xFD300202u << 1 << true << QByteArray::fromHex("f70000e0") << 1;
    // Only the low two bits of 6 (110b) fit: 10b shifted to bits 2-3 is 0x08, and 0xF3 | 0x08 =
    // 0xFB, read back as 2.
    QTest::newRow("value wider than field") << 0xFD300202u << 6 << true << QByteArray::fromHex("fb0000e0") << 2;
    QTest::newRow("whole byte") << 0xFD300008u << 0x5A << true << QByteArray::fromHex("5a0000e0") << 0x5A;
    // Worked through: 0xE0 | 14 (0x0E) = 0xEE, and the read gives back 14.
    QTest::newRow("level bits keep the rest") << 0xFD400005u << 14 << true << QByteArray::fromHex("ff0000ee") << 14;
    // 1234 splits into BCD 0x34 in 0xFD3E and 0x12 in 0xFD3F.
    QTest::newRow("four digits") << 0xFD3E0000u << 1234 << true << QByteArray::fromHex("ff3412e0") << 1234;
    QTest::newRow("four digits, zero") << 0xFD3E0000u << 0 << true << QByteArray::fromHex("ff0000e0") << 0;
    // Numbers outside 0-9999 are refused and leave the registers untouched; the read still
    // succeeds and gives 0 from the absent registers.
    QTest::newRow("five digits refused") << 0xFD3E0000u << 10000 << false << QByteArray::fromHex("ff0000e0") << 0;
    QTest::newRow("negative number refused") << 0xFD3E0000u << -1 << false << QByteArray::fromHex("ff0000e0") << 0;
    // A field starting at bit 8 or wider than 8 bits is refused both for writing and for reading.
    QTest::newRow("bit position 8") << 0xFD300801u << 1 << false << QByteArray::fromHex("ff0000e0") << -1;
    QTest::newRow("width 9") << 0xFD300009u << 1 << false << QByteArray::fromHex("ff0000e0") << -1;
}

void TstN90CSM::writeAndRead()
{
    QFETCH(uint, dataInt);
    QFETCH(int, value);
    QFETCH(bool, written);
    QFETCH(QByteArray, registers);
    QFETCH(int, readBack);

    // No port is used: the registers are set directly, and writes and reads work on that list
    // alone.
    TOpenN90<TCamera_N90s> driver(nullptr);
    driver.FCSMRegs = {{0xFD30, 0xFF}, {0xFD40, 0xE0}};
    TCSMFunction f = function(int32_t(dataInt), value);
    QCOMPARE(driver.WriteCSMFunction(f), written);

    QByteArray seen;
    // A register missing from the list counts as 0x00 in the compared bytes.
    for (uint16_t address : {0xFD30, 0xFD3E, 0xFD3F, 0xFD40}) {
        uint8_t v = 0;
        for (const auto &reg : driver.CSMRegs())
            if (reg.Address == address)
                v = reg.Value;
        seen.append(char(v));
    }
    // Compared as hex so that a failure prints readable bytes.
    QCOMPARE(seen.toHex(), registers.toHex());

    bool ok = false;
    const int read = readValue(driver, int32_t(dataInt), &ok);
    QCOMPARE(ok, readBack >= 0);
    if (ok)
        QCOMPARE(read, readBack);
}

void TstN90CSM::fourDigitNumberNeedsBothRegisters()
{
    TOpenN90<TCamera_N90> driver(nullptr);
    // With only the low digits held, the number still reads successfully, but as 0.
    driver.FCSMRegs = {{0xFD3E, 0x34}};
    bool ok = false;
    QCOMPARE(readValue(driver, kNumber, &ok), 0);
    QVERIFY(ok);
    // With both registers held, 0x34 and 0x12 give 1234.
    driver.FCSMRegs.append({0xFD3F, 0x12});
    QCOMPARE(readValue(driver, kNumber), 1234);
    // Another field of a register not held: no value to give.
    QCOMPARE(readValue(driver, kTestField, &ok), 0);
    QVERIFY(!ok);
}

void TstN90CSM::filmDataSetting()
{
    TCamera_N90s driver;
    // Of the three fields, only the level counts as a film-data setting.
    QVERIFY(driver.IsFilmDataSetting(function(kLevel)));
    QVERIFY(!driver.IsFilmDataSetting(function(kNumber)));
    QVERIFY(!driver.IsFilmDataSetting(function(kTestField)));
}

void TstN90CSM::resetTakesCatalogueDefaults()
{
    TOpenN90<TCamera_N90s> detached(nullptr);
    // Without a catalogue the reset succeeds, does nothing and leaves the register list empty.
    QVERIFY(detached.ResetCSMBlock()); // no catalogue: nothing to do
    QVERIFY(detached.CSMRegs().isEmpty());

    TTestCatalogue catalogue;
    QVERIFY(catalogue.isOpen());
    TOpenN90<TCamera_N90s> driver(nullptr);
    // SetCSMDB fills the registers from the catalogue defaults: level 14 in 0xFD40, and the
    // field's default 2 placed in bits 2-3 gives 0x08 in 0xFD30.
    driver.SetCSMDB(catalogue.db()); // resets
    QCOMPARE(driver.CSMRegs(), (QList<TN90_CSM_Reg>{{0xFD40, 14}, {0xFD30, 0x08}}));

    // A level and number read from the camera survive a reset; the other
    // settings go back to their defaults.
    TCSMFunction level = function(kLevel, 31);
    TCSMFunction number = function(kNumber, 42);
    TCSMFunction field = function(kTestField, 3);
    QVERIFY(driver.WriteCSMFunction(level));
    QVERIFY(driver.WriteCSMFunction(number));
    QVERIFY(driver.WriteCSMFunction(field));
    QVERIFY(driver.ResetCSMBlock());
    QCOMPARE(readValue(driver, kLevel), 31);
    QCOMPARE(readValue(driver, kNumber), 42);
    // The field returns to its catalogue default of 2, while level and number keep the values
    // written before the reset.
    QCOMPARE(readValue(driver, kTestField), 2);

    // The N90 has only the shipped rows.
    TOpenN90<TCamera_N90> n90(nullptr);
    n90.SetCSMDB(catalogue.db());
    // The test field belongs only to the N90s, so the N90 gets no 0xFD30 entry.
    QCOMPARE(n90.CSMRegs(), (QList<TN90_CSM_Reg>{{0xFD40, 14}}));
}

void TstN90CSM::loadAndSaveThroughCamera()
{
    TTestCatalogue catalogue;
    TN90sRig rig;
    // The catalogue is set before loading so that the driver knows which registers to fetch from
    // the camera.
    rig.Driver->SetCSMDB(catalogue.db());
    rig.Camera->PokeBytes(0xFD30, QByteArray::fromHex("5a"));
    rig.Camera->PokeBytes(0xFD3E, QByteArray::fromHex("7856"));
    rig.Camera->SetLevel(0xE5); // level E with other bits set

    QVERIFY(rig.Driver->LoadCSMFromCamera());
    QVERIFY(rig.Camera->AtHighRate()); // settings conversations stay at 9600
    // 0xE5 keeps its low five bits as 5; 0x5A has bits 2-3 = 10b, giving 2; 0x78 0x56 read as BCD
    // give 5678.
    QCOMPARE(readValue(*rig.Driver, kLevel), 5);
    QCOMPARE(readValue(*rig.Driver, kTestField), 2); // 0x5A: bits 2-3 = 10b
    QCOMPARE(readValue(*rig.Driver, kNumber), 5678);

    TCSMFunction number = function(kNumber, 2024);
    TCSMFunction field = function(kTestField, 1);
    QVERIFY(rig.Driver->WriteCSMFunction(number));
    QVERIFY(rig.Driver->WriteCSMFunction(field));
    // Saving writes 2024 as 0x24 0x20; 0x5A with bits 2-3 cleared is 0x52, and setting 1 there
    // gives 0x56. The level was not changed, so 0xE5 stays whole.
    QVERIFY(rig.Driver->SaveCSMToCamera());
    QCOMPARE(rig.Camera->PeekBytes(0xFD3E, 2).toHex(), QByteArray("2420"));
    QCOMPARE(rig.Camera->Peek(0xFD30), uint8_t(0x56));
    QCOMPARE(rig.Camera->Level(), uint8_t(0xE5));

    // A camera that stops answering half-way leaves the settings as they were.
    const QList<TN90_CSM_Reg> before = rig.Driver->CSMRegs();
    // With 0x00 on the camera, any register taken in by the broken load would show up as a
    // difference from the snapshot.
    rig.Camera->PokeBytes(0xFD30, QByteArray::fromHex("00"));
    TEmulatorFaults faults;
    faults.DisconnectAfterBytes = 16 + 2 + 4 + 4; // wake-up, baud, two registers
    rig.Camera->SetFaults(faults);
    QVERIFY(!rig.Driver->LoadCSMFromCamera());
    QCOMPARE(rig.Driver->CSMRegs(), before);
    // The same fault makes the save fail as well.
    QVERIFY(!rig.Driver->SaveCSMToCamera());
}

void TstN90CSM::blockRoundTripKeepsOwnLevelAndNumber()
{
    TTestCatalogue catalogue;
    TOpenN90<TCamera_N90s> a(nullptr);
    TOpenN90<TCamera_N90s> b(nullptr);
    a.SetCSMDB(catalogue.db());
    b.SetCSMDB(catalogue.db());
    // Each driver gets its own level, number and field value, so anything carried over between
    // them shows up in the reads.
    for (auto [driver, level, number, bits] : {std::tuple{&a, 31, 1234, 3}, std::tuple{&b, 5, 9876, 0}}) {
        TCSMFunction l = function(kLevel, level);
        TCSMFunction n = function(kNumber, number);
        TCSMFunction f = function(kTestField, bits);
        QVERIFY(driver->WriteCSMFunction(l) && driver->WriteCSMFunction(n) && driver->WriteCSMFunction(f));
    }

    TBinData block;
    QVERIFY(a.GetCSMBlock(block));
    // The block comes back with its read position rewound to 0.
    QCOMPARE(block.Position(), 0);
    // 0xFD30 and 0xFD3F (address little-endian, value); no level, no 0xFD3E.
    QCOMPARE(block.toByteArray().toHex(), QByteArray("30fd0c3ffd12"));

    // Plus a register the catalogue does not know, which must not be taken.
    block.Append(QByteArray::fromHex("31fd77"));
    // b takes the field from the block, but its level of 5 and its number of 9876 stay, even
    // though the block carries 0xFD3F.
    QVERIFY(b.SetCSMBlock(block));
    QCOMPARE(readValue(b, kTestField), 3);
    QCOMPARE(readValue(b, kLevel), 5);
    QCOMPARE(readValue(b, kNumber), 9876);
    for (const auto &reg : b.CSMRegs())
        QVERIFY(reg.Address != 0xFD31);

    // An empty block is refused, and so is any block on a driver that has no catalogue.
    QVERIFY(!b.SetCSMBlock(TBinData()));
    TOpenN90<TCamera_N90s> detached(nullptr);
    QVERIFY(!detached.SetCSMBlock(block));
}

QTEST_GUILESS_MAIN(TstN90CSM)
#include "tst_n90_csm.moc"
