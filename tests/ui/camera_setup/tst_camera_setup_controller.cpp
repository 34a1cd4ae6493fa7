// "Camera Setup" from the main window's side: detection on a pool task
// against the emulated N90s, the window shown with its settings loaded or for
// preset management, and nothing started while an import uses the port.

#include "app/adapter_port.h"
#include "cameras/camera_class_list.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/camera_setup/camera_setup_controller.h"
#include "ui/camera_setup/camera_setup_form.h"
#include "ui/controls/image_button.h"
#include "ui/import/import_services.h"
#include "ui/controls/scroll_list_box.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QtTest>

namespace {

// Owns everything the controller needs, and replaces the window's showing with a hook that records
// what it would have shown. Controller is declared after the objects it was built from, so it is
// destroyed before them.
struct TControllerRig {
    TestDataDir Data;
    TScriptedPrompts Prompts;
    TCameraClassList Classes;
    TAdapterPort Port;
    TImportServices Services;
    QAction Setup;
    QAction Import;
    bool ImportRunning = false;
    std::unique_ptr<TCameraSetupController> Controller;
    // Shown counts calls to ShowForm, and the four fields below keep the window's state at the
    // last such call.
    int Shown = 0;
    QString Caption;
    QString Tag;
    QString Header;
    int Functions = 0;

    TControllerRig()
    {
        Services.Classes = &Classes;
        Services.Port = &Port;
        // Prompts are handed over through a callable returning the rig's scripted prompts, so the
        // tests can read back everything shown.
        Services.Prompts = [this]() -> TUserPrompts & { return Prompts; };
        TCameraSetupWidgets widgets;
        widgets.actCameraSetup = &Setup;
        widgets.actImportData = &Import;
        // The lambda reads ImportRunning at each call, so a test may set it after the controller
        // exists.
        Controller = std::make_unique<TCameraSetupController>(widgets, Services, [this] { return ImportRunning; },
                                                              nullptr);
        Controller->ShowForm = [this](TCameraSetupForm &Form) {
            ++Shown;
            Caption = Form.windowTitle();
            // Left empty when the window has no camera, as in preset management.
            Tag = Form.Camera() ? Form.Session().CameraTypeTag() : QString();
            Header = Form.lbChooseCameraHeader->text();
            Functions = Form.lbFunctions->count();
        };
    }
    // Triggers the action and waits up to 60 s until detection has ended and the window has been
    // shown at least once.
    void Run()
    {
        Setup.trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!Controller->IsDetecting() && Shown > 0, 60000);
    }
};

} // namespace

class TstCameraSetupController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("HALVEX_SIM_WIRE_TIMING", "0");
        qputenv("HALVEX_NONINTERACTIVE", "1");
    }
    void connectedCameraLoaded();
    void noCameraGivesPresetManagement();
    void refusedWhileImportRuns();
};

void TstCameraSetupController::connectedCameraLoaded()
{
    // Each test picks the emulated camera through the port's environment variable before it builds
    // its rig.
    qputenv(TAdapterPort::EnvironmentVariable(), "sim:N90s");
    TControllerRig rig;
    rig.Run();
    QCOMPARE(rig.Shown, 1);
    QCOMPARE(rig.Caption, QStringLiteral("Nikon N90s: Camera Setup"));
    QCOMPARE(rig.Tag, QStringLiteral("N90s"));
    QVERIFY(rig.Functions > 0);
    // Both actions are enabled again once the window has closed.
    QVERIFY(rig.Setup.isEnabled());
    QVERIFY(rig.Import.isEnabled());
    QVERIFY(!rig.Controller->Form()->Camera()); // freed once the window closed
}

void TstCameraSetupController::noCameraGivesPresetManagement()
{
    qputenv(TAdapterPort::EnvironmentVariable(), "sim:NO_SUCH_CAMERA");
    TControllerRig rig;
    rig.Run();
    QCOMPARE(rig.Shown, 1);
    QCOMPARE(rig.Caption, QStringLiteral("Camera Preset Management"));
    QVERIFY(rig.Tag.isEmpty());
    QCOMPARE(rig.Header, QStringLiteral("Camera not connected. Select an icon to manage camera presets:"));
    QVERIFY(rig.Prompts.Shown.isEmpty()); // detection stays quiet
}

void TstCameraSetupController::refusedWhileImportRuns()
{
    qputenv(TAdapterPort::EnvironmentVariable(), "sim:N90s");
    TControllerRig rig;
    rig.ImportRunning = true;
    // With an import running, the trigger starts no detection, and the 50 ms wait shows that no
    // window comes later either.
    rig.Setup.trigger();
    QVERIFY(!rig.Controller->IsDetecting());
    QTest::qWait(50);
    QCOMPARE(rig.Shown, 0);
}

QTEST_MAIN(TstCameraSetupController)
#include "tst_camera_setup_controller.moc"
