// The adapter's port in the Preferences window: the ports found, a typed
// name, and the way from the settings file through the window to the port.
#include "app/adapter_port.h"
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/shell/main_window.h"
#include "ui/shell/settings_form.h"
#include "ui/ui_test_helpers.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Two injected ports, one with a description and one without. The form is expected to show them as
// "ttyUSB0 - FT232R USB UART" and the bare "ttyS0".
const QList<TSerialPortChoice> kPorts = {{QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART")},
                                         {QStringLiteral("ttyS0"), QString()}};

// Returns the combo's item texts in list order, or an empty list for an empty combo, so a whole
// list can be compared in one QCOMPARE.
QStringList ItemTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

class TestPreferencesPort : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Unsetting the port variable keeps the environment override out of every test except the
        // one that sets it on purpose, so the override label stays hidden elsewhere.
        qputenv("HALVEX_NONINTERACTIVE", "1");
        qunsetenv(TAdapterPort::EnvironmentVariable());
        // Closing the Preferences window or a form must not end the application in the middle of a
        // test.
        qApp->setQuitOnLastWindowClosed(false);
    }

    // What the form shows for a stored port, and what it gives back after
    // the user picked or typed one.
    void formShowsAndReturnsThePort_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed"); // empty: nothing typed
        QTest::addColumn<QString>("result");
        // An empty stored port maps to the first entry, and an empty port comes back.
        QTest::newRow("automatic") << "" << "Find the adapter automatically" << "" << "";
        QTest::newRow("listed with its description") << "ttyUSB0" << "ttyUSB0 - FT232R USB UART" << "" << "ttyUSB0";
        QTest::newRow("listed without description") << "ttyS0" << "ttyS0" << "" << "ttyS0";
        // A name that is not in the list shows as the edit text, is returned unchanged and is not
        // added to the list (the list check below still expects three entries).
        QTest::newRow("not listed: kept as stored") << "/dev/pts/7" << "/dev/pts/7" << "" << "/dev/pts/7";
        QTest::newRow("emulator kept") << "sim:N90s" << "sim:N90s" << "" << "sim:N90s";
        // The leading and trailing spaces of a typed name are dropped, so "  /dev/ttyACM0 " comes
        // back as "/dev/ttyACM0".
        QTest::newRow("typed free name, trimmed") << "" << "Find the adapter automatically" << "  /dev/ttyACM0 "
                                                  << "/dev/ttyACM0";
        // Typing an entry's full display text maps back to that port's bare name.
        QTest::newRow("typed a listed entry's text") << "" << "Find the adapter automatically"
                                                     << "ttyUSB0 - FT232R USB UART" << "ttyUSB0";
        // Here the stored ttyUSB0 is replaced by typing "ttyS0", the exact name of the second
        // listed port.
        QTest::newRow("typed the same as a port's name") << "ttyUSB0" << "ttyUSB0 - FT232R USB UART" << "ttyS0"
                                                         << "ttyS0";
    }
    void formShowsAndReturnsThePort()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        TSettingsForm form;
        // The choices are set before the preferences, so the stored port is matched against a list
        // that is already filled.
        form.SetPortChoices(kPorts);
        TPreferences preferences;
        preferences.AdapterPort = stored;
        form.SetPreferences(preferences);
        // The list always holds the automatic entry plus the two injected ports, whatever port is
        // stored.
        QCOMPARE(ItemTexts(form.cbAdapterPort), (QStringList{"Find the adapter automatically",
                                                             "ttyUSB0 - FT232R USB UART", "ttyS0"}));
        QTEST(form.cbAdapterPort->currentText(), "shown");
        // Before anything is typed, the form returns the stored port exactly, including names it
        // does not list.
        QCOMPARE(form.Preferences().AdapterPort, stored);
        if (!typed.isEmpty()) {
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QLineEdit *edit = form.cbAdapterPort->lineEdit();
            // Selecting all first makes the typed keys replace the shown text instead of appending
            // to it.
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            QTest::keyClick(edit, Qt::Key_Return); // must not add the name to the list
            // Return in an editable combo would normally insert the text as a new item; the count
            // staying at three shows it was not inserted.
            QCOMPARE(form.cbAdapterPort->count(), 3);
        }
        QTEST(form.Preferences().AdapterPort, "result");
        // A new search for ports keeps the choice.
        const QString chosen = form.Preferences().AdapterPort;
        // The new list no longer contains ttyUSB0 or ttyS0, yet the chosen port must survive the
        // refresh.
        form.SetPortChoices({{QStringLiteral("ttyUSB1"), QStringLiteral("FT231X USB UART")}});
        QCOMPARE(form.Preferences().AdapterPort, chosen);
    }

    // Without an injected list the form lists the machine's ports, and the
    // rest of the preferences come back untouched.
    void formListsTheMachinesPorts()
    {
        TSettingsForm form;
        QStringList expected{QStringLiteral("Find the adapter automatically")};
        // The expected list is built with the same "Name - Description" rule the form uses, so the
        // test holds on any machine, even one with no serial ports.
        for (const TSerialPortChoice &port : TAdapterPort::AvailablePorts())
            expected << (port.Description.isEmpty() ? port.Name : port.Name + QStringLiteral(" - ") + port.Description);
        QCOMPARE(ItemTexts(form.cbAdapterPort), expected);
        TPreferences preferences;
        preferences.SkipExistingFilms = false;
        preferences.AdapterPort = QStringLiteral("sim:F100");
        form.SetPreferences(preferences);
        // Compares every preference field, so changing the port list must not disturb fields such
        // as SkipExistingFilms.
        QCOMPARE(form.Preferences(), preferences);
        // Hidden because the port variable was unset in initTestCase.
        QVERIFY(form.lbAdapterPortOverride->isHidden());
    }

    // The environment variable still wins; the window says so.
    void environmentOverrideIsNamed()
    {
        // The variable is set before the form is built, and the label is checked right after
        // construction.
        TEnvGuard env(TAdapterPort::EnvironmentVariable(), "sim:1V");
        TSettingsForm form;
        QVERIFY(!form.lbAdapterPortOverride->isHidden());
        QVERIFY(form.lbAdapterPortOverride->text().contains(QStringLiteral("HALVEX_ADAPTER_PORT=sim:1V")));
        TAdapterPort port;
        // A port from the settings does not beat the environment value: OverridePort stays at
        // sim:1V.
        port.SetConfiguredPort(QStringLiteral("sim:F100"));
        QCOMPARE(port.OverridePort(), QStringLiteral("sim:1V"));
    }

    // settings.txt -> window -> Preferences window -> the window's port and
    // settings.txt again.
    void windowRoundTrip()
    {
        TestDataDir data;
        // The settings file starts with an emulator port so the window opens with a non-automatic
        // choice.
        WriteSettingsFile(data.path(), {"adapter_port=sim:F100"});
        {
            THalvexSession session;
            THalvexMainForm *window = session.MainForm();
            // The window's serial port must be an adapter port for OverridePort and Enumerate to
            // be checked.
            auto *port = dynamic_cast<TAdapterPort *>(window->FSerialPort.get());
            QVERIFY(port);
            QCOMPARE(window->Preferences().AdapterPort, QStringLiteral("sim:F100"));
            QCOMPARE(port->OverridePort(), QStringLiteral("sim:F100"));

            QString shown;
            // Armed before the trigger, because the Preferences window is modal. The polling timer
            // runs inside its event loop, calls the lambda, then clicks Close.
            WhenPreferencesShow([&shown](TSettingsForm *form) {
                shown = form->cbAdapterPort->currentText();
                form->cbAdapterPort->setCurrentIndex(0); // back to the automatic search
            });
            window->findChild<QAction *>(QStringLiteral("actPreferences"))->trigger();
            QCOMPARE(shown, QStringLiteral("sim:F100"));
            // Closing the window applies the automatic choice to both the window's preferences and
            // the port.
            QCOMPARE(window->Preferences().AdapterPort, QString());
            QCOMPARE(port->OverridePort(), QString());

            // setEditText enters a name that is not in the list, as typing would.
            WhenPreferencesShow([](TSettingsForm *form) { form->cbAdapterPort->setEditText(QStringLiteral("sim:N90s")); });
            window->findChild<QAction *>(QStringLiteral("actPreferences"))->trigger();
            QCOMPARE(port->OverridePort(), QStringLiteral("sim:N90s"));
            QStringList found;
            // With a typed emulator name, enumeration yields just that port.
            QVERIFY2(port->Enumerate(found), "the typed emulator is the port searched");
            QCOMPARE(found, QStringList{QStringLiteral("sim:N90s")});
        }
        // The last choice made in the window is the one saved to the settings file.
        QCOMPARE(ReadSettingsFile(data.path()).value("adapter_port"), QStringLiteral("sim:N90s"));
    }
};

QTEST_MAIN(TestPreferencesPort)
#include "tst_preferences_port.moc"
