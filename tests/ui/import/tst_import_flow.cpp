// "Import Data" driven through the main window against the F100 emulator
// behind the virtual adapter port: captions, busy indicator, summary texts by
// preference, the erase offer and the duplicate-film prompt window.
#include "app/import/import_summary.h"
#include "app/library/sql_grid_model.h"
#include "app/adapter_port.h"
#include "cameras/drivers/eos1v/eos1v_emulator.h"
#include "cameras/drivers/f100/f100_emulator.h"
#include "emulators/emulator_registry.h"
#include "emulators/virtual_port.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/import/film_overwrite_prompt_form.h"
#include "ui/shell/main_window.h"
#include "ui/import/camera_import_controller.h"
#include "ui/library/film_list_controller.h"
#include "ui/library/frame_grid_controller.h"
#include "ui/controls/grid_ex.h"
#include "ui/ui_test_helpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

namespace {

// Every expected summary and deletion text below ends with this disconnect text.
const QString kDisconnect = QString::fromLatin1(halvex::import_texts::kDisconnectCamera);

// A session whose dialogs are answered by the test.
struct TImportSession {
    THalvexSession Session;
    // Non-owning: the window owns the scripted prompts after SetPrompts, and this pointer only
    // lets the test script answers and read Shown.
    TScriptedPrompts *Prompts = nullptr;

    TImportSession()
    {
        // The raw pointer is taken before the unique_ptr is moved into the window; after the move,
        // prompts is empty.
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Window()->SetPrompts(std::move(prompts));
        Window()->CameraImport()->ImportRetryPauseMsec = 0;
    }
    THalvexMainForm *Window() const { return Session.MainForm(); }

    // Starts "Import Data" and waits for the task to end.
    bool Import()
    {
        // Returns false when the trigger started no task, otherwise true only if the task ended
        // within 60 seconds, so a hung import fails the QVERIFY around the call.
        Named<QAction>(Window(), "actImportData")->trigger();
        if (!Window()->IsTaskRunning())
            return false;
        return QTest::qWaitFor([this] { return !Window()->IsTaskRunning(); }, 60000);
    }

    TF100Emulator &Camera() const
    {
        // Both static_casts assume the port is a TAdapterPort whose emulator is a TF100Emulator,
        // which holds only while the port variable names F100.
        auto *port = static_cast<TAdapterPort *>(Window()->FSerialPort.get());
        return static_cast<TF100Emulator &>(port->SimulatedPort()->Emulator());
    }

    // The where argument is raw SQL appended to the query; the default "1" counts every film, and
    // -1 means the query failed.
    int Films(const QString &where = QStringLiteral("1")) const
    {
        QSqlQuery q(Window()->dbConnFilmData);
        return q.exec(QStringLiteral("SELECT count(*) FROM films WHERE ") + where) && q.next() ? q.value(0).toInt()
                                                                                                : -1;
    }
};

// Logs what the import shows of itself: captions and enabling of the
// import action, the filter button and the busy indicator's showing.
class TImportWatcher : public QObject {
public:
    // Entries in the order they happened: action captions, busy show and hide, and progress texts.
    QStringList Log;
    explicit TImportWatcher(THalvexMainForm *window) : W(window)
    {
        // QAction::changed fires on any property change; an entry is added only when caption or
        // enabling differs from the last entry, so repeated notifications collapse into one.
        connect(Named<QAction>(W, "actImportData"), &QAction::changed, this, [this] {
            const QString entry = Named<QAction>(W, "actImportData")->text() +
                                  (Named<QAction>(W, "actImportData")->isEnabled() ? "" : " (disabled)");
            if (Log.isEmpty() || Log.last() != entry)
                Log << entry;
        });
        // The filter sees show and hide events of the busy indicator and notes whether the filter
        // button was already disabled when it appeared.
        Named<QWidget>(W, "aniFilmImport")->installEventFilter(this);
        connect(W->CameraImport(), &TCameraImportController::ProgressShown, this, [this](const QString &Text) {
            // An empty progress text means the progress display was hidden.
            Log << (Text.isEmpty() ? QStringLiteral("progress hidden") : QStringLiteral("progress: ") + Text);
        });
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            Log << QStringLiteral("busy shown") +
                       (Named<QToolButton>(W, "bbShowFilmFilters")->isEnabled() ? "" : ", filter disabled");
        else if (event->type() == QEvent::Hide)
            Log << QStringLiteral("busy hidden");
        // Returning false lets every event reach the busy indicator unchanged.
        return false;
    }

private:
    THalvexMainForm *W;
};

// Answers the duplicate prompt window whenever it is up: replace or skip,
// with or without "Apply to all", and notes what it showed.
class TDuplicatePromptAnswerer : public QObject {
public:
    struct TAnswer {
        bool Replace;
        bool ApplyToAll;
    };
    // Consumed one per prompt, in order; once the list is empty, each prompt is answered with skip
    // and without "Apply to all".
    QList<TAnswer> Answers;
    QStringList Seen;

    TDuplicatePromptAnswerer()
    {
        // The prompt is modal and blocks the code that opened it, so a timer firing every 20 ms
        // inside the modal event loop answers it; the timer is parented to the answerer and stops
        // with it.
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { Poll(); });
        timer->start(20);
    }

private:
    void Poll()
    {
        auto *form = qobject_cast<TFilmOverwritePromptForm *>(QApplication::activeModalWidget());
        // The "answered" property marks a form already handled, so a poll before it has closed
        // cannot record or click it a second time.
        if (!form || !form->isVisible() || form->property("answered").toBool())
            return;
        form->setProperty("answered", true);
        // Each prompt is noted as title, film number, camera, previous import date and sync date,
        // joined by "|".
        Seen << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(form->windowTitle(), form->lbFilmNumber->text(), form->lbCamera->text(),
                         form->lbPreviousImportDate->text(), form->lbSyncDate->text());
        const TAnswer answer = Answers.isEmpty() ? TAnswer{false, false} : Answers.takeFirst();
        // The checkbox is set before the click, so it is already in place when the button is
        // clicked.
        form->cbApplyToAll->setChecked(answer.ApplyToAll);
        (answer.Replace ? form->bbReplace : form->bbSkip)->click();
    }
};

} // namespace

class TestImportFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set once for every test; tests that change one restore it with a scope guard.
        qputenv("HALVEX_NONINTERACTIVE", "1");
        qputenv("HALVEX_SIM_WIRE_TIMING", "0");
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:F100");
        // The other tests rely on this camera yielding two films, numbered 21 and 22, with five
        // frames in all: the summary texts, the erase question and the re-analysis counts all
        // depend on it.
        halvex::RegisterEmulator(QStringLiteral("F100"), [](const QString &) -> std::unique_ptr<TCameraEmulator> {
            return TF100Emulator::FromSpec(QStringLiteral("21x3 22x2"));
        });
        // Without this, closing the main window in one test could quit the application and end the
        // run.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void summaryByPreference_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("importTwice");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("erased");

        // One box: what was imported, the question, what No means.
        const QString ask = "Confirmation? Import was completed. 2 new film records were imported. They hold 5 "
                            "frames.\r\n\r\nYour camera storage contains 2 film rolls. Do you want to delete this "
                            "data? This will help free more storage.\r\n\r\nNo keeps the film data in your camera." +
                            kDisconnect;
        // Rows: "prompt" with Yes erases once and reports it, with No only asks; "never" never
        // asks or erases, and importing twice finds nothing new; "always" erases without asking
        // and drops the remaining-in-camera sentence.
        QTest::newRow("prompt, yes")
            << "prompt" << true << false
            << QStringList{ask, "Information: Film data has been deleted from your Nikon F100." + kDisconnect} << 1;
        QTest::newRow("prompt, no") << "prompt" << false << false << QStringList{ask} << 0;
        QTest::newRow("never")
            << "never" << true << false
            << QStringList{"Information: Import was completed. 2 new film records were imported. They hold 5 "
                           "frames. These film records are remaining in your camera." + kDisconnect}
            << 0;
        QTest::newRow("never, nothing new")
            << "never" << true << true
            << QStringList{"Information: Import was completed. No new film records were found. Your camera storage "
                           "contains 2 previously imported films. These film records are remaining in your camera." +
                           kDisconnect}
            << 0;
        QTest::newRow("always")
            << "always" << false << false
            << QStringList{"Information: Import was completed. 2 new film records were imported. They hold 5 "
                           "frames." + kDisconnect}
            << 1;
    }
    void summaryByPreference()
    {
        QFETCH(QString, word);
        QFETCH(bool, answerYes);
        QFETCH(bool, importTwice);
        QFETCH(QStringList, shown);
        QFETCH(int, erased);
        TestDataDir data;
        // The settings file is written before the session is constructed.
        WriteSettingsFile(data.path(), {"auto_delete_film_data=" + word});
        TImportSession s;
        s.Session.ShowMainWindow();
        if (importTwice) {
            QVERIFY(s.Import());
            // The first import's messages are dropped, so only the second import is compared.
            s.Prompts->Shown.clear();
        }
        s.Prompts->YesNoAnswers = {answerYes};
        // The erase question comes over the list of the films just stored.
        int rowsAtQuestion = -1;
        // Runs just before the Yes/No answer is given, so it captures the film list's row count at
        // the moment the question is shown.
        s.Prompts->BeforeYesNo = [&] { rowsAtQuestion = s.Window()->Films()->Model()->rowCount(); };
        QVERIFY(s.Import());
        QCOMPARE(s.Prompts->Shown, shown);
        if (word == QLatin1String("prompt"))
            QCOMPARE(rowsAtQuestion, 2);
        QCOMPARE(s.Camera().EraseCount(), erased);
        // Two films in every row, including "nothing new", where the second import must not add
        // duplicates.
        QCOMPARE(s.Films(), 2);
        // The list is back, showing the imported films.
        QCOMPARE(s.Window()->Films()->Model()->rowCount(), 2);
    }

    // A long film list is read lazily and keeps its statement open; a header
    // click that reopens it while the import task stores films must not lock
    // the task out of its commits.
    void importCommitsWhileTheListReadsLazily()
    {
        TestDataDir data;
        WriteSettingsFile(data.path(), {"auto_delete_film_data=never"});
        TImportSession s;
        {
            // 300 films are inserted in one transaction, numbered from 100 on so they do not clash
            // with the camera's films 21 and 22.
            QSqlQuery fill(s.Window()->dbConnFilmData);
            QVERIFY(fill.exec("BEGIN TRANSACTION"));
            for (int i = 0; i < 300; ++i)
                QVERIFY(fill.exec(QStringLiteral("INSERT INTO films (film_number, camera_type_tag, camera_name) "
                                                 "VALUES ('%1', 'F100', 'Nikon F100')")
                                      .arg(i + 100)));
            QVERIFY(fill.exec("COMMIT"));
        }
        s.Session.ShowMainWindow();
        s.Window()->Films()->UpdateFilms();
        // canFetchMore shows the list has not read all 300 rows, so its statement is still open
        // when the import starts.
        QVERIFY(s.Window()->Films()->Model()->canFetchMore({}));
        int reopened = 0;
        connect(s.Window()->CameraImport(), &TCameraImportController::ProgressShown, this, [&](const QString &Text) {
            // Reopens the list exactly once, at the first "Reading films from" text, while the
            // import task is still storing films.
            if (Text.startsWith(QLatin1String("Reading films from")) && reopened == 0) {
                ++reopened;
                emit Named<TGridEx>(s.Window(), "sgFilms")->HeaderSortingChange();
            }
        });
        QVERIFY(s.Import());
        QCOMPARE(reopened, 1);
        QCOMPARE(s.Prompts->Shown.size(), 1);
        QVERIFY2(s.Prompts->Shown[0].startsWith("Information: Import was completed. 2 new film records"),
                 qPrintable(s.Prompts->Shown[0]));
        // 300 inserted films plus the 2 imported.
        QCOMPARE(s.Films(), 302);
    }

    // One caption throughout; "Connecting...", then the camera's name over
    // the film list with the busy indicator, every import control disabled
    // meanwhile.
    void captionsAndControlsDuringTheImport()
    {
        TestDataDir data;
        WriteSettingsFile(data.path(), {"auto_delete_film_data=never"});
        TImportSession s;
        s.Session.ShowMainWindow();
        TImportWatcher watcher(s.Window());
        QCOMPARE(Named<QAction>(s.Window(), "actImportData")->text(), QStringLiteral("Import Data"));
        QVERIFY(s.Import());
        // The expected order: "Connecting..." is shown before the action is disabled, the busy
        // indicator appears with the filter button already disabled, one count message per film
        // follows, and the progress is hidden after the action is back.
        QCOMPARE(watcher.Log,
                 (QStringList{"progress: Connecting...", "Import Data (disabled)",
                              "progress: Reading films from Nikon F100...", "busy shown, filter disabled",
                              "progress: Reading films from Nikon F100: 1 so far...",
                              "progress: Reading films from Nikon F100: 2 so far...", "busy hidden", "Import Data",
                              "progress hidden"}));
        QCOMPARE(Named<QAction>(s.Window(), "actImportData")->text(), QStringLiteral("Import Data"));
        for (QAction *action : {Named<QAction>(s.Window(), "actImportData"), Named<QAction>(s.Window(), "actImportDataFromFile"),
                                Named<QAction>(s.Window(), "actImportDataFromFolder")})
            QVERIFY(action->isEnabled());
        QVERIFY(Named<QToolButton>(s.Window(), "bbShowFilmFilters")->isEnabled());
        QVERIFY(Named<QWidget>(s.Window(), "aniFilmImport")->isHidden());
        QVERIFY(Named<QProgressBar>(s.Window(), "pbFilmImport")->isHidden());
    }

    // While the import runs the stored films stay shown, but nothing
    // reopens, re-sorts, selects or changes the film list; Cancel is offered
    // next to the import. All comes back after it, with the new films.
    void filmListIsFrozenDuringTheImport()
    {
        TestDataDir data;
        WriteSettingsFile(data.path(), {"auto_delete_film_data=never"});
        TImportSession s;
        THalvexMainForm *w = s.Window();
        {
            QSqlQuery fill(w->dbConnFilmData);
            QVERIFY(fill.exec("INSERT INTO films (film_number, camera_type_tag, camera_name) "
                              "VALUES ('7', 'F100', 'Nikon F100')"));
        }
        s.Session.ShowMainWindow();
        w->Films()->UpdateFilms();
        // Selecting a row first lets the test show the import clears it ("selected -1" below).
        w->Films()->SelectFilmRow(0);
        QStringList during;
        connect(w->CameraImport(), &TCameraImportController::ProgressShown, this, [&](const QString &Text) {
            // The checks run once, at the first "Reading films from" text; later messages return
            // early because during is no longer empty.
            if (!Text.startsWith(QLatin1String("Reading films from")) || !during.isEmpty())
                return;
            // Both a header sort and a mouse click on the first row's second column are attempted;
            // the list must ignore both.
            emit Named<TGridEx>(w, "sgFilms")->HeaderSortingChange(); // a click that got through
            QTest::mouseClick(Named<TGridEx>(w, "sgFilms")->viewport(), Qt::LeftButton, {},
                              Named<TGridEx>(w, "sgFilms")->visualRect(Named<TGridEx>(w, "sgFilms")->model()->index(0, 1)).center());
            during << QStringLiteral("list open %1").arg(w->Films()->Model()->IsOpen())
                   << QStringLiteral("rows %1").arg(w->Films()->Model()->rowCount())
                   << QStringLiteral("selected %1").arg(w->Films()->SelectedFilmRow())
                   << QStringLiteral("progress %1").arg(w->findChild<QLabel *>("lbImportProgress")->isVisible())
                   << QStringLiteral("header %1").arg(Named<TGridEx>(w, "sgFilms")->horizontalHeader()->sectionsClickable())
                   << QStringLiteral("unarchive %1").arg(Named<QAction>(w, "actUnarchiveFilms")->isEnabled())
                   << QStringLiteral("filters %1").arg(Named<QCheckBox>(w, "cbFilmFilterLimitByCamera")->isEnabled())
                   << QStringLiteral("cancel %1").arg(Named<QToolButton>(w, "bbCancelImport")->isVisible());
        });
        QVERIFY(s.Import());
        // The stored film stays listed (one row, list open), nothing is selected, the header is
        // not clickable, unarchive and filters are off, and progress and Cancel are visible.
        QCOMPARE(during, (QStringList{"list open 1", "rows 1", "selected -1", "progress 1", "header 0", "unarchive 0",
                                      "filters 0", "cancel 1"}));
        QVERIFY(w->findChild<QLabel *>("lbImportProgress")->isHidden());
        QVERIFY(Named<TGridEx>(w, "sgFilms")->horizontalHeader()->sectionsClickable());
        QVERIFY(Named<QAction>(w, "actUnarchiveFilms")->isEnabled());
        QVERIFY(Named<QCheckBox>(w, "cbFilmFilterLimitByCamera")->isEnabled());
        QVERIFY(Named<QToolButton>(w, "bbCancelImport")->isHidden());
        // The film inserted before the import plus the 2 imported.
        QCOMPARE(w->Films()->Model()->rowCount(), 3);
    }

    // A camera that counts its films (the EOS-1V, which stores each as soon
    // as it has been read) says which film of how many, from which camera,
    // and how far.
    void progressCountsTheFilms()
    {
        // Switches the port to the 1V emulator; the scope guard restores F100 even when a QVERIFY
        // returns early.
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:1V");
        halvex::RegisterEmulator(QStringLiteral("1V"), [](const QString &) -> std::unique_ptr<TCameraEmulator> {
            return T1VEmulator::FromSpec(QStringLiteral("01-001x2; 01-002x2; 01-003x2"));
        });
        auto restore = qScopeGuard([] { qputenv(TAdapterPort::EnvironmentVariable(), "sim:F100"); });
        TestDataDir data;
        WriteSettingsFile(data.path(), {"auto_delete_film_data=never"});
        TImportSession s;
        s.Session.ShowMainWindow();
        QStringList shown;
        connect(s.Window()->CameraImport(), &TCameraImportController::ProgressShown, this,
                [&](const QString &Text) { shown << Text; });
        QVERIFY(s.Import());
        // The percentages fit films finished over the total: 1 of 3 gives 33%, 2 of 3 gives 67%, 3
        // of 3 gives 100%; the final empty text hides the progress.
        QCOMPARE(shown, (QStringList{"Connecting...", "Reading films from Canon 1V...",
                                     "Reading film 2 of 3 from Canon 1V... 33%",
                                     "Reading film 3 of 3 from Canon 1V... 67%",
                                     "Reading films from Canon 1V: 3 of 3 done. 100%", ""}));
        QCOMPARE(s.Films(), 3);
    }

    // A Nikon body counts the films as it stores them. (The EOS-1V stores
    // each film as it is read, and its count is of the roll headers it
    // announces: a film in two parts counts twice.)
    void progressCountsMatchTheResult_data()
    {
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("films");
        QTest::addColumn<QStringList>("storing");
        QTest::newRow("F100") << "F100" << "21x3 22x2 23x1"
                              << QStringList{"Reading films from Nikon F100: 1 so far...",
                                             "Reading films from Nikon F100: 2 so far...",
                                             "Reading films from Nikon F100: 3 so far..."};
    }
    void progressCountsMatchTheResult()
    {
        QFETCH(QString, camera);
        QFETCH(QString, films);
        QFETCH(QStringList, storing);
        qputenv(TAdapterPort::EnvironmentVariable(), ("sim:" + camera).toLatin1());
        // The spec is registered for both emulators; the camera column alone chooses which one the
        // port uses.
        halvex::RegisterEmulator(QStringLiteral("1V"), [films](const QString &) -> std::unique_ptr<TCameraEmulator> {
            return T1VEmulator::FromSpec(films);
        });
        halvex::RegisterEmulator(QStringLiteral("F100"), [films](const QString &) -> std::unique_ptr<TCameraEmulator> {
            return TF100Emulator::FromSpec(films);
        });
        // Restores both the port variable and the default F100 spec, so later tests again get two
        // films.
        auto restore = qScopeGuard([] {
            qputenv(TAdapterPort::EnvironmentVariable(), "sim:F100");
            halvex::RegisterEmulator(QStringLiteral("F100"), [](const QString &) -> std::unique_ptr<TCameraEmulator> {
                return TF100Emulator::FromSpec(QStringLiteral("21x3 22x2"));
            });
        });
        TestDataDir data;
        WriteSettingsFile(data.path(), {"auto_delete_film_data=never"});
        TImportSession s;
        s.Session.ShowMainWindow();
        QStringList shown;
        connect(s.Window()->CameraImport(), &TCameraImportController::ProgressShown, this,
                [&](const QString &Text) { shown << Text; });
        QVERIFY(s.Import());
        QStringList counted;
        // Only the count messages are kept, so the comparison ignores connecting and reading
        // texts.
        for (const QString &text : std::as_const(shown))
            if (text.startsWith(QLatin1String("Storing")) || text.contains(QLatin1String("so far")))
                counted << text;
        QCOMPARE(counted, storing);
        QCOMPARE(s.Films(), 3);
        QVERIFY2(s.Prompts->Shown.value(0).contains(QStringLiteral(" 3 new film records were imported.")),
                 qPrintable(s.Prompts->Shown.value(0)));
    }

    // Cancel stops the import before its next film; the user is told how
    // many films were stored, and the camera is not offered to be erased.
    void cancelStopsTheImport()
    {
        TestDataDir data;
        WriteSettingsFile(data.path(), {"auto_delete_film_data=prompt"});
        TImportSession s;
        THalvexMainForm *w = s.Window();
        s.Session.ShowMainWindow();
        connect(w->CameraImport(), &TCameraImportController::ProgressShown, this, [&](const QString &Text) {
            // Cancel is clicked once, at the first reading text and only while it is enabled, so
            // later progress cannot click it again.
            if (Text.startsWith(QLatin1String("Reading films from")) && Named<QToolButton>(w, "bbCancelImport")->isEnabled())
                Named<QToolButton>(w, "bbCancelImport")->click();
        });
        QVERIFY(s.Import());
        // The message reports zero stored films, and with "prompt" set no erase question follows.
        QCOMPARE(s.Prompts->Shown, QStringList{"Information: " + halvex::import_texts::ImportCancelled(0)});
        QCOMPARE(s.Films(), 0);
        QCOMPARE(s.Camera().EraseCount(), 0);
        QVERIFY(Named<QAction>(w, "actImportData")->isEnabled());
    }

    // SIGTERM during an import: it stops before its next film, nothing asks
    // anything, and the window closes once the task is over.
    void unattendedCloseDuringTheImport()
    {
        TestDataDir data;
        WriteSettingsFile(data.path(), {"auto_delete_film_data=prompt"});
        TImportSession s;
        THalvexMainForm *w = s.Window();
        s.Session.ShowMainWindow();
        connect(w->CameraImport(), &TCameraImportController::ProgressShown, this, [&](const QString &Text) {
            // The isVisible check makes CloseUnattended run only once, before the window hides.
            if (Text.startsWith(QLatin1String("Reading films from")) && w->isVisible())
                w->CloseUnattended();
        });
        Named<QAction>(w, "actImportData")->trigger();
        // The test waits for the window to hide, not for the task; the window closes only after
        // the task is over, so the task is checked as ended right afterwards.
        QVERIFY(QTest::qWaitFor([&] { return !w->isVisible(); }, 60000));
        QVERIFY(!w->IsTaskRunning());
        QVERIFY(s.Prompts->Shown.isEmpty());
        QCOMPARE(s.Films(), 0);
        QCOMPARE(s.Camera().EraseCount(), 0);
    }

    // The camera filter follows the imported camera, the date filters let
    // today's films in.
    void filtersFollowTheImport()
    {
        TestDataDir data;
        WriteSettingsFile(data.path(), {"auto_delete_film_data=never"});
        TImportSession s;
        THalvexMainForm *w = s.Window();
        // The filters are set up to exclude the import: the camera filter is on, and the date
        // filter only admits films imported more than three days ago.
        Named<QCheckBox>(w, "cbFilmFilterLimitByCamera")->setChecked(true);
        Named<QComboBox>(w, "cbFilmFilterCameraType")->setCurrentIndex(0);
        Named<QCheckBox>(w, "cbFilmFilterImportedBefore")->setChecked(true);
        Named<QDateEdit>(w, "deFilmFilterImportDateBefore")->setDate(QDate::currentDate().addDays(-3));
        s.Session.ShowMainWindow();
        QVERIFY(s.Import());
        QCOMPARE(Named<QComboBox>(w, "cbFilmFilterCameraType")->currentText(), QStringLiteral("Nikon F100"));
        QVERIFY(Named<QCheckBox>(w, "cbFilmFilterLimitByCamera")->isChecked());
        // The date filter has moved to today, and the camera filter to the imported camera, so
        // both imported films are listed.
        QCOMPARE(Named<QDateEdit>(w, "deFilmFilterImportDateBefore")->date(), QDate::currentDate());
        QCOMPARE(w->Films()->Model()->rowCount(), 2);
    }

    // No camera on the line: the detection's message, and the window as before.
    void noAdapter()
    {
        // No emulator is registered under this name, so detection finds no adapter; Import() still
        // returns true because a task was started and ended.
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:NO_SUCH_CAMERA");
        auto restore = qScopeGuard([] { qputenv(TAdapterPort::EnvironmentVariable(), "sim:F100"); });
        TestDataDir data;
        TImportSession s;
        s.Session.ShowMainWindow();
        QVERIFY(s.Import());
        QCOMPARE(s.Prompts->Shown.size(), 1);
        QVERIFY(s.Prompts->Shown[0].startsWith("Error: No Halvex camera adapters found."));
        QCOMPARE(Named<QAction>(s.Window(), "actImportData")->text(), QStringLiteral("Import Data"));
        QVERIFY(Named<QAction>(s.Window(), "actImportData")->isEnabled());
    }

    // The window refuses to close while the import runs (here: while the
    // duplicate prompt waits for an answer) and closes after it.
    void duplicatePromptAndApplyToAll()
    {
        // Without the noninteractive variable the duplicate prompt window really appears; the
        // guard sets the variable again when the test ends.
        qunsetenv("HALVEX_NONINTERACTIVE");
        auto restore = qScopeGuard([] { qputenv("HALVEX_NONINTERACTIVE", "1"); });
        TestDataDir data;
        // With skip_existing_films off every stored film raises the duplicate prompt; the
        // disconnect prompt is turned off.
        WriteSettingsFile(data.path(), {"auto_delete_film_data=never", "skip_existing_films=0",
                                        "allow_camera_disconnection_prompt=0"});
        TImportSession s;
        s.Session.ShowMainWindow();
        QVERIFY(s.Import());
        QCOMPARE(s.Films(), 2);
        QSqlQuery q(s.Window()->dbConnFilmData);
        // Only film 22 gets a sync date, so a count of 0 afterwards proves 22 was replaced without
        // being asked about.
        QVERIFY(q.exec("UPDATE films SET sync_date='2023-04-05 10:00:00' WHERE film_number='22'"));

        // Replace the first, and the rest of this import without asking.
        TDuplicatePromptAnswerer answerer;
        // One answer: replace film 21 with "Apply to all", so Seen holds one entry and film 22 is
        // replaced without a prompt.
        answerer.Answers = {{true, true}};
        // The previous import date is shown in MM/dd/yyyy; film 21 had no sync date, so the prompt
        // shows "Never".
        const QString today = QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy"));
        QVERIFY(s.Import());
        QCOMPARE(answerer.Seen, (QStringList{"Confirmation|21|Nikon F100|" + today + "|Never"}));
        QCOMPARE(s.Films("sync_date IS NOT NULL"), 0); // film 22 was replaced as well
        QCOMPARE(s.Films(), 2);

        // The next import asks again; skipping leaves the stored films.
        QVERIFY(q.exec("UPDATE films SET sync_date='2023-04-05 10:00:00'"));
        answerer.Seen.clear();
        // Skip film 21, then replace film 22: afterwards 21 keeps its sync date and 22's is
        // cleared.
        answerer.Answers = {{false, false}, {true, false}};
        Named<QAction>(s.Window(), "actImportData")->trigger();
        // The close is attempted right after the trigger, while the task is running, and must be
        // refused.
        QVERIFY(!s.Window()->close()); // refused while the task runs
        QVERIFY(QTest::qWaitFor([&] { return !s.Window()->IsTaskRunning(); }, 60000));
        QCOMPARE(answerer.Seen, (QStringList{"Confirmation|21|Nikon F100|" + today + "|04/05/2023",
                                             "Confirmation|22|Nikon F100|" + today + "|04/05/2023"}));
        QCOMPARE(s.Films("film_number='21' AND sync_date IS NOT NULL"), 1);
        QCOMPARE(s.Films("film_number='22' AND sync_date IS NULL"), 1);
        // With the task over, the same close now succeeds.
        QVERIFY(s.Window()->close());
    }

    // Re-analysis decodes the stored raw records again: the selected film's,
    // then every film of the display driver's camera type.
    void reanalysis()
    {
        TestDataDir data;
        WriteSettingsFile(data.path(), {"auto_delete_film_data=never"});
        TImportSession s;
        s.Session.ShowMainWindow();
        QVERIFY(s.Import());
        THalvexMainForm *w = s.Window();
        QSqlQuery q(w->dbConnFilmData);
        // Every stored frame's shutter text is set to '?', so re-decoding shows as a drop in the
        // count.
        QVERIFY(q.exec("UPDATE frames SET shutter_speed_text='?'"));
        const auto garbled = [&s] {
            QSqlQuery count(s.Window()->dbConnFilmData);
            return count.exec("SELECT count(*) FROM frames WHERE shutter_speed_text='?'") && count.next()
                       ? count.value(0).toInt()
                       : -1;
        };
        QCOMPARE(garbled(), 5);

        // Film 21 is selected, so "reparse film" acts on it alone.
        const int row = w->Films()->Model()->FindRow(QStringLiteral("film_number"), QStringLiteral("21"));
        w->Films()->SelectFilmRow(row);
        // Re-analysing all films of the camera type needs a display camera.
        QVERIFY(w->Frames()->DisplayCamera());
        Named<QAction>(w, "actReparseFilm")->trigger();
        // 5 garbled frames minus film 21's 3 leaves 2.
        QCOMPARE(garbled(), 2); // film 21's three frames are decoded again
        QCOMPARE(s.Prompts->Shown.last(), QStringLiteral("Information: Data has been re-analyzed."));

        Named<QAction>(w, "actReparseAllFilmsFromCamera")->trigger();
        // The second action re-decodes film 22 as well, leaving none.
        QCOMPARE(garbled(), 0);
    }

    // A database failure ends re-analysis with the user's error, and the
    // frames decoded before it are put back: one transaction.
    void reanalysisFailureChangesNothing()
    {
        TestDataDir data;
        WriteSettingsFile(data.path(), {"auto_delete_film_data=never"});
        TImportSession s;
        s.Session.ShowMainWindow();
        QVERIFY(s.Import());
        THalvexMainForm *w = s.Window();
        QSqlQuery q(w->dbConnFilmData);
        QVERIFY(q.exec("UPDATE frames SET shutter_speed_text='?'"));
        const int row = w->Films()->Model()->FindRow(QStringLiteral("film_number"), QStringLiteral("21"));
        w->Films()->SelectFilmRow(row);
        // The film's last frame refuses to change.
        QVERIFY(q.exec("CREATE TRIGGER frames_locked BEFORE UPDATE ON frames WHEN NEW.id = "
                       "(SELECT max(id) FROM frames WHERE film_id = NEW.film_id) "
                       "BEGIN SELECT RAISE(ABORT, 'frames are locked'); END"));
        Named<QAction>(w, "actReparseFilm")->trigger();
        QVERIFY(q.exec("SELECT count(*) FROM frames WHERE shutter_speed_text='?'") && q.next());
        // Still 5: the frames decoded before the failure were rolled back with it.
        QCOMPARE(q.value(0).toInt(), 5);
        // The error shown to the user carries the database's message.
        QVERIFY2(s.Prompts->Shown.last().startsWith(QStringLiteral("Error: "))
                     && s.Prompts->Shown.last().contains(QStringLiteral("frames are locked")),
                 qPrintable(s.Prompts->Shown.last()));
    }

    // With "skip existing films" nothing is asked and nothing replaced.
    void skipExistingFilmsNeverAsks()
    {
        qunsetenv("HALVEX_NONINTERACTIVE");
        auto restore = qScopeGuard([] { qputenv("HALVEX_NONINTERACTIVE", "1"); });
        TestDataDir data;
        // The prompt window could appear here, since the noninteractive variable is unset; an
        // empty Seen shows the second import asked nothing.
        WriteSettingsFile(data.path(), {"auto_delete_film_data=never", "skip_existing_films=1"});
        TImportSession s;
        s.Session.ShowMainWindow();
        QVERIFY(s.Import());
        TDuplicatePromptAnswerer answerer;
        QVERIFY(s.Import());
        QVERIFY(answerer.Seen.isEmpty());
        // Still two films: the second import replaced and added nothing.
        QCOMPARE(s.Films(), 2);
    }
};

QTEST_MAIN(TestImportFlow)
#include "tst_import_flow.moc"
