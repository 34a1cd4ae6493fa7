// The update check against an HTTP server of the test's own on 127.0.0.1.
#include "app/app_settings.h"
#include "app/help/update_check.h"
#include "common/delphi_datetime.h"
#include "support/scripted_prompts.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Answers every GET with one canned answer, or never answers at all.
class TUpdateServer : public QObject {
public:
    // Status line sent after "HTTP/1.1 "; tests set it to "404 Not Found" or "500 Internal Server
    // Error" to check that a non-200 answer is a failed check even with a version-like body.
    QByteArray Status = "200 OK";
    // Sent as it is. The default build 212 is one above the usual own build 211 of the rig, so the
    // default answer reads as a newer version.
    QByteArray Body = "1.4.0.212";
    QByteArray ContentType = "text/plain";
    bool Silent = false; // reads the request and keeps the connection open
    // Counts requests whose headers arrived in full, answered or not; tests use it to know that
    // the check's request reached the server.
    int Requests = 0;

    // Port 0 lets the system pick a free port, which Url() reads back, so rigs never collide on a
    // fixed port.
    TUpdateServer()
    {
        // Never any other address: tests must not reach outside the machine.
        QVERIFY(FServer.listen(QHostAddress::LocalHost, 0));
        // One newConnection signal can stand for several pending sockets, so all of them are taken
        // in a loop; each socket is parented to this object and goes away with it.
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = FServer.nextPendingConnection()) {
                socket->setParent(this);
                // Serve runs on every readyRead because a request may arrive in several pieces.
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
            }
        });
    }
    // Only the port differs between rigs; the path is fixed.
    QUrl Url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/downloads/software/halvex/halvex_setup.txt")
                        .arg(FServer.serverPort()));
    }

private:
    // Collects bytes per socket until the blank line that ends the headers; a GET has no body, so
    // that completes the request and one answer is written.
    void Serve(QTcpSocket *socket)
    {
        // operator[] creates an empty entry on a socket's first read, so no separate insert is
        // needed.
        FRequest[socket] += socket->readAll();
        if (!FRequest[socket].contains("\r\n\r\n"))
            return;
        // The entry is dropped once the request is complete, so the hash holds only requests still
        // arriving.
        FRequest.remove(socket);
        ++Requests;
        // A silent server keeps the connection open without answering, so the check can only end
        // by its time limit or by being destroyed.
        if (Silent)
            return;
        socket->write("HTTP/1.1 " + Status + "\r\nContent-Type: " + ContentType +
                      "\r\nContent-Length: " + QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n");
        socket->write(Body);
        // Closes only once bytesToWrite reaches zero, so the close comes after the whole body has
        // been written.
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            if (socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        });
    }

    QTcpServer FServer;
    // Request bytes received so far, per socket, until the headers are complete.
    QHash<QTcpSocket *, QByteArray> FRequest;
};

// Records whether the "Do not show again" box was offered.
class TUpdatePrompts : public TScriptedPrompts {
public:
    // One entry per AskWithButtons call: true when the caller passed a doNotShowAgain pointer,
    // that is, when the box was offered.
    QList<bool> BoxOffered;
    // Records what was asked, then leaves the answer to the scripted base class, so ButtonAnswers
    // and DoNotShowAgainAnswer still decide the outcome.
    int AskWithButtons(Kind kind, const QString &text, const QStringList &buttons, int defaultButton,
                       bool *doNotShowAgain, int escapeButton) override
    {
        BoxOffered << (doNotShowAgain != nullptr);
        // Only the last call's buttons and default are kept.
        Buttons = buttons;
        DefaultButton = defaultButton;
        return TScriptedPrompts::AskWithButtons(kind, text, buttons, defaultButton, doNotShowAgain, escapeButton);
    }
    QStringList Buttons;
    int DefaultButton = -1;
};

const QString kUnreachable = QStringLiteral(
    "Information: Software update server could not be reached at the moment. Please try again later.");
const QString kUpToDate = QStringLiteral("Information: Your Halvex software is up to date.");
// The download question for a published version against our own build.
QString Newer(const QString &latest, int ownBuild)
{
    // The text must match exactly, "\r\n" pairs included; the installed version is always
    // 0.1.1.<build> because the rig builds TAppVersion(0, 1, 1, ownBuild).
    return QStringLiteral("Information? A newer version of Halvex software is available.\r\n\r\n"
                          "Available: %1\r\nInstalled: 0.1.1.%2\r\n\r\n"
                          "Would you like to download it now?")
        .arg(latest)
        .arg(ownBuild);
}
// The question expected for the server's default body against the rig's usual own build 211.
const QString kNewer = Newer(QStringLiteral("1.4.0.212"), 211);

// A check with in-memory settings, scripted prompts and a recorded opener.
struct TCheckRig {
    // Members are destroyed in reverse order, so Check goes first, before the server, settings,
    // prompts and list that it and its callbacks use.
    TUpdateServer Server;
    TAppSettings Settings;
    TUpdatePrompts Prompts;
    QList<QUrl> Opened;
    // Held by pointer so a test can destroy the check while its request is still running.
    std::unique_ptr<TUpdateCheck> Check;

    explicit TCheckRig(int ownBuild)
    {
        Settings.SetSaveOnDestroy(false);
        // The prompts callback returns a reference to the rig's prompts, and the opener only
        // records each URL, so no browser is started.
        Check = std::make_unique<TUpdateCheck>(
            Settings, [this]() -> TUserPrompts & { return Prompts; }, [this](const QUrl &url) { Opened << url; },
            TAppVersion(0, 1, 1, ownBuild), nullptr);
        // Points the client at the local server, so no request leaves the machine.
        Check->Client().SetUrl(Server.Url());
    }
    // Runs one check to its end; false when it did not end in time.
    bool Run(bool automatic, int waitMsec = 10000)
    {
        // The spy is made before the check starts, so a Finished emitted at any moment after the
        // start is caught.
        QSignalSpy finished(Check.get(), &TUpdateCheck::Finished);
        // False when the check refuses to start, as a second check does while one is running.
        if (!Check->CheckForUpdates(automatic))
            return false;
        return finished.wait(waitMsec);
    }
    // Any stored date counts as written; the -1.0 fallback stands for a missing key and fails the
    // > 0.0 test.
    bool CheckDateWritten() const
    {
        return Settings.ReadValue(QString::fromLatin1(kLastUpdateCheckDateKey), -1.0) > 0.0;
    }
};

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    void parsesUpdateFile_data();
    void parsesUpdateFile();
    void comparesBuildNumbers_data();
    void comparesBuildNumbers();
    void failedAnswersAreUnreachable_data();
    void failedAnswersAreUnreachable();
    void silentServerEndsByTimeLimitWhileLoopRuns();
    void doNotShowAgainWithLaterStopsAutomaticCheck();
    void automaticCheckIsDue_data();
    void automaticCheckIsDue();
    void environmentReplacesAddress();
    void checkGoneWhileRequestRunsIsQuiet();
};

// ParseLatestVersion accepts one trimmed line of four dot-separated fields whose last field is
// plain decimal digits; Version keeps the text as written and BuildNumber gets that last field.
void TestUpdateCheck::parsesUpdateFile_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("build");
    QTest::newRow("plain") << "1.4.0.212" << true << "1.4.0.212" << 212;
    QTest::newRow("trailing CR LF") << "1.4.0.212\r\n" << true << "1.4.0.212" << 212;
    QTest::newRow("blanks and tabs around") << " \t1.4.0.212  \n\n " << true << "1.4.0.212" << 212;
    // Leading zeros stay in Version, while the build is read as the number 212.
    QTest::newRow("leading zeros") << "01.04.00.0212" << true << "01.04.00.0212" << 212;
    // Nine digits is the longest build accepted here; the ten-digit row below is refused.
    QTest::newRow("nine-digit build") << "1.4.0.999999999" << true << "1.4.0.999999999" << 999999999;
    // Not one well-formed version line: a failed check.
    QTest::newRow("line break inside") << "1.4.\r\n0.212" << false << "" << 0;
    QTest::newRow("two lines") << "1.4.0.212\n1.4.0.213" << false << "" << 0;
    QTest::newRow("last field not a number") << "1.4.0.beta" << false << "" << 0;
    QTest::newRow("word after it") << "1.4.0.212 beta" << false << "" << 0;
    QTest::newRow("ends with a dot") << "1.4.0." << false << "" << 0;
    QTest::newRow("three fields") << "1.4.212" << false << "" << 0;
    QTest::newRow("five fields") << "1.4.0.2.212" << false << "" << 0;
    QTest::newRow("ten-digit build") << "1.4.0.2147483648" << false << "" << 0;
    QTest::newRow("sign") << "1.4.0.-212" << false << "" << 0;
    QTest::newRow("no dot") << "1400212" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
    QTest::newRow("blanks only") << " \r\n\t" << false << "" << 0;
    QTest::newRow("HTML page") << "<html><body>Version 1.4.0.212</body></html>" << false << "" << 0;
    // Anything before the first field, even a single unreadable character, makes the line invalid.
    QTest::newRow("replacement characters") << QString::fromUtf8("\xEF\xBF\xBD" "1.4.0.212") << false << "" << 0;
    QTest::newRow("other digits") << QString::fromUtf8("\xD9\xA1.4.0.212") << false << "" << 0;
}

// On failure the test expects an empty Version and BuildNumber 0 in a fresh TLatestVersion, so a
// failed parse must leave no partial fields.
void TestUpdateCheck::parsesUpdateFile()
{
    QFETCH(QString, body);
    TLatestVersion latest;
    QTEST(ParseLatestVersion(body, latest), "ok");
    QTEST(latest.Version, "version");
    QTEST(latest.BuildNumber, "build");
}

// Only the published build against the own build decides "newer"; with an equal or higher own
// build a manual check says "up to date" and an automatic one shows nothing.
void TestUpdateCheck::comparesBuildNumbers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("ownBuild");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("211 manual") << QByteArray("1.4.0.212") << 211 << false << QStringList{kNewer};
    QTest::newRow("211 automatic") << QByteArray("1.4.0.212") << 211 << true << QStringList{kNewer};
    QTest::newRow("212 manual") << QByteArray("1.4.0.212") << 212 << false << QStringList{kUpToDate};
    QTest::newRow("212 automatic") << QByteArray("1.4.0.212") << 212 << true << QStringList{};
    QTest::newRow("213 manual") << QByteArray("1.4.0.212") << 213 << false << QStringList{kUpToDate};
    QTest::newRow("213 automatic") << QByteArray("1.4.0.212") << 213 << true << QStringList{};
    QTest::newRow("line ends and blanks") << QByteArray("  1.4.0.212\r\n\r\n") << 211 << false << QStringList{kNewer};
    // A UTF-8 byte order mark ahead of the version still parses, so the body's bytes are decoded
    // before the line is checked.
    QTest::newRow("UTF-8 byte order mark") << QByteArray("\xEF\xBB\xBF" "1.4.0.212\n") << 211 << false
                                           << QStringList{kNewer};
    QTest::newRow("names both versions") << QByteArray("2.0.3.4000") << 3999 << false
                                         << QStringList{Newer(QStringLiteral("2.0.3.4000"), 3999)};
    // Only the build counts: a higher major version with a lower build is not newer.
    QTest::newRow("major plays no part") << QByteArray("9.0.0.100") << 211 << false << QStringList{kUpToDate};
}

void TestUpdateCheck::comparesBuildNumbers()
{
    QFETCH(QByteArray, body);
    QFETCH(int, ownBuild);
    QFETCH(bool, automatic);
    TCheckRig rig(ownBuild);
    rig.Server.Body = body;
    QVERIFY(rig.Run(automatic));
    // Shown holds each prompt's text as the scripted prompts recorded it.
    QTEST(rig.Prompts.Shown, "shown");
    // Every check that got a valid answer stores its date, whether or not a newer version was
    // found.
    QVERIFY(rig.CheckDateWritten());
    // BoxOffered is filled only when the download question was asked.
    if (!rig.Prompts.BoxOffered.isEmpty()) {
        // The "Do not show again" box is offered only on automatic checks.
        QCOMPARE(rig.Prompts.BoxOffered, QList<bool>{automatic});
        QCOMPARE(rig.Prompts.Buttons, (QStringList{QStringLiteral("Download Now"), QStringLiteral("Later")}));
        // Button 0, "Download Now", is the default.
        QCOMPARE(rig.Prompts.DefaultButton, 0);
        // "Download Now" is the default answer here.
        QCOMPARE(rig.Opened, QList<QUrl>{UpdateDownloadUrl()});
    }
}

// Every row is an answer that must count as "server could not be reached", whatever its status.
void TestUpdateCheck::failedAnswersAreUnreachable_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no dot") << QByteArray("200 OK") << QByteArray("latest");
    QTest::newRow("empty") << QByteArray("200 OK") << QByteArray();
    QTest::newRow("last field not a number") << QByteArray("200 OK") << QByteArray("1.4.0.x");
    // A 200 answer that is not an update file must not count as a check.
    QTest::newRow("binary garbage") << QByteArray("200 OK")
                                    << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe.\x01.\x02", 22);
    QTest::newRow("a portal's page") << QByteArray("200 OK")
                                     << QByteArray("<!DOCTYPE html>\n<html><head><title>Sign in</title></head>"
                                                   "<body><p>Wi-Fi 2.4.0.1 portal. Please sign in.</p></body></html>");
    QTest::newRow("version with a note") << QByteArray("200 OK") << QByteArray("1.4.0.999 (beta)\n");
    // An error page or a portal's page with a "." must not read as build 0.
    QTest::newRow("not found") << QByteArray("404 Not Found") << QByteArray("<p>No such page.</p>");
    QTest::newRow("server error") << QByteArray("500 Internal Server Error") << QByteArray("1.4.0.999");
    // A 10 MB body is refused by size alone, though it is made only of digits.
    QTest::newRow("10 MB body") << QByteArray("200 OK") << QByteArray(10 * 1024 * 1024, '7');
    QTest::newRow("just over the cap") << QByteArray("200 OK")
                                       << QByteArray(TUpdateClient::kMaxBodyBytes - 8, ' ') + "1.4.0.999";
}

void TestUpdateCheck::failedAnswersAreUnreachable()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    // Each row runs once manual and once automatic, with a fresh rig each time.
    for (const bool automatic : {false, true}) {
        TCheckRig rig(211);
        rig.Server.Status = status;
        rig.Server.Body = body;
        QVERIFY(rig.Run(automatic));
        // Only a manual check tells the user about the failure; an automatic one stays silent.
        QCOMPARE(rig.Prompts.Shown, automatic ? QStringList{} : QStringList{kUnreachable});
        QVERIFY2(!rig.CheckDateWritten(), "a failed check is tried again at the next start");
        // With no date stored, the automatic check is due again at once.
        QVERIFY(IsAutomaticUpdateCheckDue(rig.Settings, halvex::toDelphiDateTime(QDateTime::currentDateTime())));
        QVERIFY(rig.Opened.isEmpty());
    }
}

// A silent server must end the check by the client's time limit without blocking the event loop.
void TestUpdateCheck::silentServerEndsByTimeLimitWhileLoopRuns()
{
    TCheckRig rig(211);
    rig.Server.Silent = true;
    // 600 ms: the check ends after at least 550 ms, which leaves slack for timer accuracy.
    rig.Check->Client().SetTimeLimitMsec(600);
    int ticks = 0;
    QTimer tick;
    // A 20 ms timer fires about 27 times in 550 ms if the loop keeps running; the test asks for
    // only 10.
    connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(rig.Run(false, 5000));
    QVERIFY(clock.elapsed() >= 550);
    QCOMPARE(rig.Server.Requests, 1);
    QCOMPARE(rig.Prompts.Shown, QStringList{kUnreachable});
    // The event loop kept running all the time the server kept silent.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));

    // An automatic check that times out shows nothing.
    TCheckRig quiet(211);
    quiet.Server.Silent = true;
    quiet.Check->Client().SetTimeLimitMsec(300);
    QVERIFY(quiet.Run(true, 5000));
    QVERIFY(quiet.Prompts.Shown.isEmpty());
}

void TestUpdateCheck::doNotShowAgainWithLaterStopsAutomaticCheck()
{
    TCheckRig rig(211);
    // Index 1 of {"Download Now", "Later"}.
    rig.Prompts.ButtonAnswers = {1}; // "Later"
    rig.Prompts.DoNotShowAgainAnswer = true;
    QVERIFY(IsAutomaticUpdateCheckDue(rig.Settings, halvex::toDelphiDateTime(QDateTime::currentDateTime())));
    QVERIFY(rig.Run(true));
    QCOMPARE(rig.Prompts.Shown, QStringList{kNewer});
    QVERIFY(rig.Opened.isEmpty());
    // Ticking the box and answering "Later" stores the disable flag as true.
    QCOMPARE(rig.Settings.ReadValue(QString::fromLatin1(kDisableAutoUpdateCheckKey), false), true);
    QVERIFY(!IsAutomaticUpdateCheckEnabled(rig.Settings));
    // Thirty days is well past the eight days after which a check is due in automaticCheckIsDue.
    const double farFuture = halvex::toDelphiDateTime(QDateTime::currentDateTime().addDays(30));
    QVERIFY(!IsAutomaticUpdateCheckDue(rig.Settings, farFuture));

    // The manual check still works and never offers the box.
    rig.Prompts.ButtonAnswers = {0};
    QVERIFY(rig.Run(false));
    // The first entry comes from the automatic check, the second from the manual one.
    QCOMPARE(rig.Prompts.BoxOffered, (QList<bool>{true, false}));
    QCOMPARE(rig.Opened, QList<QUrl>{UpdateDownloadUrl()});

    // Without the box ticked the answer "Later" changes nothing.
    TCheckRig later(211);
    later.Prompts.ButtonAnswers = {1};
    // "Later" without the box leaves automatic checks enabled.
    QVERIFY(later.Run(true));
    QVERIFY(IsAutomaticUpdateCheckEnabled(later.Settings));
}

void TestUpdateCheck::automaticCheckIsDue_data()
{
    // Days relative to now, added to the stored date-time value: "-6" stores now minus six days.
    QTest::addColumn<QString>("lastCheck"); // empty: never checked
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("due");
    QTest::newRow("first run") << QString() << false << true;
    // Six days is not due and eight days is, so the interval lies between them.
    QTest::newRow("six days ago") << "-6" << false << false;
    QTest::newRow("eight days ago") << "-8" << false << true;
    // The disable flag wins even when no check was ever made.
    QTest::newRow("first run, turned off") << QString() << true << false;
}

void TestUpdateCheck::automaticCheckIsDue()
{
    QFETCH(QString, lastCheck);
    QFETCH(bool, disabled);
    TAppSettings settings;
    settings.SetSaveOnDestroy(false);
    const double now = halvex::toDelphiDateTime(QDateTime::currentDateTime());
    if (!lastCheck.isEmpty())
        settings.WriteValue(QString::fromLatin1(kLastUpdateCheckDateKey), now + lastCheck.toDouble());
    if (disabled)
        settings.WriteValue(QString::fromLatin1(kDisableAutoUpdateCheckKey), true);
    QTEST(IsAutomaticUpdateCheckDue(settings, now), "due");
}

// HALVEX_UPDATE_URL replaces the address that UpdateFileUrl() and a new TUpdateClient use.
void TestUpdateCheck::environmentReplacesAddress()
{
    // qgetenv returns a null array when the variable is unset, which tells "unset" apart from "set
    // to empty" when it is restored.
    const QByteArray saved = qgetenv("HALVEX_UPDATE_URL");
    qputenv("HALVEX_UPDATE_URL", "http://127.0.0.1:9/x/halvex_setup.txt");
    const QUrl url = UpdateFileUrl();
    // The client reads the address when it is built, so it is made while the variable is still
    // set.
    TUpdateClient client;
    const QUrl clientUrl = client.Url();
    // The old value is restored before any compare, because a failing QCOMPARE returns at once and
    // would leave the variable set.
    if (saved.isNull())
        qunsetenv("HALVEX_UPDATE_URL");
    else
        qputenv("HALVEX_UPDATE_URL", saved);
    QCOMPARE(url, QUrl(QStringLiteral("http://127.0.0.1:9/x/halvex_setup.txt")));
    QCOMPARE(clientUrl, url);
#ifndef Q_OS_WIN
    // Off Windows the download URL never names an .exe file.
    QVERIFY(!UpdateDownloadUrl().path().endsWith(QLatin1String(".exe")));
#endif
}

void TestUpdateCheck::checkGoneWhileRequestRunsIsQuiet()
{
    TCheckRig rig(211);
    rig.Server.Silent = true;
    // Starts a manual check against a server that never answers.
    QVERIFY(rig.Check->CheckForUpdates(false));
    QVERIFY(!rig.Check->CheckForUpdates(false)); // one at a time
    // Waits until the request has reached the server, so the check is destroyed mid-request.
    QTRY_COMPARE(rig.Server.Requests, 1);
    rig.Check.reset();
    // Lets any queued events run; none of them may show a prompt after the check is gone.
    QTest::qWait(100);
    QVERIFY(rig.Prompts.Shown.isEmpty());
}

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"
