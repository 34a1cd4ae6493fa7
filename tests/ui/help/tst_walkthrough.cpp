// The guided tour: where the callout goes, stepping, closing, and the main
// window's tour for a first-time user.
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/shell/main_window.h"
#include "ui/help/walkthrough.h"
#include "ui/ui_test_helpers.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

QString SideName(TPointerSide side)
{
    switch (side) {
    case TPointerSide::Left:
        return QStringLiteral("left");
    case TPointerSide::Right:
        return QStringLiteral("right");
    case TPointerSide::Top:
        return QStringLiteral("top");
    case TPointerSide::Bottom:
        return QStringLiteral("bottom");
    case TPointerSide::None:
        break;
    }
    return QStringLiteral("none");
}

// What the tour shows now: text, the usable step buttons and the pointer's side.
QString StepState(const TWalkthrough &tour)
{
    const auto usable = [](const QWidget *button) { return !button->isHidden() && button->isEnabled(); };
    return QStringLiteral("%1 [%2%3%4] %5")
        .arg(tour.lbWalkthrough->text(), usable(tour.bbPreviousWalkthroughStep) ? "<" : "",
             usable(tour.bbNextWalkthroughStep) ? ">" : "", usable(tour.bbFinishWalkthrough) ? "F" : "",
             SideName(tour.crWalkthrough->PointerSide()));
}

// Where the callout ends up for the current step, in window coordinates.
QRect CalloutRect(const TWalkthrough &tour)
{
    return QRect(tour.TargetPosition(), tour.crWalkthrough->size());
}

} // namespace

class TestWalkthrough : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("HALVEX_NONINTERACTIVE", "1");
        qApp->setQuitOnLastWindowClosed(false);
    }

    // Beside the target when there is room (right, then left), else below,
    // else above; inside the window and off the target in every case.
    void placement_data()
    {
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QString>("side");
        QTest::addColumn<int>("pointerAt");
        const QSize window(1000, 700);
        QTest::newRow("room on the right") << QRect(80, 190, 40, 20) << window << QPoint(122, 179) << "left" << 20;
        QTest::newRow("near the right edge") << QRect(880, 190, 40, 20) << window << QPoint(629, 179) << "right" << 20;
        QTest::newRow("exactly room on the right") << QRect(709, 190, 40, 20) << window << QPoint(751, 179) << "left"
                                                   << 20;
        QTest::newRow("one pixel short on the right") << QRect(710, 190, 40, 20) << window << QPoint(459, 179)
                                                      << "right" << 20;
        QTest::newRow("toolbar button at the top left") << QRect(0, 0, 60, 50) << window << QPoint(62, 8) << "left"
                                                        << 17;
        QTest::newRow("near the bottom") << QRect(80, 660, 40, 40) << window << QPoint(122, 587) << "left" << 92;
        QTest::newRow("full width, room below") << QRect(0, 40, 1000, 300) << window << QPoint(375, 342) << "top"
                                                << 124;
        QTest::newRow("full width at the bottom") << QRect(0, 400, 1000, 300) << window << QPoint(375, 285)
                                                  << "bottom" << 124;
        QTest::newRow("off-centre, room below") << QRect(0, 40, 900, 300) << window << QPoint(325, 342) << "top"
                                                << 124;
        QTest::newRow("not on screen: centred") << QRect() << window << QPoint(375, 293) << "none" << 0;
    }
    void placement()
    {
        QFETCH(QRect, target);
        QFETCH(QSize, window);
        const QSize callout(TWalkthroughCallout::kWidth, TWalkthroughCallout::kHeight);
        const TWalkthroughPlacement placement = PlaceWalkthroughCallout(target, window, callout);
        QTEST(placement.Position, "position");
        QTEST(SideName(placement.PointerSide), "side");
        if (placement.PointerSide != TPointerSide::None)
            QTEST(placement.PointerAt, "pointerAt");
        const QRect placed(placement.Position, callout);
        QVERIFY(QRect(QPoint(0, 0), window).contains(placed));
        QVERIFY(!placed.intersects(target));
    }

    // A window with a control in each top corner and one in the middle:
    // Back, Next and Finish by position, the callout glides beside each
    // control, its content on the bubble's side away from the pointer.
    void steppingThroughAWindow()
    {
        QWidget window;
        window.resize(600, 400);
        auto *left = new QPushButton(QStringLiteral("left"), &window);
        left->setGeometry(0, 0, 40, 20);
        auto *middle = new QPushButton(QStringLiteral("middle"), &window);
        middle->setGeometry(200, 180, 40, 40);
        auto *right = new QPushButton(QStringLiteral("right"), &window);
        right->setGeometry(560, 0, 40, 20);
        TWalkthrough tour(&window);
        int closed = 0;
        tour.OnClosed = [&closed] { ++closed; };
        tour.AddWalkthroughStep(left, QStringLiteral("one"));
        tour.AddWalkthroughStep(middle, QStringLiteral("two"));
        tour.AddWalkthroughStep(right, QStringLiteral("three"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        tour.ShowWalkthrough();
        QVERIFY(tour.crWalkthrough->isVisible());
        QVERIFY(tour.rectWalkthroughShade->isVisible());
        QCOMPARE(tour.rectWalkthroughShade->geometry(), window.rect());
        QCOMPARE(StepState(tour), QStringLiteral("one [>] left"));
        QCOMPARE(tour.TargetPosition(), QPoint(42, 8));
        QTRY_COMPARE(tour.crWalkthrough->pos(), QPoint(42, 8));
        QCOMPARE(tour.layoutWalkthroughInner->x(), TWalkthroughCallout::kPointerLength);

        tour.bbNextWalkthroughStep->click();
        QCOMPARE(StepState(tour), QStringLiteral("two [<>] left"));
        QTRY_COMPARE(tour.crWalkthrough->pos(), QPoint(242, 179));

        tour.bbNextWalkthroughStep->click();
        QCOMPARE(StepState(tour), QStringLiteral("three [<F] right"));
        QTRY_COMPARE(tour.crWalkthrough->pos(), QPoint(560 - 2 - 249, 8));
        QCOMPARE(tour.layoutWalkthroughInner->x(), 0);
        QVERIFY(tour.crWalkthrough->rect().contains(tour.bbFinishWalkthrough->geometry().translated(
            tour.layoutWalkthroughInner->pos())));

        tour.bbPreviousWalkthroughStep->click();
        tour.bbPreviousWalkthroughStep->click();
        QCOMPARE(StepState(tour), QStringLiteral("one [>] left"));
        QCOMPARE(tour.StepNo(), 0);

        // Out-of-range requests stay on the steps.
        tour.ShowWalkthroughStep(7);
        QCOMPARE(tour.StepNo(), 2);
        tour.ShowWalkthroughStep(-3);
        QCOMPARE(tour.StepNo(), 0);

        // A narrower window: the callout moves below its control at once.
        tour.ShowWalkthroughStep(1);
        window.resize(300, 400);
        QTRY_COMPARE(tour.crWalkthrough->PointerSide(), TPointerSide::Top);
        QCOMPARE(tour.crWalkthrough->pos(), QPoint(300 - 249, 222));

        // "Finish" on the last step ends the tour as "Close" does.
        tour.ShowWalkthroughStep(2);
        QCOMPARE(closed, 0);
        tour.bbFinishWalkthrough->click();
        QCOMPARE(closed, 1);
        QTRY_VERIFY_WITH_TIMEOUT(tour.crWalkthrough->isHidden() && tour.rectWalkthroughShade->isHidden(), 5000);
    }

    // The main window's ten steps in order, at its design size and at a small
    // one: the callout stays inside the window and never covers the control
    // it speaks of, and the last step ends with "Finish".
    void mainWindowSteps_data()
    {
        QTest::addColumn<QSize>("size"); // empty: the window's own
        QTest::newRow("design size") << QSize();
        QTest::newRow("small window") << QSize(1000, 640);
    }
    void mainWindowSteps()
    {
        QFETCH(QSize, size);
        TestDataDir data;
        WriteSettingsFile(data.path(), {"skip_walkthrough=1", "disable_auto_update_check=1"});
        THalvexSession session;
        THalvexMainForm *window = session.MainForm();
        session.ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (size.isValid()) {
            window->resize(size);
            QTRY_COMPARE(window->size(), size.expandedTo(window->minimumSize()));
        }
        TWalkthrough *tour = window->Walkthrough();
        QVERIFY(tour);
        QCOMPARE(tour->Steps().size(), 11);
        Named<QAction>(window, "actShowWalkthrough")->trigger(); // the skip key does not matter here
        QStringList controls;
        for (int i = 0; i < tour->Steps().size(); ++i) {
            if (i > 0)
                tour->bbNextWalkthroughStep->click();
            QWidget *control = tour->Steps().at(tour->StepNo()).Control;
            controls << control->objectName();
            const QRect callout = CalloutRect(*tour);
            QVERIFY2(window->rect().contains(callout), qPrintable(control->objectName()));
            if (control->isVisible()) {
                const QRect target(control->mapTo(window, QPoint(0, 0)), control->size());
                QCOMPARE(tour->TargetRect(), target.intersected(window->rect()));
                QVERIFY2(!callout.intersects(target), qPrintable(control->objectName()));
            } else {
                QVERIFY(tour->TargetRect().isEmpty());
            }
            if (i == 0)
                QCOMPARE(StepState(*tour), QStringLiteral("With your camera and Halvex adapter connected, start by "
                                                          "importing your film data. [>] left"));
        }
        QCOMPARE(controls, (QStringList{"bbImportFilms", "sgFilms", "sgFilms", "ebRollNotes", "sgFrames", "MetadataTabControl",
                                        "bbLoadImageFiles", "lbFrameRoll", "imgPreview", "bbEmbed",
                                        "bbCameraSetup"}));
        QVERIFY(StepState(*tour).startsWith(QStringLiteral("If desired, connect your camera and click here to change "
                                                           "camera settings. [<F] ")));
        // The callout really gets there.
        QTRY_COMPARE(tour->crWalkthrough->pos(), tour->TargetPosition());
    }

    // "Close", "Finish" and a click on the shade end the tour the same way: faded out,
    // hidden a moment later, and the skip key written.
    void closingWritesTheSkipKey_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close button") << "close";
        QTest::newRow("click on the shade") << "shade";
        QTest::newRow("Finish on the last step") << "finish";
    }
    void closingWritesTheSkipKey()
    {
        QFETCH(QString, how);
        TestDataDir data;
        WriteSettingsFile(data.path(), {"disable_auto_update_check=1", "allow_camera_disconnection_prompt=0"});
        {
            THalvexSession session;
            session.ShowMainWindow();
            QVERIFY(QTest::qWaitForWindowExposed(session.MainForm()));
            TWalkthrough *tour = session.MainForm()->Walkthrough();
            // A first-time user sees the tour two seconds after the first showing.
            QTRY_VERIFY_WITH_TIMEOUT(tour->crWalkthrough->isVisible(), 15000);
            QTRY_VERIFY(!tour->rectWalkthroughShade->testAttribute(Qt::WA_TransparentForMouseEvents));
            if (how == QLatin1String("shade")) {
                QTest::mouseClick(tour->rectWalkthroughShade, Qt::LeftButton, {}, QPoint(5, 300));
            } else if (how == QLatin1String("finish")) {
                for (int step = 1; step < tour->Steps().size(); ++step)
                    tour->bbNextWalkthroughStep->click();
                QVERIFY(tour->bbFinishWalkthrough->isVisible());
                tour->bbFinishWalkthrough->click();
            } else {
                tour->bbCloseWalkthrough->click();
            }
            QVERIFY(tour->rectWalkthroughShade->testAttribute(Qt::WA_TransparentForMouseEvents));
            QTRY_VERIFY_WITH_TIMEOUT(tour->crWalkthrough->isHidden() && tour->rectWalkthroughShade->isHidden(), 5000);
            QVERIFY(session.MainForm()->close());
        }
        QCOMPARE(ReadSettingsFile(data.path()).value("skip_walkthrough"), QStringLiteral("1"));

        // Next start: no tour by itself.
        THalvexSession session;
        session.ShowMainWindow();
        QTest::qWait(2600);
        QVERIFY(session.MainForm()->Walkthrough()->crWalkthrough->isHidden());
    }

    // Closed on its second step, the tour starts again from the first when
    // replayed from the Help menu, and "Next >" moves on instead of closing
    // it; at once or after the fade-out.
    void replayStartsFromTheFirstStep_data()
    {
        QTest::addColumn<int>("waitMsec");
        QTest::newRow("after the fade-out") << 1500;
        QTest::newRow("while fading out") << 100;
    }
    void replayStartsFromTheFirstStep()
    {
        QFETCH(int, waitMsec);
        TestDataDir data;
        WriteSettingsFile(data.path(), {"skip_walkthrough=1", "disable_auto_update_check=1"});
        THalvexSession session;
        THalvexMainForm *window = session.MainForm();
        session.ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        TWalkthrough *tour = window->Walkthrough();
        auto *replay = Named<QAction>(window, "actShowWalkthrough");
        replay->trigger();
        QTRY_VERIFY(tour->crWalkthrough->isVisible());
        QTest::mouseClick(tour->bbNextWalkthroughStep, Qt::LeftButton);
        QCOMPARE(tour->StepNo(), 1);
        QTest::mouseClick(tour->bbCloseWalkthrough, Qt::LeftButton);
        QTest::qWait(waitMsec);

        replay->trigger();
        QCOMPARE(tour->StepNo(), 0);
        QCOMPARE(tour->lbWalkthrough->text(), tour->Steps().first().Text);
        QVERIFY(!tour->bbPreviousWalkthroughStep->isEnabled());
        QTRY_VERIFY(tour->crWalkthrough->isVisible());
        QTRY_COMPARE(tour->crWalkthrough->pos(), tour->TargetPosition());
        QTest::mouseClick(tour->bbNextWalkthroughStep, Qt::LeftButton);
        QCOMPARE(tour->StepNo(), 1);
        QTest::qWait(1300); // past any hide an earlier close had planned
        QVERIFY(tour->crWalkthrough->isVisible());
        QVERIFY(tour->rectWalkthroughShade->isVisible());
        QVERIFY(!tour->rectWalkthroughShade->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The tour, like the empty library, tells how films come in without an adapter.
        QTest::mouseClick(tour->bbNextWalkthroughStep, Qt::LeftButton);
        QVERIFY(tour->lbWalkthrough->text().contains(QStringLiteral("New Roll...")));
        QVERIFY(tour->lbWalkthrough->text().contains(QStringLiteral("logbooks")));
        QVERIFY(window->findChild<QLabel *>(QStringLiteral("lbEmptyFilmListHint"))->text().contains(
            QStringLiteral("New Roll...")));
        QVERIFY(window->findChild<QLabel *>(QStringLiteral("lbEmptyFilmListHint"))->text().contains(
            QStringLiteral("logbook")));
    }

    // Hiding the tour of a window that is not shown writes nothing.
    void hidingWhileInvisibleWritesNothing()
    {
        TestDataDir data;
        {
            THalvexSession session;
            session.MainForm()->HideWalkthrough();
            QVERIFY(session.MainForm()->Walkthrough()->crWalkthrough->isHidden());
        }
        QVERIFY(!ReadSettingsFile(data.path()).contains("skip_walkthrough"));
    }
};

QTEST_MAIN(TestWalkthrough)
#include "tst_walkthrough.moc"
