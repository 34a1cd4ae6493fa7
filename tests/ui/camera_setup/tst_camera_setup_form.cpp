// The camera setup window against the N90s, F100 and EOS-1V emulators:
// lists, value controls of every kind the catalogue rows here use, list
// choices applied, film-data refusals, date clamping, the preset callout,
// closing with unsaved changes, what the toolbar commits first, and the
// confirmations and refusals of import and export.

#include "cameras/drivers/f100/camera_f100.h"
#include "cameras/drivers/f100/f100_emulator.h"
#include "cameras/camera_class_list.h"
#include "cameras/drivers/n90/camera_n90s.h"
#include "cameras/drivers/n90/n90_emulator.h"
#include "cameras/drivers/eos1v/camera_1v.h"
#include "cameras/drivers/eos1v/eos1v_emulator.h"
#include "app/camera_setup/camera_setup_session.h"
#include "emulators/virtual_port.h"
#include "link/serial_port.h"
#include "support/csm_test_catalogue.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/camera_setup/camera_setup_form.h"
#include "ui/camera_setup/csm_preset_form.h"
#include "ui/camera_setup/csm_value_controls.h"
#include "ui/controls/ani_callout.h"
#include "ui/controls/ani_rectangle.h"
#include "ui/controls/image_button.h"
#include "ui/controls/scroll_list_box.h"
#include "ui/controls/ux_ani.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// The N90s function behind the DL entry, as a CSM data address; listChoiceAppliedAndExported
// compares its value with the emulator's Level() & 0x1F.
constexpr int32_t kN90Level = int32_t(0xFD400005u);
// The tests read these fields back from the emulator's block: f100(0x03000000) loads this one as 3
// and the export check takes (block >> 24) & 3, so it is two bits from bit 24. Likewise the parent
// is bit 12 (0x00001000 is "on") and the sub number is three bits from bit 16.
constexpr int32_t kF100Range = TCamera_F100::CSMAddress(2, 24, false);
constexpr int32_t kF100Parent = TCamera_F100::CSMAddress(1, 12, false);
constexpr int32_t kF100Sub = TCamera_F100::CSMAddress(3, 16, false);
constexpr int32_t kF100SubList = TCamera_F100::CSMAddress(2, 20, false);

// SQL run into the test catalogue; each %N takes one of the addresses above, so every added
// function reads and writes a known field of the emulator's block. Group 2099 holds only T1, and
// P1 with its two children goes into the existing group 2001.
QStringList extraRows()
{
    return {
        // F100: an int_list 1..3 (default 2) in a group of its own.
        QStringLiteral("INSERT INTO fgroups (id,camera_type_id,name,sort_order) VALUES (2099,20,'Test',9)"),
        QStringLiteral("INSERT INTO functions (id,fgroup_id,code,description,sort_order,data_int,display_as,"
                       "value_int_min,value_int_max,value_int_default,value_display_format,prompt) VALUES "
                       "(20096,2099,'T1','Test range',1,%1,'int_list',1,3,2,'%d','Pick one')")
            .arg(kF100Range),
        // F100: a checkbox_parent with a text and a dropdown_def under it.
        QStringLiteral("INSERT INTO functions (id,fgroup_id,parent_function_id,code,description,sort_order,data_int,"
                       "display_as,prompt,value_int_min,value_int_max,value_check_regexp) VALUES "
                       "(20097,2001,NULL,'P1','Parent switch',5,%1,'checkbox_parent','Enabled',NULL,NULL,NULL),"
                       "(20098,2001,20097,'P1a','Sub number',1,%2,'text','Number',1,5,'^[0-9]+$'),"
                       "(20099,2001,20097,'P1b','Sub choice',2,%3,'dropdown_def','Choice',NULL,NULL,NULL)")
            .arg(kF100Parent)
            .arg(kF100Sub)
            .arg(kF100SubList),
        QStringLiteral("INSERT INTO fvalues (id,function_id,name,data_int,is_default) VALUES "
                       "(2099001,20099,'Low',0,0),(2099002,20099,'High',1,1)"),
    };
}

// F100: an int_list 1..3 whose value list also holds a switch and a text
// field of its own sub-functions.
constexpr int32_t kF100Listed = TCamera_F100::CSMAddress(2, 4, false);
constexpr int32_t kF100ListedFlag = TCamera_F100::CSMAddress(1, 8, false);
constexpr int32_t kF100ListedCount = TCamera_F100::CSMAddress(3, 0, false);

// T2 has no prompt, so its value list is the entries 1, 2 and 3 followed by the rows of its two
// sub-functions. With f100(0x133) the fields read back as count 3 (bits 0 to 2), list value 3
// (bits 4 and 5) and flag 1 (bit 8).
QStringList listWithControlRows()
{
    return {
        QStringLiteral("INSERT INTO functions (id,fgroup_id,parent_function_id,code,description,sort_order,data_int,"
                       "display_as,value_int_min,value_int_max,prompt,value_check_regexp) VALUES "
                       "(20090,2099,NULL,'T2','Test range with controls',2,%1,'int_list',1,3,NULL,NULL),"
                       "(20091,2099,20090,'T2a','Flag',1,%2,'checkbox',NULL,NULL,'Flag',NULL),"
                       "(20092,2099,20090,'T2b','Count',2,%3,'text',0,7,'Count','^[0-9]$')")
            .arg(kF100Listed)
            .arg(kF100ListedFlag)
            .arg(kF100ListedCount),
    };
}

// The emulated line, which can also report that the user may not open it.
class TTestLinePort : public TVirtualSerialPort {
public:
    using TVirtualSerialPort::TVirtualSerialPort;
    // Empty until a test sets it; the "denied" rows of importAndExportConfirmed expect this text,
    // rather than the missing-adapter message, in the prompt.
    QString Refusal;
    QString OpenFailureMessage() const override { return Refusal; }
};

// Builds a setup window on a virtual port carrying the given emulator, with a camera of the given
// class created by the window's own session. Form is the last member, so it is destroyed before
// the port and the catalogue it was given.
struct TFormRig {
    TestDataDir Data;
    TTestCSMCatalogue Catalogue;
    TScriptedPrompts Prompts;
    TCameraClassList Classes;
    std::unique_ptr<TTestLinePort> Port;
    // Read by the window's lambda at each call, so a test can take the adapter away after
    // construction.
    bool AdapterPresent = true;
    std::unique_ptr<TCameraSetupForm> Form;

    TFormRig(std::unique_ptr<TCameraEmulator> Emulator, const TCameraClass &Class, const QStringList &MoreRows = {})
        : Catalogue(extraRows() + MoreRows)
    {
        // The port is opened under the same name before the window exists.
        Port = std::make_unique<TTestLinePort>(std::move(Emulator), QStringLiteral("sim:test"));
        Port->Open(QStringLiteral("sim:test"));
        Form = std::make_unique<TCameraSetupForm>(Catalogue.Catalogue(), Classes, Port.get(), Prompts,
                                                  [this](bool) { return AdapterPresent; }, nullptr);
        // Without this the window holds no camera; the camera comes from the window's session, so
        // the session and the window agree on it.
        Form->SetCamera(Form->Session().CreateCamera(Class));
    }

    // Row 0 of the groups is All Functions, so every listed function can be found. The match is on
    // "Code: ", so "P1" does not match "P1a: ". With no match the current row stays as it was;
    // with several, the last one wins.
    void SelectFunction(const QString &Code)
    {
        Form->lbGroups->setCurrentRow(0); // All Functions
        for (int i = 0; i < Form->lbFunctions->count(); ++i)
            if (Form->lbFunctions->item(i)->text().startsWith(Code + QStringLiteral(": ")))
                Form->lbFunctions->setCurrentRow(i);
    }
    // Null for rows whose widget is not a list entry, such as T1's prompt label in row 0.
    TCSMListBoxItem *Entry(int Row) const
    {
        return qobject_cast<TCSMListBoxItem *>(Form->lbValues->itemWidget(Form->lbValues->item(Row)));
    }
    // Reads from the window's camera object, not from the emulator, so it shows what the window
    // applied before any export: listChoiceAppliedAndExported sees 5 here while the session still
    // has unsaved changes.
    int Value(int32_t DataInt) const
    {
        TCSMFunction f = TCSMFunction::Init(DataInt);
        Form->Camera()->ReadCSMFunction(f);
        return f.FAsInteger;
    }
    // Shown as the main window shows it with a loaded camera, and active,
    // so that its fields can hold the focus.
    bool Show()
    {
        Form->PrepareForShowing(true);
        Form->show();
        // False if the window did not become active in time; callers wrap it in QVERIFY.
        return QTest::qWaitForWindowActive(Form.get());
    }
    // Types into the function's text field, which keeps the focus.
    TCSMEdit *TypeInto(const QString &Text)
    {
        // The first text field under the value list; the tests that use it show a function whose
        // list holds a single field.
        auto *edit = Form->lbValues->findChild<TCSMEdit *>();
        if (!edit)
            return nullptr;
        // The list places its rows' controls when it lays itself out.
        if (!QTest::qWaitFor([edit] { return edit->isVisible(); }))
            return nullptr;
        edit->setFocus();
        // Selecting everything first makes the keys replace the field's text, as with "4" typed
        // over "2".
        edit->selectAll();
        QTest::keyClicks(edit, Text);
        return edit;
    }
    // A real mouse click, so the button's own press handling runs, not only its slot.
    void Click(QWidget *Button) { QTest::mouseClick(Button, Qt::LeftButton); }
};

// Empty film memory and level 14; filmDataChoiceWithoutAdapterReverts expects the 14 to survive a
// refused change.
std::unique_ptr<TN90sEmulator> n90s()
{
    auto camera = std::make_unique<TN90sEmulator>();
    camera->StoreFilms(TN90EmuMemory{});
    camera->SetLevel(14);
    return camera;
}

// The block sets the starting values of the test functions through the bit fields above.
std::unique_ptr<TF100Emulator> f100(uint32_t Block)
{
    auto camera = TF100Emulator::FromSpec(QStringLiteral("none"));
    camera->SetCSMBlock(Block);
    return camera;
}

} // namespace

class TstCameraSetupForm : public QObject {
    Q_OBJECT

private slots:
    void listsFollowTheCatalogue();
    void intListExampleAndNoSpuriousWrite();
    void listChoiceAppliedAndExported();
    void filmDataChoiceWithoutAdapterReverts();
    void textFieldValidation();
    void dateClampedToTheCameraRange_data();
    void dateClampedToTheCameraRange();
    void checkboxParentDimsOtherEntries();
    void presetCallout();
    void closingWithUnsavedChanges();
    void cameraTypeChoice();
    void onlyListEntriesApplyValues_data();
    void onlyListEntriesApplyValues();
    void choiceKeptWhenMovingOntoAControlRow();
    void typedValueCommittedBeforeTheAction_data();
    void typedValueCommittedBeforeTheAction();
    void pendingChoiceExported();
    void destroyedWithATypedValueInFocus();
    void importAndExportConfirmed_data();
    void importAndExportConfirmed();
    void filmDataRefusalsShown_data();
    void filmDataRefusalsShown();
};

void TstCameraSetupForm::listsFollowTheCatalogue()
{
    TFormRig rig(f100(0), CameraClassOf<TCamera_F100>());
    // Checked first, so a failing SQL row is reported by its own message instead of by later
    // counts.
    QVERIFY2(rig.Catalogue.Error().isEmpty(), qPrintable(rig.Catalogue.Error()));
    // Row 2 is group 2099, which holds only T1, as checked below.
    QCOMPARE(rig.Form->lbGroups->count(), 3);
    QCOMPARE(rig.Form->lbGroups->item(0)->text(), QStringLiteral("All Functions"));
    QCOMPARE(rig.Form->lbFunctions->count(), 3);
    // The window chooses the first function itself, so the description box is filled without any
    // selection by the test.
    QCOMPARE(rig.Form->lbFunctions->currentRow(), 0); // the first is chosen at once
    QCOMPARE(rig.Form->lbFunctions->item(0)->text(), QStringLiteral("SD1: Record detailed shooting data"));
    QCOMPARE(rig.Form->lbFunctions->item(1)->text(), QStringLiteral("T1: Test range"));
    QVERIFY(!rig.Form->moFunctionDescription->toPlainText().isEmpty());
    rig.Form->lbGroups->setCurrentRow(2);
    QCOMPARE(rig.Form->lbFunctions->count(), 1);
    QCOMPARE(rig.Form->lbFunctions->item(0)->text(), QStringLiteral("T1: Test range"));
}

void TstCameraSetupForm::intListExampleAndNoSpuriousWrite()
{
    // 0x03000000 puts 3 into the two bits from bit 24.
    TFormRig rig(f100(0x03000000), CameraClassOf<TCamera_F100>()); // range value 3
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.SelectFunction(QStringLiteral("T1"));
    QListWidget *values = rig.Form->lbValues;
    // Row 0 is the prompt, so value n sits in row n and the current row 3 is the loaded value 3.
    QCOMPARE(values->count(), 4); // the prompt, then 1, 2, 3
    QCOMPARE(qobject_cast<QLabel *>(values->itemWidget(values->item(0)))->text(), QStringLiteral("Pick one"));
    // The prompt row cannot be selected.
    QCOMPARE(values->item(0)->flags() & Qt::ItemIsSelectable, Qt::ItemFlags());
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(rig.Entry(i)->Label()->text(), QString::number(i));
        // Only the default value, 2, carries the lbDefault label.
        QCOMPARE(rig.Entry(i)->findChild<QLabel *>(QStringLiteral("lbDefault")) != nullptr, i == 2);
    }
    QCOMPARE(values->currentRow(), 3);
    // Showing the value is no edit.
    QVERIFY(!rig.Form->ApplySettingsTimer()->isActive());
    QVERIFY(!rig.Form->Session().UnsavedChanges());

    // A choice is applied 200 ms later.
    values->setCurrentRow(1);
    // The delay has started and nothing is written yet; QTRY waits until it has run out, after
    // which 1 is stored and the session holds unsaved changes.
    QVERIFY(rig.Form->ApplySettingsTimer()->isActive());
    QTRY_VERIFY(!rig.Form->ApplySettingsTimer()->isActive());
    QCOMPARE(rig.Value(kF100Range), 1);
    QVERIFY(rig.Form->Session().UnsavedChanges());
}

void TstCameraSetupForm::listChoiceAppliedAndExported()
{
    auto emulator = n90s();
    // Kept so the test can read the emulator after the rig has taken ownership of it.
    TN90sEmulator *camera = emulator.get();
    TFormRig rig(std::move(emulator), CameraClassOf<TCamera_N90s>());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.SelectFunction(QStringLiteral("DL"));
    // The loaded value shows as "N", and the entry in row 1 is the default.
    QCOMPARE(rig.Entry(rig.Form->lbValues->currentRow())->Label()->text(), QStringLiteral("N"));
    QCOMPARE(rig.Entry(1)->findChild<QLabel *>(QStringLiteral("lbDefault")) != nullptr, true);
    rig.Form->lbValues->setCurrentRow(0);
    // Applied at once instead of waiting for the delay.
    rig.Form->ApplySelectedListValue();
    // The choice in row 0 is value 5 of the level function, and the value's own description is
    // shown.
    QCOMPARE(rig.Value(kN90Level), 5);
    QCOMPARE(rig.Form->moValueDescription->toPlainText(), QStringLiteral("Shutter speed and aperture."));

    // Export writes the block: unsaved changes are cleared, the emulator's low five bits become 5,
    // and no prompt appears.
    rig.Form->ExportToCamera();
    QVERIFY(!rig.Form->Session().UnsavedChanges());
    QCOMPARE(camera->Level() & 0x1F, 5);
    QVERIFY(rig.Prompts.Shown.isEmpty());
}

void TstCameraSetupForm::filmDataChoiceWithoutAdapterReverts()
{
    TFormRig rig(n90s(), CameraClassOf<TCamera_N90s>());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.SelectFunction(QStringLiteral("DL"));
    // The target is row 1 when the held row is 0 and row 0 otherwise, so it always differs from
    // the held row.
    const int held = rig.Form->lbValues->currentRow();
    rig.AdapterPresent = false;
    rig.Form->lbValues->setCurrentRow(held == 0 ? 1 : 0);
    rig.Form->ApplySelectedListValue();
    // Without an adapter the choice is refused with one notice; the list returns to the held row,
    // the value stays 14 and nothing counts as unsaved.
    QCOMPARE(rig.Prompts.Shown.size(), 1);
    QVERIFY(rig.Prompts.Shown[0].startsWith(QStringLiteral("Information: Modifying this setting requires")));
    QCOMPARE(rig.Form->lbValues->currentRow(), held);
    QCOMPARE(rig.Value(kN90Level), 14);
    QVERIFY(!rig.Form->Session().UnsavedChanges());
}

void TstCameraSetupForm::textFieldValidation()
{
    // Bit 12 turns the parent on and leaves the sub number, three bits from bit 16, at 0.
    TFormRig rig(f100(0x00001000), CameraClassOf<TCamera_F100>()); // parent on, sub number 0
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.SelectFunction(QStringLiteral("P1"));
    // Row 1 is P1a's text field, enabled because the parent is on.
    auto *edit = rig.Entry(1)->findChild<TCSMEdit *>();
    QVERIFY(edit);
    QVERIFY(edit->isEnabled());
    struct TCase {
        QString Text;
        bool Valid;
        int Stored;
    };
    // The cases run in order on one field, so a refused text leaves the last stored value: "7" is
    // above the maximum 5, "abc" and the empty text fail the regexp, and all of them keep 3. " 5 "
    // passes once trimmed and stores 5, after which the field shows "5".
    for (const TCase &c : {TCase{QStringLiteral("3"), true, 3}, TCase{QStringLiteral("7"), false, 3},
                           TCase{QStringLiteral("abc"), false, 3}, TCase{QString(), false, 3},
                           TCase{QStringLiteral(" 5 "), true, 5}}) {
        edit->setText(c.Text);
        // setText emits no textEdited, so the signal is emitted here to run the validation that
        // sets the highlight.
        emit edit->textEdited(c.Text);
        QCOMPARE(edit->Highlighted(), !c.Valid);
        // Marked modified, as a user's typing would leave it, before editingFinished asks the
        // window to commit.
        edit->setModified(true);
        emit edit->editingFinished();
        QCOMPARE(rig.Value(kF100Sub), c.Stored);
    }
    QCOMPARE(edit->text(), QStringLiteral("5"));
    QVERIFY(rig.Prompts.Shown.isEmpty());
}

void TstCameraSetupForm::dateClampedToTheCameraRange_data()
{
    QTest::addColumn<QDate>("typed");
    // The camera holds 2000-01-01 to 2099-12-31; the first two rows clamp up to the first day and
    // the last row down to the last day.
    QTest::addColumn<QDate>("shown"); // in the field and written
    QTest::newRow("before the first day") << QDate(1999, 12, 31) << QDate(2000, 1, 1);
    QTest::newRow("long before") << QDate(1980, 6, 15) << QDate(2000, 1, 1);
    QTest::newRow("first day") << QDate(2000, 1, 1) << QDate(2000, 1, 1);
    QTest::newRow("inside") << QDate(2024, 2, 29) << QDate(2024, 2, 29);
    QTest::newRow("last day") << QDate(2099, 12, 31) << QDate(2099, 12, 31);
    QTest::newRow("after the last day") << QDate(2100, 1, 1) << QDate(2099, 12, 31);
}

// The EOS-1V clock holds a two-digit year: a date typed outside 2000-2099
// becomes the nearest day it can hold, written with the time of day kept,
// and that is what reaches the camera.
void TstCameraSetupForm::dateClampedToTheCameraRange()
{
    QFETCH(QDate, typed);
    QFETCH(QDate, shown);
    auto emulator = std::make_unique<T1VEmulator>();
    T1VEmulator *camera = emulator.get();
    // A time of day is set, so the test can check that clamping the date keeps 07:08:09.
    camera->SetClock(QDateTime(QDate(2010, 5, 6), QTime(7, 8, 9)));
    TFormRig rig(std::move(emulator), CameraClassOf<TCamera_1V>());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.SelectFunction(QStringLiteral("CLK"));
    auto *date = rig.Form->lbValues->findChild<QDateEdit *>(QStringLiteral("deValue"));
    QVERIFY(date);
    QCOMPARE(date->date(), QDate(2010, 5, 6));

    // The field clamps at once, before any export.
    date->setDate(typed);
    QCOMPARE(date->date(), shown);
    auto *driver = dynamic_cast<TCamera_1V *>(rig.Form->Camera());
    QVERIFY(driver);
    // The driver holds the clamped date with the loaded time of day until the export sends it.
    QCOMPARE(driver->NewCameraTime(), QDateTime(shown, QTime(7, 8, 9)));

    rig.Form->ExportToCamera();
    QVERIFY(rig.Prompts.Shown.isEmpty());
    QCOMPARE(camera->Clock(), QDateTime(shown, QTime(7, 8, 9)));
}

void TstCameraSetupForm::checkboxParentDimsOtherEntries()
{
    // Block 0 leaves the parent off.
    TFormRig rig(f100(0), CameraClassOf<TCamera_F100>()); // parent off
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.SelectFunction(QStringLiteral("P1"));
    QListWidget *values = rig.Form->lbValues;
    // Row 0 is the parent's switch, row 1 the text field and row 2 the drop-down.
    QCOMPARE(values->count(), 3);
    auto *toggle = rig.Entry(0)->findChild<QCheckBox *>(QStringLiteral("swValue"));
    QVERIFY(toggle && !toggle->isChecked());
    auto *choice = rig.Entry(2)->findChild<QComboBox *>();
    // The default value, 'High' with is_default 1, carries the " *" mark.
    QCOMPARE(choice->itemText(1), QStringLiteral("High *"));
    // Under a parent that is off the sub-functions start dimmed.
    for (int i = 1; i < 3; ++i) {
        QVERIFY(!rig.Entry(i)->isEnabled());
        QCOMPARE(TUXAni::AnimatorOf(rig.Entry(i))->Opacity(), 0.4);
    }
    // The switch writes its value at once, with no delay, and turns its sub-functions back to
    // enabled at full opacity.
    toggle->setChecked(true);
    QCOMPARE(rig.Value(kF100Parent), 1);
    for (int i = 1; i < 3; ++i) {
        QVERIFY(rig.Entry(i)->isEnabled());
        QCOMPARE(TUXAni::AnimatorOf(rig.Entry(i))->Opacity(), 1.0);
    }
    QVERIFY(rig.Entry(0)->isEnabled());
    toggle->setChecked(false);
    QCOMPARE(rig.Value(kF100Parent), 0);
    QVERIFY(!rig.Entry(1)->isEnabled());
    // Once the switch is off again, its own label is dimmed to 0.4 as well.
    QCOMPARE(TUXAni::AnimatorOf(rig.Entry(0)->Label())->Opacity(), 0.4);
    // The drop-down writes its choice.
    choice->setCurrentIndex(1);
    // Index 1 is 'High', whose data_int is 1.
    QCOMPARE(rig.Value(kF100SubList), 1);
}

void TstCameraSetupForm::presetCallout()
{
    // Bit 12 on, so a preset saved now differs from Default, which loads the parent as 0.
    TFormRig rig(f100(0x00001000), CameraClassOf<TCamera_F100>());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.Form->show();
    QString typedName = QStringLiteral("Sports");
    // Replaces the modal run of the name dialog: it types the name, accepts, and returns the
    // result the window would otherwise wait for.
    rig.Form->ExecPresetForm = [&](TCSMPresetForm &Form) {
        Form.ebPresetName->setText(typedName);
        Form.accept();
        return Form.result();
    };

    // Save mode opens the callout with Default as its only entry.
    rig.Form->OpenPresets(TPresetUse::Save);
    QVERIFY(rig.Form->crPresets->IsChecked());
    QListWidget *list = rig.Form->lbPresets;
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->flags() & Qt::ItemIsSelectable, Qt::ItemFlags()); // Default cannot be chosen
    QVERIFY(rig.Form->bbAddPreset->isVisible());
    // Saving "Sports" adds the file sports0.hvxpreset and selects it; the lookup by name finds it
    // under "SPORTS" as well.
    rig.Form->AddEditPreset(true);
    QCOMPARE(list->count(), 2);
    QCOMPARE(QFileInfo(list->item(1)->data(Qt::UserRole).toString()).fileName(), QStringLiteral("sports0.hvxpreset"));
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(rig.Form->FindPresetFileByPresetName(QStringLiteral("SPORTS")), list->item(1)->data(Qt::UserRole).toString());

    // Adding the same name again asks; "Yes" replaces the file in place.
    rig.Prompts.YesNoAnswers = {true};
    rig.Form->AddEditPreset(true);
    QCOMPARE(rig.Prompts.Shown.last(),
             QStringLiteral("Information? A preset with this name already exists. Do you want to overwrite it?"));
    QCOMPARE(list->count(), 2);

    // The Load button switches the mode without closing; Default resets.
    rig.Form->OpenPresets(TPresetUse::Load);
    QVERIFY(rig.Form->crPresets->IsChecked());
    QCOMPARE(rig.Form->PresetUse(), TPresetUse::Load);
    QVERIFY(!rig.Form->bbAddPreset->isVisible());
    // Default offers Use but no Delete.
    list->setCurrentRow(0);
    QVERIFY(rig.Form->bbUsePreset->isVisible());
    QVERIFY(!rig.Form->bbDeletePreset->isVisible());
    rig.Form->UsePreset();
    QCOMPARE(rig.Value(kF100Parent), 0);

    // The saved preset brings the parent switch back on.
    rig.Form->OpenPresets(TPresetUse::Load);
    // Row 1 is the preset saved with the parent on.
    list->setCurrentRow(1);
    rig.Form->UsePreset();
    QCOMPARE(rig.Value(kF100Parent), 1);

    // Delete asks first.
    rig.Form->OpenPresets(TPresetUse::Load);
    list->setCurrentRow(1);
    // Delete asks first; with Yes the list is back to Default alone.
    rig.Prompts.YesNoAnswers = {true};
    rig.Form->DeletePreset();
    QCOMPARE(list->count(), 1);
    rig.Form->hide();
}

void TstCameraSetupForm::closingWithUnsavedChanges()
{
    TFormRig rig(n90s(), CameraClassOf<TCamera_N90s>());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.Form->show();
    rig.SelectFunction(QStringLiteral("DL"));
    rig.Form->lbValues->setCurrentRow(0);
    rig.Form->ApplySelectedListValue();
    QVERIFY(rig.Form->Session().UnsavedChanges());

    // No answer is queued for this first close, which the scripted prompts take as No.
    rig.Form->close(); // "No": stays open with its state
    // Lets any queued handling of the close run before visibility is checked.
    QCoreApplication::processEvents();
    QVERIFY(rig.Form->isVisible());
    QCOMPARE(rig.Value(kN90Level), 5);
    rig.Prompts.YesNoAnswers = {true};
    rig.Form->close();
    QVERIFY(!rig.Form->isVisible());
    // One abandon question for each of the two closes.
    QCOMPARE(rig.Prompts.Shown.size(), 2);
}

void TstCameraSetupForm::cameraTypeChoice()
{
    TFormRig rig(n90s(), CameraClassOf<TCamera_N90s>());
    // Kept to see whether a type choice replaces the camera object.
    TCameraBase *before = rig.Form->Camera();
    rig.Form->ChooseCameraType(QStringLiteral("N90s")); // same type: the object stays
    QCOMPARE(rig.Form->Camera(), before);
    // The F6 choice keeps the current camera and shows one notice that its functions are set on
    // the camera itself.
    rig.Form->ChooseCameraType(QStringLiteral("F6"));
    QCOMPARE(rig.Form->Camera(), before);
    QCOMPARE(rig.Prompts.Shown.size(), 1);
    QVERIFY(rig.Prompts.Shown[0].endsWith(QStringLiteral(
        " custom functions can only be set on the camera itself. Please see your camera user manual for details.")));
    // F100 replaces the camera, and the chooser button shows the new name.
    rig.Form->ChooseCameraType(QStringLiteral("F100"));
    QCOMPARE(rig.Form->Camera()->CameraClass().GetCameraTypeTag(), QStringLiteral("F100"));
    QCOMPARE(rig.Form->bbChooseCamera->text(), QStringLiteral("Nikon F100"));
    // An empty tag clears the camera; shown without a camera, the window turns to preset
    // management and Load preset is disabled.
    rig.Form->ChooseCameraType(QString());
    QVERIFY(!rig.Form->Camera());
    rig.Form->PrepareForShowing(false);
    QCOMPARE(rig.Form->windowTitle(), QStringLiteral("Camera Preset Management"));
    QCOMPARE(rig.Form->lbChooseCameraHeader->text(),
             QStringLiteral("Camera not connected. Select an icon to manage camera presets:"));
    QVERIFY(!rig.Form->bbLoadPreset->isEnabled());
}

void TstCameraSetupForm::onlyListEntriesApplyValues_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::addColumn<int>("row"); // 3: the switch, 4: the text field
    QTest::newRow("arrow onto the switch") << true << 3;
    QTest::newRow("arrow onto the text field") << true << 4;
    QTest::newRow("click beside the switch") << false << 3;
    QTest::newRow("click beside the text field") << false << 4;
}

// Rows that hold a control are no choices of the list: moving onto one
// writes nothing, neither to its own function nor to the list's.
void TstCameraSetupForm::onlyListEntriesApplyValues()
{
    QFETCH(bool, byKeyboard);
    QFETCH(int, row);
    // List value 3, switch on, count 3.
    TFormRig rig(f100(0x133), CameraClassOf<TCamera_F100>(), listWithControlRows());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    // Shown and active, because the keys and clicks need a real window.
    QVERIFY(rig.Show());
    rig.SelectFunction(QStringLiteral("T2"));
    QListWidget *values = rig.Form->lbValues;
    QCOMPARE(values->count(), 5);
    // No prompt row here, so rows 0 to 2 are the values 1 to 3 and row 2 is the loaded 3.
    QCOMPARE(values->currentRow(), 2);
    if (byKeyboard) {
        values->setFocus();
        // One Down from row 2 reaches the switch row, two reach the text field row.
        for (int i = 2; i < row; ++i)
            QTest::keyClick(values, Qt::Key_Down);
        QCOMPARE(values->currentRow(), row);
    } else {
        const QRect rect = values->visualItemRect(values->item(row));
        // Clicks near the right edge of the row, beside its control instead of on it.
        QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 1, rect.center().y()));
    }
    QTest::qWait(400); // twice the apply delay

    // All three stored values, both controls and the unsaved flag are as loaded, so nothing was
    // written.
    QCOMPARE(rig.Value(kF100Listed), 3);
    QCOMPARE(rig.Value(kF100ListedFlag), 1);
    QCOMPARE(rig.Value(kF100ListedCount), 3);
    QVERIFY(rig.Entry(3)->findChild<QCheckBox *>()->isChecked());
    QCOMPARE(rig.Entry(4)->findChild<TCSMEdit *>()->text(), QStringLiteral("3"));
    QVERIFY(!rig.Form->Session().UnsavedChanges());
    QVERIFY(rig.Prompts.Shown.isEmpty());
}

// A choice followed at once by a click beside the switch is still applied,
// and only to the list's own function.
void TstCameraSetupForm::choiceKeptWhenMovingOntoAControlRow()
{
    TFormRig rig(f100(0x133), CameraClassOf<TCamera_F100>(), listWithControlRows());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    QVERIFY(rig.Show());
    rig.SelectFunction(QStringLiteral("T2"));
    QListWidget *values = rig.Form->lbValues;
    // Clicking value 1 in row 0 starts the apply delay, and the click beside the switch follows
    // before it runs out.
    QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, values->visualItemRect(values->item(0)).center());
    const QRect beside = values->visualItemRect(values->item(3));
    QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, QPoint(beside.right() - 1, beside.center().y()));
    // After the delay the list's function holds 1 while the flag keeps its loaded 1.
    QTRY_VERIFY(!rig.Form->ApplySettingsTimer()->isActive());
    QCOMPARE(rig.Value(kF100Listed), 1);
    QCOMPARE(rig.Value(kF100ListedFlag), 1);
    QVERIFY(rig.Form->Session().UnsavedChanges());
}

void TstCameraSetupForm::typedValueCommittedBeforeTheAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("export") << QStringLiteral("export");
    QTest::newRow("close") << QStringLiteral("close");
    QTest::newRow("import") << QStringLiteral("import");
    QTest::newRow("save preset") << QStringLiteral("save preset");
}

// The toolbar buttons take no focus, so a number typed into a field is still
// in the field when one is clicked: 4 typed over 2.
void TstCameraSetupForm::typedValueCommittedBeforeTheAction()
{
    QFETCH(QString, action);
    // Bit 12 turns the parent on, and 2 sits in the three bits from bit 16.
    auto emulator = f100(0x00021000); // parent on, sub number 2
    TF100Emulator *camera = emulator.get();
    TFormRig rig(std::move(emulator), CameraClassOf<TCamera_F100>());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    QVERIFY(rig.Show());
    rig.SelectFunction(QStringLiteral("P1"));
    TCSMEdit *edit = rig.TypeInto(QStringLiteral("4"));
    QVERIFY(edit && edit->hasFocus());
    // "4" is still only in the field; the camera object still holds 2.
    QCOMPARE(rig.Value(kF100Sub), 2);
    // The recorded form of the yes/no warning about abandoning changes, which close and import
    // expect.
    const QString abandon = QStringLiteral("Warning? ") + TCameraSetupSession::kAbandonChanges;

    if (action == QLatin1String("export")) {
        rig.Click(rig.Form->bbSaveToCamera);
        // The typed 4 is committed before the export writes the block.
        QCOMPARE((camera->CSMBlock() >> 16) & 7u, 4u);
        QVERIFY(!rig.Form->Session().UnsavedChanges());
        QVERIFY(rig.Prompts.Shown.isEmpty());
    } else if (action == QLatin1String("close")) {
        // The typed 4 is committed before the abandon question, so after No the camera object
        // holds it.
        rig.Click(rig.Form->bbClose); // "No": the window and the edit stay
        QCOMPARE(rig.Prompts.Shown, QStringList{abandon});
        QVERIFY(rig.Form->isVisible());
        QCOMPARE(rig.Value(kF100Sub), 4);
    } else if (action == QLatin1String("import")) {
        // Abandoning the typed value: the camera's own value is shown and
        // kept, not overwritten by the field that was removed.
        rig.Prompts.YesNoAnswers = {true};
        // With Yes the typed value is dropped and the camera's 2 is loaded again.
        rig.Click(rig.Form->bbLoadFromCamera);
        QCOMPARE(rig.Prompts.Shown, QStringList{abandon});
        // Lets the window finish rebuilding the value list before its field is read.
        QCoreApplication::processEvents();
        QCOMPARE(rig.Value(kF100Sub), 2);
        QCOMPARE(rig.Entry(1)->findChild<TCSMEdit *>()->text(), QStringLiteral("2"));
        QVERIFY(!rig.Form->Session().UnsavedChanges());
    } else {
        rig.Form->ExecPresetForm = [](TCSMPresetForm &Form) {
            Form.ebPresetName->setText(QStringLiteral("Four"));
            Form.accept();
            return Form.result();
        };
        // Save preset opens the callout in Save mode, and Add runs the scripted dialog that names
        // the preset "Four".
        rig.Click(rig.Form->bbSavePreset);
        rig.Click(rig.Form->bbAddPreset);
        QCOMPARE(rig.Form->lbPresets->count(), 2);
        TCSMPresetData preset;
        preset.LoadFromFile(rig.Form->lbPresets->item(1)->data(Qt::UserRole).toString());
        QByteArray block;
        // The preset's "data" decodes to the 4-byte block; byte 2 holds the same three bits that
        // the export case reads as (CSMBlock() >> 16) & 7.
        QVERIFY(DecodePresetData(preset.Value(QStringLiteral("data")), block));
        QCOMPARE(block.size(), 4);
        QCOMPARE(uint8_t(block[2]) & 7u, 4u);
    }
}

// A list choice still waiting for the apply delay is exported with the rest.
void TstCameraSetupForm::pendingChoiceExported()
{
    // 0x03000000 puts 3 into the two bits from bit 24.
    auto emulator = f100(0x03000000); // range value 3
    TF100Emulator *camera = emulator.get();
    TFormRig rig(std::move(emulator), CameraClassOf<TCamera_F100>());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    QVERIFY(rig.Show());
    rig.SelectFunction(QStringLiteral("T1"));
    QListWidget *values = rig.Form->lbValues;
    // Choosing value 1 starts the apply delay, and the export button is clicked before the delay
    // ends.
    QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, values->visualItemRect(values->item(1)).center());
    QCOMPARE(values->currentRow(), 1);
    rig.Click(rig.Form->bbSaveToCamera);
    // The block that reached the emulator holds the pending 1.
    QCOMPARE((camera->CSMBlock() >> 24) & 3u, 1u);
    QVERIFY(!rig.Form->Session().UnsavedChanges());
    // Waits past the 200 ms delay: the timer applies nothing afterwards and raises no new unsaved
    // change.
    QTest::qWait(300); // nothing applied later either
    QCOMPARE(rig.Value(kF100Range), 1);
    QVERIFY(!rig.Form->Session().UnsavedChanges());
    QVERIFY(rig.Prompts.Shown.isEmpty());
}

// Destroying the window hides it, which takes the focus from the field; the
// window's own handler must not run then (its session is already gone).
// Its own CTest entry runs this under memcheck.
void TstCameraSetupForm::destroyedWithATypedValueInFocus()
{
    // The EOS-1V's ID function shows a single text field, which TypeInto fills.
    TFormRig rig(std::make_unique<T1VEmulator>(), CameraClassOf<TCamera_1V>());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    QVERIFY(rig.Show());
    rig.SelectFunction(QStringLiteral("ID"));
    TCSMEdit *edit = rig.TypeInto(QStringLiteral("5"));
    QVERIFY(edit && edit->hasFocus());
    // Runs after the window's handlers: a handler that ran has taken the edit.
    bool handledByTheWindow = false;
    // Connected after the window's own connections, so this runs after them; a window handler that
    // ran would have cleared the edit's modified flag.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, &handledByTheWindow] {
        handledByTheWindow = !edit->isModified();
    });
    // Destroys the window while the edit still holds the focus and the typed 5.
    rig.Form.reset();
    QVERIFY(!handledByTheWindow);
    QVERIFY(rig.Prompts.Shown.isEmpty());
}

void TstCameraSetupForm::importAndExportConfirmed_data()
{
    QTest::addColumn<bool>("import");
    QTest::addColumn<QString>("adapter"); // "present", "missing", "denied"
    QTest::addColumn<QString>("message"); // empty: none
    // Built the same way as the refusal the test body gives the port, so the two texts match.
    const QString denied = PortPermissionMessage(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("dialout"));
    const QString missing = QStringLiteral("Error: ") + TCameraSetupSession::kAdapterMissing;
    // An empty message means no prompt appears and the overlay starts flying.
    QTest::newRow("import") << true << "present" << QString();
    QTest::newRow("export") << false << "present" << QString();
    QTest::newRow("import without adapter") << true << "missing" << missing;
    QTest::newRow("export without adapter") << false << "missing" << missing;
    QTest::newRow("import, port not permitted") << true << "denied" << QStringLiteral("Error: ") + denied;
    QTest::newRow("export, port not permitted") << false << "denied" << QStringLiteral("Error: ") + denied;
}

// Success flies the overlay between the button and the window; a failure
// says why, and the port's own reason wins over "not connected".
void TstCameraSetupForm::importAndExportConfirmed()
{
    QFETCH(bool, import);
    QFETCH(QString, adapter);
    QFETCH(QString, message);
    TFormRig rig(f100(0x03000000), CameraClassOf<TCamera_F100>());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    QVERIFY(rig.Show());
    // The two overlays are found by their object names; neither moves before a click.
    auto *loader = rig.Form->findChild<TAniRectangle *>(QStringLiteral("AniRectLoader"));
    auto *saver = rig.Form->findChild<TAniRectangle *>(QStringLiteral("AniRectSaveToCamera"));
    QVERIFY(loader && saver);
    QVERIFY(!loader->IsAnimating() && !saver->IsAnimating());
    // The "denied" rows also have no adapter, yet expect the port's refusal, so the refusal wins
    // over the missing-adapter message.
    rig.AdapterPresent = adapter == QLatin1String("present");
    if (adapter == QLatin1String("denied"))
        rig.Port->Refusal = PortPermissionMessage(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("dialout"));
    TImageButton *button = import ? rig.Form->bbLoadFromCamera : rig.Form->bbSaveToCamera;
    TAniRectangle *overlay = import ? loader : saver;
    TAniRectangle *other = import ? saver : loader;
    rig.Click(button);

    // Exactly the expected message, or no prompt at all.
    QCOMPARE(rig.Prompts.Shown, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(overlay->IsAnimating(), message.isEmpty());
    QVERIFY(!other->IsAnimating());
    if (message.isEmpty()) {
        // Import flies from the button over the window, export the other way.
        QTRY_VERIFY(!overlay->IsAnimating());
        // Import ends over rectBackground and export ends on its button.
        const QRect end = import ? overlay->RectOf(rig.Form->rectBackground) : overlay->RectOf(button);
        QCOMPARE(overlay->geometry(), end);
    }
    // The button is enabled again after success and after failure alike.
    QVERIFY(button->isEnabled());
}

void TstCameraSetupForm::filmDataRefusalsShown_data()
{
    QTest::addColumn<bool>("heldBeforeTheChange"); // else film data arrives before the export
    QTest::newRow("switch turned while film data is held") << true;
    QTest::newRow("film data arrives before the export") << false;
}

// An F100 holding film data takes no change of its shooting-data setting;
// the user learns it, and the block keeps what the camera holds.
void TstCameraSetupForm::filmDataRefusalsShown()
{
    QFETCH(bool, heldBeforeTheChange);
    auto emulator = f100(0);
    TF100Emulator *camera = emulator.get();
    // Set before loading, so in the first row the camera already holds film data when the window
    // reads it.
    camera->SetHoldsFilmData(heldBeforeTheChange);
    TFormRig rig(std::move(emulator), CameraClassOf<TCamera_F100>());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    QVERIFY(rig.Show());
    rig.SelectFunction(QStringLiteral("SD1"));
    // The shooting-data setting's function address, which reads 1 after loading from block 0.
    constexpr int32_t detailed = 141;
    QCOMPARE(rig.Value(detailed), 1);
    const QString refusal = QStringLiteral("Information: ") + TCameraSetupSession::kFilmDataHeld;
    // In the first row the click is refused at once with a notice, and after events the switch is
    // checked again with nothing unsaved.
    rig.Entry(0)->findChild<QCheckBox *>()->click();

    if (heldBeforeTheChange) {
        QCOMPARE(rig.Prompts.Shown, QStringList{refusal});
        QCOMPARE(rig.Value(detailed), 1);
        QCoreApplication::processEvents();
        QVERIFY(rig.Entry(0)->findChild<QCheckBox *>()->isChecked());
        QVERIFY(!rig.Form->Session().UnsavedChanges());
        return;
    }
    QVERIFY(rig.Prompts.Shown.isEmpty());
    QCOMPARE(rig.Value(detailed), 0);
    // Film data appears after the change but before the export: the export is refused with the
    // same notice, the camera keeps its setting, the change stays unsaved, and no overlay flies.
    camera->SetHoldsFilmData(true);
    rig.Click(rig.Form->bbSaveToCamera);
    QCOMPARE(rig.Prompts.Shown, QStringList{refusal});
    QVERIFY(camera->ExtendedRecords()); // still the camera's
    QVERIFY(rig.Form->Session().UnsavedChanges());
    QVERIFY(!rig.Form->findChild<TAniRectangle *>(QStringLiteral("AniRectSaveToCamera"))->IsAnimating());
}

QTEST_MAIN(TstCameraSetupForm)
#include "tst_camera_setup_form.moc"
