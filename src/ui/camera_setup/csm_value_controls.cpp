/*
 * Implements three controls for the camera setup value list: a row widget, a checked text field
 * and a drop-down. The row widget watches its own label for left clicks and hands them to
 * OnLabelClicked. The text field rechecks its text after each user edit and sets or clears a red
 * background. The drop-down reads its current item's data back as an int.
 */
#include "ui/camera_setup/csm_value_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

TCSMListBoxItem::TCSMListBoxItem(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 5, 0);
    layout->setSpacing(5);
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("lbValueText"));
    // A QLabel has no click signal, so the row filters its label's events to see presses.
    FLabel->installEventFilter(this);
    layout->addWidget(FLabel, 1);
}

void TCSMListBoxItem::AddDefaultMark()
{
    auto *mark = new QLabel(QStringLiteral("Default"), this);
    mark->setObjectName(QStringLiteral("lbDefault"));
    mark->setFixedWidth(60);
    QFont font = mark->font();
    // One point smaller than the inherited size, never below 1: a 9 pt font gives 8 pt and a 1.5
    // pt font gives 1 pt.
    font.setPointSizeF(qMax(1.0, font.pointSizeF() - 1));
    mark->setFont(font);
    mark->setStyleSheet(QStringLiteral("color: rgba(0,0,0,40%);"));
    layout()->addWidget(mark);
}

bool TCSMListBoxItem::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left press, and only when a callback is set. Returning true consumes the press; any
    // other event goes on to the base filter.
    if (watched == FLabel && event->type() == QEvent::MouseButtonPress && OnLabelClicked
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        OnLabelClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TCSMEdit::TCSMEdit(QWidget *parent) : QLineEdit(parent)
{
    // textEdited fires only for user typing, not for setText, so text set when a row is rendered
    // never changes the highlight.
    connect(this, &QLineEdit::textEdited, this, &TCSMEdit::Track);
}

bool TCSMEdit::ValidateEditValue()
{
    const QString trimmed = text().trimmed();
    // The text is rewritten only when trimming changed it, and the check uses the trimmed text.
    if (trimmed != text())
        setText(trimmed);
    return Check.IsValid(trimmed);
}

void TCSMEdit::Track()
{
    FHighlighted = !Check.IsValid(text());
    // The highlight: fill #FFFFAAAA at a tenth of its strength.
    setStyleSheet(FHighlighted ? QStringLiteral("background-color: rgba(255,170,170,60%);") : QString());
}

TCSMDropdown::TCSMDropdown(QWidget *parent) : QComboBox(parent) {}

std::optional<int> TCSMDropdown::GetIntValue() const
{
    // Both an empty selection (index -1) and item data that is not an int give nullopt, so callers
    // write nothing.
    if (currentIndex() < 0)
        return std::nullopt;
    bool ok = false;
    const int value = currentData().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}
