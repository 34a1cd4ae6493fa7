/*
 * Loads and saves the states of a list of controls in TAppSettings, keyed by each control's object
 * name, with the stored form chosen by the control's type. Both functions test the types in the
 * same order and use the same keys, so a saved value reads back into the control that wrote it.
 * Null entries and unlisted types are skipped. On load, each control's current state is the
 * default, so a missing key leaves the control unchanged.
 */
#include "ui/shell/control_states.h"

#include "app/app_settings.h"
#include "common/delphi_datetime.h"
#include "ui/controls/grid_ex.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Only check boxes and radio buttons count, so other buttons are neither saved nor restored.
QAbstractButton *CheckableButton(QWidget *Control)
{
    if (qobject_cast<QCheckBox *>(Control) || qobject_cast<QRadioButton *>(Control))
        return static_cast<QAbstractButton *>(Control);
    return nullptr;
}

} // namespace

void LoadControlStates(const TAppSettings &Settings, const QList<QWidget *> &Controls)
{
    for (QWidget *control : Controls) {
        if (!control)
            continue;
        const QString key = control->objectName();
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            edit->setText(Settings.ReadValue(key, edit->text()));
        } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
            const int index = Settings.ReadValue(key, combo->currentIndex());
            // A stale index (fewer items than when saved) keeps the current choice.
            if (index >= -1 && index < combo->count())
                combo->setCurrentIndex(index);
        } else if (QAbstractButton *button = CheckableButton(control)) {
            button->setChecked(Settings.ReadValue(key, button->isChecked()));
        } else if (auto *dateEdit = qobject_cast<QDateTimeEdit *>(control)) {
            // Dates are stored as Delphi date-time numbers; a stored value that converts to an
            // invalid date-time is ignored.
            const double current = halvex::toDelphiDateTime(dateEdit->dateTime());
            const QDateTime value = halvex::fromDelphiDateTime(Settings.ReadValue(key, current));
            if (value.isValid())
                dateEdit->setDateTime(value);
        } else if (auto *grid = qobject_cast<TGridEx *>(control)) {
            grid->SetColumnChoices(Settings.ReadValue(key, grid->ColumnChoices()));
        }
    }
}

void SaveControlStates(TAppSettings &Settings, const QList<QWidget *> &Controls)
{
    for (QWidget *control : Controls) {
        if (!control)
            continue;
        const QString key = control->objectName();
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            Settings.WriteValue(key, edit->text());
        else if (auto *combo = qobject_cast<QComboBox *>(control))
            Settings.WriteValue(key, combo->currentIndex());
        else if (QAbstractButton *button = CheckableButton(control))
            Settings.WriteValue(key, button->isChecked());
        else if (auto *dateEdit = qobject_cast<QDateTimeEdit *>(control))
            Settings.WriteValue(key, halvex::toDelphiDateTime(dateEdit->dateTime()));
        else if (auto *grid = qobject_cast<TGridEx *>(control))
            Settings.WriteValue(key, grid->ColumnChoices());
    }
}
