#include "app/import/camera_detection.h"
#include "app/user_prompts.h"
#include "cameras/camera_class_list.h"
#include "link/serial_port.h"
#include "cameras/test_cameras.h"

#include <QtTest>

namespace {

// A port whose adapter is present or not, and opens or not.
class TTestPort : public TSerialPortBase {
public:
    // Names that Enumerate hands back; empty means no adapter, and Enumerate then returns false.
    QStringList Present;
    bool OpenWorks = true;
    QString OpenFailure;
    // Port calls in order, such as "Enumerate" and "Open ttyUSB0".
    QStringList Calls;

    bool Enumerate(QStringList &Ports) override
    {
        Calls << QStringLiteral("Enumerate");
        Ports = Present;
        return !Ports.isEmpty();
    }
    bool Open(const QString &Name) override
    {
        Calls << QStringLiteral("Open ") + Name;
        return OpenWorks;
    }
    // The port's own reason for a failed open; when it is empty, detection shows
    // kCannotActivateMessage instead.
    QString OpenFailureMessage() const override { return OpenFailure; }
    bool Configure(const TPortConfig &) override { return true; }
    bool Close() override { return true; }
    // Sending fails and reads return empty data, so nothing here talks over the port.
    bool SendCommand(const TBinData &) override { return false; }
    TBinData ReadResponse(int, int) override { return TBinData(); }
};

class TTestPrompts : public TUserPrompts {
public:
    QStringList Shown;
    void ShowMessage(Kind kind, const QString &text, const QString &button) override
    {
        // Kind as a number, then button and text, so a test compares one string per box.
        Shown << QStringLiteral("message %1 [%2] %3").arg(int(kind)).arg(button, text);
    }
    // Always answers No.
    bool AskYesNo(Kind, const QString &text) override
    {
        Shown << QStringLiteral("yes/no ") + text;
        return false;
    }
    int AskWithButtons(Kind kind, const QString &text, const QStringList &buttons, int defaultButton,
                       bool *, int) override
    {
        Shown << QStringLiteral("buttons %1 [%2] default %3 %4")
                     .arg(int(kind))
                     .arg(buttons.join(QLatin1Char('|')))
                     .arg(defaultButton)
                     .arg(text);
        return 0; // "Get Support": has no further effect
    }
};

// Kinds as their numbers in text, to match the strings the prompts record.
const QString kError = QString::number(int(TUserPrompts::Kind::Error));
const QString kInformation = QString::number(int(TUserPrompts::Kind::Information));

} // namespace

class TestCameraDetection : public QObject {
    Q_OBJECT
private slots:
    void init();
    void portProblems_data();
    void portProblems();
    void noCameraTriesEveryDriverThenExplains();
    void firstAnsweringDriverWins();
    void throwingProbeCountsAsNotFound();
    void suppressedNoCameraShowsNothing();
    void cardReaderFoundWithoutAdapter_data();
    void cardReaderFoundWithoutAdapter();

private:
    // Three probe classes in this order; detection creates and probes them one after another (P1,
    // P2, P3).
    TCameraClassList Classes{{&CameraClassOf<TCamera_Probe<1>>(), &CameraClassOf<TCamera_Probe<2>>(),
                              &CameraClassOf<TCamera_Probe<3>>()}};
    TTestPort Port;
    TTestPrompts Prompts;
    QStringList Log;

    std::unique_ptr<TCameraDetection> makeDetection()
    {
        auto detection = std::make_unique<TCameraDetection>(Port, Classes, &Prompts);
        // A 1 ms retry pause keeps the tests fast.
        detection->SetRetryPauseMsec(1);
        // Debug lines go to Log, so a test can check the order of "Trying" and "Not found".
        detection->SetDebugLog([this](const QString &line) { Log << line; });
        return detection;
    }
};

// QtTest calls init before each test function runs, so no test sees switches or logs left by an
// earlier one.
void TestCameraDetection::init()
{
    TProbeLog::instance().clear();
    // The answer switches are static and shared across tests, so each must be reset here.
    TCamera_Probe<1>::Answers = TCamera_Probe<2>::Answers = TCamera_Probe<3>::Answers = false;
    TCamera_Probe<1>::Throws = false;
    // The switch the card-reader test sets.
    TCamera_Probe<9>::Answers = false;
    // A fresh port also clears Calls and OpenFailure and makes Open work again.
    Port = TTestPort();
    Port.Present = {QStringLiteral("ttyUSB0")};
    Prompts.Shown.clear();
    Log.clear();
}

void TestCameraDetection::portProblems_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("suppress");
    QTest::addColumn<QString>("message"); // empty: nothing shown
    QTest::addColumn<QString>("openFailure");
    // The text PortPermissionMessage builds for the device path and group; used both as the port's
    // reason and as the expected message.
    const QString denied = PortPermissionMessage(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("dialout"));
    QTest::newRow("no adapter") << false << false << TCameraDetection::kNoAdapterMessage << QString();
    QTest::newRow("adapter does not open") << true << false << TCameraDetection::kCannotActivateMessage << QString();
    // The port's own reason replaces the advice to reconnect.
    QTest::newRow("no permission") << true << false << denied << denied;
    QTest::newRow("no adapter, suppressed") << false << true << QString() << QString();
    QTest::newRow("does not open, suppressed") << true << true << QString() << QString();
}

void TestCameraDetection::portProblems()
{
    QFETCH(bool, present);
    QFETCH(bool, suppress);
    QFETCH(QString, message);
    QFETCH(QString, openFailure);
    if (!present)
        Port.Present.clear();
    // In every row the open fails; with no adapter Open is never called at all.
    Port.OpenWorks = false;
    Port.OpenFailure = openFailure;
    // Probe 1 would answer, so a camera appearing here would show that probing went ahead despite
    // the port problem.
    TCamera_Probe<1>::Answers = true;

    std::unique_ptr<TCameraBase> camera;
    // The second argument suppresses messages; the suppressed rows expect nothing shown.
    QVERIFY(!makeDetection()->FindConnectedCamera(camera, suppress));
    QVERIFY(!camera);
    QVERIFY(TProbeLog::instance().Created.isEmpty());
    // An empty Log shows that no driver was tried.
    QVERIFY(Log.isEmpty());
    if (message.isEmpty())
        QVERIFY(Prompts.Shown.isEmpty());
    else
        QCOMPARE(Prompts.Shown, QStringList{QStringLiteral("message %1 [Close] %2").arg(kError, message)});
    // Open is called only when Enumerate found an adapter.
    QCOMPARE(Port.Calls.contains(QStringLiteral("Open ttyUSB0")), present);
}

void TestCameraDetection::noCameraTriesEveryDriverThenExplains()
{
    std::unique_ptr<TCameraBase> camera;
    QVERIFY(!makeDetection()->FindConnectedCamera(camera, false));
    QVERIFY(!camera);
    // The port's last call is the open, so nothing enumerates again after the probes.
    QCOMPARE(Port.Calls.last(), QStringLiteral("Open ttyUSB0"));
    // Each class is created, probed and destroyed in order when none answers.
    QCOMPARE(TProbeLog::instance().Probed, (QStringList{"P1", "P2", "P3"}));
    QCOMPARE(TProbeLog::instance().Destroyed, (QStringList{"P1", "P2", "P3"}));
    QCOMPARE(Log, (QStringList{"Trying Probe Camera 1", "Not found", "Trying Probe Camera 2", "Not found",
                               "Trying Probe Camera 3", "Not found"}));
    // One box with "Get Support" and "Close", default 1, that is "Close".
    QCOMPARE(Prompts.Shown, QStringList{QStringLiteral("buttons %1 [Get Support|Close] default 1 %2")
                                            .arg(kInformation, TCameraDetection::kFilmDataNotFoundMessage)});
    QVERIFY(TCameraDetection::kFilmDataNotFoundMessage.startsWith(QStringLiteral("Film data not found.\r\n\r\n* Nikon: ")));
    QVERIFY(TCameraDetection::kFilmDataNotFoundMessage.endsWith(QStringLiteral("File-> Import Minolta Data from Folder.")));
}

// P2 and P3 both answer; detection stops at P2, so P3 is never created and only the failed P1 is
// destroyed.
void TestCameraDetection::firstAnsweringDriverWins()
{
    TCamera_Probe<2>::Answers = true;
    TCamera_Probe<3>::Answers = true;
    TTestFilmDB db;
    auto detection = makeDetection();
    // The film database given to detection reaches the camera found.
    detection->SetFilmDB(db.db());
    std::unique_ptr<TCameraBase> camera;
    QVERIFY(detection->FindConnectedCamera(camera, false));
    QVERIFY(camera);
    QCOMPARE(camera->CameraClass().GetCameraTypeTag(), QStringLiteral("P2"));
    // The camera keeps the detection's port.
    QCOMPARE(camera->GetPort(), &Port);
    QVERIFY(camera->FilmDB().isOpen());
    QCOMPARE(TProbeLog::instance().Created, (QStringList{"P1", "P2"}));
    QCOMPARE(TProbeLog::instance().Destroyed, QStringList{"P1"});
    QCOMPARE(Log, (QStringList{"Trying Probe Camera 1", "Not found", "Trying Probe Camera 2"}));
    QVERIFY(Prompts.Shown.isEmpty());
}

// Probe 1 throws; the exception is taken as "not found" and detection goes on to P3, since P2 does
// not answer.
void TestCameraDetection::throwingProbeCountsAsNotFound()
{
    TCamera_Probe<1>::Throws = true;
    TCamera_Probe<3>::Answers = true;
    std::unique_ptr<TCameraBase> camera;
    QVERIFY(makeDetection()->FindConnectedCamera(camera, true));
    QCOMPARE(camera->CameraClass().GetCameraTypeTag(), QStringLiteral("P3"));
    QVERIFY(Log.contains(QStringLiteral("Not found")));
}

void TestCameraDetection::suppressedNoCameraShowsNothing()
{
    std::unique_ptr<TCameraBase> camera;
    QVERIFY(!makeDetection()->FindConnectedCamera(camera, true));
    // All three drivers are still probed while messages are suppressed.
    QCOMPARE(TProbeLog::instance().Probed.size(), 3);
    QVERIFY(Prompts.Shown.isEmpty());
}

void TestCameraDetection::cardReaderFoundWithoutAdapter_data()
{
    QTest::addColumn<bool>("cardInserted");
    QTest::newRow("card inserted") << true;
    QTest::newRow("no card") << false;
}

// The card-reader class comes first and is tried although no serial adapter is present.
void TestCameraDetection::cardReaderFoundWithoutAdapter()
{
    QFETCH(bool, cardInserted);
    const TCameraClassList classes{{&CameraClassOf<TCamera_CardProbe>(), &CameraClassOf<TCamera_Probe<1>>()}};
    Port.Present.clear();
    // The card probe answers only when a card is "inserted".
    TCamera_Probe<9>::Answers = cardInserted;
    TCamera_Probe<1>::Answers = true;

    TCameraDetection detection(Port, classes, &Prompts);
    detection.SetRetryPauseMsec(1);
    std::unique_ptr<TCameraBase> camera;
    QCOMPARE(detection.FindConnectedCamera(camera, false), cardInserted);
    QCOMPARE(bool(camera), cardInserted);
    // The port never becomes ready, since no adapter was found.
    QVERIFY(!detection.PortReady());
    // Serial drivers are never tried without an adapter.
    QCOMPARE(TProbeLog::instance().Created, QStringList{"P9"});
    if (cardInserted)
        QVERIFY(Prompts.Shown.isEmpty());
    else
        QCOMPARE(Prompts.Shown, QStringList{QStringLiteral("message %1 [Close] %2")
                                                .arg(kError, TCameraDetection::kNoAdapterMessage)});
}

QTEST_GUILESS_MAIN(TestCameraDetection)
#include "tst_camera_detection.moc"
