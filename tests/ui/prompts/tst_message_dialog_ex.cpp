// The message dialog and the user prompts built on it, clicked as a user would.
#include "ui/prompts/dialog_prompts.h"
#include "ui/prompts/message_dialog_ex.h"
#include "ui/ui_test_helpers.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Orders the box's buttons by the global x of their top-left corner, so the compared captions
// follow their layout on screen and not the order the box stores them in; stable_sort keeps stored
// order for buttons at the same x.
QStringList Captions(QMessageBox *box)
{
    // Left to right as shown.
    QList<QAbstractButton *> buttons = box->buttons();
    std::stable_sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    QStringList captions;
    for (QAbstractButton *button : buttons)
        captions << button->text();
    return captions;
}

} // namespace

class TestMessageDialogEx : public QObject {
    Q_OBJECT
private slots:
    // Some tests set HALVEX_NONINTERACTIVE, which makes boxes answer by themselves; clearing it
    // before each test lets boxes show so the WhenMessageBoxShows handlers can click them.
    void init()
    {
        qunsetenv("HALVEX_NONINTERACTIVE");
    }

    void ownCaptionsReturnTheStandardResults_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        // The captions replace the standard button texts in the order of the button list, so
        // "Download Now" stands for mbYes and "Later" for mbNo; the expected results 6 and 7 are
        // what Show returns for each.
        QTest::newRow("Download Now") << "Download Now" << 6;
        QTest::newRow("Later") << "Later" << 7;
    }
    void ownCaptionsReturnTheStandardResults()
    {
        QFETCH(QString, press);
        QFETCH(int, result);
        QString title;
        QStringList captions;
        QString defaultCaption;
        // The handler reads the box's title, caption order and default button, then clicks,
        // because Show only returns once a button has ended the box.
        WhenMessageBoxShows([&](QMessageBox *box) {
            title = box->windowTitle();
            captions = Captions(box);
            defaultCaption = box->defaultButton() ? box->defaultButton()->text() : QString();
            ButtonWithText(box, press)->click();
        });
        const int pressed = TMessageDialogEx::Show(QStringLiteral("A new version is available."),
                                                   TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                                                   {QStringLiteral("Download Now"), QStringLiteral("Later")},
                                                   TMsgDlgBtn::mbNo);
        QCOMPARE(pressed, result);
        QCOMPARE(title, QStringLiteral("Confirmation"));
        QCOMPARE(captions, (QStringList{"Download Now", "Later"}));
        QCOMPARE(defaultCaption, QStringLiteral("Later"));
    }

    void kindsGiveTitleAndIcon_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        // Each kind maps to a window title and an icon; confirmation shares the Information icon,
        // as its row shows.
        QTest::newRow("warning") << int(TMsgDlgType::mtWarning) << "Warning" << int(QMessageBox::Warning);
        QTest::newRow("error") << int(TMsgDlgType::mtError) << "Error" << int(QMessageBox::Critical);
        QTest::newRow("information") << int(TMsgDlgType::mtInformation) << "Information"
                                     << int(QMessageBox::Information);
        QTest::newRow("confirmation") << int(TMsgDlgType::mtConfirmation) << "Confirmation"
                                      << int(QMessageBox::Information);
    }
    void kindsGiveTitleAndIcon()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QHash<QAbstractButton *, int> results;
        // Build returns the box without showing it and fills results with each button's result, so
        // the mapping can be read without any click; OK maps to 1.
        const auto box = TMessageDialogEx::Build(QStringLiteral("text"), TMsgDlgType(kind),
                                                 {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, {}, TMsgDlgBtn::mbOK,
                                                 false, results);
        QCOMPARE(box->windowTitle(), title);
        QCOMPARE(int(box->icon()), icon);
        // With an empty caption list the buttons keep their standard texts.
        QCOMPARE(Captions(box.get()), (QStringList{"OK", "Cancel"})); // no captions: the defaults
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("OK"));
        QCOMPARE(box->checkBox(), nullptr);
        QCOMPARE(results.value(box->defaultButton()), 1);
    }

    // Three bad calls, each expected to throw EMessageDialogEx: a caption count that differs from
    // the button count (one caption for two buttons), a kind outside the enumeration (42) and a
    // button value outside it (99).
    void badArgumentsRaise()
    {
        try {
            TMessageDialogEx::Show(QStringLiteral("x"), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                                   {QStringLiteral("Only one")}, TMsgDlgBtn::mbYes);
            // Reached only when Show did not throw, which fails the test instead of passing
            // silently.
            QFAIL("no exception");
        } catch (const EMessageDialogEx &error) {
            QCOMPARE(error.message(), QStringLiteral("Found 1 captions for 2 buttons."));
        }
        QVERIFY_THROWS_EXCEPTION(EMessageDialogEx, TMessageDialogEx::Show(QStringLiteral("x"), TMsgDlgType(42),
                                                                          {TMsgDlgBtn::mbOK}, {}, TMsgDlgBtn::mbOK));
        QVERIFY_THROWS_EXCEPTION(EMessageDialogEx, TMessageDialogEx::Show(QStringLiteral("x"), TMsgDlgType::mtError,
                                                                          {TMsgDlgBtn(99)}, {}, TMsgDlgBtn::mbOK));
    }

    // The box's final state is stored whatever button was pressed.
    void doNotShowAgainIsStored_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("press");
        QTest::newRow("ticked, Yes") << true << "Yes";
        QTest::newRow("ticked, No") << true << "No";
        QTest::newRow("left alone, No") << false << "No";
    }
    void doNotShowAgainIsStored()
    {
        QFETCH(bool, tick);
        QFETCH(QString, press);
        QString boxText;
        WhenMessageBoxShows([&](QMessageBox *box) {
            // A box shows its "Do not show again" check box only when Show is given a pointer to a
            // flag, as every row here does.
            boxText = box->checkBox() ? box->checkBox()->text() : QString();
            if (box->checkBox())
                box->checkBox()->setChecked(tick);
            ButtonWithText(box, press)->click();
        });
        // The flag starts as the opposite of what the box is ticked to, so the comparison only
        // passes when Show writes the box's final state back; for example with tick false it
        // starts true and must end false.
        bool doNotShow = !tick;
        TMessageDialogEx::Show(QStringLiteral("Exclude the selected images?"), TMsgDlgType::mtConfirmation,
                               {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, {}, TMsgDlgBtn::mbYes, &doNotShow);
        QCOMPARE(boxText, QStringLiteral("Do not show again"));
        QCOMPARE(doNotShow, tick);
    }

    // With HALVEX_NONINTERACTIVE set, Show answers the default button without a box: mbNo here, so
    // the result is 7, the check box state reads as unticked, and no modal widget stays open.
    void nonInteractiveAnswersTheDefault()
    {
        qputenv("HALVEX_NONINTERACTIVE", "1");
        bool doNotShow = true;
        const int result = TMessageDialogEx::Show(QStringLiteral("Erase the camera's memory?"),
                                                  TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                                                  {}, TMsgDlgBtn::mbNo, &doNotShow);
        QCOMPARE(result, 7);
        QVERIFY(!doNotShow);
        QVERIFY(!QApplication::activeModalWidget());
        // TDialogPrompts follows the same rule: AskWithButtons returns its default index (1) and
        // AskYesNo returns false.
        TDialogPrompts prompts;
        QCOMPARE(prompts.AskWithButtons(TUserPrompts::Kind::Confirmation, QStringLiteral("Apply?"),
                                        {QStringLiteral("No, future imports only"),
                                         QStringLiteral("Yes, apply to all imports")},
                                        1),
                 1);
        QVERIFY(!prompts.AskYesNo(TUserPrompts::Kind::Warning, QStringLiteral("Overwrite?")));
    }

    void promptsReturnTheChosenButton_data()
    {
        QTest::addColumn<QString>("press"); // empty: dismissed with Escape
        QTest::addColumn<int>("index");
        QTest::newRow("first") << "No, future imports only" << 0;
        QTest::newRow("second") << "Yes, apply to all imports" << 1;
        QTest::newRow("third") << "Cancel" << 2;
        // Escape with no escape index given answers the default index, which is 1 in this call.
        QTest::newRow("dismissed") << "" << 1;
    }
    void promptsReturnTheChosenButton()
    {
        QFETCH(QString, press);
        QFETCH(int, index);
        WhenMessageBoxShows([press](QMessageBox *box) {
            if (press.isEmpty())
                QTest::keyClick(box, Qt::Key_Escape);
            else
                ButtonWithText(box, press)->click();
        });
        TDialogPrompts prompts;
        const int chosen = prompts.AskWithButtons(
            TUserPrompts::Kind::Confirmation, QStringLiteral("Apply the default rights to films imported earlier?"),
            {QStringLiteral("No, future imports only"), QStringLiteral("Yes, apply to all imports"),
             QStringLiteral("Cancel")},
            1);
        QCOMPARE(chosen, index);
    }

    // The embedding run's error question: Enter takes the default ("Ignore
    // All Errors"), while Esc and closing the box mean "Cancel Import".
    void dismissingAnswersTheEscapeButton_data()
    {
        // The rows compare three ways to end the box: Escape and closing the window answer index
        // 0, Enter answers the default index 2.
        QTest::addColumn<int>("how"); // 0 Escape, 1 the window closed, 2 Enter
        QTest::addColumn<int>("index");
        QTest::newRow("Escape") << 0 << 0;
        QTest::newRow("closed") << 1 << 0;
        QTest::newRow("Enter") << 2 << 2;
    }
    void dismissingAnswersTheEscapeButton()
    {
        QFETCH(int, how);
        QFETCH(int, index);
        WhenMessageBoxShows([how](QMessageBox *box) {
            if (how == 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else if (how == 1)
                box->close();
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        TDialogPrompts prompts;
        // The trailing 0 after the null pointer makes Escape and closing answer index 0; in
        // promptsReturnTheChosenButton no such index is given and Escape answers the default
        // instead.
        const int chosen = prompts.AskWithButtons(
            TUserPrompts::Kind::Error, QStringLiteral("Error embedding tags into scan2.jpg."),
            {QStringLiteral("Cancel Import"), QStringLiteral("Ignore"), QStringLiteral("Ignore All Errors")}, 2,
            nullptr, 0);
        QCOMPARE(chosen, index);
    }

    // AskYesNo shows "Yes" then "No" and returns true for "Yes"; ShowMessage shows a single
    // "Close" button and takes its title from the kind.
    void yesNoAndNoticeButtons()
    {
        TDialogPrompts prompts;
        QStringList captions;
        WhenMessageBoxShows([&captions](QMessageBox *box) {
            captions = Captions(box);
            ButtonWithText(box, QStringLiteral("Yes"))->click();
        });
        QVERIFY(prompts.AskYesNo(TUserPrompts::Kind::Confirmation, QStringLiteral("Erase?")));
        QCOMPARE(captions, (QStringList{"Yes", "No"}));

        QString title;
        WhenMessageBoxShows([&](QMessageBox *box) {
            captions = Captions(box);
            title = box->windowTitle();
            ButtonWithText(box, QStringLiteral("Close"))->click();
        });
        prompts.ShowMessage(TUserPrompts::Kind::Error, QStringLiteral("No camera found."));
        QCOMPARE(captions, QStringList{"Close"});
        QCOMPARE(title, QStringLiteral("Error"));
    }
};

QTEST_MAIN(TestMessageDialogEx)
#include "tst_message_dialog_ex.moc"
