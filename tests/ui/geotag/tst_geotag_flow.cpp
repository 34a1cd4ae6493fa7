// "Geotag from GPX Log..." from the main window: offered for the selected
// film, previews what the logs give, writes only when confirmed.
#include "support/film_rows.h"
#include "support/gpx_fixtures.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/library/film_list_controller.h"
#include "ui/geotag/geotag_controller.h"
#include "ui/geotag/geotag_form.h"
#include "ui/scans/image_roll_controller.h"
#include "ui/shell/main_window.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns the child of `window` with this object name and type `T`, or nullptr if there is none;
// callers use the result without a null check.
template <class T = QWidget>
T *Component(QObject *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

class TestGeotagFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Stops the application from quitting when the last visible window closes, such as the
        // geotag dialog or the about window a test opens and closes.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        // Each test function gets a fresh data directory and session, so rows and positions
        // written by one test never reach the next.
        FData = std::make_unique<TestDataDir>();
        FSession = std::make_unique<THalvexSession>();
        FWindow = FSession->MainForm();
        auto prompts = std::make_unique<TScriptedPrompts>();
        // The raw pointer is taken before ownership moves into the window. It stays valid until
        // `FSession` is reset in `cleanup()`.
        FPrompts = prompts.get();
        FWindow->SetPrompts(std::move(prompts));
        // The film starts with `sync_date` set. The tests check whether writing positions clears
        // it (confirmed) or leaves it (cancelled).
        FFilm = InsertFilm(FWindow->dbConnFilmData, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                           QStringLiteral("12"), 400, QStringLiteral("2024-06-02 10:00:00.000"),
                           {{QStringLiteral("sync_date"), QStringLiteral("2024-06-03 10:00:00.000")}});
        // Berlin summer time: 12:05 on the camera is 10:05 UTC.
        InsertFrame(FWindow->dbConnFilmData, FFilm, 1, {{QStringLiteral("frame_date"), QStringLiteral("2024-06-01 12:05:00.000")}});
        // Read as Berlin summer time, 18:00 is 16:00 UTC. That is after the track's last point at
        // 10:10 UTC, so this frame gets no position: "1 after the track".
        InsertFrame(FWindow->dbConnFilmData, FFilm, 2, {{QStringLiteral("frame_date"), QStringLiteral("2024-06-01 18:00:00.000")}});
        FTrack = FData->root() + QStringLiteral("/day.gpx");
        // Two track points: 10:00Z at (50.0, 8.0) and 10:10Z at (50.1, 8.2). Frame 1 at 10:05 UTC
        // lies halfway between them, so it should land at (50.05, 8.1). That is checked later as
        // 50050 and 8100 thousandths.
        WriteTestFile(FTrack, GpxDocument({{{QStringLiteral("2024-06-01T10:00:00Z"), 50.0, 8.0},
                                            {QStringLiteral("2024-06-01T10:10:00Z"), 50.1, 8.2}}}));
        // Reloads the film list so the inserted film becomes row 0 and can be selected.
        FWindow->Films()->UpdateFilms();
    }

    void cleanup()
    {
        // The session is destroyed first, while the data directory it was created over still
        // exists.
        FSession.reset();
        FData.reset();
    }

    void offeredForTheSelectedFilm()
    {
        auto *action = Component<QAction>(FWindow, "actGeotagFromGpx");
        QCOMPARE(action->text(), QStringLiteral("Geotag from GPX Log..."));
        QVERIFY(Component<QMenu>(FWindow, "popupMenu_Films")->actions().contains(action));
        QVERIFY(Component<QMenu>(FWindow, "mnuFile")->actions().contains(action));
        // With no film selected the action is disabled. Selecting row 0 enables it, and row -1
        // clears the selection again.
        QVERIFY(!action->isEnabled());
        FWindow->Films()->SelectFilmRow(0);
        QVERIFY(action->isEnabled());
        FWindow->Films()->SelectFilmRow(-1);
        QVERIFY(!action->isEnabled());
    }

    void previewThenWriteOnConfirm_data()
    {
        // The same flow runs twice, ending once with "write" and once with a rejected dialog.
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void previewThenWriteOnConfirm()
    {
        QFETCH(bool, confirm);
        FWindow->Films()->SelectFilmRow(0);
        TGeotagForm *form = FWindow->Geotag()->Form;
        QString preview;
        bool writable = false;
        // Filled in as the user would once the dialog is up.
        QTimer::singleShot(0, form, [&] {
            writable = form->bbWritePositions->isEnabled();
            // The zone is chosen before the log is added, so the camera times are read as Berlin
            // time when the preview is computed.
            form->SelectZone("Europe/Berlin");
            form->AddFiles({FTrack});
            // The preview text is captured here because the form is closed right after.
            preview = form->lbPreview->text();
            if (confirm)
                form->bbWritePositions->click();
            else
                form->reject();
        });
        Component<QAction>(FWindow, "actGeotagFromGpx")->trigger();
        QVERIFY(!writable); // nothing to write before a log is chosen
        // Frame 1 at 10:05 UTC falls inside the track and frame 2 at 16:00 UTC after it, giving
        // this text.
        QCOMPARE(preview, QStringLiteral("1 of 2 included frames get a position; 1 after the track."));
        QSqlQuery query(FWindow->dbConnFilmData);
        // Positions the query on frame 1's row in both data rows; only the confirmed row expects
        // values in it.
        QVERIFY(query.exec(QStringLiteral("SELECT latitude,longitude FROM frames WHERE frame_number=1")) && query.next());
        // The film list shows the film as needing embedding again.
        const QSqlRecord film = FWindow->Films()->SelectedFilm();
        // The selection still points at the same film after the write refreshed the list.
        QCOMPARE(film.value(QStringLiteral("id")).toLongLong(), FFilm);
        if (!confirm) {
            // Cancelled: no latitude was stored, the film still counts as embedded, and no message
            // was shown.
            QVERIFY(query.isNull(0));
            QVERIFY(!film.isNull(QStringLiteral("sync_date")));
            QVERIFY(FPrompts->Shown.isEmpty());
            return;
        }
        // Exactly one information prompt is shown. It also says that the scans themselves were not
        // changed.
        QCOMPARE(FPrompts->Shown, QStringList{"Information: Positions were written to 1 of 2 included frames; 1 got "
                                              "none.\r\n\r\nNo scan was changed: \"Embed Data\" writes the "
                                              "positions into the scans."});
        // Both sides are scaled by 1000 and rounded, so the interpolated 50.05 and 8.1 compare as
        // integers instead of doubles.
        QCOMPARE(qRound(query.value(0).toDouble() * 1000), 50050);
        QCOMPARE(qRound(query.value(1).toDouble() * 1000), 8100);
        // Writing positions clears `sync_date`, which marks the film for embedding again.
        QVERIFY(film.isNull(QStringLiteral("sync_date")));
    }

    // An embedded film whose scans are loaded: new positions offer "Embed
    // Data" again, as any other change of its frames does.
    void writingOffersEmbeddingAgain()
    {
        FWindow->Films()->SelectFilmRow(0);
        QTemporaryDir scans;
        // One scan per frame of the film.
        for (int i = 1; i <= 2; ++i) {
            QImage picture(32, 24, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            QVERIFY(picture.save(scans.filePath(QStringLiteral("scan%1.jpg").arg(i))));
        }
        // The chooser is replaced so that loading takes the temporary folder without showing a
        // folder dialog.
        FWindow->ImageRoll()->FolderChooser = [&scans](const QString &) { return scans.path(); };
        Component<QAction>(FWindow, "actLoadImages")->trigger();
        // Loading a folder asks for embedding; mark the film embedded again.
        QSqlQuery(FWindow->dbConnFilmData)
            .exec(QStringLiteral("UPDATE films SET sync_date='2024-06-03 10:00:00.000'"));
        // Reloads and reselects the film so the restored `sync_date` is what the window sees.
        FWindow->Films()->UpdateFilms();
        FWindow->Films()->SelectFilmRow(0);
        auto *embed = Component<QAction>(FWindow, "actEmbedImageMetadata");
        // Polled because the embed action's state may only follow the reload after the event loop
        // runs.
        QTRY_VERIFY(!embed->isEnabled());

        TGeotagForm *form = FWindow->Geotag()->Form;
        // Same input as the confirmed preview case, written at once.
        QTimer::singleShot(0, form, [&] {
            form->SelectZone("Europe/Berlin");
            form->AddFiles({FTrack});
            form->bbWritePositions->click();
        });
        Component<QAction>(FWindow, "actGeotagFromGpx")->trigger();
        QVERIFY(FWindow->Films()->SelectedFilm().isNull(QStringLiteral("sync_date")));
        // Writing cleared `sync_date`, and with scans loaded, "Embed Data" is offered again.
        QVERIFY(embed->isEnabled());
    }

    void unreadableLogIsShownAndBlocksWriting()
    {
        FWindow->Films()->SelectFilmRow(0);
        TGeotagForm *form = FWindow->Geotag()->Form;
        // Called here without a timer, so the form is filled and checked in line rather than from
        // inside the action's dialog.
        FWindow->Geotag()->BeginForSelectedFilm();
        const QString other = FData->root() + QStringLiteral("/notes.xml");
        WriteTestFile(other, "<notes/>");
        // One readable log next to one unreadable file: the error is shown and writing stays
        // blocked, even though the good log alone would place frame 1.
        form->AddFiles({FTrack, other});
        QVERIFY2(form->lbPreview->text().contains(QStringLiteral("notes.xml is not a GPX file.")),
                 qPrintable(form->lbPreview->text()));
        QVERIFY(!form->bbWritePositions->isEnabled());
        // Calling `WritePositions()` directly is refused too. The count below confirms that no
        // frame got a latitude.
        QVERIFY(!FWindow->Geotag()->WritePositions());
        QSqlQuery query(FWindow->dbConnFilmData);
        QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM frames WHERE latitude IS NOT NULL")) && query.next());
        QCOMPARE(query.value(0).toInt(), 0);
    }

private:
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<THalvexSession> FSession;
    THalvexMainForm *FWindow = nullptr;
    TScriptedPrompts *FPrompts = nullptr;
    // Id of the film inserted by `init()`, compared against the selected record.
    qint64 FFilm = 0;
    // Path of the GPX log written into the data directory for each test.
    QString FTrack;
};

QTEST_MAIN(TestGeotagFlow)
#include "tst_geotag_flow.moc"
