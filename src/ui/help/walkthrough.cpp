/*
 * Builds a guided tour over a window from a shade widget and a painted callout, both children of
 * the window, with a label and step buttons laid out inside the callout's body. For each step, the
 * control is resolved to a rectangle in window coordinates and PlaceWalkthroughCallout chooses a
 * position and pointer side. The callout then repaints its pointer, its content is refitted to the
 * new body, and it moves, gliding when it is already shown. Event filters re-place everything
 * after a window resize and turn a click on the shade into closing. Hiding fades out and hides
 * after a delay, guarded by a generation counter that starting a new tour invalidates.
 */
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
constexpr int kMinTop = 8; // beside a control near the window's top
// Beside a control, the pointer sits this far below the callout's top when it can.
constexpr int kPointerOffset = 20;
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
        // The octagon has radius 13 around (16, 16) inside the 32-pixel pixmap. Starting at 22.5
        // degrees and stepping by 45 leaves flat edges at the top, bottom and sides.
        octagon << QPointF(16 + 13 * std::cos(angle), 16 + 13 * std::sin(angle));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD9, 0x4B, 0x3F));
    p.drawPolygon(octagon);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    // The two strokes form a cross through the centre, each running from 11 to 21 on both axes.
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
    return QIcon(pixmap);
}

} // namespace

TWalkthroughPlacement PlaceWalkthroughCallout(const QRect &Target, const QSize &Window, const QSize &Callout)
{
    constexpr int gap = TWalkthroughCallout::kGap;
    // The pointer keeps clear of the bubble's rounded corners.
    constexpr int margin = TWalkthroughCallout::kPointerWidth / 2 + 6;
    const int w = Callout.width();
    const int h = Callout.height();
    const QPoint centre = Target.center();
    TWalkthroughPlacement placement;
    // A target that is not on screen gets no pointer and is centred in the window, or pinned at 0
    // when the callout is larger than the window.
    if (Target.isEmpty()) {
        placement.PointerSide = TPointerSide::None;
        placement.Position = QPoint(qMax(0, (Window.width() - w) / 2), qMax(0, (Window.height() - h) / 2));
        return placement;
    }
    const auto beside = [&](TPointerSide side, int x) {
        // Tries to put the pointer kPointerOffset below the callout's top, never above kMinTop,
        // and clamps the result so the callout stays inside the window's height. Example: a
        // 249x113 callout in an 800x600 window with target (10, 100, 50x20) has centre y 109, so y
        // = 89 and PointerAt = 20.
        const int y = qBound(0, qMax(kMinTop, centre.y() - kPointerOffset), qMax(0, Window.height() - h));
        return TWalkthroughPlacement{QPoint(x, y), side, qBound(margin, centre.y() - y, h - margin)};
    };
    const auto across = [&](TPointerSide side, int y) {
        // Centres the callout horizontally on the target, clamped into the window's width.
        const int x = qBound(0, centre.x() - w / 2, qMax(0, Window.width() - w));
        return TWalkthroughPlacement{QPoint(x, y), side, qBound(margin, centre.x() - x, w - margin)};
    };
    // The order of tests sets the preference: right, left, below, above. The first side with room
    // for the whole callout plus kGap wins. In the example above, 59 + 1 + 2 + 249 = 311 fits in
    // 800, so the callout goes right at x 62.
    if (Target.right() + 1 + gap + w <= Window.width())
        return beside(TPointerSide::Left, Target.right() + 1 + gap);
    if (Target.left() - gap - w >= 0)
        return beside(TPointerSide::Right, Target.left() - gap - w);
    if (Target.bottom() + 1 + gap + h <= Window.height())
        return across(TPointerSide::Top, Target.bottom() + 1 + gap);
    if (Target.top() - gap - h >= 0)
        return across(TPointerSide::Bottom, Target.top() - gap - h);
    // A control that leaves no room around it: its top left corner, inside.
    placement.PointerSide = TPointerSide::None;
    // Offset by kGap from the target's top left corner and clamped into the window, so the callout
    // covers part of the target.
    placement.Position = QPoint(qBound(0, Target.left() + gap, qMax(0, Window.width() - w)),
                                qBound(0, Target.top() + gap, qMax(0, Window.height() - h)));
    return placement;
}

// ---------------------------------------------------------------------------

TWalkthroughCallout::TWalkthroughCallout(QWidget *parent)
    : QFrame(parent)
{
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TWalkthroughCallout::SetPointer(TPointerSide Side, int At)
{
    // Skips the repaint when nothing changed.
    if (FPointerSide == Side && FPointerAt == At)
        return;
    FPointerSide = Side;
    FPointerAt = At;
    update();
}

QRect TWalkthroughCallout::BodyRect() const
{
    switch (FPointerSide) {
    case TPointerSide::Left:
        // Each case removes kPointerLength (8) from the pointer's side only. For Left, the body is
        // x 8 to 248 of the 249-pixel widget.
        return rect().adjusted(kPointerLength, 0, 0, 0);
    case TPointerSide::Right:
        return rect().adjusted(0, 0, -kPointerLength, 0);
    case TPointerSide::Top:
        return rect().adjusted(0, kPointerLength, 0, 0);
    case TPointerSide::Bottom:
        return rect().adjusted(0, 0, 0, -kPointerLength);
    case TPointerSide::None:
        break;
    }
    return rect();
}

void TWalkthroughCallout::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on pixel centres so it stays sharp.
    const QRectF body = QRectF(BodyRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(body, 6, 6);
    // A triangle from the body's edge to the tip on the widget's edge.
    const double half = kPointerWidth / 2.0;
    const double at = FPointerAt;
    QPolygonF pointer;
    switch (FPointerSide) {
    case TPointerSide::Left:
        // The pointer's base starts one pixel inside the body so the triangle overlaps it. The
        // union then has no seam, and the tip sits half a pixel in from the widget's edge.
        pointer << QPointF(body.left() + 1, at - half) << QPointF(0.5, at) << QPointF(body.left() + 1, at + half);
        break;
    case TPointerSide::Right:
        pointer << QPointF(body.right() - 1, at - half) << QPointF(width() - 0.5, at)
                << QPointF(body.right() - 1, at + half);
        break;
    case TPointerSide::Top:
        pointer << QPointF(at - half, body.top() + 1) << QPointF(at, 0.5) << QPointF(at + half, body.top() + 1);
        break;
    case TPointerSide::Bottom:
        pointer << QPointF(at - half, body.bottom() - 1) << QPointF(at, height() - 0.5)
                << QPointF(at + half, body.bottom() - 1);
        break;
    case TPointerSide::None:
        break;
    }
    if (!pointer.isEmpty()) {
        QPainterPath tip;
        tip.addPolygon(pointer);
        tip.closeSubpath();
        // The body and pointer are merged into one path so a single outline surrounds both.
        // simplified() below removes the inner edges.
        shape = shape.united(tip);
    }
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
    // The content widget follows the body; PlaceCallout refits it whenever the pointer side
    // changes. The label and buttons below use fixed geometry relative to it.
    layoutWalkthroughInner->setGeometry(crWalkthrough->BodyRect());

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
    bbFinishWalkthrough = new QPushButton(QStringLiteral("Finish"), layoutWalkthroughInner);
    bbFinishWalkthrough->setObjectName(QStringLiteral("bbFinishWalkthrough"));
    // Finish takes Next's exact rectangle, so ShowWalkthroughStep can swap them on the last step.
    bbFinishWalkthrough->setGeometry(bbNextWalkthroughStep->geometry());
    bbFinishWalkthrough->hide();
    for (QPushButton *button : {bbPreviousWalkthroughStep, bbNextWalkthroughStep, bbFinishWalkthrough}) {
        button->setStyleSheet(stepButtonStyle);
        button->setFocusPolicy(Qt::NoFocus);
    }

    connect(bbNextWalkthroughStep, &QPushButton::clicked, this, &TWalkthrough::bbNextWalkthroughStepClick);
    connect(bbPreviousWalkthroughStep, &QPushButton::clicked, this, &TWalkthrough::bbPreviousWalkthroughStepClick);
    connect(bbCloseWalkthrough, &QToolButton::clicked, this, &TWalkthrough::bbCloseWalkthroughClick);
    connect(bbFinishWalkthrough, &QPushButton::clicked, this, &TWalkthrough::HideWalkthrough);

    // Animates the callout's "pos" property; MoveCallout reuses this one animation for every move.
    FMove = new QPropertyAnimation(crWalkthrough, "pos", this);
    FMove->setDuration(kMoveMsec);
    FMove->setEasingCurve(QEasingCurve::Linear);

    // Resize events from the window reach eventFilter, which refits the shade and re-places the
    // callout.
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
    // The shade is refitted now in case the window changed size while the tour was hidden.
    rectWalkthroughShade->setGeometry(FWindow->rect());
    // The shade is raised first and the callout second, so the callout ends up above the shade.
    rectWalkthroughShade->raise();
    crWalkthrough->raise();
    FWalkthroughStepNo = 0;
    // The callout may still be hidden at this point, so AnimateFirstMove alone decides whether it
    // glides to the first step.
    ShowWalkthroughStep(0);
    TUXAni::AnimatorOf(rectWalkthroughShade)->EaseInForHit(kFadeInSeconds, kShadeOpacity);
    TUXAni::AnimatorOf(crWalkthrough)->EaseIn(kFadeInSeconds, 1.0);
}

void TWalkthrough::ShowWalkthroughStep(int Index)
{
    if (FWalkthroughSteps.isEmpty())
        return;
    const int count = int(FWalkthroughSteps.size());
    // Out-of-range indexes are clamped. With 3 steps, Next at the end asks for 3 and stays on 2,
    // and Back at the start asks for -1 and stays on 0.
    Index = qBound(0, Index, count - 1);
    FWalkthroughStepNo = Index;
    const TWalkthroughItem &step = FWalkthroughSteps.at(Index);
    bbPreviousWalkthroughStep->setEnabled(Index > 0);
    const bool last = Index == count - 1;
    bbNextWalkthroughStep->setEnabled(!last);
    bbNextWalkthroughStep->setVisible(!last);
    bbFinishWalkthrough->setVisible(last);
    lbWalkthrough->setText(step.Text);
    // Once the callout is visible, every step change glides.
    PlaceCallout(AnimateFirstMove || crWalkthrough->isVisible());
}

void TWalkthrough::PlaceCallout(bool Animate)
{
    if (FWalkthroughSteps.isEmpty())
        return;
    const QWidget *control = FWalkthroughSteps.at(FWalkthroughStepNo).Control;
    FTargetRect = QRect();
    // A deleted control (the QPointer is null) or one hidden in the window leaves the rectangle
    // empty, which places the callout centred without a pointer. A visible control is mapped to
    // window coordinates and clipped to the window.
    if (control && control->isVisibleTo(FWindow))
        FTargetRect = QRect(control->mapTo(FWindow, QPoint(0, 0)), control->size()).intersected(FWindow->rect());
    const TWalkthroughPlacement placement = PlaceWalkthroughCallout(FTargetRect, FWindow->size(), crWalkthrough->size());
    crWalkthrough->SetPointer(placement.PointerSide, placement.PointerAt);
    // This must come after SetPointer, because BodyRect depends on the new pointer side.
    layoutWalkthroughInner->setGeometry(crWalkthrough->BodyRect());
    MoveCallout(placement.Position, Animate);
}

void TWalkthrough::MoveCallout(const QPoint &To, bool Animate)
{
    // Records the end position even while a glide is still running.
    FTargetPosition = To;
    // Stopping first keeps a running glide from fighting the new move. A new glide starts from
    // wherever the callout currently is.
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
    // With the window not visible, the tour is removed at once without fades, and OnClosed is not
    // called.
    if (!FWindow->isVisible()) {
        FMove->stop();
        rectWalkthroughShade->hide();
        crWalkthrough->hide();
        return;
    }
    TUXAni::AnimatorOf(crWalkthrough)->EaseOut(kFadeOutSeconds);
    TUXAni::AnimatorOf(rectWalkthroughShade)->EaseOut(kFadeOutSeconds); // stops catching clicks at once
    // Each hide takes a new generation. A later ShowWalkthrough or hide bumps the counter, which
    // makes this timer's callback return without hiding.
    const int generation = ++FHideGeneration;
    QTimer::singleShot(kHideDelayMsec, this, [this, generation] {
        if (generation != FHideGeneration)
            return; // the tour was started again meanwhile
        FMove->stop();
        rectWalkthroughShade->hide();
        crWalkthrough->hide();
    });
    // Runs immediately, before the delayed hide, while the fades are still going.
    if (OnClosed)
        OnClosed();
}

bool TWalkthrough::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FWindow && event->type() == QEvent::Resize) {
        // The shade is resized at once. Placing the callout is deferred with a zero-delay timer
        // and done without a glide.
        rectWalkthroughShade->setGeometry(FWindow->rect());
        // Once the layout has moved the controls, the callout follows its own.
        QTimer::singleShot(0, this, [this] {
            if (crWalkthrough->isVisible())
                PlaceCallout(false);
        });
    }
    else if (watched == rectWalkthroughShade && event->type() == QEvent::MouseButtonPress) {
        rectWalkthroughShadeClick();
        // Consuming the press keeps the shade click from going any further.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
