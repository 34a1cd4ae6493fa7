/*
 * Shows a pop-up panel with a pointer on its top edge and, while it is open, can dim a chosen
 * control with a shade widget that sits on the panel's parent. Every callout registers itself in a
 * shared list. PopIn sends a group message to each registered callout, so open callouts of the
 * same group close, then locks the control and shows itself. PopOut unlocks and hides. The shade
 * follows the locked control through an event filter and fades through a property animation on its
 * Opacity. Clicking the shade closes the callout, and PlaceBelow sets where paintEvent draws the
 * pointer.
 */
#include "ui/controls/ani_callout.h"

#include "ui/controls/ux_ani.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace {

// The pointer's height above the body; the constructor adds it to the top margin and paintEvent
// starts the body this far down.
constexpr int kPointerLength = 8;
constexpr int kPointerWidth = 18;
// PlaceBelow keeps the pointer's base between the two rounded top corners using this radius and
// half the pointer width.
constexpr int kCornerRadius = 6;

// Every living callout; a group message goes to all of them.
QList<TAniCallout *> &Subscribers()
{
    // A function-local static, built on first use and shared by all callouts; the constructor
    // appends and the destructor removes, so no destroyed callout gets a group message.
    static QList<TAniCallout *> callouts;
    return callouts;
}

} // namespace

// ---------------------------------------------------------------------------

TCalloutShade::TCalloutShade(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FBgRect"));
    // The shade starts click-through; LockControl makes it catch clicks and UnlockControl turns
    // that off again, so a shade that is still fading out does not block the control.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    hide();
}

void TCalloutShade::SetOpacity(qreal value)
{
    // The value is clamped to 0..1 so the alpha stays within 0..255; the default lock opacity 0.15
    // gives alpha qRound(38.25) = 38.
    FOpacity = qBound<qreal>(0.0, value, 1.0);
    update();
}

void TCalloutShade::paintEvent(QPaintEvent *)
{
    // A shade at zero may still be shown during a fade, so painting nothing keeps it invisible.
    if (FOpacity <= 0.0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * FOpacity)));
}

void TCalloutShade::mousePressEvent(QMouseEvent *event)
{
    // The press is accepted so it ends at the shade; Clicked reaches BackgroundClick, which closes
    // the callout.
    event->accept();
    emit Clicked();
}

// ---------------------------------------------------------------------------

TAniCallout::TAniCallout(QWidget *parent)
    : QFrame(parent)
{
    // The frame paints no background of its own; paintEvent draws the whole shape.
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);
    setContentsMargins(12, 12 + kPointerLength, 12, 12);
    hide();
    Subscribers().append(this);
}

TAniCallout::~TAniCallout()
{
    Subscribers().removeAll(this);
    if (FLockedControl)
        FLockedControl->removeEventFilter(this);
    // The shade's parent is the callout's parent, so Qt would not delete it with the callout; if
    // the parent already destroyed it, the QPointer is null and the delete does nothing.
    delete FBgRect; // lives on the parent, not on the callout
}

void TAniCallout::PopIn(bool EnableAnimation)
{
    // An open callout neither sends another group message nor emits OnCalloutShow again.
    if (!isHidden())
        return;
    // This loops over a copy because closing callouts emits signals whose slots may add or destroy
    // callouts; the contains check skips any callout that was removed since the copy. The message
    // also reaches this callout, which ignores it.
    const QList<TAniCallout *> callouts = Subscribers();
    for (TAniCallout *callout : callouts)
        if (Subscribers().contains(callout))
            callout->GroupMessageReceived(this, FGroupName);
    // The shade is raised before the callout, so the raise below puts the callout above its own
    // shade.
    if (FEnableLock)
        LockControl(EnableAnimation);
    if (EnableAnimation) {
        AnimatePopIn();
    } else {
        // Without animation, opacity is set to full through the same animator AnimatePopIn fades
        // with, so both paths end at the same opacity.
        TUXAni::AnimatorOf(this)->SetOpacity(1.0);
        show();
    }
    raise();
    emit OnCalloutShow();
}

void TAniCallout::PopOut(bool EnableAnimation)
{
    if (isHidden())
        return;
    if (FEnableLock)
        UnlockControl(EnableAnimation);
    // The callout hides at once even when animated; only the shade fades out.
    hide();
    emit OnCalloutHide();
}

void TAniCallout::SetChecked(bool checked)
{
    if (checked)
        PopIn(true);
    else
        PopOut(true);
}

void TAniCallout::GroupMessageReceived(const QObject *sender, const QString &groupName)
{
    // Callouts with an empty group are never closed by others, and a callout never closes itself.
    if (sender == this || FGroupName.isEmpty() || !parentWidget())
        return;
    // Names are trimmed by SetGroupName and compared case-insensitively, so "Tools" and "tools"
    // form one group.
    if (FGroupName.compare(groupName, Qt::CaseInsensitive) != 0)
        return;
    const auto *senderControl = qobject_cast<const QWidget *>(sender);
    // A sender that is not a widget closes every matching callout; a widget sender closes only
    // those in its own top-level window.
    if (!senderControl || senderControl->window() == window())
        PopOut(true);
}

void TAniCallout::SetEnableLock(bool value)
{
    // The shade changes now, without animation, only while open and only when the flag actually
    // flips; when hidden, the new flag applies at the next PopIn or PopOut.
    if (!isHidden() && value != FEnableLock) {
        if (value)
            LockControl(false);
        else
            UnlockControl(false);
    }
    FEnableLock = value;
}

void TAniCallout::SetLockedControl(QWidget *control)
{
    // The filter moves from the old control to the new one; the shade is refitted on the next
    // lock, resize or move.
    if (FLockedControl)
        FLockedControl->removeEventFilter(this);
    FLockedControl = control;
    if (FLockedControl)
        FLockedControl->installEventFilter(this);
}

void TAniCallout::SetLockOpacity(qreal value)
{
    FLockOpacity = value;
    // The shade is refaded only while it is visible; anything above 0.001 counts as visible.
    if (FBgRect && FBgRect->Opacity() > 0.001)
        AnimateShade(value, true);
}

void TAniCallout::FitShadeToLockedControl()
{
    if (!FBgRect || !FLockedControl || !parentWidget())
        return;
    // Mapping goes through global coordinates because the locked control need not be a child of
    // the callout's parent, where the shade lives.
    const QPoint topLeft = parentWidget()->mapFromGlobal(FLockedControl->mapToGlobal(QPoint(0, 0)));
    FBgRect->setGeometry(QRect(topLeft, FLockedControl->size()));
}

void TAniCallout::AnimateShade(qreal target, bool animate)
{
    if (!FBgRect)
        return;
    if (!FShadeAnimation) {
        // Built once, on first use, and parented to the callout so it is deleted with it; it
        // drives the shade's Opacity property.
        FShadeAnimation = new QPropertyAnimation(FBgRect, "Opacity", this);
        connect(FShadeAnimation, &QPropertyAnimation::finished, this, [this] {
            // A fade-in ends above zero and leaves the shade shown; only a finished fade-out hides
            // it.
            if (FBgRect && FBgRect->Opacity() <= 0.0)
                FBgRect->hide();
        });
    }
    // Stopping first makes a reversed fade start from the current opacity.
    FShadeAnimation->stop();
    if (animate && FAnimationTime > 0) {
        FShadeAnimation->setStartValue(FBgRect->Opacity());
        FShadeAnimation->setEndValue(target);
        // Seconds become milliseconds, so 0.2 gives 200 ms; a time of zero or less jumps straight
        // to the target in the branch below.
        FShadeAnimation->setDuration(qRound(FAnimationTime * 1000));
        FShadeAnimation->start();
    } else {
        FBgRect->SetOpacity(target);
        if (target <= 0.0)
            FBgRect->hide();
    }
}

void TAniCallout::LockControl(bool Animate)
{
    if (!FLockedControl || !parentWidget())
        return;
    if (!FBgRect) {
        // Created once on the parent rather than on the callout, so it can cover a control outside
        // the callout's area, then reused for later locks.
        FBgRect = new TCalloutShade(parentWidget());
        connect(FBgRect, &TCalloutShade::Clicked, this, &TAniCallout::BackgroundClick);
    }
    FitShadeToLockedControl();
    FBgRect->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FBgRect->raise();
    FBgRect->show();
    // An animated lock fades up from transparent to FLockOpacity; an unanimated lock jumps
    // straight there.
    if (Animate)
        FBgRect->SetOpacity(0.0);
    AnimateShade(FLockOpacity, Animate);
}

void TAniCallout::UnlockControl(bool Animate)
{
    if (!FBgRect)
        return;
    // Clicks pass through as soon as unlocking starts, while the shade is still fading.
    FBgRect->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    AnimateShade(0.0, Animate);
}

void TAniCallout::AnimatePopIn()
{
    TUXAni *animator = TUXAni::AnimatorOf(this);
    // Opacity is set to zero before show so the callout does not flash at full opacity before the
    // ease starts.
    animator->SetOpacity(0.0);
    show();
    animator->EaseIn(FAnimationTime, 1.0);
}

void TAniCallout::BackgroundClick()
{
    if (!isHidden())
        PopOut(true);
}

void TAniCallout::PlaceBelow(QWidget *anchor)
{
    if (!anchor || !parentWidget())
        return;
    // The size is adjusted first so that width() reflects the current content before centring.
    adjustSize();
    const QPoint anchorBottom = parentWidget()->mapFromGlobal(
        anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height())));
    int x = anchorBottom.x() - width() / 2;
    // Example: parent width 300, callout width 120, anchor centre x 280 gives x 220, clamped to
    // 180. The pointer offset is then 280 - 180 = 100, within [15, 105], so it still points at the
    // anchor.
    x = qBound(0, x, qMax(0, parentWidget()->width() - width()));
    move(x, anchorBottom.y());
    FPointerOffset = qBound(kCornerRadius + kPointerWidth / 2, anchorBottom.x() - x,
                            width() - kCornerRadius - kPointerWidth / 2);
    update();
}

bool TAniCallout::eventFilter(QObject *watched, QEvent *event)
{
    // The filter follows the locked control's moves and resizes; it returns the base result, so
    // the event is not consumed.
    if (watched == FLockedControl && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        FitShadeToLockedControl();
    return QFrame::eventFilter(watched, event);
}

void TAniCallout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel antialiased pen on pixel centres; the body starts
    // below the pointer's area.
    const QRectF body = QRectF(rect()).adjusted(0.5, kPointerLength + 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, kCornerRadius, kCornerRadius);
    QPainterPath pointer;
    const qreal tipX = FPointerOffset;
    // The pointer's base sits one unit inside the body's top edge, so the union merges them into
    // one outline with no line across the base.
    pointer.moveTo(tipX - kPointerWidth / 2.0, body.top() + 1);
    pointer.lineTo(tipX, 0.5);
    pointer.lineTo(tipX + kPointerWidth / 2.0, body.top() + 1);
    pointer.closeSubpath();
    path = path.united(pointer);
    painter.setPen(QPen(QColor(0xA1, 0xA1, 0xA1), 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawPath(path);
}
