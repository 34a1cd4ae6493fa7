#pragma once

#include <QRect>
#include <QWidget>

class QParallelAnimationGroup;

// A translucent rectangle that flies between a control and the window to show
// data arriving ("in") or leaving ("out"). It never takes mouse input and
// stays shown at opacity 0 after a flight. Rectangles are in the coordinates
// of the overlay's parent; a control stands for its rectangle there.
class TAniRectangle : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal Opacity READ Opacity WRITE SetOpacity)
public:
    explicit TAniRectangle(QWidget *parent);

    double StartOpacity = 0.43;
    double MidOpacity = 0.8;
    double FadeInTime = 0.38;
    double FadeOutDelay = 0.1;
    double FadeOutTime = 0.1;
    double ShapeshiftTime = 0.2;

    void AnimateIn(const QRect &FromRect, const QRect &ToRect);
    void AnimateInToControl(const QRect &FromRect, QWidget *StopControl);
    void AnimateInControls(QWidget *StartControl, QWidget *StopControl);
    void AnimateOut(const QRect &FromRect, const QRect &ToRect);
    void AnimateOutToControl(const QRect &FromRect, QWidget *StopControl);
    void AnimateOutControls(QWidget *StartControl, QWidget *StopControl);

    qreal Opacity() const { return FOpacity; }
    void SetOpacity(qreal value);
    bool IsAnimating() const;

    // The control's rectangle in the overlay parent's coordinates.
    QRect RectOf(QWidget *control) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void StartAt(const QRect &FromRect);

    qreal FOpacity = 0.0;
    QParallelAnimationGroup *FAnimation = nullptr;
};
