// The main window driven offscreen through its components' object names.
#include "app/library/film_database.h"
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/shell/main_window.h"
#include "ui/import/camera_import_controller.h"
#include "ui/shell/settings_form.h"
#include "ui/ui_test_helpers.h"

#include <QAction>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QPromise>
#include <QRadioButton>
#include <QHeaderView>
#include <QSplitter>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <optional>

namespace {

// Looks up a descendant of the given object by object name; findChild searches recursively and
// returns null when no child of type T carries that name. Callers that dereference the result
// straight away therefore rely on the name existing. T defaults to QWidget, which is enough for
// checks of visibility and size.
template <class T = QWidget>
T *Component(QObject *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// Hooks of the start procedure counted instead of run.
class TCountingMainForm : public THalvexMainForm {
public:
    // Incremented on every call of CheckForUpdates, whatever flag it gets.
    // startProcedureIsScheduledOnceWhenNeeded compares it with the count expected for each
    // settings row.
    int UpdateChecks = 0;
    int Walkthroughs = 0;
    // The flag is ignored, so the count does not tell one kind of check from the other; nothing
    // goes to the network.
    void CheckForUpdates(bool) override { ++UpdateChecks; }
    // Replaces the walkthrough with a counter, so no dialog or tour opens while the test waits for
    // the delayed start procedure.
    void ShowWalkthrough() override { ++Walkthroughs; }
};

// Returns the whole content of a file, or an empty array if it cannot be opened. A missing file
// and an empty file therefore compare equal. The failed-start test uses it to compare files byte
// for byte before and after.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each slot builds its own TestDataDir and session, so the only state shared between tests is what
// initTestCase sets. Each slot ending in _data feeds rows to the slot of the same name without the
// suffix.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every other slot.
    void initTestCase()
    {
        // Dialogs answer their default at once; tests that click dialogs lift this.
        qputenv("HALVEX_NONINTERACTIVE", "1");
        // Without this, closing the main window in one test could quit the application and end the
        // run before later tests.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void firstStartCreatesFolderAndDatabase()
    {
        // The test data directory starts absent, as the next line checks. The session must create
        // it, not find it.
        TestDataDir data;
        QVERIFY(!QDir(data.path()).exists());
        // Building the session is what runs the start: the folder, the database and the window all
        // exist once the constructor returns.
        THalvexSession session;
        QVERIFY(!session.StartupFailed());
        QVERIFY(QFile::exists(data.path() + QStringLiteral("/filmdata.db")));
        // The query runs on the form's own connection, so it counts rows in the database the
        // window actually opened, not merely in some file at that path.
        QSqlQuery films(session.MainForm()->dbConnFilmData);
        QVERIFY(films.exec(QStringLiteral("select count(*) from films")));
        QVERIFY(films.next());
        QCOMPARE(films.value(0).toInt(), 0);
        QCOMPARE(session.MainForm()->windowTitle(), QStringLiteral("Halvex"));
        // 1355x735 is the size used when no geometry is stored; garbageSettingsFallBackToDefaults
        // expects the same size when the stored values are unusable.
        QCOMPARE(session.MainForm()->size(), QSize(1355, 735));
    }

    void componentsCarryTheirNames()
    {
        TestDataDir data;
        THalvexSession session;
        THalvexMainForm *window = session.MainForm();
        // Every name must resolve. QVERIFY2 prints the name that failed. The other tests find
        // components by these same names, so renaming one breaks them too.
        for (const char *name :
             {"bbImportFilms", "pbFilmImport", "bbShowFilmFilters", "bbLoadImageFiles", "bbEmbed", "pbEmbed",
              "Layout_TopRightButtons", "bbSettings", "bbCameraSetup", "layout_Transformations", "sgFilms",
              "aniFilmImport", "ebRollNotes", "sgFrames", "MetadataTabControl", "lbFrameRoll", "FrameRollSplitter",
              "imgPreview", "layoutImageInfoStrip", "crFilmFilter", "cbFilmFilterLimitByCamera",
              "cbFilmFilterCameraType", "cbFilmFilterImportedAfter", "deFilmFilterImportDateAfter",
              "cbFilmFilterImportedBefore", "deFilmFilterImportDateBefore", "AniRectLoader"})
            QVERIFY2(Component(window, name), name);
        // These four start hidden: the import button and its animation, the loader animation, and
        // the film filter. The Find shortcut reveals the filter in shortcutsRunTheMainActions.
        QVERIFY(Component(window, "pbFilmImport")->isHidden());
        QVERIFY(Component(window, "aniFilmImport")->isHidden());
        QVERIFY(Component(window, "AniRectLoader")->isHidden());
        QVERIFY(Component(window, "crFilmFilter")->isHidden());
        // widget(0) is the image-roll pane of the splitter. Its minimum width of 159 is the width
        // other tests drag the roll down to, and the floor checked after garbage settings.
        QCOMPARE(Component<QSplitter>(window, "FrameRollSplitter")->widget(0)->minimumWidth(), 159);
        auto *notes = Component<QLineEdit>(window, "ebRollNotes");
        QCOMPARE(notes->placeholderText(), QStringLiteral("Roll Notes"));
        // Notes longer than 255 characters are cut off by the editor itself.
        QCOMPARE(notes->maxLength(), 255);
        auto *tabs = Component<QTabWidget>(window, "MetadataTabControl");
        QStringList tabTitles;
        for (int i = 0; i < tabs->count(); ++i)
            tabTitles << tabs->tabText(i);
        // QStringList compares element by element, so the tab order matters as well as the titles.
        // The first tab must be the current one.
        QCOMPARE(tabTitles, (QStringList{"Content", "Details", "Location", "Rights", "Film", "Frame"}));
        QCOMPARE(tabs->currentIndex(), 0);
    }

    // Every action exists with its caption.
    void actionsHaveTheirCaptions()
    {
        TestDataDir data;
        THalvexSession session;
        // Pairs each action's object name with its exact caption. Any change of wording fails the
        // comparison below.
        const QList<std::pair<const char *, const char *>> actions = {
            {"actImportData", "Import Data"},
            {"actImportDataFromFile", "Choose a File..."},
            {"actImportDataFromFolder", "Choose a Folder..."},
            {"actReparseFilm", "Re-analyze Selected Film"},
            {"actReparseAllFilmsFromCamera", "Re-analyze All Films"},
            {"actArchiveSelectedFilm", "Archive Selected Film"},
            {"actArchiveSelectedFilmAndEarlier", "Archive This and Earlier Films"},
            {"actUnarchiveSelectedFilm", "Unarchive Selected Film"},
            {"actUnarchiveFilms", "Unarchive All Films"},
            {"actFindFilms", "Find Films..."},
            {"actExportSelectedRoll", "Export Selected Roll"},
            {"actLoadImages", "Load Images"},
            {"actMoveImageToTop", "Move to Top"},
            {"actMoveImageUp", "Move Up"},
            {"actMoveImageDown", "Move Down"},
            {"actMoveImageToBottom", "Move to Bottom"},
            {"actSortImagesByFilename", "By File Name"},
            {"actSortImagesByFileDate", "By File Date"},
            {"actExcludeImages", "Exclude from Embedding"},
            {"actCopyMetadataAcrossImages", "Sync Metadata across Images"},
            {"actEmbedImageMetadata", "Embed Data"},
            {"actCameraSetup", "Camera Setup"},
            {"actPreferences", "Preferences"},
            {"actCheckForUpdates", "Check for Updates"},
            {"actQuit", "Quit"},
        };
        // Checks every action first for existence and then for its text. QVERIFY2 names the
        // missing one instead of crashing on a null pointer.
        for (const auto &[name, caption] : actions) {
            auto *action = Component<QAction>(session.MainForm(), name);
            QVERIFY2(action, name);
            QCOMPARE(action->text(), QString::fromLatin1(caption));
        }
        // These two must be usable on an empty database with nothing selected.
        QVERIFY(Component<QAction>(session.MainForm(), "actPreferences")->isEnabled());
        QVERIFY(Component<QAction>(session.MainForm(), "actQuit")->isEnabled());
        QStringList menus;
        // The menu bar's actions are its top-level menus, in the order shown, so the next
        // comparison also fixes their order.
        for (QAction *menu : session.MainForm()->menuBar()->actions())
            menus << menu->text();
        QCOMPARE(menus, (QStringList{"Halvex", "File", "Images", "Help"}));
    }

    // The main actions have keys, named in their tooltips, and a key press
    // in the window runs them; Find opens the film filter.
    void shortcutsRunTheMainActions_data()
    {
        // Each row pairs an action's object name with the key sequence it must carry.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("import") << "actImportData" << QKeySequence(Qt::CTRL | Qt::Key_I);
        QTest::newRow("new roll") << "actNewRoll" << QKeySequence(Qt::CTRL | Qt::Key_N);
        QTest::newRow("load images") << "actLoadImages" << QKeySequence(Qt::CTRL | Qt::Key_L);
        QTest::newRow("embed") << "actEmbedImageMetadata" << QKeySequence(Qt::CTRL | Qt::Key_E);
        QTest::newRow("contact sheet") << "actContactSheet" << QKeySequence(Qt::CTRL | Qt::Key_P);
        QTest::newRow("find") << "actFindFilms" << QKeySequence(Qt::CTRL | Qt::Key_F);
    }
    void shortcutsRunTheMainActions()
    {
        QFETCH(QString, action);
        QFETCH(QKeySequence, keys);
        TestDataDir data;
        // Turning off both start-up hooks means nothing gets scheduled that could take focus or
        // open a dialog during the key press. The "both off" row of
        // startProcedureIsScheduledOnceWhenNeeded shows that these two settings schedule nothing.
        WriteSettingsFile(data.path(), {"skip_walkthrough=1", "disable_auto_update_check=1"});
        THalvexSession session;
        THalvexMainForm *window = session.MainForm();
        // Found directly by the row's name; a null result fails the next line rather than
        // crashing.
        auto *act = window->findChild<QAction *>(action);
        QVERIFY(act);
        // An exact match: a different modifier or key fails the row.
        QCOMPARE(act->shortcut(), keys);
        // The tooltip must end in the keys as the platform writes them, in parentheses. The
        // failure message shows the tooltip actually found.
        QVERIFY2(act->toolTip().endsWith(QStringLiteral(" (%1)").arg(keys.toString(QKeySequence::NativeText))),
                 qPrintable(act->toolTip()));
        // No other action of the window claims the same keys (an ambiguous
        // shortcut fires nothing).
        for (QAction *other : window->findChildren<QAction *>())
            if (other != act && !other->shortcut().isEmpty())
                QVERIFY2(other->shortcut() != keys, qPrintable(other->objectName()));
        // Harmless ones are pressed: nothing selected, "Load Images" does
        // nothing; Find opens the film filter.
        if (action != QLatin1String("actFindFilms") && action != QLatin1String("actLoadImages"))
            return;
        // Only the Find and Load Images rows reach this point. All other rows end after the static
        // checks above.
        session.ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Key events reach shortcuts only in the active window, so the test waits for activation
        // before pressing anything.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Forced on because a disabled action's shortcut never triggers. With nothing selected,
        // the Load Images handler has nothing to act on.
        act->setEnabled(true);
        QSignalSpy triggered(act, &QAction::triggered);
        // Sends the press and release of each key in the sequence to the window, as a user would
        // type them.
        QTest::keySequence(window, keys);
        // Exactly one trigger. Zero would mean the keys were ambiguous or swallowed; two would
        // mean a double connection.
        QCOMPARE(triggered.count(), 1);
        // QTRY polls because the filter may only become visible after later turns of the event
        // loop.
        if (action == QLatin1String("actFindFilms"))
            QTRY_VERIFY(Component<QWidget>(window, "crFilmFilter")->isVisible());
    }

    // A disabled action's menu item and button, and a disabled editor, are
    // drawn from the palette's Disabled group: it must differ from the
    // enabled text, or they look enabled. Apply and Revert keep their words.
    void disabledControlsLookDisabledAndButtonsSayWhatTheyDo()
    {
        TestDataDir data;
        THalvexSession session;
        THalvexMainForm *window = session.MainForm();
        // With no images loaded, Embed is disabled, so its menu item and button are drawn from the
        // palette's Disabled group.
        auto *embed = Component<QAction>(window, "actEmbedImageMetadata");
        QVERIFY(!embed->isEnabled());
        QMenu *images = nullptr;
        // The Images menu is found by its caption; menu() gives the QMenu that draws the items.
        for (QAction *menu : window->menuBar()->actions())
            if (menu->text() == QLatin1String("Images"))
                images = menu->menu();
        // Embed must sit in this menu, so that the menu's palette is the one that draws the
        // disabled item.
        QVERIFY(images && images->actions().contains(embed));
        // Each pair names a widget and the colour role it draws text with. The menu is checked for
        // both of the roles it may use.
        const QList<std::pair<QWidget *, QPalette::ColorRole>> shown = {
            {images, QPalette::Text},          {images, QPalette::WindowText},
            {Component(window, "bbEmbed"), QPalette::ButtonText},
            {Component(window, "ebMetaCity"), QPalette::Text}};
        for (const auto &[widget, role] : shown) {
            QVERIFY(widget);
            const QPalette palette = widget->palette();
            QVERIFY2(palette.color(QPalette::Disabled, role) != palette.color(QPalette::Active, role),
                     qPrintable(widget->objectName()));
            // Lighter than the enabled text, as greyed-out text is.
            QVERIFY(palette.color(QPalette::Disabled, role).lightness() >
                    palette.color(QPalette::Active, role).lightness() + 60);
        }
        // The Apply and Revert tool buttons must show their words next to the icon. An icon alone
        // would not say what they do.
        for (const auto &[name, caption] : {std::pair{"bbApplyTransformations", "Apply"},
                                            std::pair{"bbCancelTransformations", "Revert"}}) {
            auto *button = Component<QToolButton>(window, name);
            QCOMPARE(button->text(), QString::fromLatin1(caption));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        }
    }

    void topRightButtonsFollowWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("visible");
        // The buttons hide at widths up to 1250 and show from 1251 on, so the two rows sit on
        // either side of the threshold.
        QTest::newRow("1250 hides") << 1250 << false;
        QTest::newRow("1251 shows") << 1251 << true;
    }
    void topRightButtonsFollowWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, visible);
        TestDataDir data;
        THalvexSession session;
        THalvexMainForm *window = session.MainForm();
        session.ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Only the width changes; QTRY waits until the offscreen platform has applied the resize
        // before visibility is read.
        window->resize(width, 700);
        QTRY_COMPARE(window->width(), width);
        // The layout and both of its buttons must follow the same threshold together.
        QCOMPARE(Component(window, "Layout_TopRightButtons")->isVisible(), visible);
        QCOMPARE(Component(window, "bbSettings")->isVisible(), visible);
        QCOMPARE(Component(window, "bbCameraSetup")->isVisible(), visible);
    }

    void imageInfoStripNeedsThePreviewWidthOfStartUp()
    {
        TestDataDir data;
        THalvexSession session;
        THalvexMainForm *window = session.MainForm();
        session.ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QWidget *preview = Component(window, "imgPreview");
        QWidget *strip = Component(window, "layoutImageInfoStrip");
        // At the start size the preview is exactly as wide as the strip needs, so any narrowing
        // takes it below the threshold.
        QVERIFY(window->MinImageInfoStripWidth() > 200);
        QCOMPARE(preview->width(), window->MinImageInfoStripWidth());
        QVERIFY(strip->isVisible());
        // At 1100 wide, the preview shrinks below the strip's minimum and the strip must hide.
        window->resize(1100, 735);
        QTRY_VERIFY(preview->width() < window->MinImageInfoStripWidth());
        QVERIFY(!strip->isVisible());
        // Narrowing the image roll widens the preview again.
        auto *splitter = Component<QSplitter>(window, "FrameRollSplitter");
        // The sum of both panes is kept, so the new sizes move only the divider and not the
        // splitter's width.
        const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
        // Shrinks the roll to its minimum of 159; the space freed goes to the preview.
        splitter->setSizes({159, total - 159});
        // Whether the freed space is enough is not assumed. Strip visibility just has to follow
        // the preview width either way.
        QCOMPARE(strip->isVisible(), preview->width() >= window->MinImageInfoStripWidth());
        window->resize(1355, 735);
        // When the sizes do not add up to the splitter's width, QSplitter scales them in
        // proportion. The roll still ends up narrow and the preview wide.
        splitter->setSizes({175, 1000});
        QTRY_VERIFY(strip->isVisible());
    }

    // Nothing animates once the window has painted, so the first idle comes
    // as soon as the start is done.
    void noAnimationRunsAfterTheFirstPaint()
    {
        TestDataDir data;
        THalvexSession session;
        THalvexMainForm *window = session.MainForm();
        session.ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Lets any animation that the first paint would start actually enter the Running state
        // before the search.
        QCoreApplication::processEvents();
        QStringList running;
        // Both the window and the application are searched, because animations not parented to the
        // window hang elsewhere.
        for (QObject *root : std::initializer_list<QObject *>{window, qApp})
            for (const QAbstractAnimation *animation : root->findChildren<QAbstractAnimation *>())
                if (animation->state() == QAbstractAnimation::Running) {
                    // A property animation names its target and property. Any other animation only
                    // has its parent to identify it.
                    const auto *property = qobject_cast<const QPropertyAnimation *>(animation);
                    const QObject *target = property ? property->targetObject() : animation->parent();
                    // Our animators are unnamed children of the control they move;
                    // their effects have no parent.
                    if (!target || target->objectName().isEmpty())
                        target = animation->parent();
                    // Walks up to the nearest named ancestor. For example, an unnamed child of
                    // sgFilms animating "pos" is reported as "sgFilms.pos".
                    while (target && target->objectName().isEmpty())
                        target = target->parent();
                    running << QStringLiteral("%1.%2").arg(target ? target->objectName() : QString(),
                                                          property ? QString::fromLatin1(property->propertyName())
                                                                   : QString());
                }
        // The failure message lists every running animation found, not just the first.
        QVERIFY2(running.isEmpty(), qPrintable(running.join(QStringLiteral(", "))));
    }

    void geometryAndMaximizedStateSurviveARestart()
    {
        TestDataDir data;
        // std::optional lets the session be destroyed and rebuilt in the same scope on the same
        // data directory, like a program restart.
        std::optional<THalvexSession> session;
        session.emplace();
        THalvexMainForm *window = session->MainForm();
        session->ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // 1300x700 differs from the 1355x735 default, so a restored size can be told from a fresh
        // one.
        window->resize(1300, 700);
        QTRY_COMPARE(window->size(), QSize(1300, 700));
        auto *roll = Component<QSplitter>(window, "FrameRollSplitter");
        const int total = roll->sizes().value(0) + roll->sizes().value(1);
        // Keeps the pane total so that only the divider moves; the roll's width must then be
        // exactly 240.
        roll->setSizes({240, total - 240});
        QCOMPARE(Component(window, "lbFrameRoll")->width(), 240);
        auto *left = Component<QSplitter>(window, "LeftPanelSplitter");
        const QList<int> leftSizes = left->sizes();
        // Moves 40 pixels from the lower pane of the left splitter to the upper one.
        left->setSizes({leftSizes.value(0) - 40, leftSizes.value(1) + 40});
        // The resulting film grid height is recorded, not calculated, because the layout decides
        // it; after the restart the same value must come back.
        const int filmsHeight = Component(window, "sgFilms")->height();
        // The frames' own divider gives them room for more than four rows.
        auto *frames = Component<QSplitter>(window, "FramesAndMetadata");
        const int framesTotal = frames->sizes().value(0) + frames->sizes().value(1);
        frames->setSizes({framesTotal - 120, 120});
        auto *frameGrid = Component<QTableView>(window, "sgFrames");
        // More than eight default row heights prove the frames' divider, not a fixed limit, sets
        // how many rows show.
        QVERIFY(frameGrid->viewport()->height() > 8 * frameGrid->verticalHeader()->defaultSectionSize());
        const int framesHeight = frameGrid->height();
        // The left panel is as wide as the user drags it.
        auto *body = Component<QSplitter>(window, "BodySplitter");
        const int bodyTotal = body->sizes().value(0) + body->sizes().value(1);
        body->setSizes({520, bodyTotal - 520});
        QCOMPARE(Component(window, "LeftPanel")->width(), 520);
        // close() must return true: the first session has no import running, and closing is when
        // the layout gets stored.
        QVERIFY(window->close());

        // Destroying the session ends the program. The next emplace reads back only what was saved
        // in the data directory.
        session.reset(); // the program ends and starts again
        session.emplace();
        window = session->MainForm();
        // The size is restored before the window is first shown.
        QCOMPARE(window->size(), QSize(1300, 700));
        QVERIFY(!(window->windowState() & Qt::WindowMaximized));
        session->ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // QTRY because the splitter sizes are applied only once the shown window has been laid
        // out.
        QTRY_COMPARE(Component(window, "lbFrameRoll")->width(), 240);
        QCOMPARE(Component(window, "sgFilms")->height(), filmsHeight);
        QCOMPARE(Component(window, "sgFrames")->height(), framesHeight);
        QCOMPARE(Component(window, "LeftPanel")->width(), 520);
        // Maximize and close again, to check what a maximized close stores.
        window->showMaximized();
        QTRY_VERIFY(window->windowState() & Qt::WindowMaximized);
        QVERIFY(window->close());
        session.reset();

        // Closed maximized: the normal size stays what it was.
        const QMap<QString, QString> saved = ReadSettingsFile(data.path());
        // The stored state is maximized, yet the width and height stay at the normal geometry of
        // 1300x700 and not the maximized size.
        QCOMPARE(saved.value("form_max"), QStringLiteral("1"));
        QCOMPARE(saved.value("form_width"), QStringLiteral("1300"));
        QCOMPARE(saved.value("form_height"), QStringLiteral("700"));
        session.emplace();
        // A session started from these settings opens maximized.
        QVERIFY(session->MainForm()->windowState() & Qt::WindowMaximized);
    }

    void closingWaitsForTheImportTask_data()
    {
        QTest::addColumn<QString>("taskState");
        QTest::addColumn<bool>("closes");
        // Only tasks that are still pending, created or running, hold the window open. A task that
        // has ended in any way lets it close.
        QTest::newRow("no task") << "none" << true;
        QTest::newRow("created") << "created" << false;
        QTest::newRow("running") << "running" << false;
        QTest::newRow("finished") << "finished" << true;
        QTest::newRow("cancelled") << "cancelled" << true;
        QTest::newRow("failed") << "failed" << true;
    }
    void closingWaitsForTheImportTask()
    {
        QFETCH(QString, taskState);
        QFETCH(bool, closes);
        TestDataDir data;
        THalvexSession session;
        THalvexMainForm *window = session.MainForm();
        session.ShowMainWindow();
        QPromise<void> promise;
        // In the "none" row no future is handed over, so the controller has no task to wait for.
        if (taskState != QLatin1String("none"))
            window->CameraImport()->SetSyncTask(promise.future());
        // Every row except "created" starts the promise, putting the future into the running
        // state.
        if (taskState != QLatin1String("created"))
            promise.start();
        if (taskState == QLatin1String("cancelled"))
            promise.future().cancel();
        // A failed task ends with an exception. Here the window must still close, not stay open
        // for a task that will never finish.
        if (taskState == QLatin1String("failed"))
            promise.setException(std::make_exception_ptr(std::runtime_error("port gone")));
        // Cancelled and failed tasks are also finished, so every ended state reaches the finished
        // flag that the close test reads.
        if (taskState == QLatin1String("finished") || taskState == QLatin1String("failed")
            || taskState == QLatin1String("cancelled"))
            promise.finish();

        // A refused close returns false and leaves the window visible.
        QCOMPARE(window->close(), closes);
        QCOMPARE(window->isVisible(), !closes);
        if (!closes) {
            // A task that never started is started first, so it passes through running to finished
            // like a real one.
            if (taskState == QLatin1String("created"))
                promise.start();
            promise.finish(); // the import ends: now the window closes
            // Once the task is finished, the same window must now close.
            QVERIFY(window->close());
        }
    }

    // Only when the box is checked and a camera was used this session.
    void cableWarningOnlyWhenTheBoxIsChecked_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("cameraUsed");
        QTest::newRow("checked, camera used") << true << true;
        QTest::newRow("checked, no camera") << true << false;
        QTest::newRow("unchecked, camera used") << false << true;
    }
    void cableWarningOnlyWhenTheBoxIsChecked()
    {
        QFETCH(bool, checked);
        QFETCH(bool, cameraUsed);
        // The warning is expected only when both conditions hold; the row with neither is not run.
        const bool warn = checked && cameraUsed;
        // The message box must really show here, so the non-interactive default is lifted for this
        // test.
        qunsetenv("HALVEX_NONINTERACTIVE");
        // The scope guard puts the variable back even when a QVERIFY returns early, so later tests
        // still get immediate default answers.
        auto restore = qScopeGuard([] { qputenv("HALVEX_NONINTERACTIVE", "1"); });
        TestDataDir data;
        THalvexSession session;
        session.ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(session.MainForm()));
        // The preferences are copied, one field is changed and the copy is set back. No other
        // field changes.
        TPreferences preferences = session.MainForm()->Preferences();
        preferences.WarnAboutCameraConnectionOnExit = checked;
        session.MainForm()->SetPreferences(preferences);
        if (cameraUsed)
            session.MainForm()->NoteCameraUsed();
        QString shown;
        // The handler records the box's title and text as "title|text", then clicks OK so that the
        // close can go on.
        WhenMessageBoxShows([&shown](QMessageBox *box) {
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            ButtonWithText(box, QStringLiteral("OK"))->click();
        });
        // Even with the warning shown, the close goes through once OK is clicked.
        QVERIFY(session.MainForm()->close());
        if (warn) {
            QVERIFY(shown.startsWith(QStringLiteral("Warning|ATTENTION: If you have a cable connected")));
        } else {
            // Waits 100 ms, so that a box appearing late would still be caught.
            QTest::qWait(100);
            QVERIFY(shown.isEmpty());
            QVERIFY(!QApplication::activeModalWidget());
        }
    }

    void startProcedureIsScheduledOnceWhenNeeded_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<int>("scheduled");
        QTest::addColumn<int>("updateChecks");
        QTest::addColumn<int>("walkthroughs");
        // On a first run both hooks are due: one scheduled start procedure that calls each hook
        // once.
        QTest::newRow("first run") << QStringList{} << 1 << 1 << 1;
        // With both hooks switched off, nothing is scheduled at all.
        QTest::newRow("both off") << QStringList{"disable_auto_update_check=1", "skip_walkthrough=1"} << 0 << 0 << 0;
        QTest::newRow("walkthrough only") << QStringList{"disable_auto_update_check=1"} << 1 << 0 << 1;
        // The stored value is today's Julian day less the same constant as in the next row, minus
        // one day. A check one day old is recent enough to skip, but the start procedure is still
        // scheduled once.
        QTest::newRow("checked yesterday")
            << QStringList{"skip_walkthrough=1", "last_update_check_date=" +
                                                     QString::number(QDate::currentDate().toJulianDay() - 2415019 - 1)}
            << 1 << 0 << 0;
        // The same counting, 30 days back. This check is old enough that the update check runs.
        QTest::newRow("checked weeks ago")
            << QStringList{"skip_walkthrough=1", "last_update_check_date=" +
                                                     QString::number(QDate::currentDate().toJulianDay() - 2415019 - 30)}
            << 1 << 1 << 0;
    }
    void startProcedureIsScheduledOnceWhenNeeded()
    {
        QFETCH(QStringList, settings);
        QFETCH(int, scheduled);
        QFETCH(int, updateChecks);
        QFETCH(int, walkthroughs);
        TestDataDir data;
        WriteSettingsFile(data.path(), settings);
        // The counting form is built directly rather than through a session, so its overridden
        // hooks are the ones called.
        TCountingMainForm window;
        window.show();
        QCOMPARE(window.StartProcedureScheduleCount(), scheduled);
        window.hide();
        // Hiding and showing again must not schedule a second start procedure.
        window.show(); // a second showing never schedules again
        QCOMPARE(window.StartProcedureScheduleCount(), scheduled);
        // Neither hook runs during show(); both wait for a delay.
        QCOMPARE(window.UpdateChecks + window.Walkthroughs, 0); // not before the delay
        if (scheduled) {
            // Waits up to 15 seconds for the delay to pass and the hooks to run.
            QTRY_COMPARE_WITH_TIMEOUT(window.UpdateChecks + window.Walkthroughs, updateChecks + walkthroughs, 15000);
            // The extra 100 ms give a second, unwanted call the time to appear before the exact
            // counts are checked.
            QTest::qWait(100);
        }
        QCOMPARE(window.UpdateChecks, updateChecks);
        QCOMPARE(window.Walkthroughs, walkthroughs);
        window.hide();
    }

    // The file's words reach the window's preferences, the dialog shows and
    // edits a copy, and the window keeps and stores what the dialog left.
    void preferencesRoundTrip_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("checked");
        QTest::newRow("prompt") << "prompt" << "rbFilmDataDeletePrompt";
        QTest::newRow("never") << "never" << "rbFilmDataDeleteNever";
        QTest::newRow("always") << "always" << "rbFilmDataDeleteAlways";
        // A word the reader does not know falls back to prompting.
        QTest::newRow("unknown word: the default") << "sometimes" << "rbFilmDataDeletePrompt";
    }
    void preferencesRoundTrip()
    {
        QFETCH(QString, word);
        QFETCH(QString, checked);
        TestDataDir data;
        // Each 0 in the file turns off the matching preference: skipping existing films, the exit
        // warning about the camera connection, and the image backup.
        WriteSettingsFile(data.path(), {"skip_existing_films=0", "auto_delete_film_data=" + word,
                                        "allow_camera_disconnection_prompt=0", "enable_image_backup_on_sync=0"});
        {
            THalvexSession session;
            THalvexMainForm *window = session.MainForm();
            QVERIFY(!window->Preferences().SkipExistingFilms);
            QVERIFY(!window->Preferences().BackupImagesBeforeEmbedding);
            // The file does not mention the film stock keyword, so it keeps its default of on.
            QVERIFY(window->Preferences().EmbedFilmStockKeyword);
            bool shown = false;
            // The handler runs while the dialog is showing. It first checks that the controls
            // mirror the preferences, then changes three of them.
            WhenPreferencesShow([&](TSettingsForm *form) {
                shown = !Component<QRadioButton>(form, "rbSkipExistingFilmDownload")->isChecked()
                        && Component<QRadioButton>(form, "rbPromptToOverwriteFilm")->isChecked()
                        && !Component<QCheckBox>(form, "cbWarnOnExitAboutCameraConnection")->isChecked()
                        && !Component<QCheckBox>(form, "cbEnableImageBackupOnSync")->isChecked();
                for (const char *name : {"rbFilmDataDeletePrompt", "rbFilmDataDeleteNever", "rbFilmDataDeleteAlways"})
                    shown = shown && Component<QRadioButton>(form, name)->isChecked() == (checked == QLatin1String(name));
                Component<QCheckBox>(form, "cbEnableImageBackupOnSync")->setChecked(true);
                Component<QRadioButton>(form, "rbSkipExistingFilmDownload")->setChecked(true);
                Component<QRadioButton>(form, "rbFilmDataDeleteNever")->setChecked(true);
            });
            // The handler has run and the dialog has closed by the time trigger returns, so the
            // window must now hold the edited values.
            Component<QAction>(window, "actPreferences")->trigger();
            QVERIFY(shown);
            QVERIFY(window->Preferences().SkipExistingFilms);
            QVERIFY(window->Preferences().BackupImagesBeforeEmbedding);
            QCOMPARE(window->Preferences().FilmDataDeletion, TFilmDataDeletion::Never);
        }
        // The session scope has ended, so the file shows what the window stored. The exit warning
        // setting was never edited and stays 0.
        const QMap<QString, QString> saved = ReadSettingsFile(data.path());
        QCOMPARE(saved.value("skip_existing_films"), QStringLiteral("1"));
        QCOMPARE(saved.value("enable_image_backup_on_sync"), QStringLiteral("1"));
        QCOMPARE(saved.value("allow_camera_disconnection_prompt"), QStringLiteral("0"));
        QCOMPARE(saved.value("auto_delete_film_data"), QStringLiteral("never"));
    }

    // Opening Preferences once put the saved image-roll width back, so a
    // divider the user had dragged snapped back.
    void preferencesLeaveTheDividersAlone()
    {
        TestDataDir data;
        // The stored roll width is 200. The drag below moves the divider well away from it.
        WriteSettingsFile(data.path(), {"frame_roll_width=200"});
        THalvexSession session;
        THalvexMainForm *window = session.MainForm();
        session.ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *splitter = Component<QSplitter>(window, "FrameRollSplitter");
        QWidget *roll = Component(window, "lbFrameRoll");
        QList<int> sizes = splitter->sizes();
        const int total = sizes[0] + sizes[1];
        // Widens the roll by 120 and keeps the pane total.
        sizes = {sizes[0] + 120, total - sizes[0] - 120};
        splitter->setSizes(sizes);
        QTest::qWait(50);
        const int dragged = roll->width();
        // The dragged width is more than 60 away from 200, so a snap back to the stored width
        // would show in the final comparison.
        QVERIFY(qAbs(dragged - 200) > 60);
        bool shown = false;
        // The handler only records that the dialog appeared.
        WhenPreferencesShow([&shown](TSettingsForm *) { shown = true; });
        Component<QAction>(window, "actPreferences")->trigger();
        QVERIFY(shown);
        QTest::qWait(50);
        // Opening Preferences must leave the dragged width exactly as it was.
        QCOMPARE(roll->width(), dragged);
    }

    // The sidecar name of raw files: "name.ext.xmp" unless "name.xmp" is stored.
    void rawSidecarNamePreference()
    {
        {
            // A fresh directory with no settings gives the default "name.ext.xmp" naming.
            TestDataDir fresh;
            THalvexSession session;
            QCOMPARE(session.MainForm()->Preferences().RawSidecarNaming, halvex::TSidecarNaming::NameExtXmp);
        }
        TestDataDir data;
        WriteSettingsFile(data.path(), {"raw_sidecar_name=name.xmp"});
        {
            THalvexSession session;
            THalvexMainForm *window = session.MainForm();
            QCOMPARE(window->Preferences().RawSidecarNaming, halvex::TSidecarNaming::NameXmp);
            bool shown = false;
            WhenPreferencesShow([&shown](TSettingsForm *form) {
                auto *combo = Component<QComboBox>(form, "cbRawSidecarName");
                // Index 1 of the combo is the stored "name.xmp" naming; the handler switches it to
                // index 0, "name.ext.xmp".
                shown = combo->currentIndex() == 1;
                combo->setCurrentIndex(0);
            });
            Component<QAction>(window, "actPreferences")->trigger();
            QVERIFY(shown);
            QCOMPARE(window->Preferences().RawSidecarNaming, halvex::TSidecarNaming::NameExtXmp);
        }
        // The choice made in the dialog is written back as its word.
        QCOMPARE(ReadSettingsFile(data.path()).value("raw_sidecar_name"), QStringLiteral("name.ext.xmp"));
    }

    void filmFilterControlsPersist()
    {
        TestDataDir data;
        {
            THalvexSession session;
            // Only the "imported after" box and its date are set. The "imported before" box is
            // left at its default and must stay unchecked after the restart.
            Component<QCheckBox>(session.MainForm(), "cbFilmFilterImportedAfter")->setChecked(true);
            Component<QDateEdit>(session.MainForm(), "deFilmFilterImportDateAfter")->setDate(QDate(2016, 1, 2));
            // The filter controls are stored when the window closes.
            QVERIFY(session.MainForm()->close());
        }
        THalvexSession session;
        QVERIFY(Component<QCheckBox>(session.MainForm(), "cbFilmFilterImportedAfter")->isChecked());
        QCOMPARE(Component<QDateEdit>(session.MainForm(), "deFilmFilterImportDateAfter")->date(), QDate(2016, 1, 2));
        QVERIFY(!Component<QCheckBox>(session.MainForm(), "cbFilmFilterImportedBefore")->isChecked());
    }

    void garbageSettingsFallBackToDefaults()
    {
        TestDataDir data;
        // The directory is created by hand, because TestDataDir starts without it and the settings
        // file has to exist before the start.
        QDir().mkpath(data.path());
        QFile file(data.path() + QStringLiteral("/settings.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file mixes control bytes, a line without '=', an empty key, a key without a value,
        // and values that are not numbers or are out of range.
        file.write("\x01\x02garbage without equals\r\n=\r\nform_width=abc\r\nform_height=-5\r\nfilms_height=nan\r\n"
                   "frame_roll_width=1e308\r\nform_max=maybe\r\nauto_delete_film_data\r\n\xff\xfe\x00\r\n");
        file.close();
        THalvexSession session;
        QVERIFY(!session.StartupFailed());
        // None of the stored sizes is usable, so the window keeps its default size and is not
        // maximized.
        QCOMPARE(session.MainForm()->size(), QSize(1355, 735));
        QVERIFY(!(session.MainForm()->windowState() & Qt::WindowMaximized));
        session.ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(session.MainForm()));
        // The roll and the preview still reach at least their minimum widths.
        QVERIFY(Component(session.MainForm(), "lbFrameRoll")->width() >= 159);
        QVERIFY(Component(session.MainForm(), "imgPreview")->width() >= 200);
    }

    // A file that is not a database ends the start with the message and
    // stays as it was; so does the settings file.
    void databaseThatIsNotADatabaseFailsTheStart()
    {
        TestDataDir data;
        QDir().mkpath(data.path());
        const QString dbPath = data.path() + QStringLiteral("/filmdata.db");
        // The file is far too long to be empty and is not an SQLite file, so opening it fails
        // rather than creating a fresh database.
        const QByteArray junk = QByteArray("this is not an SQLite file\n").repeated(200);
        QFile db(dbPath);
        QVERIFY(db.open(QIODevice::WriteOnly));
        db.write(junk);
        db.close();
        WriteSettingsFile(data.path(), {"form_width=1300"});
        // A snapshot of the settings file, to show that a failed start writes nothing back.
        const QByteArray settingsBefore = FileBytes(data.path() + QStringLiteral("/settings.txt"));
        {
            THalvexSession session;
            QVERIFY(session.StartupFailed());
        }
        // The junk file keeps every byte: it is neither replaced nor truncated.
        QCOMPARE(FileBytes(dbPath), junk);
        QCOMPARE(FileBytes(data.path() + QStringLiteral("/settings.txt")), settingsBefore);
    }
};

// QTEST_MAIN provides main(): it creates the application and runs every private slot in order.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
