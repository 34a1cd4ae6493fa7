#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QPropertyAnimation;
class QPushButton;
class QToolButton;

// One stop of a guided tour: the control to point at and what to say.
struct TWalkthroughItem {
    QPointer<QWidget> Control;
    QString Text;
};

// Which side of the callout carries the pointer; None when the target is not
// on screen (a control hidden in a narrow window).
enum class TPointerSide { Left, Right, Top, Bottom, None };

// Where the callout goes for a target rectangle (window coordinates): beside
// it, to the right when there is room, else to the left, else below, else
// above, always inside the window and never over the target. The pointer
// sits on the side facing the target, PointerAt pixels along that side (from
// the callout's top for Left and Right, from its left for Top and Bottom),
// opposite the target's centre as far as the callout's corners allow.
struct TWalkthroughPlacement {
    QPoint Position;
    TPointerSide PointerSide = TPointerSide::Left;
    int PointerAt = 0;
};
TWalkthroughPlacement PlaceWalkthroughCallout(const QRect &Target, const QSize &Window, const QSize &Callout);

// The tour's speech bubble: white with a grey outline and a pointer whose
// tip touches the control it speaks of.
class TWalkthroughCallout : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 249;
    static constexpr int kHeight = 113;
    static constexpr int kPointerWidth = 23;
    static constexpr int kPointerLength = 8;
    // How far the pointer's tip is from the target's edge.
    static constexpr int kGap = 2;

    explicit TWalkthroughCallout(QWidget *parent);
    TPointerSide PointerSide() const { return FPointerSide; }
    int PointerAt() const { return FPointerAt; }
    void SetPointer(TPointerSide Side, int At);
    // The bubble without the pointer: where the content goes.
    QRect BodyRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TPointerSide FPointerSide = TPointerSide::Left;
    int FPointerAt = 20;
};

// A window's guided tour: a light shade over the whole window and a callout
// walking from control to control; on the last step "Finish" stands in for
// "Next >". Closing it (Close, Finish or a click on the shade) while the
// window is visible calls OnClosed, which records that the tour was seen.
// Everything is created as children of the window, named as the window's
// components: rectWalkthroughShade, crWalkthrough, layoutWalkthroughInner,
// lbWalkthrough, bbCloseWalkthrough, bbPreviousWalkthroughStep,
// bbNextWalkthroughStep, bbFinishWalkthrough.
class TWalkthrough : public QObject {
    Q_OBJECT
public:
    explicit TWalkthrough(QWidget *window);

    // Whether the callout glides to its first step too, or appears there.
    bool AnimateFirstMove = true;
    // Called after a tour closed while the window was visible.
    std::function<void()> OnClosed;

    void AddWalkthroughStep(QWidget *Control, const QString &Text);
    const QList<TWalkthroughItem> &Steps() const { return FWalkthroughSteps; }
    int StepNo() const { return FWalkthroughStepNo; }

    void ShowWalkthrough();
    void ShowWalkthroughStep(int Index);
    void HideWalkthrough();

    void bbNextWalkthroughStepClick();
    void bbPreviousWalkthroughStepClick();
    void bbCloseWalkthroughClick() { HideWalkthrough(); }
    void rectWalkthroughShadeClick() { HideWalkthrough(); }

    QWidget *rectWalkthroughShade = nullptr;
    TWalkthroughCallout *crWalkthrough = nullptr;
    QWidget *layoutWalkthroughInner = nullptr;
    QLabel *lbWalkthrough = nullptr;
    QToolButton *bbCloseWalkthrough = nullptr;
    QPushButton *bbPreviousWalkthroughStep = nullptr;
    QPushButton *bbNextWalkthroughStep = nullptr;
    QPushButton *bbFinishWalkthrough = nullptr;

    // Where the current step's callout is going (its end position).
    QPoint TargetPosition() const { return FTargetPosition; }
    // The current step's control in window coordinates, as last placed
    // (empty when it is not on screen).
    QRect TargetRect() const { return FTargetRect; }
    bool IsMoving() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void MoveCallout(const QPoint &To, bool Animate);
    void PlaceCallout(bool Animate);

    QWidget *FWindow;
    QList<TWalkthroughItem> FWalkthroughSteps;
    int FWalkthroughStepNo = 0;
    QPoint FTargetPosition;
    QRect FTargetRect;
    QPropertyAnimation *FMove = nullptr;
    int FHideGeneration = 0;
};
