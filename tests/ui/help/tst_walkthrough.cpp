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

// What the tour shows now: text, enabled buttons and the pointer's side.
QString StepState(const TWalkthrough &tour)
{
    return QStringLiteral("%1 [%2%3] %4")
        .arg(tour.lbWalkthrough->text(), tour.bbPreviousWalkthroughStep->isEnabled() ? "<" : "",
             tour.bbNextWalkthroughStep->isEnabled() ? ">" : "",
             tour.crWalkthrough->PointerOnLeft() ? "left" : "right");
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

    void placement_data()
    {
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<bool>("pointerOnLeft");
        QTest::newRow("room on the right") << QPoint(100, 200) << 1000 << QPoint(100, 180) << true;
        QTest::newRow("near the right edge") << QPoint(900, 200) << 1000 << QPoint(651, 180) << false;
        QTest::newRow("exactly the callout's width left") << QPoint(751, 200) << 1000 << QPoint(502, 180) << false;
        QTest::newRow("one more pixel") << QPoint(750, 200) << 1000 << QPoint(750, 180) << true;
        QTest::newRow("top clamped") << QPoint(100, 10) << 1000 << QPoint(100, 8) << true;
        QTest::newRow("top just clear") << QPoint(100, 29) << 1000 << QPoint(100, 9) << true;
    }
    void placement()
    {
        QFETCH(QPoint, target);
        QFETCH(int, windowWidth);
        QFETCH(QPoint, position);
        QFETCH(bool, pointerOnLeft);
        const TWalkthroughPlacement placement = PlaceWalkthroughCallout(target, windowWidth, 249, 20);
        QCOMPARE(placement.Position, position);
        QCOMPARE(placement.PointerOnLeft, pointerOnLeft);
    }

    // A window with a control in each top corner: Back and Next enable by
    // position, the callout glides to each control's centre, its content
    // leaves room for a pointer on the left.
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
        QCOMPARE(tour.TargetPosition(), QPoint(20, 8));
        QTRY_COMPARE(tour.crWalkthrough->pos(), QPoint(20, 8));
        QCOMPARE(tour.layoutWalkthroughInner->x(), TWalkthroughCallout::kPointerLength);

        tour.bbNextWalkthroughStep->click();
        QCOMPARE(StepState(tour), QStringLiteral("two [<>] left"));
        QTRY_COMPARE(tour.crWalkthrough->pos(), QPoint(220, 180));

        tour.bbNextWalkthroughStep->click();
        QCOMPARE(StepState(tour), QStringLiteral("three [<] right"));
        QTRY_COMPARE(tour.crWalkthrough->pos(), QPoint(580 - 249, 8));
        QCOMPARE(tour.layoutWalkthroughInner->x(), 0);

        tour.bbPreviousWalkthroughStep->click();
        tour.bbPreviousWalkthroughStep->click();
        QCOMPARE(StepState(tour), QStringLiteral("one [>] left"));
        QCOMPARE(tour.StepNo(), 0);

        // Out-of-range requests stay on the steps.
        tour.ShowWalkthroughStep(7);
        QCOMPARE(tour.StepNo(), 2);
        tour.ShowWalkthroughStep(-3);
        QCOMPARE(tour.StepNo(), 0);
    }

    // The main window's ten steps in order, ending at the camera setup
    // button near the right edge.
    void mainWindowSteps()
    {
        TestDataDir data;
        WriteSettingsFile(data.path(), {"skip_walkthrough=1", "disable_auto_update_check=1"});
        THalvexSession session;
        session.ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(session.MainForm()));
        TWalkthrough *tour = session.MainForm()->Walkthrough();
        QVERIFY(tour);
        QCOMPARE(tour->Steps().size(), 10);
        Named<QAction>(session.MainForm(), "actShowWalkthrough")->trigger(); // the skip key does not matter here
        QStringList controls;
        QStringList states;
        for (int i = 0; i < tour->Steps().size(); ++i) {
            if (i > 0)
                tour->bbNextWalkthroughStep->click();
            controls << tour->Steps().at(tour->StepNo()).Control->objectName();
            states << StepState(*tour);
        }
        QCOMPARE(controls, (QStringList{"bbImportFilms", "sgFilms", "ebRollNotes", "sgFrames", "MetadataTabControl",
                                        "bbLoadImageFiles", "lbFrameRoll", "imgPreview", "bbEmbed",
                                        "bbCameraSetup"}));
        QCOMPARE(states.first(), QStringLiteral("With your camera and Halvex adapter connected, start by importing "
                                                "your film data. [>] left"));
        QCOMPARE(states.at(4), QStringLiteral("Choose a frame above then use these fields to fill in additional "
                                              "metadata, if desired. [<>] left"));
        QCOMPARE(states.last(), QStringLiteral("If desired, connect your camera and click here to change camera "
                                               "settings. [<] right"));
        // The callout points at the centre of the control.
        QWidget *camera = Named<QToolButton>(session.MainForm(), "bbCameraSetup");
        const QPoint centre = camera->mapTo(session.MainForm(), QPoint(camera->width() / 2, camera->height() / 2));
        QTRY_COMPARE(tour->crWalkthrough->pos(), QPoint(centre.x() - 249, qMax(8, centre.y() - 20)));
    }

    // "Close" and a click on the shade end the tour the same way: faded out,
    // hidden a moment later, and the skip key written.
    void closingWritesTheSkipKey_data()
    {
        QTest::addColumn<bool>("byShade");
        QTest::newRow("Close button") << false;
        QTest::newRow("click on the shade") << true;
    }
    void closingWritesTheSkipKey()
    {
        QFETCH(bool, byShade);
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
            if (byShade)
                QTest::mouseClick(tour->rectWalkthroughShade, Qt::LeftButton, {}, QPoint(5, 300));
            else
                tour->bbCloseWalkthrough->click();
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
