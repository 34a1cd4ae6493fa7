// The camera setup window against the N90s, F100 and EOS-1V emulators:
// lists, value controls of every kind the catalogue rows here use, list
// choices applied, film-data refusals, date clamping, the preset callout and
// closing with unsaved changes.

#include "cameras/drivers/f100/camera_f100.h"
#include "cameras/drivers/f100/f100_emulator.h"
#include "cameras/camera_class_list.h"
#include "cameras/drivers/n90/camera_n90s.h"
#include "cameras/drivers/n90/n90_emulator.h"
#include "cameras/drivers/eos1v/camera_1v.h"
#include "cameras/drivers/eos1v/eos1v_emulator.h"
#include "emulators/virtual_port.h"
#include "support/csm_test_catalogue.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/camera_setup_form.h"
#include "ui/csm_preset_form.h"
#include "ui/csm_value_controls.h"
#include "ui/ani_callout.h"
#include "ui/image_button.h"
#include "ui/scroll_list_box.h"
#include "ui/ux_ani.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// Read back through rig.Value to see what the DL function wrote on the N90s.
constexpr int32_t kN90Level = int32_t(0xFD400005u);
// These are built with the same CSMAddress calls whose results extraRows writes into data_int, so
// each catalogue row and its read-back address always agree.
constexpr int32_t kF100Range = TCamera_F100::CSMAddress(2, 24, false);
constexpr int32_t kF100Parent = TCamera_F100::CSMAddress(1, 12, false);
constexpr int32_t kF100Sub = TCamera_F100::CSMAddress(3, 16, false);
constexpr int32_t kF100SubList = TCamera_F100::CSMAddress(2, 20, false);

// Adds to the test catalogue the rows the tests need beyond the shipped ones: a separate F100
// group holding T1, and P1 with its two children in group 2001. Of P1b's values, High is marked as
// the default.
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

// The members are destroyed in reverse order of declaration, so Form goes before Port and Prompts,
// which it uses through a raw pointer and a reference.
struct TFormRig {
    TestDataDir Data;
    TTestCSMCatalogue Catalogue{extraRows()};
    TScriptedPrompts Prompts;
    TCameraClassList Classes;
    std::unique_ptr<TVirtualSerialPort> Port;
    // The form's callback reads this flag on every call, so a test can remove the adapter after
    // the form is built.
    bool AdapterPresent = true;
    std::unique_ptr<TCameraSetupForm> Form;

    TFormRig(std::unique_ptr<TCameraEmulator> Emulator, const TCameraClass &Class)
    {
        // The virtual port takes ownership of the emulator and is opened before the form uses it.
        Port = std::make_unique<TVirtualSerialPort>(std::move(Emulator), QStringLiteral("sim:test"));
        Port->Open(QStringLiteral("sim:test"));
        Form = std::make_unique<TCameraSetupForm>(Catalogue.Catalogue(), Classes, Port.get(), Prompts,
                                                  [this](bool) { return AdapterPresent; }, nullptr);
        // The camera object comes from the form's own session, so the session's unsaved-change
        // tracking covers its edits.
        Form->SetCamera(Form->Session().CreateCamera(Class));
    }

    // Switches to "All Functions" so every top-level function is listed. Matching on "Code: "
    // keeps "P1" from matching "P1a: ...". If several rows match, the last one wins; if none
    // match, the selection is unchanged.
    void SelectFunction(const QString &Code)
    {
        Form->lbGroups->setCurrentRow(0); // All Functions
        for (int i = 0; i < Form->lbFunctions->count(); ++i)
            if (Form->lbFunctions->item(i)->text().startsWith(Code + QStringLiteral(": ")))
                Form->lbFunctions->setCurrentRow(i);
    }
    // Returns null for rows that hold another widget type, such as the prompt label of an
    // int_list.
    TCSMListBoxItem *Entry(int Row) const
    {
        return qobject_cast<TCSMListBoxItem *>(Form->lbValues->itemWidget(Form->lbValues->item(Row)));
    }
    // Reads the value from the driver object, not the emulator. It therefore shows what the form
    // wrote, even before any export.
    int Value(int32_t DataInt) const
    {
        TCSMFunction f = TCSMFunction::Init(DataInt);
        Form->Camera()->ReadCSMFunction(f);
        return f.FAsInteger;
    }
};

std::unique_ptr<TN90sEmulator> n90s()
{
    auto camera = std::make_unique<TN90sEmulator>();
    // Empty film memory and level 14. The refusal test expects 14 to survive untouched.
    camera->StoreFilms(TN90EmuMemory{});
    camera->SetLevel(14);
    return camera;
}

std::unique_ptr<TF100Emulator> f100(uint32_t Block)
{
    auto camera = TF100Emulator::FromSpec(QStringLiteral("none"));
    // The tests' own notes give the meaning of the blocks they pass: 0 means the parent is off,
    // 0x00001000 means the parent is on with sub number 0, and 0x03000000 means the range value is
    // 3.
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
};

void TstCameraSetupForm::listsFollowTheCatalogue()
{
    TFormRig rig(f100(0), CameraClassOf<TCamera_F100>());
    QVERIFY2(rig.Catalogue.Error().isEmpty(), qPrintable(rig.Catalogue.Error()));
    // "All Functions" plus the two groups that have F100 functions: the catalogue's group and the
    // added Test group.
    QCOMPARE(rig.Form->lbGroups->count(), 3);
    QCOMPARE(rig.Form->lbGroups->item(0)->text(), QStringLiteral("All Functions"));
    // SD1, T1 and P1. The sub-functions of P1 are not listed on their own.
    QCOMPARE(rig.Form->lbFunctions->count(), 3);
    QCOMPARE(rig.Form->lbFunctions->currentRow(), 0); // the first is chosen at once
    QCOMPARE(rig.Form->lbFunctions->item(0)->text(), QStringLiteral("SD1: Record detailed shooting data"));
    QCOMPARE(rig.Form->lbFunctions->item(1)->text(), QStringLiteral("T1: Test range"));
    QVERIFY(!rig.Form->moFunctionDescription->toPlainText().isEmpty());
    // Row 2 is the Test group, which holds only T1.
    rig.Form->lbGroups->setCurrentRow(2);
    QCOMPARE(rig.Form->lbFunctions->count(), 1);
    QCOMPARE(rig.Form->lbFunctions->item(0)->text(), QStringLiteral("T1: Test range"));
}

void TstCameraSetupForm::intListExampleAndNoSpuriousWrite()
{
    TFormRig rig(f100(0x03000000), CameraClassOf<TCamera_F100>()); // range value 3
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.SelectFunction(QStringLiteral("T1"));
    QListWidget *values = rig.Form->lbValues;
    // The value rows come from value_int_min to value_int_max, which is 1 to 3, after the prompt.
    QCOMPARE(values->count(), 4); // the prompt, then 1, 2, 3
    QCOMPARE(qobject_cast<QLabel *>(values->itemWidget(values->item(0)))->text(), QStringLiteral("Pick one"));
    QCOMPARE(values->item(0)->flags() & Qt::ItemIsSelectable, Qt::ItemFlags());
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(rig.Entry(i)->Label()->text(), QString::number(i));
        // Only the row of value_int_default, which is 2, carries the default marker.
        QCOMPARE(rig.Entry(i)->findChild<QLabel *>(QStringLiteral("lbDefault")) != nullptr, i == 2);
    }
    // The row for 3 is current, matching the value loaded from the camera.
    QCOMPARE(values->currentRow(), 3);
    // Showing the value is no edit.
    QVERIFY(!rig.Form->ApplySettingsTimer()->isActive());
    QVERIFY(!rig.Form->Session().UnsavedChanges());

    // A choice is applied 200 ms later.
    values->setCurrentRow(1);
    // A user choice starts the timer. QTRY_VERIFY then spins the event loop until it has fired.
    QVERIFY(rig.Form->ApplySettingsTimer()->isActive());
    QTRY_VERIFY(!rig.Form->ApplySettingsTimer()->isActive());
    QCOMPARE(rig.Value(kF100Range), 1);
    QVERIFY(rig.Form->Session().UnsavedChanges());
}

void TstCameraSetupForm::listChoiceAppliedAndExported()
{
    auto emulator = n90s();
    TN90sEmulator *camera = emulator.get();
    TFormRig rig(std::move(emulator), CameraClassOf<TCamera_N90s>());
    // The raw emulator pointer was taken before ownership moved into the rig, so the emulator can
    // be read after the export.
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.SelectFunction(QStringLiteral("DL"));
    QCOMPARE(rig.Entry(rig.Form->lbValues->currentRow())->Label()->text(), QStringLiteral("N"));
    QCOMPARE(rig.Entry(1)->findChild<QLabel *>(QStringLiteral("lbDefault")) != nullptr, true);
    rig.Form->lbValues->setCurrentRow(0);
    // Called directly to apply the choice at once instead of waiting for the timer.
    rig.Form->ApplySelectedListValue();
    QCOMPARE(rig.Value(kN90Level), 5);
    // The description follows the chosen value.
    QCOMPARE(rig.Form->moValueDescription->toPlainText(), QStringLiteral("Shutter speed and aperture."));

    rig.Form->ExportToCamera();
    QVERIFY(!rig.Form->Session().UnsavedChanges());
    // Only the low five bits of the emulator's level hold the written value.
    QCOMPARE(camera->Level() & 0x1F, 5);
    QVERIFY(rig.Prompts.Shown.isEmpty());
}

void TstCameraSetupForm::filmDataChoiceWithoutAdapterReverts()
{
    TFormRig rig(n90s(), CameraClassOf<TCamera_N90s>());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.SelectFunction(QStringLiteral("DL"));
    const int held = rig.Form->lbValues->currentRow();
    rig.AdapterPresent = false;
    // Picks whichever row is not the current one, so a real change is always attempted.
    rig.Form->lbValues->setCurrentRow(held == 0 ? 1 : 0);
    rig.Form->ApplySelectedListValue();
    QCOMPARE(rig.Prompts.Shown.size(), 1);
    QVERIFY(rig.Prompts.Shown[0].startsWith(QStringLiteral("Information: Modifying this setting requires")));
    // The refusal puts the selection back, leaves the value at 14, and leaves the session
    // unchanged.
    QCOMPARE(rig.Form->lbValues->currentRow(), held);
    QCOMPARE(rig.Value(kN90Level), 14);
    QVERIFY(!rig.Form->Session().UnsavedChanges());
}

void TstCameraSetupForm::textFieldValidation()
{
    TFormRig rig(f100(0x00001000), CameraClassOf<TCamera_F100>()); // parent on, sub number 0
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.SelectFunction(QStringLiteral("P1"));
    // Row 0 is the parent's checkbox, so row 1 is the first sub-function, the text field.
    auto *edit = rig.Entry(1)->findChild<TCSMEdit *>();
    QVERIFY(edit);
    QVERIFY(edit->isEnabled());
    struct TCase {
        QString Text;
        bool Valid;
        int Stored;
    };
    // The field accepts 1 to 5 and requires digits. "7" is out of range, "abc" and the empty
    // string fail, and " 5 " passes once trimmed. The cases run in order, so each invalid one must
    // leave the 3 stored by the first case.
    for (const TCase &c : {TCase{QStringLiteral("3"), true, 3}, TCase{QStringLiteral("7"), false, 3},
                           TCase{QStringLiteral("abc"), false, 3}, TCase{QString(), false, 3},
                           TCase{QStringLiteral(" 5 "), true, 5}}) {
        edit->setText(c.Text);
        // setText does not emit textEdited, so the signal is sent by hand to run the live check
        // that drives the highlight.
        emit edit->textEdited(c.Text);
        QCOMPARE(edit->Highlighted(), !c.Valid);
        edit->setModified(true);
        // No focus change happens in the test, so the modified flag and editingFinished are set by
        // hand to reach the write.
        emit edit->editingFinished();
        QCOMPARE(rig.Value(kF100Sub), c.Stored);
    }
    // After the last case the field shows the trimmed "5".
    QCOMPARE(edit->text(), QStringLiteral("5"));
    QVERIFY(rig.Prompts.Shown.isEmpty());
}

void TstCameraSetupForm::dateClampedToTheCameraRange_data()
{
    QTest::addColumn<QDate>("typed");
    QTest::addColumn<QDate>("shown"); // in the field and written
    // The expected date is the input clamped to 2000-01-01 to 2099-12-31. For example, 1999-12-31
    // becomes 2000-01-01 and 2100-01-01 becomes 2099-12-31.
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
    // A non-zero time of day makes it visible that the clamped date keeps the camera's time.
    camera->SetClock(QDateTime(QDate(2010, 5, 6), QTime(7, 8, 9)));
    TFormRig rig(std::move(emulator), CameraClassOf<TCamera_1V>());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.SelectFunction(QStringLiteral("CLK"));
    auto *date = rig.Form->lbValues->findChild<QDateEdit *>(QStringLiteral("deValue"));
    QVERIFY(date);
    QCOMPARE(date->date(), QDate(2010, 5, 6));

    date->setDate(typed);
    // The clamp happens as soon as the date is set, before any export.
    QCOMPARE(date->date(), shown);
    auto *driver = dynamic_cast<TCamera_1V *>(rig.Form->Camera());
    QVERIFY(driver);
    // The pending clock value joins the clamped date with the loaded 07:08:09.
    QCOMPARE(driver->NewCameraTime(), QDateTime(shown, QTime(7, 8, 9)));

    rig.Form->ExportToCamera();
    QVERIFY(rig.Prompts.Shown.isEmpty());
    QCOMPARE(camera->Clock(), QDateTime(shown, QTime(7, 8, 9)));
}

void TstCameraSetupForm::checkboxParentDimsOtherEntries()
{
    TFormRig rig(f100(0), CameraClassOf<TCamera_F100>()); // parent off
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.SelectFunction(QStringLiteral("P1"));
    QListWidget *values = rig.Form->lbValues;
    // The parent plus its two children. There is no prompt row.
    QCOMPARE(values->count(), 3);
    auto *toggle = rig.Entry(0)->findChild<QCheckBox *>(QStringLiteral("swValue"));
    QVERIFY(toggle && !toggle->isChecked());
    auto *choice = rig.Entry(2)->findChild<QComboBox *>();
    // High is the is_default value, marked with " *".
    QCOMPARE(choice->itemText(1), QStringLiteral("High *"));
    // Under a parent that is off the sub-functions start dimmed.
    for (int i = 1; i < 3; ++i) {
        QVERIFY(!rig.Entry(i)->isEnabled());
        // Dimmed entries use opacity 0.4; enabled ones use 1.0.
        QCOMPARE(TUXAni::AnimatorOf(rig.Entry(i))->Opacity(), 0.4);
    }
    toggle->setChecked(true);
    // A checkbox writes at once, without the apply timer.
    QCOMPARE(rig.Value(kF100Parent), 1);
    for (int i = 1; i < 3; ++i) {
        QVERIFY(rig.Entry(i)->isEnabled());
        QCOMPARE(TUXAni::AnimatorOf(rig.Entry(i))->Opacity(), 1.0);
    }
    // The parent stays usable, but when it is off its own label is dimmed, as the later check
    // shows.
    QVERIFY(rig.Entry(0)->isEnabled());
    toggle->setChecked(false);
    QCOMPARE(rig.Value(kF100Parent), 0);
    QVERIFY(!rig.Entry(1)->isEnabled());
    QCOMPARE(TUXAni::AnimatorOf(rig.Entry(0)->Label())->Opacity(), 0.4);
    // The drop-down writes its choice.
    choice->setCurrentIndex(1);
    // Index 1 is High, whose data_int is 1.
    QCOMPARE(rig.Value(kF100SubList), 1);
}

void TstCameraSetupForm::presetCallout()
{
    TFormRig rig(f100(0x00001000), CameraClassOf<TCamera_F100>());
    QVERIFY(rig.Form->LoadCSMFromCamera(false));
    rig.Form->show();
    QString typedName = QStringLiteral("Sports");
    // Replaces the modal preset dialog, so no window waits for input. typedName is captured by
    // reference, so a later change to it would alter the name used.
    rig.Form->ExecPresetForm = [&](TCSMPresetForm &Form) {
        Form.ebPresetName->setText(typedName);
        Form.accept();
        return Form.result();
    };

    rig.Form->OpenPresets(TPresetUse::Save);
    QVERIFY(rig.Form->crPresets->IsChecked());
    QListWidget *list = rig.Form->lbPresets;
    QCOMPARE(list->count(), 1);
    // The Default entry is listed but cannot be chosen while saving.
    QCOMPARE(list->item(0)->flags() & Qt::ItemIsSelectable, Qt::ItemFlags()); // Default cannot be chosen
    QVERIFY(rig.Form->bbAddPreset->isVisible());
    rig.Form->AddEditPreset(true);
    QCOMPARE(list->count(), 2);
    // The file name is the lower-case name with a counter, and the lookup ignores case ("SPORTS"
    // finds it).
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
    list->setCurrentRow(0);
    QVERIFY(rig.Form->bbUsePreset->isVisible());
    // Default can be used but has no delete button.
    QVERIFY(!rig.Form->bbDeletePreset->isVisible());
    rig.Form->UsePreset();
    // Default resets the parent to off.
    QCOMPARE(rig.Value(kF100Parent), 0);

    // The saved preset brings the parent switch back on.
    rig.Form->OpenPresets(TPresetUse::Load);
    list->setCurrentRow(1);
    rig.Form->UsePreset();
    // The preset was saved while the camera had the parent on, so loading it brings back 1.
    QCOMPARE(rig.Value(kF100Parent), 1);

    // Delete asks first.
    rig.Form->OpenPresets(TPresetUse::Load);
    list->setCurrentRow(1);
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

    // No answer is queued, so the close question is answered "No".
    rig.Form->close(); // "No": stays open with its state
    // Lets pending events run before visibility is checked.
    QCoreApplication::processEvents();
    QVERIFY(rig.Form->isVisible());
    QCOMPARE(rig.Value(kN90Level), 5);
    rig.Prompts.YesNoAnswers = {true};
    rig.Form->close();
    QVERIFY(!rig.Form->isVisible());
    // One question for each close attempt.
    QCOMPARE(rig.Prompts.Shown.size(), 2);
}

void TstCameraSetupForm::cameraTypeChoice()
{
    TFormRig rig(n90s(), CameraClassOf<TCamera_N90s>());
    TCameraBase *before = rig.Form->Camera();
    // The same type tag keeps the existing camera object.
    rig.Form->ChooseCameraType(QStringLiteral("N90s")); // same type: the object stays
    QCOMPARE(rig.Form->Camera(), before);
    // A type that cannot be set here shows one prompt and keeps the current camera.
    rig.Form->ChooseCameraType(QStringLiteral("F6"));
    QCOMPARE(rig.Form->Camera(), before);
    QCOMPARE(rig.Prompts.Shown.size(), 1);
    QVERIFY(rig.Prompts.Shown[0].endsWith(QStringLiteral(
        " custom functions can only be set on the camera itself. Please see your camera user manual for details.")));
    rig.Form->ChooseCameraType(QStringLiteral("F100"));
    QCOMPARE(rig.Form->Camera()->CameraClass().GetCameraTypeTag(), QStringLiteral("F100"));
    QCOMPARE(rig.Form->bbChooseCamera->text(), QStringLiteral("Nikon F100"));
    // An empty type clears the camera.
    rig.Form->ChooseCameraType(QString());
    QVERIFY(!rig.Form->Camera());
    // With no camera, the window switches to preset management and cannot load a preset.
    rig.Form->PrepareForShowing(false);
    QCOMPARE(rig.Form->windowTitle(), QStringLiteral("Camera Preset Management"));
    QCOMPARE(rig.Form->lbChooseCameraHeader->text(),
             QStringLiteral("Camera not connected. Select an icon to manage camera presets:"));
    QVERIFY(!rig.Form->bbLoadPreset->isEnabled());
}

QTEST_MAIN(TstCameraSetupForm)
#include "tst_camera_setup_form.moc"
