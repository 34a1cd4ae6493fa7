// The camera setup flow without widgets, against the N90s, F100, F5 and
// EOS-1V emulators in process: import, change, export and read the camera's
// memory back; presets saved, loaded and refused; film-data settings and
// unsaved changes.

#include "app/camera_setup/camera_setup_session.h"
#include "cameras/drivers/f100/camera_f100.h"
#include "cameras/drivers/f100/f100_emulator.h"
#include "cameras/drivers/eos1v/camera_1v.h"
#include "cameras/drivers/eos1v/eos1v_emulator.h"
#include "cameras/drivers/f5/camera_f5.h"
#include "cameras/drivers/f5/f5_emulator.h"
#include "cameras/drivers/n90/camera_n90s.h"
#include "cameras/drivers/n90/n90_emulator.h"
#include "cameras/drivers/n90/n90_emulator_films.h"
#include "emulators/virtual_port.h"
#include "support/csm_test_catalogue.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"

#include <QFile>
#include <QtTest>

namespace {

// Driver addresses of the shipped N90s rows used here. They are passed to TCSMFunction::Init and,
// for the test field, written into extraRows' SQL.
constexpr int32_t kN90Level = int32_t(0xFD400005u);
constexpr int32_t kN90Number = int32_t(0xFD3E0000u);
constexpr int32_t kN90TestField = int32_t(0xFD300202u); // register 0xFD30, bits 2-3
constexpr int32_t kF100Detailed = TCamera_F100::CSMAddress(1, 3, true);
constexpr int32_t kF100TestBits = TCamera_F100::CSMAddress(2, 8, false);
// Long enough that a loaded machine does not stretch the driver's own pauses
// past it mid-conversation.
constexpr int kSessionTimeoutMsec = 1500;

using TF5Kind = TCamera_F5::TCSMKind;
// F5 rows made up for the test. roundTrips shows where they land: the dial's 9 replaces byte 0 of
// bank 0, and the bit adds 0x80 to byte 3 (04 becomes 84).
constexpr int32_t kF5Dial = TCamera_F5::CSMAddress(TF5Kind::Block, 0, 0, 4);
constexpr int32_t kF5Bit = TCamera_F5::CSMAddress(TF5Kind::Block, 3, 7, 1);
constexpr int32_t kF5ID = TCamera_F5::CSMAddress(TF5Kind::CameraID, 0, 0, 0);

// EOS-1V: the shipped camera ID, clock and recorded items, and test rows for
// a Custom Function (byte 2, bits 4-7), the Personal Function switch of
// header byte 0 bit 1 and Personal Function 3's one data byte under it.
constexpr int32_t k1VID = TCamera_1V::CSMKindAddress(2);
constexpr int32_t k1VClock = TCamera_1V::CSMKindAddress(3);
constexpr int32_t k1VItems = TCamera_1V::CSMKindAddress(5);
constexpr int32_t k1VCFn = (2 << 12) | (4 << 9) | (4 << 16);
constexpr int32_t k1VPFnSwitch = TCamera_1V::CSMKindAddress(1) | (1 << 9) | (1 << 16);
constexpr int32_t k1VPFn3 = TCamera_1V::CSMKindAddress(1) | (8 << 16) | (1 << 4) | 3;

// Test-only settings inside the blocks, so that presets carry something.
QStringList extraRows()
{
    // Each %1, %2 and %3 is filled with an address constant above, so a row's data_int is the
    // address the driver reads and writes. Each fvalues row's data_int is the value written.
    // is_default marks the value the default preset gives, e.g. 'Two' for the N90s test field.
    return {
        QStringLiteral("INSERT INTO functions (id,fgroup_id,code,description,sort_order,data_int,display_as) "
                       "VALUES (10099,1001,'T1','Test field',9,%1,'value_list'),"
                       "(20099,2001,'T2','Test bits',9,%2,'dropdown')")
            .arg(kN90TestField)
            .arg(kF100TestBits),
        QStringLiteral("INSERT INTO fvalues (id,function_id,name,data_int,is_default) VALUES "
                       "(1099001,10099,'One',1,0),(1099002,10099,'Two',2,1),"
                       "(2099001,20099,'Zero',0,1),(2099002,20099,'Three',3,0)"),
        // The F5 has no shipped rows: a list, a drop-down and its ID.
        QStringLiteral("INSERT INTO camera_types (id,type_tag) VALUES (30,'F5')"),
        QStringLiteral("INSERT INTO fgroups (id,camera_type_id,name,sort_order) VALUES (3001,30,'Test',1)"),
        QStringLiteral("INSERT INTO functions (id,fgroup_id,code,description,sort_order,data_int,display_as,prompt) "
                       "VALUES (30001,3001,'T1','Test dial',1,%1,'value_list',NULL),"
                       "(30002,3001,'T2','Test bit',2,%2,'dropdown','Bit'),"
                       "(30003,3001,'ID','Camera ID',3,%3,'text','ID')")
            .arg(kF5Dial)
            .arg(kF5Bit)
            .arg(kF5ID),
        QStringLiteral("INSERT INTO fvalues (id,function_id,name,data_int,is_default) VALUES "
                       "(3000001,30001,'One',1,0),(3000002,30001,'Nine',9,0),"
                       "(3000003,30002,'Off',0,0),(3000004,30002,'On',1,0)"),
        QStringLiteral("INSERT INTO fgroups (id,camera_type_id,name,sort_order) VALUES (4099,40,'Test',9)"),
        QStringLiteral("INSERT INTO functions (id,fgroup_id,parent_function_id,code,description,sort_order,data_int,"
                       "display_as,prompt,value_int_min,value_int_max) VALUES "
                       "(40097,4099,NULL,'C1','Test C.Fn',1,%1,'value_list',NULL,NULL,NULL),"
                       "(40098,4099,NULL,'P1','Test P.Fn',2,%2,'checkbox_parent','On',NULL,NULL),"
                       "(40099,4099,40098,'P1a','Test P.Fn data',1,%3,'int_list','Value',0,15)")
            .arg(k1VCFn)
            .arg(k1VPFnSwitch)
            .arg(k1VPFn3),
        QStringLiteral("INSERT INTO fvalues (id,function_id,name,data_int,is_default) VALUES "
                       "(4099001,40097,'Zero',0,0),(4099002,40097,'Two',2,0)"),
    };
}

// One emulated camera on a virtual port, a catalogue and a session.
template <class TEmulator>
struct TSetupRigOf {
    // Member order matters here: members are destroyed in reverse order, so Session goes before
    // the Port, Prompts and Catalogue it was built with.
    TestDataDir Data;
    TTestCSMCatalogue Catalogue{extraRows()};
    TScriptedPrompts Prompts;
    // Owned by Port once the constructor moves the emulator in; kept only to poke and inspect the
    // body.
    TEmulator *Camera = nullptr;
    std::unique_ptr<TVirtualSerialPort> Port;
    const TCameraClass &Class;
    // Read by the session's adapter probe on every call, so a test can pull the adapter out
    // between steps. Probes counts those calls.
    bool AdapterPresent = true;
    int Probes = 0;
    std::unique_ptr<TCameraSetupSession> Session;

    TSetupRigOf(std::unique_ptr<TEmulator> Emulator, const TCameraClass &DriverClass)
        : Class(DriverClass)
    {
        Camera = Emulator.get();
        Port = std::make_unique<TVirtualSerialPort>(std::move(Emulator), QStringLiteral("sim:test"));
        Port->Open(QStringLiteral("sim:test"));
        Reopen();
    }

    // A new session, as when the window is shown again.
    void Reopen()
    {
        // The probe lambda ignores its argument and reports AdapterPresent. Each call builds a
        // fresh driver for Class on the same open port.
        Session = std::make_unique<TCameraSetupSession>(Catalogue.Catalogue(), Port.get(), Prompts, [this](bool) {
            ++Probes;
            return AdapterPresent;
        });
        Session->SetCamera(Session->CreateCamera(Class));
    }

    int Value(int32_t DataInt)
    {
        // -1 stands for a failed read.
        TCSMFunction f = TCSMFunction::Init(DataInt);
        if (!Session->Camera()->ReadCSMFunction(f))
            return -1;
        return f.FAsInteger;
    }
    TCSMFunction Function(int32_t DataInt)
    {
        // Unlike Value, this returns the function even when the read fails, so it can be passed to
        // the session's Apply calls.
        TCSMFunction f = TCSMFunction::Init(DataInt);
        Session->Camera()->ReadCSMFunction(f);
        return f;
    }
};

template <class TEmulator, class TDriver>
struct TSetupRig : TSetupRigOf<TEmulator> {
    explicit TSetupRig(std::unique_ptr<TEmulator> Emulator)
        : TSetupRigOf<TEmulator>(std::move(Emulator), CameraClassOf<TDriver>())
    {
    }
};

// An F100 whose test bits switch the settings bank.
class TBankF100 : public TCamera_F100 {
public:
    using TCamera_F100::TCamera_F100;
    // Only the F100 test bits count as a bank setting, so changing them makes the session reload
    // the settings (see bankSwitch).
    bool IsBankSetting(const TCSMFunction &Function) override { return Function.FFnDataInt == kF100TestBits; }
    bool LoadCSMFromCamera() override
    {
        ++Loads;
        // && short-circuits: with LoadWorks false the base load never runs and the call fails,
        // while Loads still counts the attempt.
        return LoadWorks && TCamera_F100::LoadCSMFromCamera();
    }
    int Loads = 0;
    bool LoadWorks = true;
};

using TN90sSetupRig = TSetupRig<TN90sEmulator, TCamera_N90s>;
using TF100SetupRig = TSetupRig<TF100Emulator, TCamera_F100>;

std::unique_ptr<TN90sEmulator> emptyN90s()
{
    auto camera = std::make_unique<TN90sEmulator>();
    // No stored films, unlike filmDataSettingWithFilmsInCamera, where a stored film makes a level
    // change revert with kFilmDataHeld.
    camera->StoreFilms(TN90EmuMemory{});
    camera->SetLevel(14);
    // Number is kept low byte first: bytes 34 12 read as 1234, and n90sImportChangeExport's 2024
    // is written back as 24 20.
    camera->PokeBytes(0xFD3E, QByteArray::fromHex("3412"));
    // Bits 2-3 of 0x08 give (0x08 >> 2) & 3 = 2.
    camera->Poke(0xFD30, 0x08); // test field 2
    // Settings conversations leave the body at 9600 baud until it gives up
    // waiting; a new window's driver starts at 1200.
    camera->SetSessionTimeoutMsec(kSessionTimeoutMsec);
    return camera;
}

std::unique_ptr<TF100Emulator> emptyF100()
{
    auto camera = TF100Emulator::FromSpec(QStringLiteral("none"));
    // After f100ImportChangeExport sets the test bits to 3, the block reads 0x12345378. The only
    // difference is 0x300, while switching Detailed off shows as ExtendedRecords turning false.
    camera->SetCSMBlock(0x12345078);
    return camera;
}

// One change made as the window's control for the function makes it.
struct TSetupEdit {
    // Chooses the session call applyEdit makes: ApplyListValue, ApplyValue with an integer,
    // ApplyTextValue, ApplySwitch, or ApplyValue with a date and time.
    enum TControl { List, Dropdown, Text, Switch, DateTime };
    int32_t Address = 0;
    int32_t Parent = -1; // the parent's address for a sub-function
    TControl Control = List;
    QVariant Value;
    QString Shown; // the value the driver gives back afterwards
    // When true, roundTrips expects the value in a fresh body after LoadPreset; when false, it
    // expects that body's own imported value.
    bool InPreset = false;
};

using TRoundTripRig = TSetupRigOf<TCameraEmulator>;

// A body whose settings differ from every value the edits choose.
std::unique_ptr<TRoundTripRig> roundTripRig(const QString &Tag)
{
    // Any tag other than "F5" gives an EOS-1V. The F5's bank 0 starts as bytes 01 to 0f and the
    // 1V's Personal Function 3 as 5, so each edit's target differs from the starting value.
    if (Tag == QLatin1String("F5")) {
        auto camera = TF5Emulator::FromSpec(QStringLiteral("none"));
        camera->SetCSMBlock(0, QByteArray::fromHex("0102030405060708090a0b0c0d0e0f"));
        return std::make_unique<TRoundTripRig>(std::move(camera), CameraClassOf<TCamera_F5>());
    }
    auto camera = T1VEmulator::FromSpec(QStringLiteral("none"));
    camera->SetPFnData(3, QByteArray(1, char(5)));
    return std::make_unique<TRoundTripRig>(std::move(camera), CameraClassOf<TCamera_1V>());
}

// The settings the emulated body keeps, as the rows' memory column gives them.
QString cameraMemory(const QString &Tag, TCameraEmulator &Camera)
{
    if (Tag == QLatin1String("F5")) {
        // The cast relies on Camera coming from roundTripRig with the same Tag.
        auto &f5 = static_cast<TF5Emulator &>(Camera);
        return QStringLiteral("id=%1 bank0=%2").arg(f5.CameraID()).arg(QString::fromLatin1(f5.CSMBlock(0).toHex()));
    }
    auto &v1 = static_cast<T1VEmulator &>(Camera);
    return QStringLiteral("id=%1 clock=%2 items=%3 cfn0=%4 pfn=%5 pfn3=%6")
        .arg(v1.CameraID())
        .arg(v1.Clock().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
        .arg(QString::fromLatin1(v1.ItemsBlock().toHex()))
        .arg(QString::fromLatin1(v1.CFnSet(0).toHex()))
        .arg(QString::fromLatin1(v1.PFnHeader().toHex()))
        .arg(QString::fromLatin1(v1.PFnData().at(3).toHex()));
}

TCSMFunction editedFunction(TCameraSetupSession &Session, const TSetupEdit &Edit)
{
    // A sub-function is initialised with its parent's address as well; Parent -1 means it has
    // none.
    TCSMFunction f = Edit.Parent >= 0 ? TCSMFunction::Init(Edit.Address, Edit.Parent) : TCSMFunction::Init(Edit.Address);
    Session.Camera()->ReadCSMFunction(f);
    return f;
}

QString shownValue(TCameraSetupSession &Session, const TSetupEdit &Edit)
{
    const TCSMFunction f = editedFunction(Session, Edit);
    switch (f.FValueType) {
    case TCSMValueType::Int:
        return QString::number(f.FAsInteger);
    case TCSMValueType::Text:
        return f.FAsText;
    case TCSMValueType::DateTime:
        return f.FAsDateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default:
        return QStringLiteral("<none>");
    }
}

bool applyEdit(TCameraSetupSession &Session, const TSetupEdit &Edit)
{
    TCSMFunction f = editedFunction(Session, Edit);
    // A copy of the current function with one value changed, so ApplyValue gets the old and the
    // new state of the same function.
    TCSMFunction changed = f;
    switch (Edit.Control) {
    case TSetupEdit::List:
        // Only Written counts as success; Reverted fails the row.
        return Session.ApplyListValue(f, Edit.Value.toInt(), true) == TCameraSetupSession::TApplyResult::Written;
    case TSetupEdit::Dropdown:
        changed.SetAsInteger(Edit.Value.toInt());
        return Session.ApplyValue(f, changed);
    case TSetupEdit::Text:
        return Session.ApplyTextValue(f, Edit.Value.toString());
    case TSetupEdit::Switch:
        return Session.ApplySwitch(f, Edit.Value.toBool());
    case TSetupEdit::DateTime:
        changed.SetAsDateTime(Edit.Value.toDateTime());
        return Session.ApplyValue(f, changed);
    }
    // Reached only if Control holds a value outside the enum.
    return false;
}

} // namespace

// Lets QList<TSetupEdit> serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(QList<TSetupEdit>)

class TstCameraSetupSession : public QObject {
    Q_OBJECT

private slots:
    void n90sImportChangeExport();
    void f100ImportChangeExport();
    void roundTrips_data();
    void roundTrips();
    void presetRoundTrips();
    void defaultPresetResetsToCatalogue();
    void refusedPresetsChangeNothing();
    void filmDataSettingWithoutAdapterReverts();
    void filmDataSettingWithFilmsInCamera();
    void unsavedChangesAskFirst();
    void adapterMissingAndFailedExport();
    void integerTextThatDoesNotConvert();
    void bankSwitch();
    void presetNamesAndOverwrite();
};

void TstCameraSetupSession::n90sImportChangeExport()
{
    TN90sSetupRig rig(emptyN90s());
    QVERIFY2(rig.Catalogue.Error().isEmpty(), qPrintable(rig.Catalogue.Error()));
    QVERIFY(rig.Session->ImportFromCamera());
    QCOMPARE(rig.Value(kN90Level), 14);
    QCOMPARE(rig.Value(kN90Number), 1234);
    QCOMPARE(rig.Value(kN90TestField), 2);

    // value_list (a film-data setting, asked of the camera first) and text.
    TCSMFunction level = rig.Function(kN90Level);
    // The level depends on the adapter probe; filmDataSettingWithoutAdapterReverts shows the same
    // call refused without an adapter.
    QCOMPARE(rig.Session->ApplyListValue(level, 5, true), TCameraSetupSession::TApplyResult::Written);
    QVERIFY(rig.Session->UnsavedChanges());
    TCSMFunction number = rig.Function(kN90Number);
    // The spaces around the text are dropped, so 2024 is what reaches the body.
    QVERIFY(rig.Session->ApplyTextValue(number, QStringLiteral(" 2024 ")));
    TCSMFunction field = rig.Function(kN90TestField);
    QCOMPARE(rig.Session->ApplyListValue(field, 1, true), TCameraSetupSession::TApplyResult::Written);

    // Export clears the unsaved flag that each apply set.
    QVERIFY(rig.Session->ExportToCamera());
    QVERIFY(!rig.Session->UnsavedChanges());
    // The comparison reads only the low five bits (& 0x1F) of the level.
    QCOMPARE(rig.Camera->Level() & 0x1F, 5);
    QCOMPARE(rig.Camera->PeekBytes(0xFD3E, 2).toHex(), QByteArray("2420"));
    // The field's new value 1 sits in bits 2-3 of register 0xFD30.
    QCOMPARE((rig.Camera->Peek(0xFD30) >> 2) & 3, 1);
    // No prompt of any kind was needed in this flow.
    QVERIFY(rig.Prompts.Shown.isEmpty());
}

void TstCameraSetupSession::f100ImportChangeExport()
{
    TF100SetupRig rig(emptyF100());
    QVERIFY(rig.Camera->ExtendedRecords());
    QVERIFY(rig.Session->ImportFromCamera());
    // 1 matches ExtendedRecords being on in the emulator, as checked just above.
    QCOMPARE(rig.Value(kF100Detailed), 1);
    QCOMPARE(rig.Value(kF100TestBits), 0);

    // checkbox and dropdown.
    TCSMFunction detailed = rig.Function(kF100Detailed);
    QVERIFY(rig.Session->ApplySwitch(detailed, false));
    // ApplySwitch updates the caller's function object too.
    QCOMPARE(detailed.FAsInteger, 0);
    TCSMFunction bits = rig.Function(kF100TestBits);
    TCSMFunction changed = bits;
    changed.SetAsInteger(3);
    QVERIFY(rig.Session->ApplyValue(bits, changed));
    QVERIFY(rig.Session->UnsavedChanges());

    QVERIFY(rig.Session->ExportToCamera());
    QVERIFY(!rig.Camera->ExtendedRecords());
    // Only the test bits changed the block: 0x12345078 plus 0x300.
    QCOMPARE(rig.Camera->CSMBlock(), 0x12345378u);
    QVERIFY(rig.Prompts.Shown.isEmpty());
}

void TstCameraSetupSession::roundTrips_data()
{
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QList<TSetupEdit>>("edits");
    QTest::addColumn<QString>("memory"); // the body's settings after the export

    // F5: the ID is typed with a leading space and shown as 7, and it stays out of presets.
    QTest::newRow("F5") << "F5"
                        << QList<TSetupEdit>{{kF5Dial, -1, TSetupEdit::List, 9, "9", true},
                                             {kF5Bit, -1, TSetupEdit::Dropdown, 1, "1", true},
                                             {kF5ID, -1, TSetupEdit::Text, " 7", "7", false}}
                        << "id=7 bank0=0902038405060708090a0b0c0d0e0f";
    // 1V: the ID, clock and recorded items stay out of presets, while the Custom Function, the
    // switch and its sub-function go in. The header 02000000 is byte 0 bit 1 set, and pfn3 09 is
    // the list's 9.
    QTest::newRow("1V") << "1V"
                        << QList<TSetupEdit>{
                               {k1VID, -1, TSetupEdit::Text, "42", "42", false},
                               {k1VClock, -1, TSetupEdit::DateTime, QDateTime(QDate(2031, 2, 3), QTime(4, 5, 6)),
                                "2031-02-03 04:05:06", false},
                               {k1VItems, -1, TSetupEdit::Dropdown, 0, "0", false},
                               {k1VCFn, -1, TSetupEdit::List, 2, "2", true},
                               {k1VPFnSwitch, -1, TSetupEdit::Switch, true, "1", true},
                               {k1VPFn3, k1VPFnSwitch, TSetupEdit::List, 9, "9", true}}
                        << "id=42 clock=2031-02-03 04:05:06 items=ffff000000000000 cfn0=11114111111111111101 "
                           "pfn=02000000 pfn3=09";
}

// Import, change one function of each kind, save a preset and export; the
// body holds the changes and a new window reads them back. The preset loaded
// into a fresh body's window brings the values it carries and leaves the
// others (camera ID, clock, recorded items) as that body has them.
void TstCameraSetupSession::roundTrips()
{
    QFETCH(QString, camera);
    QFETCH(QList<TSetupEdit>, edits);
    QFETCH(QString, memory);

    const std::unique_ptr<TRoundTripRig> rig = roundTripRig(camera);
    QVERIFY2(rig->Catalogue.Error().isEmpty(), qPrintable(rig->Catalogue.Error()));
    QVERIFY(rig->Session->ImportFromCamera());
    QStringList before;
    for (const TSetupEdit &edit : edits) {
        before << shownValue(*rig->Session, edit);
        // Every target must differ from the imported value, or the later comparisons would prove
        // nothing.
        QVERIFY2(before.last() != edit.Shown, qPrintable(before.last()));
    }
    for (const TSetupEdit &edit : edits)
        QVERIFY2(applyEdit(*rig->Session, edit), qPrintable(edit.Shown));
    QVERIFY(rig->Session->UnsavedChanges());
    // Taken before export, from the edited block; the path is kept for the fresh body.
    const QString preset =
        rig->Session->AddPreset(QStringLiteral("Round trip"), QString(), rig->Session->EncodedBlock());
    QVERIFY(rig->Session->ExportToCamera());
    QCOMPARE(cameraMemory(camera, *rig->Camera), memory);

    // A new session reads the body back, so the values it shows come from the exported memory.
    rig->Reopen();
    QVERIFY(rig->Session->ImportFromCamera());
    for (const TSetupEdit &edit : edits)
        QCOMPARE(shownValue(*rig->Session, edit), edit.Shown);

    // A second rig with the same starting body, untouched by the edits.
    const std::unique_ptr<TRoundTripRig> fresh = roundTripRig(camera);
    QVERIFY(fresh->Session->ImportFromCamera());
    QVERIFY(fresh->Session->LoadPreset(preset));
    for (qsizetype i = 0; i < edits.size(); ++i)
        QCOMPARE(shownValue(*fresh->Session, edits[i]), edits[i].InPreset ? edits[i].Shown : before[i]);
    // Exported and read back by a new session, to show that the body itself holds this mix.
    QVERIFY(fresh->Session->ExportToCamera());
    fresh->Reopen();
    QVERIFY(fresh->Session->ImportFromCamera());
    for (qsizetype i = 0; i < edits.size(); ++i)
        QCOMPARE(shownValue(*fresh->Session, edits[i]), edits[i].InPreset ? edits[i].Shown : before[i]);
    QVERIFY(rig->Prompts.Shown.isEmpty());
    QVERIFY(fresh->Prompts.Shown.isEmpty());
}

void TstCameraSetupSession::presetRoundTrips()
{
    {
        TN90sSetupRig rig(emptyN90s());
        QVERIFY(rig.Session->ImportFromCamera());
        TCSMFunction field = rig.Function(kN90TestField);
        rig.Session->ApplyListValue(field, 1, true);
        const QString data = rig.Session->EncodedBlock();
        QVERIFY(!data.isEmpty());
        const QString path = rig.Session->AddPreset(QStringLiteral("Sports"), QString(), data);
        // From "Sports" the file is sports0.hvxpreset, inside the camera type's Presets folder.
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("sports0.hvxpreset"));
        QVERIFY(path.contains(QStringLiteral("/Presets/N90s/")));

        // The window shown again: the camera holds field 2, the preset 1.
        QTest::qWait(kSessionTimeoutMsec + 200);
        rig.Reopen();
        QVERIFY(rig.Session->ImportFromCamera());
        // The change was never exported, so the body still holds 2.
        QCOMPARE(rig.Value(kN90TestField), 2);
        const QList<TCSMPresetEntry> presets = ListPresets(rig.Session->PresetDir(), QStringLiteral("N90s"));
        QCOMPARE(presets.size(), 1);
        QVERIFY(rig.Session->LoadPreset(presets[0].Path));
        QCOMPARE(rig.Value(kN90TestField), 1);
        QCOMPARE(rig.Value(kN90Number), 1234); // not part of a preset
        QVERIFY(rig.Session->ExportToCamera());
        QCOMPARE((rig.Camera->Peek(0xFD30) >> 2) & 3, 1);
        QVERIFY(rig.Prompts.Shown.isEmpty());
    }
    {
        TF100SetupRig rig(emptyF100());
        QVERIFY(rig.Session->ImportFromCamera());
        TCSMFunction bits = rig.Function(kF100TestBits);
        TCSMFunction changed = bits;
        changed.SetAsInteger(3);
        rig.Session->ApplyValue(bits, changed);
        const QString path = rig.Session->AddPreset(QStringLiteral("Bits"), QStringLiteral("three"),
                                                    rig.Session->EncodedBlock());
        rig.Reopen();
        QVERIFY(rig.Session->ImportFromCamera());
        // Again not exported, so reopening reads the body's original 0.
        QCOMPARE(rig.Value(kF100TestBits), 0);
        QVERIFY(rig.Session->LoadPreset(path));
        QVERIFY(rig.Session->ExportToCamera());
        QCOMPARE(rig.Camera->CSMBlock(), 0x12345378u);

        // Saving into an existing preset replaces only its data.
        changed.SetAsInteger(2);
        // The session now holds 2 without exporting it, before SavePresetInto.
        rig.Session->ApplyValue(bits, changed);
        QVERIFY(rig.Session->SavePresetInto(path));
        TCSMPresetData data;
        data.LoadFromFile(path);
        // The description set at AddPreset survives; only the data is replaced, and it equals the
        // session's current block.
        QCOMPARE(data.Value(QStringLiteral("description")), QStringLiteral("three"));
        QByteArray block;
        QVERIFY(DecodePresetData(data.Value(QStringLiteral("data")), block));
        TBinData current;
        rig.Session->Camera()->GetCSMBlock(current);
        QCOMPARE(block, current.toByteArray());
    }
}

void TstCameraSetupSession::defaultPresetResetsToCatalogue()
{
    TN90sSetupRig rig(emptyN90s());
    QVERIFY(rig.Session->ImportFromCamera());
    QCOMPARE(rig.Value(kN90TestField), 2);
    TCSMFunction field = rig.Function(kN90TestField);
    rig.Session->ApplyListValue(field, 1, true);
    // The one scripted Yes answers the abandon question that LoadPreset asks because of the
    // unsaved change.
    rig.Prompts.YesNoAnswers = {true}; // abandon the unsaved change
    // An empty path loads the default preset built from the catalogue, where 'Two' (data_int 2) is
    // the test field's default.
    QVERIFY(rig.Session->LoadPreset(QString()));
    QCOMPARE(rig.Value(kN90TestField), 2);
    QVERIFY(!rig.Session->UnsavedChanges());
}

void TstCameraSetupSession::refusedPresetsChangeNothing()
{
    TF100SetupRig rig(emptyF100());
    QVERIFY(rig.Session->ImportFromCamera());
    const QString good = rig.Session->AddPreset(QStringLiteral("Good"), QString(), rig.Session->EncodedBlock());
    const QString dir = rig.Session->PresetDir();
    // Writes a preset file by hand into the preset folder, with the given camera tag and data and
    // named as AddPreset names files, and returns its path.
    auto writePreset = [&](const QString &Name, const QString &Camera, const QString &Data) {
        TCSMPresetData data;
        data.SetValue(QStringLiteral("name"), Name);
        data.SetValue(QStringLiteral("camera"), Camera);
        data.SetValue(QStringLiteral("filetype"), QStringLiteral("csm_preset"));
        data.SetValue(QStringLiteral("data"), Data);
        data.SaveToFile(dir + Name + QStringLiteral("0.hvxpreset"));
        return dir + Name + QStringLiteral("0.hvxpreset");
    };
    TCSMPresetData goodData;
    goodData.LoadFromFile(good);
    QString corrupted = goodData.Value(QStringLiteral("data"));
    // Flips the second character of the encoded data between A and B, which LoadPreset reports as
    // corrupted.
    corrupted[1] = corrupted[1] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

    struct TCase {
        QString Path;
        QString Message;
    };
    // Each case pairs the path of a refused preset with the one prompt LoadPreset must show for
    // it.
    const QList<TCase> cases = {
        {writePreset(QStringLiteral("bad"), QStringLiteral("F100"), corrupted),
         QStringLiteral("Error: ") + TCameraSetupSession::kPresetCorrupted},
        {writePreset(QStringLiteral("short"), QStringLiteral("F100"), EncodePresetData(QByteArray::fromHex("0102"))),
         QStringLiteral("Error: ") + TCameraSetupSession::kPresetIncompatible},
        {writePreset(QStringLiteral("other"), QStringLiteral("N90s"), goodData.Value(QStringLiteral("data"))),
         QStringLiteral("Information: ") + TCameraSetupSession::kPresetOtherCamera},
    };
    TCSMFunction bits = rig.Function(kF100TestBits);
    TCSMFunction changed = bits;
    changed.SetAsInteger(3);
    rig.Session->ApplyValue(bits, changed);
    // Cleared so that LoadPreset asks no abandon question and each case shows only its own prompt.
    rig.Session->SetUnsavedChanges(false);
    for (const TCase &c : cases) {
        rig.Prompts.Shown.clear();
        QVERIFY(!rig.Session->LoadPreset(c.Path));
        QCOMPARE(rig.Prompts.Shown, QStringList{c.Message});
        // A refused preset leaves the changed 3 in place.
        QCOMPARE(rig.Value(kF100TestBits), 3);
    }
    // A file that does not exist throws ECSMPreset instead of showing a prompt.
    QVERIFY_THROWS_EXCEPTION(ECSMPreset, rig.Session->LoadPreset(dir + QStringLiteral("missing0.hvxpreset")));
    QCOMPARE(rig.Value(kF100TestBits), 3);
}

void TstCameraSetupSession::filmDataSettingWithoutAdapterReverts()
{
    TN90sSetupRig rig(emptyN90s());
    QVERIFY(rig.Session->ImportFromCamera());
    // From here on the adapter probe reports no adapter.
    rig.AdapterPresent = false;
    TCSMFunction level = rig.Function(kN90Level);
    QCOMPARE(rig.Session->ApplyListValue(level, 5, true), TCameraSetupSession::TApplyResult::Reverted);
    QCOMPARE(rig.Prompts.Shown, QStringList{QStringLiteral("Information: ") + TCameraSetupSession::kNoConnection});
    QCOMPARE(rig.Value(kN90Level), 14);
    // The caller's function object is put back as well.
    QCOMPARE(level.FAsInteger, 14);
    QVERIFY(!rig.Session->UnsavedChanges());
}

void TstCameraSetupSession::filmDataSettingWithFilmsInCamera()
{
    auto camera = std::make_unique<TN90sEmulator>();
    TN90EmuMemory memory;
    memory.Level = 14;
    // One stored film, whose film data keeps the level from changing.
    memory.Films.append(n90emu::SampleFilm(7, 3, 14));
    camera->StoreFilms(memory);
    TN90sSetupRig rig(std::move(camera));
    QVERIFY(rig.Session->ImportFromCamera());
    TCSMFunction level = rig.Function(kN90Level);
    const int before = level.FAsInteger;
    // Picks a target that differs from the imported level: 5, or 14 if the level is already 5.
    QCOMPARE(rig.Session->ApplyListValue(level, before == 5 ? 14 : 5, true),
             TCameraSetupSession::TApplyResult::Reverted);
    QCOMPARE(rig.Prompts.Shown, QStringList{QStringLiteral("Information: ") + TCameraSetupSession::kFilmDataHeld});
    QCOMPARE(rig.Value(kN90Level), before);
}

void TstCameraSetupSession::unsavedChangesAskFirst()
{
    TN90sSetupRig rig(emptyN90s());
    QVERIFY(rig.Session->ImportFromCamera());
    TCSMFunction field = rig.Function(kN90TestField);
    rig.Session->ApplyListValue(field, 1, true);
    const QString question = QStringLiteral("Warning? ") + TCameraSetupSession::kAbandonChanges;

    // "No" keeps the change: neither import nor the default preset runs.
    QVERIFY(!rig.Session->ImportFromCamera());
    QVERIFY(!rig.Session->LoadPreset(QString()));
    QCOMPARE(rig.Prompts.Shown, (QStringList{question, question}));
    QCOMPARE(rig.Value(kN90TestField), 1);
    QVERIFY(rig.Session->UnsavedChanges());

    rig.Prompts.YesNoAnswers = {true};
    // Yes abandons the change: the import reads the body's 2 and clears the unsaved flag.
    QVERIFY(rig.Session->ImportFromCamera());
    QCOMPARE(rig.Value(kN90TestField), 2);
    QVERIFY(!rig.Session->UnsavedChanges());
}

void TstCameraSetupSession::adapterMissingAndFailedExport()
{
    TN90sSetupRig rig(emptyN90s());
    rig.AdapterPresent = false;
    // Both calls stop at the adapter probe, and each shows kAdapterMissing.
    QVERIFY(!rig.Session->ImportFromCamera());
    QVERIFY(!rig.Session->ExportToCamera());
    const QString adapter = QStringLiteral("Error: ") + TCameraSetupSession::kAdapterMissing;
    QCOMPARE(rig.Prompts.Shown, (QStringList{adapter, adapter}));

    rig.AdapterPresent = true;
    rig.Prompts.Shown.clear();
    TEmulatorFaults faults;
    // The emulator disconnects before its first byte, so the camera never answers.
    faults.DisconnectAfterBytes = 0;
    rig.Camera->SetFaults(faults);
    QVERIFY(!rig.Session->ImportFromCamera());
    QVERIFY(!rig.Session->ExportToCamera());
    // The driver's own reason is shown as information.
    QCOMPARE(rig.Prompts.Shown, (QStringList{QStringLiteral("Error: ") + TCameraSetupSession::kLoadFailed,
                                             QStringLiteral("Information: The camera does not answer.")}));
}

void TstCameraSetupSession::integerTextThatDoesNotConvert()
{
    TN90sSetupRig rig(emptyN90s());
    QVERIFY(rig.Session->ImportFromCamera());
    TCSMFunction number = rig.Function(kN90Number);
    // 12a is not an integer, so the call stops before reaching the driver.
    QVERIFY(!rig.Session->ApplyTextValue(number, QStringLiteral("12a")));
    QCOMPARE(rig.Prompts.Shown, QStringList{QStringLiteral("Information: ") + TCameraSetupSession::kBadIntText});
    QVERIFY(!rig.Session->ApplyTextValue(number, QStringLiteral("99999"))); // the driver refuses it
    // Neither refusal changes the session's value or the caller's function.
    QCOMPARE(rig.Value(kN90Number), 1234);
    QCOMPARE(number.FAsInteger, 1234);
    QVERIFY(!rig.Session->UnsavedChanges());

    // This function was never read from the camera, so ApplyTextValue throws ECameraSetup for it.
    TCSMFunction none = TCSMFunction::Init(kN90Number);
    QVERIFY_THROWS_EXCEPTION(ECameraSetup, rig.Session->ApplyTextValue(none, QStringLiteral("1")));
}

void TstCameraSetupSession::presetNamesAndOverwrite()
{
    TF100SetupRig rig(emptyF100());
    const QString data = rig.Session->EncodedBlock();
    const QString first = rig.Session->AddPreset(QStringLiteral("Sports"), QStringLiteral("one"), data);
    const QString second = rig.Session->AddPreset(QStringLiteral("SPORTS!"), QString(), data);
    // Its name differs from "Sports" only in case and punctuation, yet it gets a file of its own.
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("sports_0.hvxpreset"));
    // An empty description leaves no description key in the file.
    QVERIFY(!TCSMPresetData().ToBytes().contains("description"));
    QFile secondFile(second);
    QVERIFY(secondFile.open(QIODevice::ReadOnly));
    QVERIFY(!secondFile.readAll().contains("description"));

    QList<TCSMPresetEntry> list = ListPresets(rig.Session->PresetDir(), QStringLiteral("F100"));
    // The lookup ignores surrounding spaces and case; "Default" finds no file.
    QCOMPARE(TCameraSetupSession::FindPresetFile(list, QStringLiteral(" sports ")), first);
    QCOMPARE(TCameraSetupSession::FindPresetFile(list, QStringLiteral("Default")), QString());

    // Adding "Sports" again over the first one reuses its file.
    const QString again = rig.Session->AddPreset(QStringLiteral("Sports"), QStringLiteral("two"), data, first);
    // Given the first's path as its fourth argument, AddPreset returned that same path.
    QCOMPARE(again, first);
    // Renaming the second to the first's name replaces the first.
    rig.Session->EditPreset(second, QStringLiteral("sports"), QStringLiteral("renamed"), first);
    // EditPreset with the first as its replace target deleted the first file and kept the second's
    // path.
    QVERIFY(!QFile::exists(first));
    list = ListPresets(rig.Session->PresetDir(), QStringLiteral("F100"));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].Path, second);
    QCOMPARE(list[0].Name, QStringLiteral("sports"));
    QCOMPARE(list[0].Description, QStringLiteral("renamed"));
}

void TstCameraSetupSession::bankSwitch()
{
    TF100SetupRig rig(emptyF100());
    // A TBankF100 on the same port replaces the rig's driver, so loads can be counted and made to
    // fail.
    auto owned = std::make_unique<TBankF100>(rig.Port.get());
    TBankF100 *camera = owned.get();
    rig.Session->SetCamera(std::move(owned));
    QVERIFY(rig.Session->ImportFromCamera());
    // The import loads the settings once.
    QCOMPARE(camera->Loads, 1);

    // With unsaved edits the switch asks first; "No" changes nothing.
    TCSMFunction detailed = rig.Function(kF100Detailed);
    rig.Session->ApplySwitch(detailed, false);
    TCSMFunction bank = rig.Function(kF100TestBits);
    // The test bits are a bank setting. With Detailed changed and no scripted answer, the question
    // gets No, so the bank stays 0 and nothing reloads.
    QCOMPARE(rig.Session->ApplyListValue(bank, 3, true), TCameraSetupSession::TApplyResult::Reverted);
    QCOMPARE(rig.Prompts.Shown, QStringList{QStringLiteral("Warning? ") + TCameraSetupSession::kAbandonChanges});
    QCOMPARE(rig.Value(kF100TestBits), 0);
    QCOMPARE(camera->Loads, 1);

    // "Yes": written, then the camera's settings of that bank are read.
    rig.Prompts.YesNoAnswers = {true};
    // Written, then reloaded: Loads goes to 2, and the reloaded settings leave nothing unsaved.
    QCOMPARE(rig.Session->ApplyListValue(bank, 3, true), TCameraSetupSession::TApplyResult::Written);
    QCOMPARE(camera->Loads, 2);
    QVERIFY(!rig.Session->UnsavedChanges());

    // A reload that fails puts the previous value back.
    rig.Prompts.Shown.clear();
    camera->LoadWorks = false;
    bank = rig.Function(kF100TestBits);
    const int before = bank.FAsInteger;
    // A target that differs from the current bank: 1 if it is 2, else 2.
    QCOMPARE(rig.Session->ApplyListValue(bank, before == 2 ? 1 : 2, true),
             TCameraSetupSession::TApplyResult::Reverted);
    // The failed reload reports kNoConnection and puts the previous value back in both the session
    // and bank.
    QCOMPARE(rig.Prompts.Shown, QStringList{QStringLiteral("Information: ") + TCameraSetupSession::kNoConnection});
    QCOMPARE(rig.Value(kF100TestBits), before);
    QCOMPARE(bank.FAsInteger, before);
}

// Runs the tests with a QCoreApplication; no widgets are needed.
QTEST_GUILESS_MAIN(TstCameraSetupSession)
#include "tst_camera_setup_session.moc"
