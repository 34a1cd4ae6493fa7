/*
 * Builds the contact sheet options dialog and converts between its widgets and a
 * TContactSheetOptions value. The widgets are the paper combo, the strip column spin box and the
 * sleeve check box. The constructor loads default options through SetOptions, and Options reads
 * the widgets back when the dialog is accepted.
 */
#include "ui/scans/contact_sheet_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TContactSheetDialog::TContactSheetDialog(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("ContactSheetDialog"));
    setWindowTitle(QStringLiteral("Contact Sheet"));
    cbPaper = new QComboBox(this);
    cbPaper->setObjectName(QStringLiteral("cbPaper"));
    // Item data holds the paper enum as an int, which SetOptions finds and Options casts back.
    cbPaper->addItem(QStringLiteral("A4"), int(halvex::TContactPaper::A4));
    cbPaper->addItem(QStringLiteral("Letter"), int(halvex::TContactPaper::Letter));
    sbColumns = new QSpinBox(this);
    sbColumns->setObjectName(QStringLiteral("sbColumns"));
    // QSpinBox clamps setValue to this range, so an out-of-range column count becomes the nearest
    // bound.
    sbColumns->setRange(halvex::kMinContactColumns, halvex::kMaxContactColumns);
    cbSleeve = new QCheckBox(QStringLiteral("Sleeve index instead (a table of the frames, no pictures)"), this);
    cbSleeve->setObjectName(QStringLiteral("cbSleeve"));
    // A sleeve index has no strips.
    connect(cbSleeve, &QCheckBox::toggled, sbColumns, [this](bool Sleeve) { sbColumns->setEnabled(!Sleeve); });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Paper:"), cbPaper);
    form->addRow(QStringLiteral("Frames per strip:"), sbColumns);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Renamed because accepting leads on to the save dialog.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Save As..."));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(cbSleeve);
    layout->addWidget(buttons);
    // Default-constructed options give the initial widget state.
    SetOptions({});
}

void TContactSheetDialog::SetOptions(const halvex::TContactSheetOptions &Options)
{
    cbPaper->setCurrentIndex(cbPaper->findData(int(Options.Paper)));
    sbColumns->setValue(Options.Columns);
    cbSleeve->setChecked(Options.Sleeve);
    // Set directly because setChecked emits toggled only on a change, so a box that already
    // matches would leave the spin box's state as it was.
    sbColumns->setEnabled(!Options.Sleeve);
}

halvex::TContactSheetOptions TContactSheetDialog::Options() const
{
    halvex::TContactSheetOptions options;
    options.Paper = halvex::TContactPaper(cbPaper->currentData().toInt());
    options.Columns = sbColumns->value();
    options.Sleeve = cbSleeve->isChecked();
    return options;
}
