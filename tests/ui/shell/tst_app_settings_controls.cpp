/*
 * Saves the states of real widgets into TAppSettings, keyed by each widget's object name, then
 * builds a second form with a new store and loads them back. The store's file lives in the
 * TestDataDir's directory. The second test writes settings.txt by hand, with CRLF lines, and
 * checks what loading does with a kind it does not handle, an index out of range, a malformed
 * value, an empty value and an absent key. It then checks what saving writes afterwards.
 */
#include "app/app_settings.h"
#include "ui/shell/control_states.h"
#include "common/delphi_datetime.h"
#include "support/test_env.h"

#include <QtTest>
#include <QtWidgets>

// Control states through the settings store and back, with real widgets.
class TestAppSettingsControls : public QObject {
    Q_OBJECT
private slots:
    void controlsRoundTrip();
    void unknownAndStaleStateIgnored();
};

namespace {

// The object name set here is the key used in the settings file, so each widget's name must be
// unique within the list.
template <typename W>
W *named(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

void TestAppSettingsControls::controlsRoundTrip()
{
    TestDataDir data;
    // A midnight value, because a QDateEdit keeps only the date.
    const QDateTime after(QDate(2023, 5, 17), QTime(0, 0));
    // A leap day with seconds, so the full date and time must survive the round trip through the
    // QDateTimeEdit.
    const QDateTime stamp(QDate(2024, 2, 29), QTime(13, 30, 15));
    {
        QWidget form;
        auto *edit = named<QLineEdit>(&form, "ebRollNotes");
        auto *combo = named<QComboBox>(&form, "cbFilmFilterCameraType");
        combo->addItems({QStringLiteral("N90s"), QStringLiteral("F100"), QStringLiteral("F5")});
        auto *check = named<QCheckBox>(&form, "cbFilmFilterLimitByCamera");
        auto *radio = named<QRadioButton>(&form, "rbFilmDataDeleteNever");
        auto *dateEdit = named<QDateEdit>(&form, "deFilmFilterImportDateAfter");
        auto *dateTimeEdit = named<QDateTimeEdit>(&form, "dtStamp");

        // The store is a child of the form, so leaving this block destroys both.
        TAppSettings settings(&form);
        settings.SetAppName(QStringLiteral("Tessaro Halvex"));
        const QList<QWidget *> controls{edit, combo, check, radio, dateEdit, dateTimeEdit};

        // Non-ASCII text, to check that the file keeps characters outside Latin-1.
        edit->setText(QStringLiteral("Ilford HP5 — Прага"));
        combo->setCurrentIndex(2);
        check->setChecked(true);
        radio->setChecked(true);
        dateEdit->setDateTime(after);
        dateTimeEdit->setDateTime(stamp);
        SaveControlStates(settings, controls);

        QCOMPARE(settings.ReadValue(QStringLiteral("ebRollNotes"), ""), edit->text());
        // A combo box is stored by index (2) rather than by item text.
        QCOMPARE(settings.ReadValue(QStringLiteral("cbFilmFilterCameraType"), -1), 2);
        // The key in upper case still finds the entry, so lookups ignore case. A checked box is
        // stored as "1".
        QCOMPARE(settings.ReadValue(QStringLiteral("CBFILMFILTERLIMITBYCAMERA"), ""), QStringLiteral("1"));
        QCOMPARE(settings.ReadValue(QStringLiteral("rbFilmDataDeleteNever"), false), true);
        // A date is stored as a Delphi date-time number built from the QDateTime, not as text.
        QCOMPARE(settings.ReadValue(QStringLiteral("deFilmFilterImportDateAfter"), 0.0), halvex::toDelphiDateTime(after));
    } // the window goes, and with it the store, which writes the file

    QWidget form;
    auto *edit = named<QLineEdit>(&form, "ebRollNotes");
    auto *combo = named<QComboBox>(&form, "cbFilmFilterCameraType");
    combo->addItems({QStringLiteral("N90s"), QStringLiteral("F100"), QStringLiteral("F5")});
    auto *check = named<QCheckBox>(&form, "cbFilmFilterLimitByCamera");
    auto *radio = named<QRadioButton>(&form, "rbFilmDataDeleteNever");
    auto *dateEdit = named<QDateEdit>(&form, "deFilmFilterImportDateAfter");
    auto *dateTimeEdit = named<QDateTimeEdit>(&form, "dtStamp");
    TAppSettings settings(&form);
    settings.SetAppName(QStringLiteral("Tessaro Halvex"));
    // The new widgets start at their defaults, so every value checked below must have come from
    // the file.
    LoadControlStates(settings, {edit, combo, check, radio, dateEdit, dateTimeEdit});

    QCOMPARE(edit->text(), QStringLiteral("Ilford HP5 — Прага"));
    QCOMPARE(combo->currentIndex(), 2);
    QVERIFY(check->isChecked());
    QVERIFY(radio->isChecked());
    // Only the date is compared, because that is all a QDateEdit holds.
    QCOMPARE(dateEdit->date(), after.date());
    QCOMPARE(dateTimeEdit->dateTime(), stamp);
}

void TestAppSettingsControls::unknownAndStaleStateIgnored()
{
    TestDataDir data;
    // The directory must exist before settings.txt is written into it.
    QDir().mkpath(data.path());
    {
        QFile f(data.path() + QStringLiteral("/settings.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("spin=9\r\ncombo=5\r\ncheck=abc\r\nedit=\r\ndate=garbage\r\n");
    }
    QWidget form;
    auto *spin = named<QSpinBox>(&form, "spin");
    spin->setValue(3);
    auto *combo = named<QComboBox>(&form, "combo");
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo->setCurrentIndex(1);
    auto *check = named<QCheckBox>(&form, "check");
    check->setChecked(true);
    auto *edit = named<QLineEdit>(&form, "edit");
    edit->setText(QStringLiteral("kept?"));
    auto *date = named<QDateEdit>(&form, "date");
    date->setDate(QDate(2020, 1, 2));
    // A widget with no entry in the file stays as it was, unchecked here.
    auto *unset = named<QCheckBox>(&form, "notInFile");

    TAppSettings settings(&form);
    settings.SetAppName(QStringLiteral("Tessaro Halvex"));
    const QList<QWidget *> controls{spin, combo, check, edit, date, unset};
    LoadControlStates(settings, controls);

    QCOMPARE(spin->value(), 3);               // kind not handled
    QCOMPARE(combo->currentIndex(), 1);       // index 5 no longer exists
    QVERIFY(check->isChecked());              // malformed: the current state stays
    QCOMPARE(edit->text(), QString());        // a present empty value is applied
    QCOMPARE(date->date(), QDate(2020, 1, 2));
    QVERIFY(!unset->isChecked());

    // Saving after the load shows what each case leaves in the store.
    SaveControlStates(settings, controls);
    // The unhandled spin box is not saved, so its value from the file, 9, stays in place rather
    // than becoming 3.
    QCOMPARE(settings.ReadValue(QStringLiteral("spin"), ""), QStringLiteral("9"));
    // Saving the empty text leaves no value for ReadValue to return, so the default comes back.
    QCOMPARE(settings.ReadValue(QStringLiteral("edit"), "gone"), QStringLiteral("gone"));
    // A box absent from the file is written with its current unchecked state.
    QCOMPARE(settings.ReadValue(QStringLiteral("notInFile"), true), false);
}

QTEST_MAIN(TestAppSettingsControls)
#include "tst_app_settings_controls.moc"
