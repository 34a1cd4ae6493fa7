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

// Where the callout goes for a target point: to the right of the point with
// the pointer on its left side when it fits in the window, otherwise to the
// left with the pointer on its right side; its top never above 8.
struct TWalkthroughPlacement {
    QPoint Position;
    bool PointerOnLeft = true;
};
TWalkthroughPlacement PlaceWalkthroughCallout(const QPoint &Target, int WindowWidth, int CalloutWidth,
                                              int PointerOffset);

// The tour's speech bubble: white with a grey outline and a pointer on its
// left or right side whose tip sits PointerOffset below its top.
class TWalkthroughCallout : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 249;
    static constexpr int kHeight = 113;
    static constexpr int kPointerWidth = 23;
    static constexpr int kPointerLength = 8;
    static constexpr int kPointerOffset = 20;

    explicit TWalkthroughCallout(QWidget *parent);
    bool PointerOnLeft() const { return FPointerOnLeft; }
    void SetPointerOnLeft(bool OnLeft);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool FPointerOnLeft = true;
};

// A window's guided tour: a light shade over the whole window and a callout
// walking from control to control. Closing it (button or a click on the
// shade) while the window is visible calls OnClosed, which records that the
// tour was seen. Everything is created as children of the window, named as
// the window's components: rectWalkthroughShade, crWalkthrough,
// layoutWalkthroughInner, lbWalkthrough, bbCloseWalkthrough,
// bbPreviousWalkthroughStep, bbNextWalkthroughStep.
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

    // Where the current step's callout is going (its end position).
    QPoint TargetPosition() const { return FTargetPosition; }
    bool IsMoving() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void MoveCallout(const QPoint &To, bool Animate);

    QWidget *FWindow;
    QList<TWalkthroughItem> FWalkthroughSteps;
    int FWalkthroughStepNo = 0;
    QPoint FTargetPosition;
    QPropertyAnimation *FMove = nullptr;
    int FHideGeneration = 0;
};
