// EOS-1V custom settings: single functions of every kind, presets, and the
// conversation that loads and saves them.

#include "cameras/drivers/eos1v/eos1v_protocol.h"
#include "tst_1v_rig.h"

#include <QtTest>

namespace {

// Exercises the EOS-1V driver's custom-settings model through its public calls. Single functions
// are addressed by packed integers and go into Custom Function sets, Personal Function data and
// header, or kinds such as set selector, camera ID, clock and recorded items. Defaults come from a
// small in-memory SQLite catalogue, and settings are copied through preset blocks. The settings
// are then loaded from and saved to an emulated camera through the rig, whose log of writes shows
// what a save sent. Most tests first call ResetCSMBlock or SetCSMDB, so the blocks start from
// known contents. cfnAddress puts Byte at bit 12, Shift at bit 9 and Width at bit 16, so (2,4,4)
// gives 0x42800.
int32_t cfnAddress(int Byte, int Shift, int Width)
{
    return int32_t((Byte << 12) | (Shift << 9) | (Width << 16));
}

// Always sets bit 28, sets bit 27 when AlwaysOn, then packs Width at 16, Byte at 12, Shift at 9,
// Length at 4 and N in the low bits. For example, (7,2,0,0,12) gives 0x100C0027.
int32_t pfnAddress(int N, int Length, int Byte, int Shift, int Width, bool AlwaysOn = false)
{
    return int32_t((1u << 28) | (AlwaysOn ? 1u << 27 : 0u) | uint32_t(Width << 16) | uint32_t(Byte << 12)
                   | uint32_t(Shift << 9) | uint32_t(Length << 4) | uint32_t(N));
}

// Child functions are initialised with 0x10000000, the same bit pfnAddress sets on every Personal
// Function address. SetAsInteger then supplies the value a write will use.
TCSMFunction function(int32_t Address, int Value, bool Child = false)
{
    TCSMFunction f = Child ? TCSMFunction::Init(Address, 0x10000000) : TCSMFunction::Init(Address);
    f.SetAsInteger(Value);
    return f;
}

// A catalogue of its own: Personal Functions 3 (one byte) and 7 (12 bits
// in two bytes) under a parent, and one Custom Function with a default;
// Extra adds statements.
class TCatalogue {
public:
    // Uses a fixed connection name, so only one TCatalogue may exist at a time. Statement results
    // are not checked, so a failing statement leaves a smaller catalogue. Extra runs after the
    // base rows, so it can add functions with ids from 5.
    explicit TCatalogue(const QStringList &Extra = {})
    {
        FDB = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("csm_1v_test"));
        FDB.setDatabaseName(QStringLiteral(":memory:"));
        FDB.open();
        QSqlQuery q(FDB);
        for (const QString &sql : {
                 // P3's default 5 and P7's default 300 come from value_int_default. C2's default
                 // comes instead from the fvalues row marked is_default, with data_int 2.
                 QStringLiteral("CREATE TABLE camera_types (id INTEGER PRIMARY KEY, type_tag TEXT)"),
                 QStringLiteral("CREATE TABLE fgroups (id INTEGER PRIMARY KEY, camera_type_id INTEGER)"),
                 QStringLiteral("CREATE TABLE functions (id INTEGER PRIMARY KEY, fgroup_id INTEGER, "
                                "parent_function_id INTEGER, code TEXT, data_int INTEGER, data_bin BLOB, "
                                "display_as TEXT, value_int_default INTEGER)"),
                 QStringLiteral("CREATE TABLE fvalues (id INTEGER PRIMARY KEY, function_id INTEGER, data_int INTEGER, "
                                "is_default INTEGER)"),
                 QStringLiteral("INSERT INTO camera_types VALUES (1, '1V')"),
                 QStringLiteral("INSERT INTO fgroups VALUES (1, 1)"),
                 QStringLiteral("INSERT INTO functions VALUES (1, 1, NULL, 'P', %1, NULL, 'checkbox_parent', NULL)")
                     .arg(pfnAddress(0, 0, 0, 1, 1)),
                 QStringLiteral("INSERT INTO functions VALUES (2, 1, 1, 'P3', %1, NULL, 'int_list', 5)")
                     .arg(pfnAddress(3, 1, 0, 0, 8)),
                 QStringLiteral("INSERT INTO functions VALUES (3, 1, 1, 'P7', %1, NULL, 'int_list', 300)")
                     .arg(pfnAddress(7, 2, 0, 0, 12)),
                 QStringLiteral("INSERT INTO functions VALUES (4, 1, NULL, 'C2', %1, NULL, 'value_list', NULL)")
                     .arg(cfnAddress(2, 4, 4)),
                 QStringLiteral("INSERT INTO fvalues VALUES (1, 4, 2, 1)"),
             })
            q.exec(sql);
        for (const QString &sql : Extra)
            q.exec(sql);
    }
    ~TCatalogue()
    {
        // The handle is emptied before removeDatabase because Qt warns about, and keeps, a
        // connection that is still referenced.
        FDB.close();
        FDB = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("csm_1v_test"));
    }
    QSqlDatabase db() const { return FDB; }

private:
    QSqlDatabase FDB;
};

QByteArray defaultSet()
{
    // The ten-byte Custom Function set that the tests expect right after ResetCSMBlock.
    return QByteArray::fromHex("11111111111111111101");
}

} // namespace

class Tst1VCSM : public QObject {
    Q_OBJECT

private slots:
    void customFunctionBits_data();
    void customFunctionBits();
    void personalFunctions();
    void otherKinds();
    void catalogueDefaults();
    void presetRoundTrip();
    void refusedPresetChangesNothing_data();
    void refusedPresetChangesNothing();
    void loadFromCamera();
    void saveWritesWhatChangedOnce();
    void clockIsClampedAsAWhole_data();
    void clockIsClampedAsAWhole();
    void resetNeverSendsZeroToFunctionsFiveAndSix();
};

void Tst1VCSM::customFunctionBits_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("set");
    // A setting n becomes the single bit n inside its field. Setting 2 in the high nibble of byte
    // 2 gives 0x41 there, setting 3 in the low nibble of byte 0 gives 0x18, and setting 6 in byte
    // 9 gives 0x40.
    QTest::newRow("high nibble, setting 2") << cfnAddress(2, 4, 4) << 2 << true << QByteArray::fromHex("11114111111111111101");
    QTest::newRow("low nibble, setting 3") << cfnAddress(0, 0, 4) << 3 << true << QByteArray::fromHex("18111111111111111101");
    QTest::newRow("whole byte, setting 6") << cfnAddress(9, 0, 8) << 6 << true << QByteArray::fromHex("11111111111111111140");
    // The refused rows leave the default set untouched: a field or bit reaching past bit 7,
    // setting 4 in a 4-bit field, a negative setting, or byte 10 of a ten-byte set.
    QTest::newRow("nibble past the byte") << cfnAddress(1, 5, 4) << 1 << false << defaultSet();
    QTest::newRow("one-hot past the byte") << cfnAddress(1, 3, 8) << 5 << false << defaultSet();
    QTest::newRow("nibble setting 4") << cfnAddress(1, 0, 4) << 4 << false << defaultSet();
    QTest::newRow("negative") << cfnAddress(1, 0, 8) << -1 << false << defaultSet();
    QTest::newRow("byte 10") << cfnAddress(10, 0, 8) << 1 << false << defaultSet();
}

void Tst1VCSM::customFunctionBits()
{
    QFETCH(int, address);
    QFETCH(int, value);
    QFETCH(bool, written);
    QFETCH(QByteArray, set);
    TCamera_1V camera;
    // The reset gives a known default set, so each row's expected bytes differ from it only where
    // the write lands.
    camera.ResetCSMBlock();
    TCSMFunction f = function(address, value);
    QCOMPARE(camera.WriteCSMFunction(f), written);
    QCOMPARE(camera.CFNBlock(0), set);
    if (written) {
        // Starting from -5 shows that the read really overwrites the value instead of leaving it
        // in place.
        TCSMFunction back = function(address, -5);
        QVERIFY(camera.ReadCSMFunction(back));
        QCOMPARE(back.FAsInteger, value);
    }
}

void Tst1VCSM::personalFunctions()
{
    TCamera_1V camera;
    camera.ResetCSMBlock();
    // 12 bits in two bytes: bits 4-11, then the high nibble.
    TCSMFunction twelve = function(pfnAddress(7, 2, 0, 0, 12), 0xABC, true);
    QVERIFY(camera.WriteCSMFunction(twelve));
    // The top 8 of the 12 bits fill byte 0 and the low nibble goes to the high nibble of byte 1,
    // so 0xABC is stored as AB C0.
    QCOMPARE(camera.PFnData().at(7), QByteArray::fromHex("abc0"));
    QVERIFY(camera.PFnWasChanged());
    TCSMFunction back = function(pfnAddress(7, 2, 0, 0, 12), 0, true);
    QVERIFY(camera.ReadCSMFunction(back));
    QCOMPARE(back.FAsInteger, 0xABC);
    QVERIFY(!camera.WriteCSMFunction(twelve)); // no change

    // Functions 5 and 6 never take a zero byte.
    TCSMFunction five = function(pfnAddress(5, 1, 0, 0, 8), 0, true);
    // A zero byte for function 5 is refused outright, and no entry for it is created.
    QVERIFY(!camera.WriteCSMFunction(five));
    QVERIFY(camera.PFnData().find(5) == camera.PFnData().end());
    five.SetAsInteger(9);
    QVERIFY(camera.WriteCSMFunction(five));
    QCOMPARE(camera.PFnData().at(5), QByteArray::fromHex("09"));
    // A bit field keeps its neighbours; a value wider than it is cut.
    TCSMFunction field = function(pfnAddress(5, 1, 0, 4, 2), 7, true);
    QVERIFY(camera.WriteCSMFunction(field));
    // Value 7 cut to the 2-bit field at shift 4 is 3. 3 << 4 = 0x30, combined with the existing
    // 0x09, gives 0x39.
    QCOMPARE(camera.PFnData().at(5), QByteArray::fromHex("39"));
    // Function 12 mirrors byte 0 into byte 1; function 13 marks byte 4.
    TCSMFunction twelveMirror = function(pfnAddress(12, 2, 0, 0, 8), 0x21, true);
    QVERIFY(camera.WriteCSMFunction(twelveMirror));
    QCOMPARE(camera.PFnData().at(12), QByteArray::fromHex("2121"));
    TCSMFunction thirteen = function(pfnAddress(13, 5, 1, 0, 8), 3, true);
    QVERIFY(camera.WriteCSMFunction(thirteen));
    // With byte 1 given, the value 3 lands at offset 1 of the five bytes.
    QCOMPARE(camera.PFnData().at(13), QByteArray::fromHex("000300004a"));

    // On/off bits of the header; an always-on function reads as 1.
    TCSMFunction on = function(pfnAddress(0, 0, 2, 3, 1), 1);
    QVERIFY(camera.WriteCSMFunction(on));
    // Byte 2, shift 3 sets 0x08 in the third of the four header bytes.
    QCOMPARE(camera.PFnHeader(), QByteArray::fromHex("00000800"));
    TCSMFunction always = function(pfnAddress(0, 0, 1, 0, 1, true), 0);
    QVERIFY(camera.ReadCSMFunction(always));
    QCOMPARE(always.FAsInteger, 1);
    // Reading an always-on function also sets its bit in the header: byte 1, bit 0.
    QCOMPARE(camera.PFnHeader(), QByteArray::fromHex("00010800"));
    TCSMFunction past = function(pfnAddress(0, 0, 4, 0, 1), 1);
    // Byte 4 lies past the four-byte header, so the write is refused.
    QVERIFY(!camera.WriteCSMFunction(past));
}

void Tst1VCSM::otherKinds()
{
    TCamera_1V camera;
    camera.ResetCSMBlock();
    TCSMFunction set = function(TCamera_1V::CSMKindAddress(4), 0);
    // The write below succeeds and then the set selector (kind 4) rejects 0. With 2 selected,
    // later Custom Function writes land in set 2 only: setting 1 in the low nibble of byte 0 gives
    // 0x12, while set 0 keeps its defaults.
    QVERIFY(!camera.WriteCSMFunction(set)); // set 0 cannot be chosen
    set.SetAsInteger(2);
    QVERIFY(camera.WriteCSMFunction(set));
    TCSMFunction cfn = function(cfnAddress(0, 0, 4), 1);
    QVERIFY(camera.WriteCSMFunction(cfn));
    QCOMPARE(camera.CFNBlock(2).left(1), QByteArray::fromHex("12"));
    QCOMPARE(camera.CFNBlock(0), defaultSet());
    set.SetAsInteger(4);
    // Selecting set 4 is also refused.
    QVERIFY(!camera.WriteCSMFunction(set));

    TCSMFunction id = TCSMFunction::Init(TCamera_1V::CSMKindAddress(2));
    id.SetAsText(QStringLiteral("17"));
    // The camera ID kind takes text; "17" becomes the new ID, and non-numeric text is refused
    // without changing it.
    QVERIFY(camera.WriteCSMFunction(id));
    QCOMPARE(camera.NewCameraID(), uint8_t(17));
    id.SetAsText(QStringLiteral("x"));
    QVERIFY(!camera.WriteCSMFunction(id));
    QVERIFY(camera.ReadCSMFunction(id));
    QCOMPARE(id.FAsText, QStringLiteral("17"));

    TCSMFunction items = function(TCamera_1V::CSMKindAddress(5), 7);
    QVERIFY(camera.WriteCSMFunction(items));
    QVERIFY(camera.ReadCSMFunction(items));
    // The recorded-items kind accepts 7 but reads back -1, not the value written.
    QCOMPARE(items.FAsInteger, -1);

    TCSMFunction unknown = function(TCamera_1V::CSMKindAddress(6), 0);
    // An unknown kind, 6, throws ECamera_1V on both read and write instead of returning false.
    QVERIFY_THROWS_EXCEPTION(ECamera_1V, camera.ReadCSMFunction(unknown));
    QVERIFY_THROWS_EXCEPTION(ECamera_1V, camera.WriteCSMFunction(unknown));
}

void Tst1VCSM::catalogueDefaults()
{
    TCatalogue catalogue;
    TCamera_1V camera;
    camera.SetCSMDB(catalogue.db());
    // The Custom Function default reaches every set.
    for (int set = 0; set < 4; ++set)
        QCOMPARE(camera.CFNBlock(set), QByteArray::fromHex("11114111111111111101"));
    // P3's default 5 gives 05, and P7's default 300 (0x12C) follows the 12-bit split to 12 C0.
    QCOMPARE(camera.PFnData().at(3), QByteArray::fromHex("05"));
    QCOMPARE(camera.PFnData().at(7), QByteArray::fromHex("12c0"));
    // Defaults applied from the catalogue do not count as a change.
    QVERIFY(!camera.PFnWasChanged());
}

void Tst1VCSM::presetRoundTrip()
{
    TCatalogue catalogue;
    TCamera_1V source;
    source.SetCSMDB(catalogue.db());
    TCSMFunction p3 = function(pfnAddress(3, 1, 0, 0, 8), 77, true);
    QVERIFY(source.WriteCSMFunction(p3));
    TCSMFunction header = function(pfnAddress(0, 0, 3, 7, 1), 1);
    QVERIFY(source.WriteCSMFunction(header));
    TCSMFunction cfn = function(cfnAddress(5, 0, 8), 7);
    QVERIFY(source.WriteCSMFunction(cfn));
    TBinData block;
    QVERIFY(source.GetCSMBlock(block));
    // The block comes back rewound to position 0, so SetCSMBlock can read it from the start.
    QCOMPARE(block.Position(), 0);

    TCamera_1V target;
    target.SetCSMDB(catalogue.db());
    QVERIFY(target.SetCSMBlock(block));
    QCOMPARE(target.CFNBlock(0), source.CFNBlock(0));
    // The target's header holds only what the preset carried: byte 3, bit 7 gives 0x80.
    QCOMPARE(target.PFnHeader(), QByteArray::fromHex("00000080"));
    QCOMPARE(target.PFnData(), source.PFnData());
    // Taking in a preset marks the Personal Functions as changed, so a later save would send them.
    QVERIFY(target.PFnWasChanged());
}

void Tst1VCSM::refusedPresetChangesNothing_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("catalogue");
    // set and header are valid records. Each row below breaks exactly one thing: a short set, a
    // short header, a zeroed last byte of the set record, a function absent from the catalogue,
    // function 7 given one byte instead of two, a truncated tail, or no catalogue at all.
    const QByteArray set = TCamera_1V::WrapRecord(QByteArray::fromHex("22222222222222222202"));
    const QByteArray header = TCamera_1V::WrapRecord(QByteArray::fromHex("01020304"));
    QTest::newRow("first record of 9 bytes")
        << TCamera_1V::WrapRecord(QByteArray::fromHex("222222222222222222")) + header << true;
    QTest::newRow("header of 3 bytes") << set + TCamera_1V::WrapRecord(QByteArray::fromHex("010203")) << true;
    QTest::newRow("wrong LRC") << set.chopped(1) + char(0) + header << true;
    QTest::newRow("unknown function")
        << set + header + TCamera_1V::WrapRecord(QByteArray(1, char(9)) + TCamera_1V::WrapRecord("\x01")) << true;
    QTest::newRow("wrong data length")
        << set + header + TCamera_1V::WrapRecord(QByteArray(1, char(7)) + TCamera_1V::WrapRecord("\x01")) << true;
    QTest::newRow("cut short") << set + header + QByteArray::fromHex("0503") << true;
    QTest::newRow("no catalogue") << set + header << false;
}

void Tst1VCSM::refusedPresetChangesNothing()
{
    QFETCH(QByteArray, block);
    QFETCH(bool, catalogue);
    TCatalogue db;
    TCamera_1V camera;
    if (catalogue)
        camera.SetCSMDB(db.db());
    else
        camera.ResetCSMBlock();
    const QByteArray set = camera.CFNBlock(0);
    const QByteArray header = camera.PFnHeader();
    const auto data = camera.PFnData();
    // Refusing must be all-or-nothing: the checks below compare every block with the snapshot
    // taken before the call.
    QVERIFY(!camera.SetCSMBlock(TBinData::Init(block)));
    QCOMPARE(camera.CFNBlock(0), set);
    QCOMPARE(camera.PFnHeader(), header);
    QCOMPARE(camera.PFnData(), data);
    QVERIFY(!camera.PFnWasChanged());
}

void Tst1VCSM::loadFromCamera()
{
    auto emulator = std::make_unique<T1VEmulator>();
    emulator->SetCameraID(23);
    emulator->SetClock(QDateTime(QDate(2011, 12, 24), QTime(18, 30, 5)));
    emulator->SetCFnSet(0, QByteArray::fromHex("12121212121212121202"));
    emulator->SetCFnSet(3, QByteArray::fromHex("14141414141414141404"));
    emulator->SetPFnHeader(QByteArray::fromHex("0a0b0c0d"));
    emulator->SetPFnData(7, QByteArray::fromHex("4560"));
    emulator->SetItemsBlock(eos1v::EncodeItemFlags(eos1v::kItemsWithoutDate));
    T1VRig rig(std::move(emulator));
    // Loading refreshes the Personal Functions the driver knows.
    TCSMFunction p7 = function(pfnAddress(7, 2, 0, 0, 12), 1, true);
    // P7 is written before the load, so the load must replace the driver's value with the camera's
    // 45 60 and clear the change flag.
    QVERIFY(rig.Driver->WriteCSMFunction(p7));
    QVERIFY(rig.Driver->LoadCSMFromCamera());
    QCOMPARE(rig.Driver->CameraID(), uint8_t(23));
    // The pending new ID follows the ID just loaded.
    QCOMPARE(rig.Driver->NewCameraID(), uint8_t(23));
    QCOMPARE(rig.Driver->CameraTime(), QDateTime(QDate(2011, 12, 24), QTime(18, 30, 5)));
    QCOMPARE(rig.Driver->CFNBlock(0), QByteArray::fromHex("12121212121212121202"));
    QCOMPARE(rig.Driver->CFNBlock(3), QByteArray::fromHex("14141414141414141404"));
    QCOMPARE(rig.Driver->PFnHeader(), QByteArray::fromHex("0a0b0c0d"));
    QCOMPARE(rig.Driver->PFnData().at(7), QByteArray::fromHex("4560"));
    QCOMPARE(rig.Driver->CurrentFilmDatasetIndex(), 0);
    QVERIFY(!rig.Driver->PFnWasChanged());

    // A function the camera has no data for fails the load.
    TCSMFunction p3 = function(pfnAddress(3, 1, 0, 0, 8), 1, true);
    // Writing P3 makes the driver know function 3, for which the emulator holds no data, so the
    // next load fails.
    QVERIFY(rig.Driver->WriteCSMFunction(p3));
    QVERIFY(!rig.Driver->LoadCSMFromCamera());
}

// A save writes the four sets always, and the ID, clock, Personal Functions
// and recorded items only when they changed; a second save does not send
// them again.
void Tst1VCSM::saveWritesWhatChangedOnce()
{
    T1VRig rig;
    // Loading first gives the baseline that the later writes are compared against.
    QVERIFY(rig.Driver->LoadCSMFromCamera());
    TCSMFunction id = TCSMFunction::Init(TCamera_1V::CSMKindAddress(2));
    id.SetAsText(QStringLiteral("12"));
    QVERIFY(rig.Driver->WriteCSMFunction(id));
    TCSMFunction clock = TCSMFunction::Init(TCamera_1V::CSMKindAddress(3));
    clock.SetAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    QVERIFY(rig.Driver->WriteCSMFunction(clock));
    TCSMFunction items = function(TCamera_1V::CSMKindAddress(5), 0);
    QVERIFY(rig.Driver->WriteCSMFunction(items));
    TCSMFunction p3 = function(pfnAddress(3, 1, 0, 0, 8), 4, true);
    QVERIFY(rig.Driver->WriteCSMFunction(p3));
    TCSMFunction cfn = function(cfnAddress(0, 0, 4), 2);
    QVERIFY(rig.Driver->WriteCSMFunction(cfn));

    QVERIFY(rig.Driver->SaveCSMToCamera());
    QCOMPARE(rig.Camera->Writes(),
             (QList<uint8_t>{0xD2, 0xD6, 0xD8, 0xDA, 0xF9, 0xF8, 0xD4, 0xDE, 0xB3, 0xE7, 0xE9}));
    QCOMPARE(rig.Camera->CameraID(), uint8_t(12));
    QCOMPARE(rig.Camera->Clock(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    // Setting 2 in the low nibble of byte 0 gives 0x4 there, so the set starts with 0x14.
    QCOMPARE(rig.Camera->CFnSet(0), QByteArray::fromHex("14111111111111111101"));
    QCOMPARE(rig.Camera->PFnData().at(3), QByteArray::fromHex("04"));
    // The items value 0 arrives at the camera as the encoding of kItemsWithoutDate.
    QCOMPARE(rig.Camera->ItemsBlock(), eos1v::EncodeItemFlags(eos1v::kItemsWithoutDate));
    QVERIFY(!rig.Driver->PFnWasChanged());

    QVERIFY(rig.Driver->SaveCSMToCamera());
    QCOMPARE(rig.Camera->Writes().mid(11), (QList<uint8_t>{0xD2, 0xD6, 0xD8, 0xDA}));
}

void Tst1VCSM::clockIsClampedAsAWhole_data()
{
    QTest::addColumn<QDateTime>("set");
    QTest::addColumn<QDateTime>("written");
    const auto at = [](int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); };
    // Each row sits at or just past one end of the camera's range, checking both the clamp and the
    // limits that pass through unchanged.
    QTest::newRow("last second of 1999") << at(1999, 12, 31, 23, 59, 59) << at(2000, 1, 1, 0, 0, 0);
    QTest::newRow("first moment the camera holds") << at(2000, 1, 1, 0, 0, 0) << at(2000, 1, 1, 0, 0, 0);
    QTest::newRow("last moment the camera holds") << at(2099, 12, 31, 23, 59, 59) << at(2099, 12, 31, 23, 59, 59);
    QTest::newRow("first day of 2100") << at(2100, 1, 1, 0, 0, 1) << at(2099, 12, 31, 23, 59, 59);
}

// The camera counts years 2000-2099: a time outside goes to the nearest
// end as a whole, never with only its year changed.
void Tst1VCSM::clockIsClampedAsAWhole()
{
    QFETCH(QDateTime, set);
    QFETCH(QDateTime, written);
    T1VRig rig;
    QVERIFY(rig.Driver->LoadCSMFromCamera());
    TCSMFunction clock = TCSMFunction::Init(TCamera_1V::CSMKindAddress(3));
    clock.SetAsDateTime(set);
    // The clock differs from the one just loaded, so the save must include the clock write.
    QVERIFY(rig.Driver->WriteCSMFunction(clock));
    QVERIFY(rig.Driver->SaveCSMToCamera());
    QVERIFY(rig.Camera->Writes().contains(uint8_t(eos1v::kWriteClock)));
    QCOMPARE(rig.Camera->Clock(), written);
}

// Functions 5 and 6 never take a data byte of 0: after a reset they hold
// zeros and are not sent; once given a value they are.
void Tst1VCSM::resetNeverSendsZeroToFunctionsFiveAndSix()
{
    // P5 has no default and P6 a default of 0, so after SetCSMDB both hold a single zero byte.
    TCatalogue catalogue({QStringLiteral("INSERT INTO functions VALUES (5, 1, 1, 'P5', %1, NULL, 'int_list', NULL)")
                              .arg(pfnAddress(5, 1, 0, 0, 8)),
                          QStringLiteral("INSERT INTO functions VALUES (6, 1, 1, 'P6', %1, NULL, 'int_list', 0)")
                              .arg(pfnAddress(6, 1, 0, 0, 8))});
    T1VRig rig;
    rig.Driver->SetCSMDB(catalogue.db());
    QCOMPARE(rig.Driver->PFnData().at(5), QByteArray(1, '\0'));
    QCOMPARE(rig.Driver->PFnData().at(6), QByteArray(1, '\0'));
    TCSMFunction p3 = function(pfnAddress(3, 1, 0, 0, 8), 4, true);
    QVERIFY(rig.Driver->WriteCSMFunction(p3));
    QVERIFY(rig.Driver->SaveCSMToCamera());
    // Eight writes, none of them for function 5 or 6. The camera must end with no data for either.
    QCOMPARE(rig.Camera->Writes(), (QList<uint8_t>{0xD2, 0xD6, 0xD8, 0xDA, 0xD4, 0xDE, 0xB3, 0xB7}));
    QVERIFY(rig.Camera->PFnData().find(5) == rig.Camera->PFnData().end());
    QVERIFY(rig.Camera->PFnData().find(6) == rig.Camera->PFnData().end());

    TCSMFunction p5 = function(pfnAddress(5, 1, 0, 0, 8), 2, true);
    // Once given a non-zero value, function 5 is sent; function 6, still zero, is not.
    QVERIFY(rig.Driver->WriteCSMFunction(p5));
    QVERIFY(rig.Driver->SaveCSMToCamera());
    QCOMPARE(rig.Camera->PFnData().at(5), QByteArray::fromHex("02"));
    QVERIFY(rig.Camera->PFnData().find(6) == rig.Camera->PFnData().end());
}

QTEST_GUILESS_MAIN(Tst1VCSM)
#include "tst_1v_csm.moc"
