/*
 * Modal dialog for a preset's name and description. The owner fills the fields and PresetFile
 * before running it and reads ebPresetName, ebPresetDescription and DeletePresetFile once it is
 * accepted. done() checks OK before closing: it trims the name, refuses an empty one, and when the
 * name belongs to another preset file it asks before overwriting and then records that file in
 * DeletePresetFile. The name-to-file lookup is the function given to the constructor.
 */
#include "ui/camera_setup/csm_preset_form.h"

#include "app/user_prompts.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TCSMPresetForm::TCSMPresetForm(TUserPrompts &Prompts, std::function<QString(const QString &)> FindPresetFileByPresetName,
                               QWidget *parent)
    : QDialog(parent), FPrompts(Prompts), FFind(std::move(FindPresetFileByPresetName))
{
    setObjectName(QStringLiteral("CSMPresetForm"));
    setWindowTitle(QStringLiteral("Add Preset"));
    // The fixed size fits the two fields, which are limited to 100 and 200 characters.
    setFixedSize(284, 180);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Name"), this));
    ebPresetName = new QLineEdit(this);
    ebPresetName->setObjectName(QStringLiteral("ebPresetName"));
    ebPresetName->setMaxLength(100);
    layout->addWidget(ebPresetName);
    layout->addWidget(new QLabel(QStringLiteral("Description"), this));
    ebPresetDescription = new QLineEdit(this);
    ebPresetDescription->setObjectName(QStringLiteral("ebPresetDescription"));
    ebPresetDescription->setMaxLength(200);
    layout->addWidget(ebPresetDescription);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    // accept() reaches done(Accepted), so OK passes through the checks in done().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Returning without calling QDialog::done keeps the dialog open. The name is trimmed even on
// Cancel.
void TCSMPresetForm::done(int result)
{
    const QString name = ebPresetName->text().trimmed();
    ebPresetName->setText(name);
    if (result == QDialog::Accepted) {
        if (name.isEmpty()) {
            FPrompts.ShowMessage(TUserPrompts::Kind::Information,
                                 QStringLiteral("Please enter a name for the new preset."));
            return;
        }
        // Without a lookup function no name clash is checked.
        const QString other = FFind ? FFind(name) : QString();
        // A match with the edited file itself is not a clash. Absolute paths are compared, so two
        // spellings of one file count as the same.
        if (!other.isEmpty()
            && QFileInfo(other).absoluteFilePath() != QFileInfo(PresetFile).absoluteFilePath()) {
            if (!FPrompts.AskYesNo(TUserPrompts::Kind::Information,
                                   QStringLiteral("A preset with this name already exists. Do you want to overwrite it?")))
                return;
            DeletePresetFile = other;
        }
    }
    QDialog::done(result);
}
