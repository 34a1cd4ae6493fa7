// Closing the main window while "Camera Setup" still looks for the camera.
// The detection task borrows the window's port and driver registry, so it
// counts as a running task: a close is refused as during an import, a
// termination signal stops it before the window closes, and destroying the
// window ends it before the port goes. A second CTest entry runs this under
// memcheck, where any access to the destroyed port fails the run.

#include "app/adapter_port.h"
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/camera_setup/camera_setup_controller.h"
#include "ui/shell/main_window.h"

#include <QAction>
#include <QtTest>

#include <memory>

namespace {

// The main window with "Camera Setup" detecting; whether the setup window
// would have been shown is recorded instead of showing it modally.
struct TDetectingWindow {
    TestDataDir Data;
    std::unique_ptr<THalvexSession> Session = std::make_unique<THalvexSession>();
    bool SetupShown = false;

    THalvexMainForm *Window() const { return Session->MainForm(); }
    TCameraSetupController *Setup() const { return Window()->CameraSetup(); }
    bool Start()
    {
        if (Session->StartupFailed())
            return false;
        Session->ShowMainWindow();
        Setup()->ShowForm = [this](TCameraSetupForm &) { SetupShown = true; };
        Window()->findChild<QAction *>(QStringLiteral("actCameraSetup"))->trigger();
        return Setup()->IsDetecting();
    }
};

} // namespace

class TestClosingDuringDetection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("HALVEX_NONINTERACTIVE", "1");
        // An EOS-1V at the link's own pace: every driver before its own
        // waits for answers that do not come, so the search lasts.
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:1V");
        qunsetenv("HALVEX_SIM_WIRE_TIMING");
        qApp->setQuitOnLastWindowClosed(false);
    }

    void closeRefusedThenWindowDestroyed()
    {
        TDetectingWindow rig;
        QVERIFY(rig.Start());
        QVERIFY(rig.Window()->IsTaskRunning());
        QVERIFY(!rig.Window()->close());
        QVERIFY(rig.Window()->isVisible());
        QVERIFY(rig.Setup()->IsDetecting());
        rig.Session.reset(); // ends the detection before the port goes
        QCoreApplication::processEvents();
        QVERIFY(!rig.SetupShown);
    }

    void terminationStopsTheDetection()
    {
        TDetectingWindow rig;
        QVERIFY(rig.Start());
        rig.Window()->CloseUnattended();
        QVERIFY(!rig.Setup()->IsDetecting());
        QVERIFY(!rig.Window()->isVisible());
        QTest::qWait(50); // the finished detection reports back
        QVERIFY(!rig.SetupShown);
        QVERIFY(rig.Window()->findChild<QAction *>(QStringLiteral("actCameraSetup"))->isEnabled());
    }
};

QTEST_MAIN(TestClosingDuringDetection)
#include "tst_closing_during_detection.moc"
