// The film list and the frame grid built without the main window: widgets
// made here, a real library, and for the film list a frame side that notes
// what it was handed.
#include "app/library/film_database.h"
#include "app/library/sql_grid_model.h"
#include "cameras/camera_class_list.h"
#include "support/film_rows.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/controls/expander.h"
#include "ui/controls/grid_ex.h"
#include "ui/library/film_list_controller.h"
#include "ui/library/frame_grid_controller.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The frame grid as the film list sees it: the films it was handed.
class TRecordedFrames : public TFrameGridSide {
public:
    // Keeps only the id of each film handed over, in call order, so the tests compare hand-offs as
    // plain lists of ids.
    void ShowFilm(const QSqlRecord &Film) override { Shown << Film.value(QStringLiteral("id")).toLongLong(); }
    void Close() override { ++Closes; }
    // Hands back no camera, so the film list gets no decoding driver from this side; the selection
    // test relies on that when it finds the archive-and-earlier action hidden.
    TCameraBase *DisplayCamera() const override { return nullptr; }

    QList<qint64> Shown; // 0: the empty selection
    int Closes = 0;
};

// Every widget and action is parented to Host, so they go when the rig goes. Members are destroyed
// in reverse order: Controller first, then Frames, W and Host, so the controller never outlives
// the widgets or the frame side it was given.
struct TFilmListRig {
    QWidget Host;
    TFilmListWidgets W;
    TRecordedFrames Frames;
    std::unique_ptr<TFilmListController> Controller;

    // Each widget slot is filled before the controller is built, because W is passed to the
    // controller's constructor.
    TFilmListRig(QSqlDatabase Db, const TCameraClassList &Classes)
    {
        W.sgFilms = new TGridEx(&Host);
        W.expFilms = new TExpander(QStringLiteral("Films"), &Host);
        W.ebRollNotes = new QLineEdit(&Host);
        W.cbFilmFilterLimitByCamera = new QCheckBox(&Host);
        W.cbFilmFilterCameraType = new QComboBox(&Host);
        W.cbFilmFilterImportedAfter = new QCheckBox(&Host);
        W.deFilmFilterImportDateAfter = new QDateEdit(&Host);
        W.cbFilmFilterImportedBefore = new QCheckBox(&Host);
        W.deFilmFilterImportDateBefore = new QDateEdit(&Host);
        // Looping over pointers to the slots lets one statement create each of the six actions in
        // place inside W.
        for (QAction **action : {&W.actArchiveSelectedFilm, &W.actArchiveSelectedFilmAndEarlier, &W.actUnarchiveFilms,
                                 &W.actExportSelectedRoll, &W.actReparseFilm, &W.actReparseAllFilmsFromCamera})
            *action = new QAction(&Host);
        W.popupMenu_Films = new QMenu(&Host);
        // Frames is passed by reference and lives in the rig for as long as the controller does.
        Controller = std::make_unique<TFilmListController>(W, Db, Classes, Frames, &Host);
        Controller->BeginFilterRestore(); // fills the camera filter
        Controller->EndFilterRestore();
    }

    // The ids of all listed rows, in model order. FetchAll runs before counting so that rowCount
    // is not limited to the rows fetched so far.
    QList<qint64> ListedFilmIDs() const
    {
        QList<qint64> ids;
        TSqlGridModel *model = Controller->Model();
        model->FetchAll();
        for (int row = 0; row < model->rowCount(); ++row)
            ids << model->Value(row, QStringLiteral("id")).toLongLong();
        return ids;
    }
};

// The first column of the first row, or an invalid QVariant when the query fails or returns
// nothing; a caller's toInt then gives 0.
QVariant Scalar(QSqlDatabase Db, const QString &Sql)
{
    QSqlQuery query(Db);
    return query.exec(Sql) && query.next() ? query.value(0) : QVariant();
}

// Frame values that the strip test reads back: "P" in the mode label, the shutter and aperture
// texts in the first two info labels, and a flash pixmap that is not null.
const TRowValues kN90sFrame = {{QStringLiteral("exposure_mode_letter"), QStringLiteral("P")},
                               {QStringLiteral("flash_exif"), QStringLiteral("0")},
                               {QStringLiteral("shutter_speed_text"), QStringLiteral("1/250")},
                               {QStringLiteral("aperture_text"), QStringLiteral("f/8")}};

} // namespace

class TestLibraryControllers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("HALVEX_NONINTERACTIVE", "1"); // messages answer at once
        // A fixed English (US) locale keeps locale-formatted text the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Each test gets a fresh data directory and its own uniquely named connection, so films
    // inserted by one test never reach another.
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("library"))));
    }
    // Teardown runs in reverse order of init: the connection first, then the data directory.
    void cleanup()
    {
        FConnection.reset();
        FData.reset();
    }

    // A filter rebuilds the list and publishes the empty selection; selecting
    // a film hands it to the frames and publishes it with its notes.
    void filtersAndSelectionArePublished()
    {
        // Two films from different cameras, and only the N90s one has notes. The camera filter
        // later keeps only the F100 film.
        const qint64 n90s = InsertFilm(Db(), QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(),
                                       QStringLiteral("1"), 100, QStringLiteral("2016-01-02 00:00:00.000"),
                                       {{QStringLiteral("notes"), QStringLiteral("beach")}});
        const qint64 f100 = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                                       QStringLiteral("2"), 100, QStringLiteral("2016-01-03 00:00:00.000"));
        TFilmListRig rig(Db(), FClasses);
        // The spy is made before UpdateFilms so the publication from the first rebuild is counted.
        QSignalSpy selected(rig.Controller.get(), &TFilmListController::FilmSelected);
        rig.Controller->UpdateFilms();
        QCOMPARE(rig.ListedFilmIDs().size(), 2);
        QCOMPARE(selected.size(), 1);
        QVERIFY(selected.takeFirst().at(0).value<QSqlRecord>().isEmpty());

        // Both steps happen before ListedFilmIDs is called. The list then holds only the F100
        // film, and the expander caption names the camera.
        rig.W.cbFilmFilterCameraType->setCurrentIndex(rig.W.cbFilmFilterCameraType->findText(QStringLiteral("Nikon F100")));
        rig.W.cbFilmFilterLimitByCamera->setChecked(true);
        QCOMPARE(rig.ListedFilmIDs(), QList<qint64>{f100});
        QCOMPARE(rig.W.expFilms->Caption(), QStringLiteral("Films: Nikon F100"));
        rig.Controller->ResetFilmFilters();
        QCOMPARE(rig.ListedFilmIDs().size(), 2);

        // Earlier hand-offs and signals are cleared, so the checks see only what SelectFilm
        // caused.
        rig.Frames.Shown.clear();
        selected.clear();
        rig.Controller->SelectFilm(n90s);
        QCOMPARE(rig.Frames.Shown, QList<qint64>{n90s});
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).value<QSqlRecord>().value(QStringLiteral("id")).toLongLong(), n90s);
        QCOMPARE(rig.W.ebRollNotes->text(), QStringLiteral("beach"));
        QVERIFY(rig.W.actArchiveSelectedFilm->isEnabled());
        QVERIFY(!rig.W.actArchiveSelectedFilmAndEarlier->isVisible()); // no decoding driver handed back

        // While an import runs the filters and the film actions are off.
        rig.Controller->SetImportRunning(true);
        QVERIFY(!rig.W.cbFilmFilterLimitByCamera->isEnabled());
        QVERIFY(!rig.W.actArchiveSelectedFilm->isEnabled());
        rig.Controller->SetImportRunning(false);
        QVERIFY(rig.W.actArchiveSelectedFilm->isEnabled());

        // An import leaves no film selected and publishes that; the rows stay.
        const int rows = rig.W.sgFilms->model()->rowCount();
        selected.clear();
        rig.Controller->ClearFilmSelection();
        QCOMPARE(rig.W.sgFilms->model()->rowCount(), rows);
        QCOMPARE(selected.size(), 1);
        QVERIFY(selected.at(0).at(0).value<QSqlRecord>().isEmpty());
        QVERIFY(rig.Controller->SelectedFilm().isEmpty());
        QVERIFY(!rig.W.ebRollNotes->isEnabled());
    }

    // Archiving writes the film and the next one takes its place.
    void archiveMovesTheSelectionOn()
    {
        // Two films from the same camera, the first one older. Once the first is archived, only
        // the second stays listed.
        const qint64 first = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                                        QStringLiteral("1"), 100, QStringLiteral("2016-01-02 00:00:00.000"));
        const qint64 second = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                                         QStringLiteral("2"), 100, QStringLiteral("2016-01-03 00:00:00.000"));
        TFilmListRig rig(Db(), FClasses);
        rig.Controller->UpdateFilms();
        rig.Controller->SelectFilm(first);
        // The spy is created after the first selection, so only the publication caused by
        // archiving is counted, and it must happen exactly once.
        QSignalSpy selected(rig.Controller.get(), &TFilmListController::FilmSelected);
        rig.W.actArchiveSelectedFilm->trigger();
        // Reading the table directly shows the archived flag was written to the films row, not
        // just filtered out of the view.
        QCOMPARE(Scalar(Db(), QStringLiteral("SELECT archived FROM films WHERE id=%1").arg(first)).toInt(), 1);
        QCOMPARE(rig.ListedFilmIDs(), QList<qint64>{second});
        QCOMPARE(rig.Controller->SelectedFilm().value(QStringLiteral("id")).toLongLong(), second);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(rig.Frames.Shown.last(), second);
    }

    // The frames of a film, included first; the first is current at once,
    // with the strip filled and the selection handler told.
    void showFilmFillsRowsAndStrip()
    {
        const qint64 film = InsertFilm(Db(), QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(),
                                       QStringLiteral("1"), 400, QStringLiteral("2016-01-01 00:00:00.000"));
        // Frame 1 is excluded through sync 0 and frame 2 carries the N90s values. Because included
        // frames come first, row 0 holds frame 2 and row 1 holds frame 1.
        const qint64 excluded = InsertFrame(Db(), film, 1, {{QStringLiteral("sync"), 0}});
        const qint64 included = InsertFrame(Db(), film, 2, kN90sFrame);
        QWidget host;
        TFrameGridWidgets w;
        w.sgFrames = new TGridEx(&host);
        w.imgImageInfoFlash = new QLabel(&host);
        w.lbImageInfoExpModeLetter = new QLabel(&host);
        // Nine info labels are created, and the test reads only the first two.
        for (int i = 0; i < 9; ++i)
            w.lbImageInfo << new QLabel(&host);
        w.lbImageInfoFlashExpComp = new QLabel(&host);
        w.lbImageInfoFlashMode = new QLabel(&host);
        for (QAction **action : {&w.actIncludeFrame, &w.actExcludeFrame, &w.actReparseFilm,
                                 &w.actReparseAllFilmsFromCamera})
            *action = new QAction(&host);
        w.popupMenu_Frames = new QMenu(&host);
        TScriptedPrompts prompts;
        // Prompts are reached through a callback. The final check shows no prompt was shown at any
        // point in the test.
        TFrameGridController frames(w, Db(), FClasses, [&prompts]() -> TUserPrompts & { return prompts; }, &host);
        QList<QPair<int, bool>> handled;
        // Records each (row, included) pair the controller reports, so the last entry shows the
        // latest selection.
        frames.OnFrameSelected = [&handled](int Row, bool Included) { handled << qMakePair(Row, Included); };

        // The controller takes a whole film record, so the full row is read just as the film list
        // would hand it over.
        QSqlQuery row(Db());
        QVERIFY(row.exec(QStringLiteral("SELECT * FROM films WHERE id=%1").arg(film)) && row.next());
        frames.ShowFilm(row.record());
        QCOMPARE(frames.Model()->rowCount(), 2);
        QCOMPARE(frames.FrameIDAt(0), qint32(included));
        QCOMPARE(frames.FrameIDAt(1), qint32(excluded));
        QCOMPARE(frames.IncludedFrameIDs(), QList<qint32>{qint32(included)});
        QVERIFY(frames.DisplayCamera());
        QCOMPARE(frames.SelectedFrameRow(), 0);
        QCOMPARE(w.lbImageInfoExpModeLetter->text(), QStringLiteral("P"));
        QCOMPARE(w.lbImageInfo[0]->text(), QStringLiteral("1/250"));
        QCOMPARE(w.lbImageInfo[1]->text(), QStringLiteral("f/8"));
        QVERIFY(!w.imgImageInfoFlash->pixmap().isNull());
        QCOMPARE(handled.last(), qMakePair(0, true));

        // Selecting the excluded row empties the shutter label and reports the row as not
        // included.
        frames.SelectFrameRow(1);
        QCOMPARE(w.lbImageInfo[0]->text(), QString());
        QCOMPARE(handled.last(), qMakePair(1, false));

        frames.ShowFilm(QSqlRecord()); // nothing selected: the strip goes blank
        // -1 is the row value when no frame is current.
        QCOMPARE(frames.SelectedFrameRow(), -1);
        QVERIFY(frames.IncludedFrameIDs().isEmpty());
        QVERIFY(w.imgImageInfoFlash->pixmap().isNull());
        QVERIFY(prompts.Shown.isEmpty());
    }

private:
    // The database is read from the connection on each call, so it is valid only between init and
    // cleanup.
    QSqlDatabase Db() { return FConnection->db(); }

    // Built once for the test object and shared by every test, unlike the per-test data and
    // connection.
    TCameraClassList FClasses;
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
};

// QTEST_MAIN supplies main and the application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLibraryControllers)
#include "tst_library_controllers.moc"
