/*
 * Builds a collapsible section: a header tool button toggles the content widget. SetExpanded is
 * the one place that changes the state, keeping the arrow, the content's visibility, the vertical
 * size policy and the ExpandedChanged signal in step.
 */
#include "ui/controls/expander.h"

#include <QToolButton>
#include <QVBoxLayout>

TExpander::TExpander(const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    FHeader = new QToolButton(this);
    FHeader->setObjectName(QStringLiteral("ExpanderHeader"));
    FHeader->setProperty("expanderHeader", true);
    FHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FHeader->setArrowType(Qt::DownArrow);
    FHeader->setAutoRaise(true);
    FHeader->setText(caption);
    FHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The click goes through SetExpanded, so the arrow and size policy follow it.
    connect(FHeader, &QToolButton::clicked, this, [this] { SetExpanded(!FExpanded); });

    FContent = new QWidget(this);
    FContentLayout = new QVBoxLayout(FContent);
    FContentLayout->setContentsMargins(0, 0, 0, 0);
    FContentLayout->setSpacing(6);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(FHeader);
    // Stretch 1 gives the content any spare height while it is expanded.
    layout->addWidget(FContent, 1);
}

QString TExpander::Caption() const
{
    return FHeader->text();
}

void TExpander::SetCaption(const QString &caption)
{
    FHeader->setText(caption);
}

void TExpander::SetExpanded(bool expanded)
{
    // Setting the same state again does nothing, so ExpandedChanged fires only on real changes.
    if (expanded == FExpanded)
        return;
    FExpanded = expanded;
    FHeader->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    FContent->setVisible(expanded);
    // A collapsed section gets a fixed vertical policy so layouts give it no spare height; the
    // horizontal policy is kept.
    setSizePolicy(sizePolicy().horizontalPolicy(), expanded ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    emit ExpandedChanged(expanded);
}
