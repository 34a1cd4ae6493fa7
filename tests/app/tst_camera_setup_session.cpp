// The camera setup flow without widgets, against the N90s and F100 emulators
// in process: import, change, export and read the camera's memory back;
// presets saved, loaded and refused; film-data settings and unsaved changes.

#include "app/camera_setup_session.h"
#include "cameras/drivers/f100/camera_f100.h"
#include "cameras/drivers/f100/f100_emulator.h"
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

// Address of the N90s level setting, passed to TCSMFunction::Init to read it from the session's
// camera; the emulator's level is set to 14 in emptyN90s.
constexpr int32_t kN90Level = int32_t(0xFD400005u);
// Address of the N90s integer text setting; emptyN90s stores its bytes at 0xFD3E.
constexpr int32_t kN90Number = int32_t(0xFD3E0000u);
constexpr int32_t kN90TestField = int32_t(0xFD300202u); // register 0xFD30, bits 2-3
// F100 checkbox address; on import it reads 1, and after it is switched off and exported the
// emulator's ExtendedRecords turns false.
constexpr int32_t kF100Detailed = TCamera_F100::CSMAddress(1, 3, true);
// F100 test dropdown address, also written into the catalogue by extraRows; 3 here raises the
// block from 0x12345078 to 0x12345378 on export.
constexpr int32_t kF100TestBits = TCamera_F100::CSMAddress(2, 8, false);
// Kept short so that presetRoundTrips can wait it out with qWait before reopening the session.
constexpr int kSessionTimeoutMsec = 300;

// Test-only settings inside the blocks, so that presets carry something.
QStringList extraRows()
{
    // Adds one test function per camera, with the test constants as their data_int. The defaults
    // matter: T1 defaults to 'Two' (2) and T2 to 'Zero' (0), so loading the default preset puts
    // the N90s field back to 2.
    return {
        QStringLiteral("INSERT INTO functions (id,fgroup_id,code,description,sort_order,data_int,display_as) "
                       "VALUES (10099,1001,'T1','Test field',9,%1,'value_list'),"
                       "(20099,2001,'T2','Test bits',9,%2,'dropdown')")
            .arg(kN90TestField)
            .arg(kF100TestBits),
        QStringLiteral("INSERT INTO fvalues (id,function_id,name,data_int,is_default) VALUES "
                       "(1099001,10099,'One',1,0),(1099002,10099,'Two',2,1),"
                       "(2099001,20099,'Zero',0,1),(2099002,20099,'Three',3,0)"),
    };
}

// One emulated camera on a virtual port, a catalogue and a session.
template <class TEmulator, class TDriver>
struct TSetupRig {
    TestDataDir Data;
    // Built with extraRows so that presets carry the test fields; n90sImportChangeExport checks
    // Error() before using it.
    TTestCSMCatalogue Catalogue{extraRows()};
    TScriptedPrompts Prompts;
    // Not owning: the emulator moves into Port in the constructor and is reached through this
    // pointer afterwards.
    TEmulator *Camera = nullptr;
    std::unique_ptr<TVirtualSerialPort> Port;
    // Returned by the adapter probe that each session gets; tests set it to false to take the
    // adapter-missing and no-connection paths.
    bool AdapterPresent = true;
    // Counts calls to the adapter probe; no test here reads it.
    int Probes = 0;
    std::unique_ptr<TCameraSetupSession> Session;

    explicit TSetupRig(std::unique_ptr<TEmulator> Emulator)
    {
        // Taken before the move, because Emulator is empty once Port owns it.
        Camera = Emulator.get();
        Port = std::make_unique<TVirtualSerialPort>(std::move(Emulator), QStringLiteral("sim:test"));
        // The port is opened once for the whole rig, and every session created by Reopen shares
        // it.
        Port->Open(QStringLiteral("sim:test"));
        Reopen();
    }

    // A new session, as when the window is shown again.
    void Reopen()
    {
        // The probe ignores its bool argument and reports only AdapterPresent, so a test can
        // change the answer between calls.
        Session = std::make_unique<TCameraSetupSession>(Catalogue.Catalogue(), Port.get(), Prompts, [this](bool) {
            ++Probes;
            return AdapterPresent;
        });
        // The driver class comes from the rig's template argument; bankSwitch later swaps in its
        // own camera with SetCamera.
        Session->SetCamera(Session->CreateCamera(CameraClassOf<TDriver>()));
    }

    // Reads one setting from the session's current camera object, not from the emulator, and gives
    // -1 when the read fails.
    int Value(int32_t DataInt)
    {
        TCSMFunction f = TCSMFunction::Init(DataInt);
        if (!Session->Camera()->ReadCSMFunction(f))
            return -1;
        return f.FAsInteger;
    }
    // Gives the function as read, even if the read failed. Tests pass the result to the Apply
    // methods, which update it in place.
    TCSMFunction Function(int32_t DataInt)
    {
        TCSMFunction f = TCSMFunction::Init(DataInt);
        Session->Camera()->ReadCSMFunction(f);
        return f;
    }
};

// An F100 whose test bits switch the settings bank.
class TBankF100 : public TCamera_F100 {
public:
    using TCamera_F100::TCamera_F100;
    // Marks only the test bits as a bank setting, so changing them makes the session reload the
    // camera's settings.
    bool IsBankSetting(const TCSMFunction &Function) override { return Function.FFnDataInt == kF100TestBits; }
    // Counts every load attempt. With LoadWorks false the && skips the base call, so the load
    // fails without any traffic on the port.
    bool LoadCSMFromCamera() override
    {
        ++Loads;
        return LoadWorks && TCamera_F100::LoadCSMFromCamera();
    }
    int Loads = 0;
    bool LoadWorks = true;
};

using TN90sSetupRig = TSetupRig<TN90sEmulator, TCamera_N90s>;
using TF100SetupRig = TSetupRig<TF100Emulator, TCamera_F100>;

// An N90s with no stored films, level 14, number bytes 34 12 (read back as 1234) and register
// 0xFD30 set to 0x08, so bits 2-3 hold 2.
std::unique_ptr<TN90sEmulator> emptyN90s()
{
    auto camera = std::make_unique<TN90sEmulator>();
    // Empty film memory, so the film-data check lets the level change.
    camera->StoreFilms(TN90EmuMemory{});
    camera->SetLevel(14);
    camera->PokeBytes(0xFD3E, QByteArray::fromHex("3412"));
    camera->Poke(0xFD30, 0x08); // test field 2
    // Settings conversations leave the body at 9600 baud until it gives up
    // waiting; a new window's driver starts at 1200.
    camera->SetSessionTimeoutMsec(kSessionTimeoutMsec);
    return camera;
}

// An F100 whose CSM block starts at 0x12345078; imports read the test bits from it as 0.
std::unique_ptr<TF100Emulator> emptyF100()
{
    auto camera = TF100Emulator::FromSpec(QStringLiteral("none"));
    camera->SetCSMBlock(0x12345078);
    return camera;
}

} // namespace

class TstCameraSetupSession : public QObject {
    Q_OBJECT

private slots:
    void n90sImportChangeExport();
    void f100ImportChangeExport();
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
    // The number is imported as 1234 from bytes 34 12. Writing " 2024 " exports bytes 24 20, so
    // surrounding spaces are dropped and the two digit pairs are stored low pair first.
    TN90sSetupRig rig(emptyN90s());
    QVERIFY2(rig.Catalogue.Error().isEmpty(), qPrintable(rig.Catalogue.Error()));
    QVERIFY(rig.Session->ImportFromCamera());
    QCOMPARE(rig.Value(kN90Level), 14);
    QCOMPARE(rig.Value(kN90Number), 1234);
    QCOMPARE(rig.Value(kN90TestField), 2);

    // value_list (a film-data setting, asked of the camera first) and text.
    TCSMFunction level = rig.Function(kN90Level);
    QCOMPARE(rig.Session->ApplyListValue(level, 5, true), TCameraSetupSession::TApplyResult::Written);
    // One accepted edit is enough to mark the session as changed.
    QVERIFY(rig.Session->UnsavedChanges());
    TCSMFunction number = rig.Function(kN90Number);
    QVERIFY(rig.Session->ApplyTextValue(number, QStringLiteral(" 2024 ")));
    TCSMFunction field = rig.Function(kN90TestField);
    QCOMPARE(rig.Session->ApplyListValue(field, 1, true), TCameraSetupSession::TApplyResult::Written);

    QVERIFY(rig.Session->ExportToCamera());
    // A successful export clears the unsaved flag.
    QVERIFY(!rig.Session->UnsavedChanges());
    // The level is checked in the register's low five bits only.
    QCOMPARE(rig.Camera->Level() & 0x1F, 5);
    QCOMPARE(rig.Camera->PeekBytes(0xFD3E, 2).toHex(), QByteArray("2420"));
    // Bits 2-3 of 0xFD30: 0x08 gave (8>>2)&3 = 2 on import, and after export they must hold 1.
    QCOMPARE((rig.Camera->Peek(0xFD30) >> 2) & 3, 1);
    // The whole flow runs without showing a single prompt.
    QVERIFY(rig.Prompts.Shown.isEmpty());
}

void TstCameraSetupSession::f100ImportChangeExport()
{
    TF100SetupRig rig(emptyF100());
    QVERIFY(rig.Camera->ExtendedRecords());
    QVERIFY(rig.Session->ImportFromCamera());
    QCOMPARE(rig.Value(kF100Detailed), 1);
    QCOMPARE(rig.Value(kF100TestBits), 0);

    // checkbox and dropdown.
    TCSMFunction detailed = rig.Function(kF100Detailed);
    QVERIFY(rig.Session->ApplySwitch(detailed, false));
    // ApplySwitch updates the caller's copy as well as the camera object.
    QCOMPARE(detailed.FAsInteger, 0);
    TCSMFunction bits = rig.Function(kF100TestBits);
    // ApplyValue receives both the old function and the changed copy.
    TCSMFunction changed = bits;
    changed.SetAsInteger(3);
    QVERIFY(rig.Session->ApplyValue(bits, changed));
    QVERIFY(rig.Session->UnsavedChanges());

    QVERIFY(rig.Session->ExportToCamera());
    QVERIFY(!rig.Camera->ExtendedRecords());
    // Only 0x300 differs from 0x12345078, which is the test bits going from 0 to 3; the cleared
    // checkbox shows up as ExtendedRecords instead.
    QCOMPARE(rig.Camera->CSMBlock(), 0x12345378u);
    QVERIFY(rig.Prompts.Shown.isEmpty());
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
        // The preset file name is the lowercased name followed by the counter 0, under the
        // camera's own preset folder.
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("sports0.hvxpreset"));
        QVERIFY(path.contains(QStringLiteral("/Presets/N90s/")));

        // The window shown again: the camera holds field 2, the preset 1.
        QTest::qWait(kSessionTimeoutMsec + 200);
        rig.Reopen();
        QVERIFY(rig.Session->ImportFromCamera());
        QCOMPARE(rig.Value(kN90TestField), 2);
        const QList<TCSMPresetEntry> presets = ListPresets(rig.Session->PresetDir(), QStringLiteral("N90s"));
        QCOMPARE(presets.size(), 1);
        QVERIFY(rig.Session->LoadPreset(presets[0].Path));
        QCOMPARE(rig.Value(kN90TestField), 1);
        // Loading the preset changed the test field only; the number setting kept the camera's
        // 1234.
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
        QCOMPARE(rig.Value(kF100TestBits), 0);
        QVERIFY(rig.Session->LoadPreset(path));
        QVERIFY(rig.Session->ExportToCamera());
        QCOMPARE(rig.Camera->CSMBlock(), 0x12345378u);

        // Saving into an existing preset replaces only its data.
        changed.SetAsInteger(2);
        rig.Session->ApplyValue(bits, changed);
        // Saving into the existing file replaces its data with the current block and keeps the
        // description, "three".
        QVERIFY(rig.Session->SavePresetInto(path));
        TCSMPresetData data;
        data.LoadFromFile(path);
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
    // The single yes answers the abandon-changes question that LoadPreset asks first. The empty
    // path loads the default preset, which puts the field back to the catalogue default 'Two' (2).
    rig.Prompts.YesNoAnswers = {true}; // abandon the unsaved change
    QVERIFY(rig.Session->LoadPreset(QString()));
    QCOMPARE(rig.Value(kN90TestField), 2);
    QVERIFY(!rig.Session->UnsavedChanges());
}

void TstCameraSetupSession::refusedPresetsChangeNothing()
{
    TF100SetupRig rig(emptyF100());
    QVERIFY(rig.Session->ImportFromCamera());
    // A valid F100 preset whose data is used as the base for the broken files below.
    const QString good = rig.Session->AddPreset(QStringLiteral("Good"), QString(), rig.Session->EncodedBlock());
    const QString dir = rig.Session->PresetDir();
    // Writes a minimal preset file straight into the preset folder and returns its path; no
    // description is written.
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
    // Flips the second character of the encoded data between 'A' and 'B', which makes the data
    // corrupt.
    corrupted[1] = corrupted[1] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

    struct TCase {
        QString Path;
        QString Message;
    };
    // Three ways a preset can be refused: corrupt data, a two-byte block that does not fit the
    // camera, and a preset for the N90s. The message prefix shows the kind of prompt that was
    // used.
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
    // Cleared so that LoadPreset does not ask to abandon changes; otherwise the empty answer list
    // would give "No" and the refusal message would never be shown.
    rig.Session->SetUnsavedChanges(false);
    for (const TCase &c : cases) {
        rig.Prompts.Shown.clear();
        QVERIFY(!rig.Session->LoadPreset(c.Path));
        QCOMPARE(rig.Prompts.Shown, QStringList{c.Message});
        // Each refusal leaves the edited value 3 in place.
        QCOMPARE(rig.Value(kF100TestBits), 3);
    }
    // A missing file is not turned into a prompt: ECSMPreset comes through to the caller.
    QVERIFY_THROWS_EXCEPTION(ECSMPreset, rig.Session->LoadPreset(dir + QStringLiteral("missing0.hvxpreset")));
    QCOMPARE(rig.Value(kF100TestBits), 3);
}

void TstCameraSetupSession::filmDataSettingWithoutAdapterReverts()
{
    TN90sSetupRig rig(emptyN90s());
    QVERIFY(rig.Session->ImportFromCamera());
    rig.AdapterPresent = false;
    TCSMFunction level = rig.Function(kN90Level);
    // With no adapter the change is put back. This happens in the camera and also in the caller's
    // copy, which both still read 14.
    QCOMPARE(rig.Session->ApplyListValue(level, 5, true), TCameraSetupSession::TApplyResult::Reverted);
    QCOMPARE(rig.Prompts.Shown, QStringList{QStringLiteral("Information: ") + TCameraSetupSession::kNoConnection});
    QCOMPARE(rig.Value(kN90Level), 14);
    QCOMPARE(level.FAsInteger, 14);
    QVERIFY(!rig.Session->UnsavedChanges());
}

void TstCameraSetupSession::filmDataSettingWithFilmsInCamera()
{
    auto camera = std::make_unique<TN90sEmulator>();
    TN90EmuMemory memory;
    memory.Level = 14;
    // A camera that already holds a film refuses a level change and reports kFilmDataHeld.
    memory.Films.append(n90emu::SampleFilm(7, 3, 14));
    camera->StoreFilms(memory);
    TN90sSetupRig rig(std::move(camera));
    QVERIFY(rig.Session->ImportFromCamera());
    TCSMFunction level = rig.Function(kN90Level);
    const int before = level.FAsInteger;
    // Picks a target that differs from the current level, so the request is a real change.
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
    QVERIFY(rig.Session->ImportFromCamera());
    QCOMPARE(rig.Value(kN90TestField), 2);
    QVERIFY(!rig.Session->UnsavedChanges());
}

void TstCameraSetupSession::adapterMissingAndFailedExport()
{
    TN90sSetupRig rig(emptyN90s());
    rig.AdapterPresent = false;
    // The adapter check fails before any contact with the camera, and import and export each
    // report kAdapterMissing.
    QVERIFY(!rig.Session->ImportFromCamera());
    QVERIFY(!rig.Session->ExportToCamera());
    const QString adapter = QStringLiteral("Error: ") + TCameraSetupSession::kAdapterMissing;
    QCOMPARE(rig.Prompts.Shown, (QStringList{adapter, adapter}));

    rig.AdapterPresent = true;
    rig.Prompts.Shown.clear();
    TEmulatorFaults faults;
    // The emulator drops the connection before sending any byte back, so the camera never answers.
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
    // "12a" is not an integer, so the session refuses it with kBadIntText before it reaches the
    // driver.
    QVERIFY(!rig.Session->ApplyTextValue(number, QStringLiteral("12a")));
    QCOMPARE(rig.Prompts.Shown, QStringList{QStringLiteral("Information: ") + TCameraSetupSession::kBadIntText});
    QVERIFY(!rig.Session->ApplyTextValue(number, QStringLiteral("99999"))); // the driver refuses it
    QCOMPARE(rig.Value(kN90Number), 1234);
    // After both refusals the caller's copy still holds the value that was read.
    QCOMPARE(number.FAsInteger, 1234);
    QVERIFY(!rig.Session->UnsavedChanges());

    // This function was only initialised and never read from the camera, so applying text to it
    // throws ECameraSetup instead of prompting.
    TCSMFunction none = TCSMFunction::Init(kN90Number);
    QVERIFY_THROWS_EXCEPTION(ECameraSetup, rig.Session->ApplyTextValue(none, QStringLiteral("1")));
}

void TstCameraSetupSession::presetNamesAndOverwrite()
{
    TF100SetupRig rig(emptyF100());
    // The encoded block is taken without an import; it is only used as the payload of the presets.
    const QString data = rig.Session->EncodedBlock();
    const QString first = rig.Session->AddPreset(QStringLiteral("Sports"), QStringLiteral("one"), data);
    const QString second = rig.Session->AddPreset(QStringLiteral("SPORTS!"), QString(), data);
    // A name that differs only in case and a '!' still gets its own file, sports_0, next to the
    // first one's sports0.
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("sports_0.hvxpreset"));
    // An empty description is left out of the file, both in a blank preset and in the saved second
    // file.
    QVERIFY(!TCSMPresetData().ToBytes().contains("description"));
    QFile secondFile(second);
    QVERIFY(secondFile.open(QIODevice::ReadOnly));
    QVERIFY(!secondFile.readAll().contains("description"));

    QList<TCSMPresetEntry> list = ListPresets(rig.Session->PresetDir(), QStringLiteral("F100"));
    // The lookup ignores case and the surrounding spaces, so " sports " finds the first preset and
    // not "SPORTS!". An unknown name gives an empty string.
    QCOMPARE(TCameraSetupSession::FindPresetFile(list, QStringLiteral(" sports ")), first);
    QCOMPARE(TCameraSetupSession::FindPresetFile(list, QStringLiteral("Default")), QString());

    // Adding "Sports" again over the first one reuses its file.
    const QString again = rig.Session->AddPreset(QStringLiteral("Sports"), QStringLiteral("two"), data, first);
    QCOMPARE(again, first);
    // Renaming the second to the first's name replaces the first.
    rig.Session->EditPreset(second, QStringLiteral("sports"), QStringLiteral("renamed"), first);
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
    // A bank-aware F100 on the same port; the session takes ownership, and the raw pointer stays
    // for reading Loads and setting LoadWorks.
    auto owned = std::make_unique<TBankF100>(rig.Port.get());
    TBankF100 *camera = owned.get();
    rig.Session->SetCamera(std::move(owned));
    QVERIFY(rig.Session->ImportFromCamera());
    QCOMPARE(camera->Loads, 1);

    // With unsaved edits the switch asks first; "No" changes nothing.
    TCSMFunction detailed = rig.Function(kF100Detailed);
    rig.Session->ApplySwitch(detailed, false);
    TCSMFunction bank = rig.Function(kF100TestBits);
    // The checkbox edit is still unsaved, so the bank switch asks first. The empty answer list
    // means no, and neither the bits nor the load count change.
    QCOMPARE(rig.Session->ApplyListValue(bank, 3, true), TCameraSetupSession::TApplyResult::Reverted);
    QCOMPARE(rig.Prompts.Shown, QStringList{QStringLiteral("Warning? ") + TCameraSetupSession::kAbandonChanges});
    QCOMPARE(rig.Value(kF100TestBits), 0);
    QCOMPARE(camera->Loads, 1);

    // "Yes": written, then the camera's settings of that bank are read.
    rig.Prompts.YesNoAnswers = {true};
    // After "Yes" the new bank is written and the settings are loaded again, which also drops the
    // checkbox edit, so nothing is left unsaved.
    QCOMPARE(rig.Session->ApplyListValue(bank, 3, true), TCameraSetupSession::TApplyResult::Written);
    QCOMPARE(camera->Loads, 2);
    QVERIFY(!rig.Session->UnsavedChanges());

    // A reload that fails puts the previous value back.
    rig.Prompts.Shown.clear();
    // The next reload fails inside TBankF100 without touching the emulator.
    camera->LoadWorks = false;
    bank = rig.Function(kF100TestBits);
    const int before = bank.FAsInteger;
    // The target again differs from the current value, so the bank change is real and the failed
    // reload has something to put back.
    QCOMPARE(rig.Session->ApplyListValue(bank, before == 2 ? 1 : 2, true),
             TCameraSetupSession::TApplyResult::Reverted);
    QCOMPARE(rig.Prompts.Shown, QStringList{QStringLiteral("Information: ") + TCameraSetupSession::kNoConnection});
    QCOMPARE(rig.Value(kF100TestBits), before);
    QCOMPARE(bank.FAsInteger, before);
}

// Runs the test slots with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TstCameraSetupSession)
#include "tst_camera_setup_session.moc"
