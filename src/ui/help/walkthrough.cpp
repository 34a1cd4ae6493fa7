#include "ui/help/walkthrough.h"

#include "ui/controls/ux_ani.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr double kFadeInSeconds = 0.5;
constexpr double kFadeOutSeconds = 0.2;
constexpr int kMoveMsec = 500;
constexpr int kHideDelayMsec = 1000;
constexpr double kShadeOpacity = 0.2;
constexpr int kMinTop = 8;
const QColor kOutline(0xA1, 0xA1, 0xA1);

// A stop sign: the close button's picture.
QIcon StopIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        const double angle = (22.5 + 45.0 * i) * M_PI / 180.0;
        octagon << QPointF(16 + 13 * std::cos(angle), 16 + 13 * std::sin(angle));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD9, 0x4B, 0x3F));
    p.drawPolygon(octagon);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
    return QIcon(pixmap);
}

} // namespace

TWalkthroughPlacement PlaceWalkthroughCallout(const QPoint &Target, int WindowWidth, int CalloutWidth,
                                              int PointerOffset)
{
    TWalkthroughPlacement placement;
    const int y = qMax(kMinTop, Target.y() - PointerOffset);
    placement.PointerOnLeft = WindowWidth > CalloutWidth + Target.x();
    const int x = placement.PointerOnLeft ? Target.x() : Target.x() - CalloutWidth;
    placement.Position = QPoint(x, y);
    return placement;
}

// ---------------------------------------------------------------------------

TWalkthroughCallout::TWalkthroughCallout(QWidget *parent)
    : QFrame(parent)
{
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TWalkthroughCallout::SetPointerOnLeft(bool OnLeft)
{
    if (FPointerOnLeft == OnLeft)
        return;
    FPointerOnLeft = OnLeft;
    update();
}

void TWalkthroughCallout::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = FPointerOnLeft ? QRectF(kPointerLength + 0.5, 0.5, width() - kPointerLength - 1, height() - 1)
                                       : QRectF(0.5, 0.5, width() - kPointerLength - 1, height() - 1);
    QPainterPath shape;
    shape.addRoundedRect(body, 6, 6);
    // The pointer's tip touches the control's centre at PointerOffset.
    const double tipX = FPointerOnLeft ? 0.5 : width() - 0.5;
    const double baseX = FPointerOnLeft ? body.left() + 1 : body.right() - 1;
    QPainterPath pointer;
    pointer.moveTo(baseX, kPointerOffset - kPointerWidth / 2.0);
    pointer.lineTo(tipX, kPointerOffset);
    pointer.lineTo(baseX, kPointerOffset + kPointerWidth / 2.0);
    pointer.closeSubpath();
    shape = shape.united(pointer);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawPath(shape.simplified());
}

// ---------------------------------------------------------------------------

TWalkthrough::TWalkthrough(QWidget *window)
    : QObject(window), FWindow(window)
{
    setObjectName(QStringLiteral("Walkthrough"));

    rectWalkthroughShade = new QWidget(window);
    rectWalkthroughShade->setObjectName(QStringLiteral("rectWalkthroughShade"));
    rectWalkthroughShade->setAttribute(Qt::WA_StyledBackground, true);
    rectWalkthroughShade->setStyleSheet(QStringLiteral("background: #000000;"));
    rectWalkthroughShade->setGeometry(window->rect());
    rectWalkthroughShade->installEventFilter(this);
    rectWalkthroughShade->hide();

    crWalkthrough = new TWalkthroughCallout(window);
    crWalkthrough->setObjectName(QStringLiteral("crWalkthrough"));
    crWalkthrough->hide();

    layoutWalkthroughInner = new QWidget(crWalkthrough);
    layoutWalkthroughInner->setObjectName(QStringLiteral("layoutWalkthroughInner"));
    layoutWalkthroughInner->setGeometry(TWalkthroughCallout::kPointerLength, 0,
                                        TWalkthroughCallout::kWidth - TWalkthroughCallout::kPointerLength,
                                        TWalkthroughCallout::kHeight);

    lbWalkthrough = new QLabel(layoutWalkthroughInner);
    lbWalkthrough->setObjectName(QStringLiteral("lbWalkthrough"));
    lbWalkthrough->setGeometry(17, 8, 208, 57);
    lbWalkthrough->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbWalkthrough->setWordWrap(true);
    lbWalkthrough->setStyleSheet(QStringLiteral("color: #2B3440; background: transparent;"));

    bbCloseWalkthrough = new QToolButton(layoutWalkthroughInner);
    bbCloseWalkthrough->setObjectName(QStringLiteral("bbCloseWalkthrough"));
    bbCloseWalkthrough->setText(QStringLiteral("Close"));
    bbCloseWalkthrough->setToolTip(QStringLiteral("Close"));
    bbCloseWalkthrough->setIcon(StopIcon());
    bbCloseWalkthrough->setIconSize(QSize(16, 16));
    bbCloseWalkthrough->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bbCloseWalkthrough->setAutoRaise(true);
    bbCloseWalkthrough->setStyleSheet(QStringLiteral("QToolButton { padding: 0; }"));
    bbCloseWalkthrough->setGeometry(17, 75, 24, 22);

    const QString stepButtonStyle = QStringLiteral(
        "QPushButton { padding: 0 4px; border-radius: 4px; border: 1px solid #C3C9D1; background: #FFFFFF; }"
        "QPushButton:hover:enabled { background: #EAF1FB; }"
        "QPushButton:disabled { color: #B8BEC6; border-color: #E1E4E8; }");
    bbPreviousWalkthroughStep = new QPushButton(QStringLiteral("< Back"), layoutWalkthroughInner);
    bbPreviousWalkthroughStep->setObjectName(QStringLiteral("bbPreviousWalkthroughStep"));
    bbPreviousWalkthroughStep->setGeometry(96, 75, 65, 22);
    bbPreviousWalkthroughStep->setEnabled(false);
    bbNextWalkthroughStep = new QPushButton(QStringLiteral("Next >"), layoutWalkthroughInner);
    bbNextWalkthroughStep->setObjectName(QStringLiteral("bbNextWalkthroughStep"));
    bbNextWalkthroughStep->setGeometry(160, 75, 65, 22);
    for (QPushButton *button : {bbPreviousWalkthroughStep, bbNextWalkthroughStep}) {
        button->setStyleSheet(stepButtonStyle);
        button->setFocusPolicy(Qt::NoFocus);
    }

    connect(bbNextWalkthroughStep, &QPushButton::clicked, this, &TWalkthrough::bbNextWalkthroughStepClick);
    connect(bbPreviousWalkthroughStep, &QPushButton::clicked, this, &TWalkthrough::bbPreviousWalkthroughStepClick);
    connect(bbCloseWalkthrough, &QToolButton::clicked, this, &TWalkthrough::bbCloseWalkthroughClick);

    FMove = new QPropertyAnimation(crWalkthrough, "pos", this);
    FMove->setDuration(kMoveMsec);
    FMove->setEasingCurve(QEasingCurve::Linear);

    window->installEventFilter(this); // the shade covers the whole window
}

void TWalkthrough::AddWalkthroughStep(QWidget *Control, const QString &Text)
{
    FWalkthroughSteps.append({Control, Text});
}

void TWalkthrough::ShowWalkthrough()
{
    if (FWalkthroughSteps.isEmpty())
        return;
    ++FHideGeneration; // a pending hide of an earlier tour is void now
    rectWalkthroughShade->setGeometry(FWindow->rect());
    rectWalkthroughShade->raise();
    crWalkthrough->raise();
    FWalkthroughStepNo = 0;
    ShowWalkthroughStep(0);
    TUXAni::AnimatorOf(rectWalkthroughShade)->EaseInForHit(kFadeInSeconds, kShadeOpacity);
    TUXAni::AnimatorOf(crWalkthrough)->EaseIn(kFadeInSeconds, 1.0);
}

void TWalkthrough::ShowWalkthroughStep(int Index)
{
    if (FWalkthroughSteps.isEmpty())
        return;
    const int count = int(FWalkthroughSteps.size());
    Index = qBound(0, Index, count - 1);
    FWalkthroughStepNo = Index;
    const TWalkthroughItem &step = FWalkthroughSteps.at(Index);
    bbPreviousWalkthroughStep->setEnabled(Index > 0);
    bbNextWalkthroughStep->setEnabled(Index < count - 1);
    lbWalkthrough->setText(step.Text);

    QPoint target;
    if (step.Control)
        target = step.Control->mapTo(FWindow, QPoint(step.Control->width() / 2, step.Control->height() / 2));
    const TWalkthroughPlacement placement = PlaceWalkthroughCallout(
        target, FWindow->width(), TWalkthroughCallout::kWidth, TWalkthroughCallout::kPointerOffset);
    crWalkthrough->SetPointerOnLeft(placement.PointerOnLeft);
    layoutWalkthroughInner->move(placement.PointerOnLeft ? TWalkthroughCallout::kPointerLength : 0, 0);
    MoveCallout(placement.Position, AnimateFirstMove || crWalkthrough->isVisible());
}

void TWalkthrough::MoveCallout(const QPoint &To, bool Animate)
{
    FTargetPosition = To;
    FMove->stop();
    if (!Animate) {
        crWalkthrough->move(To);
        return;
    }
    FMove->setStartValue(crWalkthrough->pos());
    FMove->setEndValue(To);
    FMove->start();
}

bool TWalkthrough::IsMoving() const
{
    return FMove->state() == QAbstractAnimation::Running;
}

void TWalkthrough::bbNextWalkthroughStepClick()
{
    ++FWalkthroughStepNo;
    ShowWalkthroughStep(FWalkthroughStepNo);
}

void TWalkthrough::bbPreviousWalkthroughStepClick()
{
    --FWalkthroughStepNo;
    ShowWalkthroughStep(FWalkthroughStepNo);
}

void TWalkthrough::HideWalkthrough()
{
    if (!FWindow->isVisible()) {
        FMove->stop();
        rectWalkthroughShade->hide();
        crWalkthrough->hide();
        return;
    }
    TUXAni::AnimatorOf(crWalkthrough)->EaseOut(kFadeOutSeconds);
    TUXAni::AnimatorOf(rectWalkthroughShade)->EaseOut(kFadeOutSeconds); // stops catching clicks at once
    const int generation = ++FHideGeneration;
    QTimer::singleShot(kHideDelayMsec, this, [this, generation] {
        if (generation != FHideGeneration)
            return; // the tour was started again meanwhile
        FMove->stop();
        rectWalkthroughShade->hide();
        crWalkthrough->hide();
    });
    if (OnClosed)
        OnClosed();
}

bool TWalkthrough::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FWindow && event->type() == QEvent::Resize)
        rectWalkthroughShade->setGeometry(FWindow->rect());
    else if (watched == rectWalkthroughShade && event->type() == QEvent::MouseButtonPress) {
        rectWalkthroughShadeClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
