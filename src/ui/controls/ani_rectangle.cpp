/*
 * Flies a translucent white rectangle between two rectangles in the parent's coordinates. Each
 * flight clears one parallel animation group and fills it with tweens on geometry and on the
 * Opacity property, some behind pauses. All tweens start from the geometry and StartOpacity that
 * StartAt sets.
 */
#include "ui/controls/ani_rectangle.h"

#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace {

int Msec(double seconds)
{
    // Negative durations become 0; 0.38 seconds becomes 380 ms.
    return qMax(0, qRound(seconds * 1000.0));
}

QPropertyAnimation *Tween(QObject *target, const char *property, const QVariant &to, double seconds)
{
    // Only an end value is set, so the tween starts from the property's value when the group
    // starts, which is the value StartAt set.
    auto *animation = new QPropertyAnimation(target, property);
    animation->setEndValue(to);
    animation->setDuration(Msec(seconds));
    return animation;
}

// The animation after a pause.
QAbstractAnimation *Delayed(QAbstractAnimation *animation, double delaySeconds)
{
    // The pause and the animation become one sequence, which is added to FAnimation by the caller.
    auto *sequence = new QSequentialAnimationGroup;
    sequence->addPause(Msec(delaySeconds));
    sequence->addAnimation(animation);
    return sequence;
}

} // namespace

TAniRectangle::TAniRectangle(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The group is owned by the widget; clear() deletes the tweens it holds.
    FAnimation = new QParallelAnimationGroup(this);
    hide();
}

void TAniRectangle::SetOpacity(qreal value)
{
    FOpacity = qBound<qreal>(0.0, value, 1.0);
    update();
}

bool TAniRectangle::IsAnimating() const
{
    return FAnimation->state() == QAbstractAnimation::Running;
}

QRect TAniRectangle::RectOf(QWidget *control) const
{
    if (!control || !parentWidget())
        return {};
    const QPoint topLeft = parentWidget()->mapFromGlobal(control->mapToGlobal(QPoint(0, 0)));
    return QRect(topLeft, control->size());
}

void TAniRectangle::StartAt(const QRect &FromRect)
{
    // Stopping and clearing first lets a new flight replace one that is still running.
    FAnimation->stop();
    FAnimation->clear();
    setGeometry(FromRect);
    SetOpacity(StartOpacity);
    show();
    raise();
}

void TAniRectangle::AnimateIn(const QRect &FromRect, const QRect &ToRect)
{
    StartAt(FromRect);
    FAnimation->addAnimation(Tween(this, "geometry", ToRect, ShapeshiftTime));
    // With the defaults, the rectangle moves over 0.2 s and brightens from 0.43 to 0.8 over 0.38
    // s, then fades to 0 from 0.48 s to 0.58 s.
    FAnimation->addAnimation(Tween(this, "Opacity", MidOpacity, FadeInTime));
    FAnimation->addAnimation(Delayed(Tween(this, "Opacity", 0.0, FadeOutTime), FadeInTime + FadeOutDelay));
    FAnimation->start();
}

void TAniRectangle::AnimateOut(const QRect &FromRect, const QRect &ToRect)
{
    StartAt(FromRect);
    // With the defaults, it brightens to 0.8 over 0.1 s, then from 0.2 s moves for 0.2 s and fades
    // to 0 over 0.38 s, ending at 0.58 s.
    FAnimation->addAnimation(Tween(this, "Opacity", MidOpacity, FadeOutTime));
    const double delay = FadeOutTime + FadeOutDelay;
    FAnimation->addAnimation(Delayed(Tween(this, "geometry", ToRect, ShapeshiftTime), delay));
    FAnimation->addAnimation(Delayed(Tween(this, "Opacity", 0.0, FadeInTime), delay));
    FAnimation->start();
}

void TAniRectangle::AnimateInToControl(const QRect &FromRect, QWidget *StopControl)
{
    AnimateIn(FromRect, RectOf(StopControl));
}

void TAniRectangle::AnimateInControls(QWidget *StartControl, QWidget *StopControl)
{
    AnimateIn(RectOf(StartControl), RectOf(StopControl));
}

void TAniRectangle::AnimateOutToControl(const QRect &FromRect, QWidget *StopControl)
{
    AnimateOut(FromRect, RectOf(StopControl));
}

void TAniRectangle::AnimateOutControls(QWidget *StartControl, QWidget *StopControl)
{
    AnimateOut(RectOf(StartControl), RectOf(StopControl));
}

void TAniRectangle::paintEvent(QPaintEvent *)
{
    // Nothing is painted at zero, since the widget stays shown after a flight.
    if (FOpacity <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(FOpacity);
    painter.setPen(QPen(QColor(0xD3, 0xD3, 0xD3), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
