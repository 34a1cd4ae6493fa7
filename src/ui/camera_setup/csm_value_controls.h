#pragma once

#include "cameras/csm_function.h"
#include "csm/csm_value_text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

// One entry of the value list: a label, optional controls on its right, the
// function it stands for and, for list choices, the value it applies.
class TCSMListBoxItem : public QWidget {
    Q_OBJECT
public:
    explicit TCSMListBoxItem(QWidget *parent = nullptr);

    TCSMFunction Function;
    int ValueInt = 0;
    bool HasValue = false; // a choice (list entry) rather than a prompt or a control row

    QLabel *Label() const { return FLabel; }
    // The "Default" mark at the right edge.
    void AddDefaultMark();
    // Called when the label is clicked (switch rows toggle their switch).
    std::function<void()> OnLabelClicked;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *FLabel;
};

// A text field holding the function it edits and how its text is checked;
// an invalid text shows a red highlight and is never written.
class TCSMEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCSMEdit(QWidget *parent = nullptr);

    TCSMFunction Function;
    TCSMEditCheck Check;

    // Trims the text and tells whether it is valid.
    bool ValidateEditValue();
    bool Highlighted() const { return FHighlighted; }
    // Shows or hides the highlight for the current text.
    void Track();

private:
    bool FHighlighted = false;
};

// A drop-down list holding the function it edits; item data are the values.
class TCSMDropdown : public QComboBox {
    Q_OBJECT
public:
    explicit TCSMDropdown(QWidget *parent = nullptr);

    TCSMFunction Function;

    void AddItem(const QString &Text, int Value) { addItem(Text, Value); }
    std::optional<int> GetIntValue() const;
};
