#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

class QPropertyAnimation;

// The dimming rectangle a callout lays over its locked control. Clicking it
// closes the callout.
class TCalloutShade : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal Opacity READ Opacity WRITE SetOpacity)
public:
    explicit TCalloutShade(QWidget *parent);
    qreal Opacity() const { return FOpacity; }
    void SetOpacity(qreal value);

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    qreal FOpacity = 0.0;
};

// A pop-up panel with a pointer at its top edge. It fades in over a dimmed
// control and closes the open callouts of its group: callouts with equal
// non-empty group names (letter case ignored) in one window close each other.
// Give it a layout of its own for its content; the margins leave room for the
// pointer.
class TAniCallout : public QFrame {
    Q_OBJECT
public:
    explicit TAniCallout(QWidget *parent);
    ~TAniCallout() override;

    void PopIn(bool EnableAnimation = true);
    void PopOut(bool EnableAnimation = true);

    // Checked means open; setting it opens or closes with animation.
    bool IsChecked() const { return !isHidden(); }
    void SetChecked(bool checked);

    bool EnableLock() const { return FEnableLock; }
    void SetEnableLock(bool value);
    QWidget *LockedControl() const { return FLockedControl; }
    void SetLockedControl(QWidget *control);
    qreal LockOpacity() const { return FLockOpacity; }
    void SetLockOpacity(qreal value);
    QString GroupName() const { return FGroupName; }
    void SetGroupName(const QString &name) { FGroupName = name.trimmed(); }
    double AnimationTime() const { return FAnimationTime; }
    void SetAnimationTime(double seconds) { FAnimationTime = seconds; }

    // Moves the callout so that its pointer touches the middle of anchor's
    // bottom edge, kept inside the parent.
    void PlaceBelow(QWidget *anchor);

    // The dimming rectangle (created on the first lock); for tests.
    TCalloutShade *BackgroundRect() const { return FBgRect; }

signals:
    void OnCalloutShow();
    void OnCalloutHide();

protected:
    virtual void LockControl(bool Animate);
    virtual void UnlockControl(bool Animate);
    virtual void AnimatePopIn();
    virtual void BackgroundClick();

    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A group message: a callout of sender's group opened.
    void GroupMessageReceived(const QObject *sender, const QString &groupName);
    void FitShadeToLockedControl();
    void AnimateShade(qreal target, bool animate);

    bool FEnableLock = true;
    QPointer<QWidget> FLockedControl;
    qreal FLockOpacity = 0.15;
    QString FGroupName;
    double FAnimationTime = 0.2;
    int FPointerOffset = 20;
    QPointer<TCalloutShade> FBgRect;
    QPropertyAnimation *FShadeAnimation = nullptr;
};
