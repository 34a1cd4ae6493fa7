#pragma once

#include "common/halvex_error.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPropertyAnimation;
class QVariantAnimation;
class QTimer;

HALVEX_DECLARE_ERROR(EUXAni);

// Widgets have no opacity or rotation of their own: this effect gives a widget
// both, so that fades and shakes are plain property animations of "Opacity"
// and "RotationAngle".
class TUXAniEffect : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(qreal Opacity READ Opacity WRITE SetOpacity)
    Q_PROPERTY(qreal RotationAngle READ RotationAngle WRITE SetRotationAngle)
public:
    explicit TUXAniEffect(QObject *parent = nullptr);

    qreal Opacity() const { return FOpacity; }
    void SetOpacity(qreal value);
    qreal RotationAngle() const { return FRotationAngle; }
    void SetRotationAngle(qreal degrees);

    QRectF boundingRectFor(const QRectF &sourceRect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    qreal FOpacity = 1.0;
    qreal FRotationAngle = 0.0;
};

// Animator of one widget: fades, flashing and shaking. Always reached through
// AnimatorOf(widget), which keeps one animator per widget.
class TUXAni : public QObject {
    Q_OBJECT
public:
    // Raises EUXAni unless owner is a widget.
    explicit TUXAni(QObject *owner);
    ~TUXAni() override;

    static TUXAni *AnimatorOf(QWidget *control);

    // Durations and periods in seconds, opacities 0..1.
    void EaseIn(double Duration, double StopOpacity = 1.0);
    void EaseInForHit(double Duration, double StopOpacity = 1.0);
    void EaseOut(double Duration);
    bool IsEasedIn() const;

    void FlashOnce(double Period);
    void StartFlashing(double Period);
    void StopFlashing();

    void StartShaking();
    void ShakeBriefly(int RepeatMsec);
    void ShakePeriodically(int RepeatMsec);
    void StopShaking();
    void StopAllAnimation();

    // Current values as drawn (1 and 0 when nothing was animated yet).
    qreal Opacity() const;
    qreal RotationAngle() const;
    // Sets the opacity at once, stopping a running fade.
    void SetOpacity(qreal value);

    // For tests and callers that wait for the end state.
    bool IsAnimating() const;
    bool IsShakeTimerActive() const;
    int ShakeTimerInterval() const;

private:
    bool CanAnimate() const;
    TUXAniEffect *Effect();
    void AnimateTo(const char *property, qreal target, double duration,
                   QEasingCurve::Type curve = QEasingCurve::Linear);
    void StartFlash(double Period, bool loop);
    void DecayingShake();
    void ShakeRestartTimerFired();
    void ArmShakeRestart(int RepeatMsec);
    void SetHitTestable(bool on);

    QPointer<QWidget> FParentControl;
    QPointer<TUXAniEffect> FEffect;
    QPropertyAnimation *FOpacityAnimation = nullptr; // flashing
    QPropertyAnimation *FPosAnimation = nullptr;     // shaking, on "RotationAngle"
    QVariantAnimation *FShakeDecay = nullptr;
    QPropertyAnimation *FFadeAnimation = nullptr;    // eases
    QPropertyAnimation *FSettleAnimation = nullptr;  // rotation back to 0
    QTimer *FShakeRestartTimer = nullptr;
    bool FRepeatShake = false;
    bool FDestroying = false;
};

// First direct child of parent that is a T (or derived), in child order.
template <class T>
T *FindChildOfClass(const QObject *parent)
{
    if (!parent)
        return nullptr;
    for (QObject *child : parent->children())
        if (auto *typed = qobject_cast<T *>(child))
            return typed;
    return nullptr;
}

template <class T>
void WithFirstChild(const QObject *parent, const std::function<void(T *)> &proc)
{
    if (T *child = FindChildOfClass<T>(parent))
        proc(child);
}

template <class T>
void ForEachChild(const QObject *parent, const std::function<void(T *)> &proc)
{
    if (!parent)
        return;
    const QObjectList children = parent->children(); // proc may reparent
    for (QObject *child : children)
        if (auto *typed = qobject_cast<T *>(child))
            proc(typed);
}
