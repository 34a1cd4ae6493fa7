// Animator, callouts and the flying overlay on real widgets, offscreen.
#include "ui/controls/ani_callout.h"
#include "ui/controls/ani_rectangle.h"
#include "ui/controls/ux_ani.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A window with two callouts and a control they can dim.
struct TCalloutWindow {
    QWidget Window;
    QWidget *Content;
    TAniCallout *First;
    TAniCallout *Second;

    // Both callouts are children of Window, so group closing is exercised among siblings of one
    // window; the caller chooses the group names, empty ones included.
    TCalloutWindow(const QString &firstGroup, const QString &secondGroup)
    {
        Window.resize(600, 400);
        // Content is the control a callout can dim through SetLockedControl;
        // clickingTheDimmedAreaClosesTheCallout expects the shade to take exactly this geometry,
        // (0, 40, 600×360).
        Content = new QWidget(&Window);
        Content->setGeometry(0, 40, 600, 360);
        First = new TAniCallout(&Window);
        First->SetGroupName(firstGroup);
        First->setGeometry(10, 10, 200, 120);
        Second = new TAniCallout(&Window);
        Second->SetGroupName(secondGroup);
        Second->setGeometry(300, 10, 200, 120);
        // Showing the window lets visibility checks and mouse clicks act on real, mapped widgets.
        Window.show();
    }
};

} // namespace

class TestAniToolkit : public QObject {
    Q_OBJECT
private slots:
    // Each widget gets a single animator: repeated AnimatorOf calls return the same object, and
    // that object is a child of the widget.
    void animatorBelongsToOneWidget()
    {
        QWidget widget;
        TUXAni *animator = TUXAni::AnimatorOf(&widget);
        QCOMPARE(TUXAni::AnimatorOf(&widget), animator);
        QCOMPARE(FindChildOfClass<TUXAni>(&widget), animator);
        QObject notAControl;
        // Building an animator directly on a plain QObject must throw EUXAni instead of attaching.
        try {
            TUXAni stray(&notAControl);
            QFAIL("no exception");
        } catch (const EUXAni &error) {
            QCOMPARE(error.message(), QStringLiteral("TUXAni Owner must be a TControl"));
        }
    }

    void easeOutLeavesVisibleButTransparentThenEaseInStartsFromZero()
    {
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("Embed Data"), &window);
        window.show();
        TUXAni *animator = TUXAni::AnimatorOf(button);
        // After the fade out, the button stays visible at opacity 0 but lets mouse events through,
        // so it cannot be hit while unseen.
        animator->EaseOut(0.05);
        QTRY_VERIFY(!animator->IsAnimating());
        QCOMPARE(animator->Opacity(), 0.0);
        QVERIFY(button->isVisible());
        QVERIFY(button->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(!animator->IsEasedIn());

        // EaseInForHit starts from the opacity the fade out left (0), so it is still below 0.5
        // just after the call, yet the button takes mouse input again at once.
        animator->EaseInForHit(0.2, 1.0);
        QVERIFY(animator->Opacity() < 0.5); // starts where the fade out ended
        QVERIFY(!button->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_COMPARE(animator->Opacity(), 1.0);
        QVERIFY(animator->IsEasedIn());
    }

    void easeInShowsAHiddenWidgetFromZero()
    {
        QWidget window;
        auto *panel = new QWidget(&window);
        panel->hide();
        window.show();
        TUXAni *animator = TUXAni::AnimatorOf(panel);
        // A hidden widget is shown at once and fades up from near zero, stopping at the requested
        // 0.6 rather than full opacity.
        animator->EaseIn(0.2, 0.6);
        QVERIFY(panel->isVisible());
        QVERIFY(animator->Opacity() < 0.3);
        QTRY_VERIFY(!animator->IsAnimating());
        QCOMPARE(animator->Opacity(), 0.6);
    }

    void briefShakeDiesAwayAndLeavesTheTimerArmed()
    {
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("Camera Setup"), &window);
        window.show();
        TUXAni *animator = TUXAni::AnimatorOf(button);
        // The shake dies away to angle 0 within 5 s, but the shake timer stays armed with the
        // asserted interval until StopShaking disarms it.
        animator->ShakeBriefly(0);
        QVERIFY(animator->IsShakeTimerActive());
        QCOMPARE(animator->ShakeTimerInterval(), 1000000);
        // Waiting for more than one degree of rotation proves the shake really moved the button
        // before it settled.
        QTRY_VERIFY(qAbs(animator->RotationAngle()) > 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(!animator->IsAnimating(), 5000);
        QCOMPARE(animator->RotationAngle(), 0.0);
        QVERIFY(animator->IsShakeTimerActive());

        animator->StopShaking();
        QVERIFY(!animator->IsShakeTimerActive());
    }

    void flashingReturnsToFullOpacity()
    {
        QWidget window;
        auto *icon = new QWidget(&window);
        window.show();
        TUXAni *animator = TUXAni::AnimatorOf(icon);
        animator->StartFlashing(0.05);
        QTRY_VERIFY(animator->Opacity() < 0.9);
        // Stopping mid-flash does not freeze the dimmed value; the widget settles back at opacity
        // 1.0.
        animator->StopAllAnimation();
        QTRY_VERIFY(!animator->IsAnimating());
        QCOMPARE(animator->Opacity(), 1.0);
    }

    void openingACalloutClosesItsGroupMates_data()
    {
        // Group names match ignoring letter case and surrounding blanks, and an empty group name
        // never closes another callout.
        QTest::addColumn<QString>("firstGroup");
        QTest::addColumn<QString>("secondGroup");
        QTest::addColumn<bool>("firstCloses");
        QTest::newRow("same group") << "Highlander" << "Highlander" << true;
        QTest::newRow("letter case ignored, blanks trimmed") << "Highlander" << " highlander " << true;
        QTest::newRow("no group closes nobody") << "" << "" << false;
        QTest::newRow("other group") << "Highlander" << "Presets" << false;
    }
    void openingACalloutClosesItsGroupMates()
    {
        QFETCH(QString, firstGroup);
        QFETCH(QString, secondGroup);
        QFETCH(bool, firstCloses);
        TCalloutWindow window(firstGroup, secondGroup);
        QSignalSpy hidden(window.First, &TAniCallout::OnCalloutHide);
        window.First->PopIn(false);
        QVERIFY(window.First->IsChecked());
        // Opening Second closes First only when they share a non-empty group, and that close emits
        // OnCalloutHide once on First.
        window.Second->PopIn(true);
        QVERIFY(window.Second->IsChecked());
        QCOMPARE(window.First->IsChecked(), !firstCloses);
        QCOMPARE(hidden.count(), firstCloses ? 1 : 0);
    }

    void calloutsOfOtherWindowsStayOpen()
    {
        // Both windows use the same group name, yet both callouts stay open, so grouping only
        // reaches callouts of the same window.
        TCalloutWindow one(QStringLiteral("Highlander"), QString());
        TCalloutWindow two(QStringLiteral("Highlander"), QString());
        one.First->PopIn(false);
        two.First->PopIn(false);
        QVERIFY(one.First->IsChecked());
        QVERIFY(two.First->IsChecked());
    }

    void clickingTheDimmedAreaClosesTheCallout()
    {
        TCalloutWindow window{QString(), QString()};
        // With a locked control, checking the callout puts a shade over that control's area.
        window.First->SetLockedControl(window.Content);
        QSignalSpy shown(window.First, &TAniCallout::OnCalloutShow);
        QSignalSpy hidden(window.First, &TAniCallout::OnCalloutHide);
        window.First->SetChecked(true);
        QCOMPARE(shown.count(), 1);
        TCalloutShade *shade = window.First->BackgroundRect();
        QVERIFY(shade && shade->isVisible());
        QCOMPARE(shade->geometry(), window.Content->geometry());
        // The shade fades in to 0.15 opacity and, unlike a fading-out widget, catches mouse
        // clicks.
        QTRY_COMPARE(shade->Opacity(), 0.15);
        QVERIFY(!shade->testAttribute(Qt::WA_TransparentForMouseEvents));

        // A click at (550, 300) inside the shade unchecks the callout. The shade turns
        // mouse-transparent immediately and hides only after its fade.
        QTest::mouseClick(shade, Qt::LeftButton, {}, QPoint(550, 300));
        QVERIFY(!window.First->IsChecked());
        QCOMPARE(hidden.count(), 1);
        QVERIFY(shade->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY(!shade->isVisible());
    }

    void flyingOverlayEndsOverItsTargetInvisible()
    {
        QWidget window;
        window.resize(500, 400);
        auto *button = new QPushButton(QStringLiteral("Import"), &window);
        button->setGeometry(10, 10, 80, 30);
        auto *overlay = new TAniRectangle(&window);
        // A new overlay stays hidden until it is animated.
        QVERIFY(overlay->isHidden());
        window.show();
        // The overlay starts over the button at 0.43 opacity and lets clicks through. It ends
        // covering the window's rectangle at opacity 0, still visible.
        overlay->AnimateInControls(button, &window);
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->geometry(), button->geometry());
        QCOMPARE(overlay->Opacity(), 0.43);
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY(!overlay->IsAnimating());
        QCOMPARE(overlay->geometry(), overlay->RectOf(&window));
        QCOMPARE(overlay->Opacity(), 0.0);
        QVERIFY(overlay->isVisible());
    }
};

QTEST_MAIN(TestAniToolkit)
#include "tst_ani_toolkit.moc"
