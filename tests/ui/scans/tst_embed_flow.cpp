// "Embed Data" in the window: the run on its task with the roll, frames and
// film locked, progress in the toolbar button, the error dialog's answers,
// the count check and the film list's "Embedded" column afterwards.
#include "images/image_fixtures.h"
#include "images/scan_writer_client.h"

#include "app/library/date_time_formatter.h"
#include "app/library/sql_grid_model.h"
#include "images/exif_embedder.h"
#include "images/exif_metadata.h"
#include "support/film_rows.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/scans/embed_controller.h"
#include "ui/library/film_list_controller.h"
#include "ui/controls/grid_ex.h"
#include "ui/scans/image_roll_controller.h"
#include "app/preferences.h"
#include "ui/shell/main_window.h"
#include "ui/controls/scroll_list_box.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

namespace {

// Finds a child of the window by object name, as a QWidget unless another type is asked for; it
// returns null when no child of that name and type exists.
template <class T = QWidget>
T *Component(QObject *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// A scan counts as embedded when its IPTC keywords include "halvex".
bool Embedded(const QString &Path)
{
    return halvex::ReadImageKeywords(Path).IptcKeywords.contains(QStringLiteral("halvex"));
}

// Members are built in declaration order, and Window is read from Session while DB is read from
// Window, so Session must stay declared before both.
struct TWindowFixture {
    TestDataDir Data;
    THalvexSession Session;
    THalvexMainForm *Window = Session.MainForm();
    QSqlDatabase DB = Window->dbConnFilmData;
    TScriptedPrompts *Prompts = nullptr;
    QTemporaryDir Scans;
    qint64 Film = 0;

    TWindowFixture()
    {
        // The window takes ownership of the scripted prompts; Prompts keeps a plain pointer so
        // tests can script ButtonAnswers and read Shown for as long as the window lives.
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Window->SetPrompts(std::move(prompts));
        Film = InsertFilm(DB, QStringLiteral("F100"), QStringLiteral("F100"), 1, QStringLiteral("5"), 400,
                          QStringLiteral("2023-04-01 10:00:00.000"));
        // Three frames and three 24x16 JPEG scans, scan1.jpg to scan3.jpg, one per frame.
        for (int n = 1; n <= 3; ++n) {
            InsertFrame(DB, Film, n);
            imagefixtures::WriteImage(Image(n), QSize(24, 16));
        }
        Window->Films()->UpdateFilms();
        Window->Films()->Model()->FetchAll();
        Window->Films()->SelectFilmRow(Window->Films()->Model()->FindRow(QStringLiteral("id"), Film));
        // FolderChooser stands in for the folder picker and returns the temporary scan folder, so
        // loading images needs no dialog.
        Window->ImageRoll()->FolderChooser = [this](const QString &) { return Scans.path(); };
        Component<QAction>(Window, "actLoadImages")->trigger();
    }

    QString Image(int N) const { return Scans.filePath(QStringLiteral("scan%1.jpg").arg(N)); }
    // The scripted prompts prefix a question with its kind and "? ", so for 3 scans this reads
    // "Confirmation? Embed data into 3 scans in <folder>?".
    QString Question(int Count) const
    {
        return QStringLiteral("Confirmation? Embed data into %1 scans in %2?").arg(Count).arg(Scans.path());
    }
    QString Backup() const { return Scans.filePath(QStringLiteral("Halvex Backup")); }
    QAction *Embed() const { return Component<QAction>(Window, "actEmbedImageMetadata"); }
    // The spy only records a RunFinished emitted after it is created; wait returns false if none
    // arrives within 60 seconds.
    bool WaitForRun() const
    {
        QSignalSpy finished(Window->Embed(), &TEmbedController::RunFinished);
        return finished.wait(60000);
    }
    // Column 5 of the film's row is the "Embedded" column: "Never" until a run completes, then the
    // date as a short date.
    QString EmbeddedColumn() const
    {
        TSqlGridModel *films = Window->Films()->Model();
        return films->index(films->FindRow(QStringLiteral("id"), Film), 5).data().toString();
    }
};

} // namespace

class TestEmbedFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Boxes answer by themselves, windows can close without quitting the test, and every test
        // is skipped when the scan writer cannot be located.
        qputenv("HALVEX_NONINTERACTIVE", "1");
        qApp->setQuitOnLastWindowClosed(false);
        if (halvex::TScanWriterClient::Locate().isEmpty())
            QSKIP("the scan writer is not built");
    }

    void runLocksTheWindowAndMarksTheFilm()
    {
        TWindowFixture f;
        QVERIFY(f.Embed()->isEnabled());
        QCOMPARE(f.EmbeddedColumn(), QStringLiteral("Never"));
        auto *progress = Component<QProgressBar>(f.Window, "pbEmbed");
        QList<int> seen;
        // Every value the toolbar progress bar takes is recorded, so the last one can be checked
        // as 100.
        connect(progress, &QProgressBar::valueChanged, progress, [&seen](int value) { seen << value; });

        f.Embed()->trigger();
        // The task waits for the UI thread here: the window is as the run left it.
        QVERIFY(f.Window->Embed()->IsRunning());
        QVERIFY(f.Window->IsTaskRunning()); // closing is refused
        QVERIFY(!progress->isHidden());
        // These actions, and the widgets below, are disabled while the run holds the roll, frames
        // and film.
        for (const char *action : {"actEmbedImageMetadata", "actLoadImages", "actMoveImageUp", "actExcludeImages",
                                   "actExcludeFrame", "actIncludeAllFrames", "actArchiveSelectedFilm",
                                   "actImportData", "actGeotagFromGpx"})
            QVERIFY2(!Component<QAction>(f.Window, action)->isEnabled(), action);
        for (const char *widget : {"sgFilms", "sgFrames", "lbFrameRoll", "MetadataTabControl"})
            QVERIFY2(!Component(f.Window, widget)->isEnabled(), widget);

        // The run completes with its own scripted answers, so only the question and the summary
        // are shown.
        QVERIFY(f.WaitForRun());
        QCOMPARE(f.Window->Embed()->LastResult(), TEmbedRunResult::Completed);
        // The non-interactive question is followed by an information summary naming the count, the
        // folder and the backup folder.
        QCOMPARE(f.Prompts->Shown,
                 (QStringList{f.Question(3), "Information: Data was embedded into 3 scans in " + f.Scans.path() +
                                                 ".\r\n\r\nThe untouched scans were copied to " + f.Backup() +
                                                 " first."}));
        QCOMPARE(seen.last(), 100);
        QVERIFY(progress->isHidden());
        for (int n = 1; n <= 3; ++n)
            QVERIFY(Embedded(f.Image(n)));
        QVERIFY(QFileInfo::exists(f.Scans.filePath(QStringLiteral("Halvex Backup/scan1.jpg"))));
        QCOMPARE(f.EmbeddedColumn(), TDateTimeFormatter::FormatShortDate(QDate::currentDate()));
        QVERIFY(!f.Embed()->isEnabled()); // nothing to embed again until something changes
        // After the run these actions and widgets are usable again, while "Embed Data" stays
        // disabled.
        for (const char *action : {"actLoadImages", "actExcludeFrame", "actImportData", "actGeotagFromGpx"})
            QVERIFY2(Component<QAction>(f.Window, action)->isEnabled(), action);
        for (const char *widget : {"sgFilms", "sgFrames", "lbFrameRoll"})
            QVERIFY2(Component(f.Window, widget)->isEnabled(), widget);
    }

    void cancelAtAnErrorLeavesTheFilmNotEmbedded()
    {
        TWindowFixture f;
        {
            // Overwriting scan2.jpg with text makes the writer fail on the second scan.
            QFile spoilt(f.Image(2));
            QVERIFY(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
            spoilt.write("no JPEG");
        }
        f.Prompts->ButtonAnswers = {0, 0}; // "Embed", then "Cancel Import"
        f.Embed()->trigger();
        QVERIFY(f.WaitForRun());
        // The question names the writer's cause; the summary repeats it under a warning.
        const QString prefix = QStringLiteral("Error? Error embedding tags into scan2.jpg.\r\n\r\n");
        QCOMPARE(f.Prompts->Shown.size(), 3);
        QVERIFY(f.Prompts->Shown.at(1).startsWith(prefix));
        // The cause comes from the scan writer, so it is taken from the question and then required
        // word for word in the summary.
        const QString cause = f.Prompts->Shown.at(1).mid(prefix.size());
        QVERIFY(!cause.isEmpty());
        // Cancelling at scan2 gives one scan embedded (scan1), one failed (scan2) and one skipped
        // (scan3, never reached).
        QCOMPARE(f.Prompts->Shown,
                 (QStringList{f.Question(3), prefix + cause,
                              "Warning: Embedding was cancelled. Data was embedded into 1 scan in " +
                                  f.Scans.path() + ". Failed: 1. Skipped: 1.\r\n\r\nscan2.jpg: " + cause +
                                  "\r\n\r\nThe untouched scans were copied to " + f.Backup() + " first."}));
        QCOMPARE(f.Window->Embed()->LastResult(), TEmbedRunResult::Cancelled);
        QVERIFY(Embedded(f.Image(1)));
        QVERIFY(!Embedded(f.Image(3)));
        // A cancelled run does not mark the film, and "Embed Data" stays enabled for another try.
        QCOMPARE(f.EmbeddedColumn(), QStringLiteral("Never"));
        QVERIFY(f.Embed()->isEnabled());
    }

    // The desktop session ends during a run: it stops before its next image
    // without a question, the film stays not embedded, the window closes.
    void sessionEndStopsTheRun()
    {
        TWindowFixture f;
        // The scans' bytes are kept, so after the interrupted run each file can be shown
        // unchanged.
        QList<QByteArray> before;
        for (int n = 1; n <= 3; ++n) {
            QFile file(f.Image(n));
            QVERIFY(file.open(QIODevice::ReadOnly));
            before << file.readAll();
        }
        f.Embed()->trigger();
        QVERIFY(f.Window->Embed()->IsRunning());
        // CloseUnattended ends the window as a session end would, while the run is still going.
        f.Window->CloseUnattended();
        QVERIFY(f.WaitForRun());
        QCOMPARE(f.Window->Embed()->LastResult(), TEmbedRunResult::Interrupted);
        QCOMPARE(f.Prompts->Shown, QStringList{f.Question(3)}); // no summary for a session that ends
        // The window closes after the run has stopped, so QTRY waits for it.
        QTRY_VERIFY(!f.Window->isVisible());
        for (int n = 1; n <= 3; ++n) {
            QFile file(f.Image(n));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before.at(n - 1));
        }
        QCOMPARE(f.EmbeddedColumn(), QStringLiteral("Never"));
    }

    // The first scan is a blank frame before frame 1: started at frame 0, it
    // stays untouched; the bar's button gives the last frame up, and the two
    // other scans receive frames 1 and 2.
    void startFrameLeavesBlankScansAlone()
    {
        TWindowFixture f;
        QFile blank(f.Image(1));
        QVERIFY(blank.open(QIODevice::ReadOnly));
        const QByteArray before = blank.readAll();
        // The frame-number chooser answers 0 whatever it is asked, so the first scan is taken as a
        // blank frame before frame 1.
        f.Window->ImageRoll()->FrameNumberChooser = [](int, int, int) { return std::optional<int>(0); };
        Component<QAction>(f.Window, "actStartAtFrame")->trigger();
        auto *bar = Component(f.Window, "layoutMismatchBar");
        QVERIFY(!bar->isHidden());
        // With scan1 taken as frame 0, two scans are left for three included frames.
        QCOMPARE(Component<QLabel>(f.Window, "lbMismatchBar")->text(),
                 QStringLiteral("2 images for 3 included frames: the last frame gets no scan."));
        // The bar's button gives the last frame up, after which the counts match and the bar
        // hides.
        Component<QAbstractButton>(f.Window, "bbResolveMismatch")->click();
        QVERIFY(bar->isHidden());

        f.Embed()->trigger();
        QVERIFY(f.WaitForRun());
        QCOMPARE(f.Window->Embed()->LastResult(), TEmbedRunResult::Completed);
        // The question counts 2 scans, and the summary reports the blank one as skipped.
        QCOMPARE(f.Prompts->Shown.first(), f.Question(2)); // the blank scan is not counted
        QVERIFY2(f.Prompts->Shown.last().contains(". Skipped: 1."), qPrintable(f.Prompts->Shown.last()));
        QVERIFY(blank.seek(0));
        QCOMPARE(blank.readAll(), before);
        QVERIFY(Embedded(f.Image(2)));
        QVERIFY(Embedded(f.Image(3)));
        QCOMPARE(f.EmbeddedColumn(), TDateTimeFormatter::FormatShortDate(QDate::currentDate()));
    }

    // A roll with a raw file: it is loaded, its sidecar is named as the
    // Preferences say, and the raw file stays as it was.
    void rawFileGetsTheSidecarThePreferencesName()
    {
        TWindowFixture f;
        // scan3.jpg is replaced by a raw file with a preview, and the folder is loaded again so
        // the roll lists it.
        QVERIFY(QFile::remove(f.Image(3)));
        const QString raw = f.Scans.filePath(QStringLiteral("scan3.NEF"));
        QVERIFY(imagefixtures::WriteRawWithPreview(raw, QSize(64, 48)));
        QFile file(raw);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        Component<QAction>(f.Window, "actLoadImages")->trigger();
        QCOMPARE(f.Window->ImageRoll()->ImageFilenames(),
                 (QStringList{f.Image(1), f.Image(2), raw}));
        TPreferences preferences = f.Window->Preferences();
        // With NameXmp the sidecar is named scan3.xmp, not scan3.NEF.xmp, as the next two checks
        // require.
        preferences.RawSidecarNaming = halvex::TSidecarNaming::NameXmp;
        f.Window->SetPreferences(preferences);

        f.Embed()->trigger();
        QVERIFY(f.WaitForRun());
        QCOMPARE(f.Window->Embed()->LastResult(), TEmbedRunResult::Completed);
        QVERIFY(QFileInfo::exists(f.Scans.filePath(QStringLiteral("scan3.xmp"))));
        QVERIFY(!QFileInfo::exists(raw + QStringLiteral(".xmp")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // The raw file is left untouched, and no backup copy of it is made.
        QVERIFY(!QFileInfo::exists(f.Scans.filePath(QStringLiteral("Halvex Backup/scan3.NEF"))));
    }

    // "Cancel" at the question writes nothing: no scan changes, no backup,
    // the film stays not embedded. A second run, with backup off and a scan
    // that fails under "Ignore", says so in its summary.
    void questionAndSummary()
    {
        TWindowFixture f;
        QList<QByteArray> before;
        for (int n = 1; n <= 3; ++n) {
            QFile file(f.Image(n));
            QVERIFY(file.open(QIODevice::ReadOnly));
            before << file.readAll();
        }
        // Answer index 1 at the question is "Cancel", so no run starts.
        f.Prompts->ButtonAnswers = {1};
        f.Embed()->trigger();
        // Cancelling at the question ends before any task starts, so IsRunning is false at once,
        // with no wait.
        QVERIFY(!f.Window->Embed()->IsRunning());
        QCOMPARE(f.Prompts->Shown, QStringList{f.Question(3)});
        for (int n = 1; n <= 3; ++n) {
            QFile file(f.Image(n));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before.at(n - 1));
        }
        QVERIFY(!QFileInfo::exists(f.Backup()));
        QCOMPARE(f.EmbeddedColumn(), QStringLiteral("Never"));
        QVERIFY(f.Embed()->isEnabled());

        // Backup is turned off for the second run, which the summary must say.
        TPreferences preferences = f.Window->Preferences();
        preferences.BackupImagesBeforeEmbedding = false;
        f.Window->SetPreferences(preferences);
        {
            QFile spoilt(f.Image(3));
            QVERIFY(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
            spoilt.write("no JPEG");
        }
        f.Prompts->Shown.clear();
        f.Prompts->ButtonAnswers = {0, 1}; // "Embed", then "Ignore"
        f.Embed()->trigger();
        QVERIFY(f.WaitForRun());
        QCOMPARE(f.Window->Embed()->LastResult(), TEmbedRunResult::Incomplete);
        // Ignoring the failure on scan3 lets the run finish as Incomplete rather than Cancelled: 2
        // scans embedded and 1 failed.
        QVERIFY2(f.Prompts->Shown.last().startsWith("Warning: Data was embedded into 2 scans in " + f.Scans.path() +
                                                    ". Failed: 1.\r\n\r\nscan3.jpg: "),
                 qPrintable(f.Prompts->Shown.last()));
        QVERIFY(f.Prompts->Shown.last().endsWith(
            QStringLiteral("\r\n\r\nNo backup was made: it is turned off in Preferences.")));
    }

    // A read-only folder: one message with the cause before any backup or
    // per-scan question, and nothing written.
    void readOnlyFolderIsSaidOnce()
    {
        TWindowFixture f;
        // Read and execute only: the folder can be listed but nothing can be written beside the
        // scans.
        QVERIFY(QFile::setPermissions(f.Scans.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        f.Prompts->ButtonAnswers = {0}; // "Embed"
        f.Embed()->trigger();
        QVERIFY(f.WaitForRun());
        // Write permission is restored before any check, so a failing comparison still leaves a
        // folder the temporary directory can remove.
        QVERIFY(QFile::setPermissions(f.Scans.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // A single error message follows the question: no backup, no question per scan.
        QCOMPARE(f.Prompts->Shown,
                 (QStringList{f.Question(3), "Error: Nothing was embedded: the folder \"" + f.Scans.path() +
                                                 "\" is read-only. Halvex writes each scan through a copy beside "
                                                 "it; make the folder writable and embed again."}));
        QCOMPARE(f.Window->Embed()->LastResult(), TEmbedRunResult::Failed);
        QVERIFY(!QFileInfo::exists(f.Backup()));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(!Embedded(f.Image(n)));
        QCOMPARE(f.EmbeddedColumn(), QStringLiteral("Never"));
        QVERIFY(f.Embed()->isEnabled());
    }

    // A folder with a scan too many: loading shows the bar alone; the
    // window that asks comes with "Embed Data".
    void mismatchBarAloneOnLoad()
    {
        TWindowFixture f;
        // A fourth scan gives 4 images for 3 frames.
        imagefixtures::WriteImage(f.Image(4), QSize(24, 16));
        QList<QPair<int, int>> asked;
        // The mismatch chooser records each (frames, images) pair it is asked about and answers
        // false, so nothing runs.
        f.Window->ImageRoll()->MismatchChooser = [&asked](int frames, int images) {
            asked << qMakePair(frames, images);
            return false;
        };
        Component<QAction>(f.Window, "actLoadImages")->trigger();
        QCOMPARE(Component<TScrollListBox>(f.Window, "lbFrameRoll")->count(), 4);
        // Loading only shows the bar; the chooser is asked nothing and no prompt is shown.
        QVERIFY(asked.isEmpty());
        QVERIFY(Component(f.Window, "layoutMismatchBar")->isVisibleTo(f.Window));
        QVERIFY(f.Prompts->Shown.isEmpty());
        f.Embed()->trigger();
        // "Embed Data" asks once with (3, 4) and does not start a run after the answer false.
        QCOMPARE(asked, (QList<QPair<int, int>>{{3, 4}}));
        QVERIFY(!f.Window->Embed()->IsRunning());
    }

    void countMismatchEmbedsNothing()
    {
        TWindowFixture f;
        QList<QPair<int, int>> asked;
        f.Window->ImageRoll()->MismatchChooser = [&asked](int frames, int images) {
            asked << qMakePair(frames, images);
            return false; // the user will exclude images first
        };
        // Excluding the first frame leaves 2 frames for 3 scans, so embedding asks with (2, 3).
        Component<TGridEx>(f.Window, "sgFrames")->SelectRow(0);
        Component<QAction>(f.Window, "actExcludeFrame")->trigger();
        f.Embed()->trigger();
        QCOMPARE(asked, (QList<QPair<int, int>>{{2, 3}}));
        QVERIFY(!f.Window->Embed()->IsRunning());
        // No run started, so scan1 stays without the keyword.
        QVERIFY(!Embedded(f.Image(1)));
    }
};

QTEST_MAIN(TestEmbedFlow)
#include "tst_embed_flow.moc"
