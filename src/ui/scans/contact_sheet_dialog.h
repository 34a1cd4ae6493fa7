#pragma once

#include "app/contact_sheet/contact_sheet_layout.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

// "Contact Sheet": paper, frames per strip, or a sleeve index instead.
class TContactSheetDialog : public QDialog {
    Q_OBJECT
public:
    explicit TContactSheetDialog(QWidget *Parent = nullptr);

    void SetOptions(const halvex::TContactSheetOptions &Options);
    halvex::TContactSheetOptions Options() const;

    QComboBox *cbPaper = nullptr;
    QSpinBox *sbColumns = nullptr;
    QCheckBox *cbSleeve = nullptr;
};
