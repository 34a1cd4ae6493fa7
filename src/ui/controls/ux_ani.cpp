/*
 * Gives a widget animatable opacity and rotation through a graphics effect, and drives fades,
 * flashing and shaking as property animations on that effect. TUXAni creates all its animations up
 * front with no target. The effect is made and installed on the widget only when Effect() is first
 * called, and that call also points each property animation at it. Fades and returns to angle 0 go
 * through AnimateTo. A shake is a looping swing whose amplitude FShakeDecay rewrites as it runs
 * down, and the single-shot restart timer then either starts another decaying shake or eases the
 * angle back to 0.
 */
#include "ui/controls/ux_ani.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVariantAnimation>

namespace {

constexpr double kShakeAmplitude = 30.0; // degrees either side
// Half a swing, so one loop of FPosAnimation lasts 240 ms: -30 at 0, +30 at 120 ms, -30 again at
// 240 ms.
constexpr int kShakePeriodMsec = 120;
constexpr int kShakeDecayMsec = 1000;
// Interval used when no repeat is asked for. The timer still fires once, after 1000 s, and then
// only settles the angle.
constexpr int kNoRepeatIntervalMsec = 1000000;

int ToMsec(double seconds)
{
    // Rounds to the nearest millisecond and clamps negatives to 0: 0.2 s gives 200, and -1 s gives
    // 0.
    return qMax(0, qRound(seconds * 1000.0));
}

} // namespace

// ---------------------------------------------------------------------------

TUXAniEffect::TUXAniEffect(QObject *parent)
    : QGraphicsEffect(parent)
{
}

void TUXAniEffect::SetOpacity(qreal value)
{
    // qFuzzyCompare cannot compare against zero, so both sides are offset by 1; an unchanged value
    // skips the repaint.
    value = qBound<qreal>(0.0, value, 1.0);
    if (qFuzzyCompare(1.0 + FOpacity, 1.0 + value))
        return;
    FOpacity = value;
    update();
}

void TUXAniEffect::SetRotationAngle(qreal degrees)
{
    if (qFuzzyCompare(1.0 + FRotationAngle, 1.0 + degrees))
        return;
    FRotationAngle = degrees;
    // A new angle changes the area the effect covers, so the bounding rect must be refreshed
    // before the repaint.
    updateBoundingRect();
    update();
}

// Rotates the source about its own centre and takes the axis-aligned box of the result, united
// with the source. For example, 100×20 at 30° spans about 96.6 × 67.3, so the union is 100 × 67.3.
QRectF TUXAniEffect::boundingRectFor(const QRectF &sourceRect) const
{
    if (qFuzzyIsNull(FRotationAngle))
        return sourceRect;
    QTransform turn;
    turn.translate(sourceRect.center().x(), sourceRect.center().y());
    turn.rotate(FRotationAngle);
    turn.translate(-sourceRect.center().x(), -sourceRect.center().y());
    return turn.mapRect(sourceRect).united(sourceRect);
}

void TUXAniEffect::draw(QPainter *painter)
{
    // Uses the same near-zero threshold as IsEasedIn: at or below it nothing is drawn.
    if (FOpacity <= 0.0001)
        return;
    const bool turned = !qFuzzyIsNull(FRotationAngle);
    // Unrotated and fully opaque: the source is drawn directly, without an intermediate pixmap.
    if (!turned && FOpacity >= 0.9999) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    painter->save();
    // Multiplies with the painter's current opacity, so an outer opacity still applies.
    painter->setOpacity(painter->opacity() * FOpacity);
    if (turned) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Rotates about the centre of the source's bounding rect, matching the pivot used in
        // boundingRectFor.
        const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
        painter->translate(centre);
        painter->rotate(FRotationAngle);
        painter->translate(-centre);
    }
    painter->drawPixmap(offset, pixmap);
    // Restoring keeps the opacity and transform from leaking into later painting.
    painter->restore();
}

// ---------------------------------------------------------------------------

TUXAni::TUXAni(QObject *owner)
    : QObject(owner)
{
    auto *control = qobject_cast<QWidget *>(owner);
    if (!control)
        throw EUXAni(QStringLiteral("TUXAni Owner must be a TControl"));
    FParentControl = control;

    // Two animations drive each property: the flash and the fade both drive "Opacity", and the
    // shake and the settle both drive "RotationAngle". StartShaking, StopShaking and StopFlashing
    // stop the other one of a pair first.
    FOpacityAnimation = new QPropertyAnimation(this);
    FOpacityAnimation->setPropertyName("Opacity");
    FPosAnimation = new QPropertyAnimation(this);
    FPosAnimation->setPropertyName("RotationAngle");
    FFadeAnimation = new QPropertyAnimation(this);
    FFadeAnimation->setPropertyName("Opacity");
    FSettleAnimation = new QPropertyAnimation(this);
    FSettleAnimation->setPropertyName("RotationAngle");

    // Runs the amplitude from 30 down to 0 over 1000 ms. Each value rewrites FPosAnimation's keys,
    // so the loop that is already running swings narrower.
    FShakeDecay = new QVariantAnimation(this);
    FShakeDecay->setDuration(kShakeDecayMsec);
    FShakeDecay->setEasingCurve(QEasingCurve::InOutSine);
    connect(FShakeDecay, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double amplitude = value.toDouble();
        FPosAnimation->setKeyValueAt(0.0, -amplitude);
        FPosAnimation->setKeyValueAt(0.5, amplitude);
        FPosAnimation->setKeyValueAt(1.0, -amplitude);
    });
    // Once the swing has died away the looping animation only burns time.
    connect(FShakeDecay, &QVariantAnimation::finished, this, [this] {
        // At amplitude 0 the angle is set straight to 0 rather than animated.
        FPosAnimation->stop();
        if (FEffect)
            FEffect->SetRotationAngle(0.0);
    });

    FShakeRestartTimer = new QTimer(this);
    FShakeRestartTimer->setSingleShot(true);
    connect(FShakeRestartTimer, &QTimer::timeout, this, &TUXAni::ShakeRestartTimerFired);
}

TUXAni::~TUXAni()
{
    // Makes CanAnimate false, so nothing reached during teardown starts a new animation.
    FDestroying = true;
    FShakeRestartTimer->stop();
    for (QAbstractAnimation *animation :
         {static_cast<QAbstractAnimation *>(FOpacityAnimation), static_cast<QAbstractAnimation *>(FPosAnimation),
          static_cast<QAbstractAnimation *>(FFadeAnimation), static_cast<QAbstractAnimation *>(FSettleAnimation),
          static_cast<QAbstractAnimation *>(FShakeDecay)})
        animation->stop();
}

TUXAni *TUXAni::AnimatorOf(QWidget *control)
{
    // Reuses the widget's first TUXAni child. Otherwise it creates one owned by the widget, so
    // repeated calls share one animator.
    if (TUXAni *existing = FindChildOfClass<TUXAni>(control))
        return existing;
    return new TUXAni(control);
}

bool TUXAni::CanAnimate() const
{
    return !FDestroying && FParentControl && !QCoreApplication::closingDown();
}

TUXAniEffect *TUXAni::Effect()
{
    // Made on first use. If the effect is destroyed, the QPointer goes null and the next call
    // makes and installs a new one.
    if (!FEffect && FParentControl) {
        FEffect = new TUXAniEffect;
        FParentControl->setGraphicsEffect(FEffect); // the widget owns it
        for (QPropertyAnimation *animation :
             {FOpacityAnimation, FPosAnimation, FFadeAnimation, FSettleAnimation})
            animation->setTargetObject(FEffect);
    }
    return FEffect;
}

qreal TUXAni::Opacity() const
{
    return FEffect ? FEffect->Opacity() : 1.0;
}

qreal TUXAni::RotationAngle() const
{
    return FEffect ? FEffect->RotationAngle() : 0.0;
}

void TUXAni::SetOpacity(qreal value)
{
    // Only the fade is stopped; FOpacityAnimation is left running.
    FFadeAnimation->stop();
    if (TUXAniEffect *effect = Effect())
        effect->SetOpacity(value);
}

bool TUXAni::IsAnimating() const
{
    // The restart timer is not counted; IsShakeTimerActive reports it.
    for (const QAbstractAnimation *animation :
         {static_cast<const QAbstractAnimation *>(FOpacityAnimation),
          static_cast<const QAbstractAnimation *>(FPosAnimation),
          static_cast<const QAbstractAnimation *>(FFadeAnimation),
          static_cast<const QAbstractAnimation *>(FSettleAnimation),
          static_cast<const QAbstractAnimation *>(FShakeDecay)})
        if (animation->state() == QAbstractAnimation::Running)
            return true;
    return false;
}

bool TUXAni::IsShakeTimerActive() const
{
    return FShakeRestartTimer->isActive();
}

int TUXAni::ShakeTimerInterval() const
{
    return FShakeRestartTimer->interval();
}

void TUXAni::SetHitTestable(bool on)
{
    // Switching hit testing off lets mouse events pass through to whatever lies beneath.
    if (FParentControl)
        FParentControl->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

void TUXAni::AnimateTo(const char *property, qreal target, double duration, QEasingCurve::Type curve)
{
    // Any property other than "Opacity" goes to the settle animation.
    QPropertyAnimation *animation = qstrcmp(property, "Opacity") == 0 ? FFadeAnimation : FSettleAnimation;
    // Stopped before the effect check, so a running animation of this kind always ends here.
    animation->stop();
    if (!Effect())
        return;
    // Stopping what never ran (StopAllAnimation on a control at rest) must
    // not keep the event loop busy with a move from a value to itself.
    if (qFuzzyCompare(1.0 + animation->targetObject()->property(property).toReal(), 1.0 + target))
        return;
    // Starts from the current value, so an interrupted move continues from where it is. For
    // example, opacity 0.4 eased to 0 over 0.3 s goes from 0.4 to 0 in 300 ms.
    animation->setStartValue(animation->targetObject()->property(property));
    animation->setEndValue(target);
    animation->setDuration(ToMsec(duration));
    animation->setEasingCurve(curve);
    animation->start();
}

void TUXAni::EaseIn(double Duration, double StopOpacity)
{
    if (!FParentControl)
        return;
    if (!CanAnimate()) {
        // Without animation the widget is shown fully opaque at once, whatever StopOpacity is.
        SetOpacity(1.0);
        FParentControl->show();
        return;
    }
    // A hidden widget starts from 0 so it fades up. A visible one fades from its current opacity.
    if (FParentControl->isHidden()) {
        SetOpacity(0.0);
        FParentControl->show();
    }
    AnimateTo("Opacity", StopOpacity, Duration);
}

void TUXAni::EaseInForHit(double Duration, double StopOpacity)
{
    EaseIn(Duration, StopOpacity);
    SetHitTestable(true);
}

void TUXAni::EaseOut(double Duration)
{
    if (!FParentControl)
        return;
    if (CanAnimate())
        AnimateTo("Opacity", 0.0, Duration);
    else
        SetOpacity(0.0);
    // Mouse transparency applies at once, while the fade is still running; the widget stays shown
    // at opacity 0.
    SetHitTestable(false);
}

bool TUXAni::IsEasedIn() const
{
    return FParentControl && FParentControl->isVisible() && Opacity() > 0.0001;
}

void TUXAni::StartFlash(double Period, bool loop)
{
    if (!CanAnimate())
        return;
    // Called for its side effect: FOpacityAnimation gets the effect as its target.
    Effect();
    FOpacityAnimation->stop();
    // One cycle goes down and comes back, each half lasting Period.
    FOpacityAnimation->setDuration(2 * ToMsec(Period));
    // Clears the keys of any earlier flash. With Period 0.5 one loop lasts 1000 ms, going 1 → 0.2
    // at 500 ms → 1.
    FOpacityAnimation->setKeyValues({});
    FOpacityAnimation->setKeyValueAt(0.0, 1.0);
    FOpacityAnimation->setKeyValueAt(0.5, 0.2);
    FOpacityAnimation->setKeyValueAt(1.0, 1.0);
    // -1 loops until StopFlashing.
    FOpacityAnimation->setLoopCount(loop ? -1 : 1);
    FOpacityAnimation->start();
}

void TUXAni::FlashOnce(double Period)
{
    StartFlash(Period, false);
}

void TUXAni::StartFlashing(double Period)
{
    StartFlash(Period, true);
}

void TUXAni::StopFlashing()
{
    FOpacityAnimation->stop();
    // Returns to full opacity over 0.2 s, but only when animation is possible.
    if (CanAnimate())
        AnimateTo("Opacity", 1.0, 0.2);
}

void TUXAni::StartShaking()
{
    if (!CanAnimate())
        return;
    Effect();
    // The settle is stopped so it does not fight the swing over the angle.
    FSettleAnimation->stop();
    FPosAnimation->stop();
    FPosAnimation->setDuration(2 * kShakePeriodMsec);
    FPosAnimation->setKeyValues({});
    FPosAnimation->setKeyValueAt(0.0, -kShakeAmplitude);
    FPosAnimation->setKeyValueAt(0.5, kShakeAmplitude);
    FPosAnimation->setKeyValueAt(1.0, -kShakeAmplitude);
    FPosAnimation->setLoopCount(-1);
    FPosAnimation->start();
}

void TUXAni::DecayingShake()
{
    StartShaking();
    // StartShaking already did nothing in this case; this check keeps the decay from starting as
    // well.
    if (!CanAnimate())
        return;
    FShakeDecay->stop();
    FShakeDecay->setStartValue(kShakeAmplitude);
    FShakeDecay->setEndValue(0.0);
    FShakeDecay->start();
}

void TUXAni::ArmShakeRestart(int RepeatMsec)
{
    // RepeatMsec ≤ 0 means no repeat. For example, 2000 restarts a decaying shake every 2000 ms,
    // while 0 settles the angle when the timer fires.
    FRepeatShake = RepeatMsec > 0;
    FShakeRestartTimer->setInterval(FRepeatShake ? RepeatMsec : kNoRepeatIntervalMsec);
    FShakeRestartTimer->start();
}

void TUXAni::ShakeBriefly(int RepeatMsec)
{
    if (!CanAnimate())
        return;
    DecayingShake();
    ArmShakeRestart(RepeatMsec);
}

void TUXAni::ShakePeriodically(int RepeatMsec)
{
    ShakeBriefly(RepeatMsec);
}

void TUXAni::ShakeRestartTimerFired()
{
    FShakeRestartTimer->stop();
    FShakeDecay->stop();
    FPosAnimation->stop();
    if (FRepeatShake && CanAnimate()) {
        DecayingShake();
        // Restarts with the interval that ArmShakeRestart set.
        FShakeRestartTimer->start();
    } else if (CanAnimate()) {
        // Eases to 0 in 100 ms. AnimateTo does nothing if the decay's finished handler already set
        // 0.
        AnimateTo("RotationAngle", 0.0, 0.1);
    }
}

void TUXAni::StopShaking()
{
    if (!CanAnimate())
        return;
    // When animation is impossible, the timer and animations are left as they are.
    FShakeRestartTimer->stop();
    FShakeDecay->stop();
    FPosAnimation->stop();
    AnimateTo("RotationAngle", 0.0, 0.1);
}

void TUXAni::StopAllAnimation()
{
    // Each part stops its loop and eases back only where the value differs from rest.
    StopFlashing();
    StopShaking();
}
