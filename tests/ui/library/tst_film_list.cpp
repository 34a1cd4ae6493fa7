// The film list of the main window: columns, sorting, filters, caption,
// roll notes and archiving, driven through the components' names.
#include "app/library/sql_grid_model.h"
#include "cameras/camera_class_list.h"
#include "support/film_rows.h"
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/controls/expander.h"
#include "ui/shell/main_window.h"
#include "ui/controls/grid_ex.h"
#include "ui/library/film_list_controller.h"
#include "ui/metadata/metadata_controller.h"
#include "ui/ui_test_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QSqlQuery>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

namespace {

// Looks a child up by object name with findChild, which searches the whole object tree below the
// window; the result is null when no child of type T carries that name, and the default T lets
// callers ask for a plain QWidget.
template <class T = QWidget>
T *Component(QObject *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// The texts of one grid column, all rows read.
QStringList ColumnTexts(TGridEx *grid, int column)
{
    QAbstractItemModel *model = grid->model();
    // The model may hand out its rows in batches; draining canFetchMore first makes rowCount cover
    // every film, so the comparisons see the whole list and not just the first batch.
    while (model->canFetchMore({}))
        model->fetchMore({});
    QStringList texts;
    // Rows are read in model order, so the sorts triggered by ClickHeader must reorder the model
    // itself for the comparisons that follow a header click to hold.
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

// No header and no value read so far is cut by its column.
void VerifyNothingElided(TGridEx *grid)
{
    // Unlike ColumnTexts this fetches nothing more, so it checks only the rows loaded at the time
    // of the call.
    QAbstractItemModel *model = grid->model();
    const QFontMetrics cells = grid->fontMetrics();
    // Headers and cells are measured with their own font metrics, since the header view may be
    // styled with a different font than the grid's cells.
    const QFontMetrics headers = grid->horizontalHeader()->fontMetrics();
    for (int column = 0; column < model->columnCount(); ++column) {
        // Hidden columns have no width worth checking and are skipped, so a column only counts
        // once it is shown.
        if (grid->isColumnHidden(column))
            continue;
        const QString header = model->headerData(column, Qt::Horizontal).toString();
        const int width = grid->columnWidth(column);
        // Strictly narrower: a header exactly as wide as its column fails this check.
        QVERIFY2(headers.horizontalAdvance(header) < width, qPrintable(header));
        for (int row = 0; row < model->rowCount(); ++row) {
            // Worked example: a column 60 pixels wide passes a cell text up to 55 pixels wide,
            // because 55 + 5 = 60.
            const QString text = model->index(row, column).data().toString();
            // The cell paints its text inset by 5 pixels in all.
            QVERIFY2(cells.horizontalAdvance(text) + 5 <= width, qPrintable(header + QStringLiteral(": ") + text));
        }
    }
}

// Finds a film by the text of column 1 ("Film#") and returns its row, or -1 when no listed film
// has that number; with two films of one number it returns the first in the current order.
int RowOfFilm(TGridEx *grid, const QString &filmNumber)
{
    return ColumnTexts(grid, 1).indexOf(filmNumber);
}

// Runs one statement on the given connection and returns the first column of the first row, or an
// invalid QVariant when the statement fails or yields no row.
QVariant Scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        return {};
    return query.value(0);
}

void ClickHeader(TGridEx *grid, int column)
{
    QHeaderView *header = grid->horizontalHeader();
    // Clicks 10 pixels into the section, or its middle when the section is narrower than 20
    // pixels; a 14-pixel section gets start + 7. Staying off the right border avoids grabbing the
    // resize handle there instead of sorting.
    const int x = header->sectionViewportPosition(column) + qMin(10, header->sectionSize(column) / 2);
    // Vertically the click lands in the middle of the header strip.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// A started main window on a fresh library.
struct TWindowFixture {
    // Members are initialized in declaration order: the data directory comes first, the session
    // starts with it, and Window, DB and Films are read from that session right after, so moving a
    // member above the one it reads from would use it before it exists.
    TestDataDir Data;
    THalvexSession Session;
    THalvexMainForm *Window = Session.MainForm();
    QSqlDatabase DB = Window->dbConnFilmData;
    // Null if no grid in the window is named "sgFilms".
    TGridEx *Films = Component<TGridEx>(Window, "sgFilms");
};

} // namespace

class TestFilmList : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test function, so every fixture created later sees these
    // settings.
    void initTestCase()
    {
        // Set in the process environment before any session is created, so each window opened in
        // this run inherits it.
        qputenv("HALVEX_NONINTERACTIVE", "1");
        // The expected texts such as "3/5/2016" are US month/day/year; fixing the default locale
        // keeps them from depending on the machine running the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Fixtures open and destroy windows over and over; without this, closing the last window
        // would make the application quit in the middle of the run.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void columnsShowComputedValues()
    {
        // Starts on an empty library: the grid has no rows before any film is inserted.
        TWindowFixture f;
        QCOMPARE(f.Films->model()->rowCount(), 0);
        // The third argument is left empty here; the value "2" given to the second film is what
        // later reads "F100 #2" in the Cam column.
        InsertFilm(f.DB, QStringLiteral("1V"), QStringLiteral("1V"), QVariant(), QStringLiteral("01-00"), 1600,
                   QStringLiteral("2016-01-02 10:00:00.000"), {{QStringLiteral("frame_count"), 36}});
        InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QStringLiteral("2"), QStringLiteral("2"),
                   100, QStringLiteral("2016-03-04 10:00:00.000"),
                   {{QStringLiteral("sync_date"), QStringLiteral("2016-05-06 10:00:00.000")},
                    {QStringLiteral("embed_date"), QStringLiteral("2016-05-06 10:00:00.000")}});
        InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("3"), 400,
                   QStringLiteral("2016-03-05 10:00:00.000"));
        // Rows written straight into the database are not listed until UpdateFilms reads the table
        // again.
        f.Window->Films()->UpdateFilms();

        QStringList headers;
        for (int column = 0; column < f.Films->model()->columnCount(); ++column)
            headers << f.Films->model()->headerData(column, Qt::Horizontal).toString();
        // The header texts double as the contract for the column indices used below: 0 Cam, 1
        // Film#, 2 ISO, 3 #, 4 Imported, 5 Embedded.
        QCOMPARE(headers, (QStringList{"Cam", "Film#", "ISO", "#", "Imported", "Embedded"}));
        // Newest first.
        QCOMPARE(ColumnTexts(f.Films, 0), (QStringList{"F100", "F100 #2", "1V"}));
        QCOMPARE(ColumnTexts(f.Films, 1), (QStringList{"3", "2", "01-00"}));
        // The ISO column is not always the bare number: the "1V" film with ISO 1600 reads
        // "1600DX", the others show theirs unchanged.
        QCOMPARE(ColumnTexts(f.Films, 2), (QStringList{"400", "100", "1600DX"}));
        // The "#" column shows frame_count, here 36 for the one film that sets it and 0 for the
        // two that do not.
        QCOMPARE(ColumnTexts(f.Films, 3), (QStringList{"0", "0", "36"}));
        QCOMPARE(ColumnTexts(f.Films, 4), (QStringList{"3/5/2016", "3/4/2016", "1/2/2016"}));
        // "Never" stands for a film without an embed date; the film given sync and embed dates
        // shows that date instead.
        QCOMPARE(ColumnTexts(f.Films, 5), (QStringList{"Never", "5/6/2016", "Never"}));
        QCOMPARE(f.Window->Films()->FilmsCaption(), QStringLiteral("Films"));
        // Every value and header fits its column; the import time is marked as such.
        VerifyNothingElided(f.Films);
        // The Imported header's tooltip and each Imported cell's tooltip both say that the date is
        // the download time.
        QVERIFY(f.Films->model()->headerData(4, Qt::Horizontal, Qt::ToolTipRole).toString().contains(
            QLatin1String("downloaded")));
        QVERIFY(f.Films->model()->index(0, 4).data(Qt::ToolTipRole).toString().startsWith(QLatin1String("Downloaded")));
    }

    // An edit after an embedding clears the embedded state; the list then
    // says since when the scans are behind, not "never".
    void embeddedColumnTellsChangedFromNever()
    {
        TWindowFixture f;
        const qint64 film =
            InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("1"), 100,
                       QStringLiteral("2016-03-04 10:00:00.000"),
                       {{QStringLiteral("sync_date"), QStringLiteral("2016-05-06 10:00:00.000")},
                        {QStringLiteral("embed_date"), QStringLiteral("2016-05-06 10:00:00.000")}});
        f.Window->Films()->UpdateFilms();
        // RequireReEmbed takes no film argument, so row 0 is selected first to give it the film it
        // works on.
        f.Window->Films()->SelectFilmRow(0);
        QCOMPARE(ColumnTexts(f.Films, 5), QStringList{"5/6/2016"});
        f.Window->Metadata()->RequireReEmbed();
        // The grid keeps showing the old row until the selected film is read back from the
        // database.
        f.Window->Films()->RefreshSelectedFilm();
        QCOMPARE(ColumnTexts(f.Films, 5), QStringList{"Changed since 5/6/2016"});
        // The edit clears sync_date to NULL while the list still names the 5/6/2016 embedding in
        // its "Changed since" text.
        QVERIFY(Scalar(f.DB, QStringLiteral("SELECT sync_date FROM films WHERE id=%1").arg(film)).isNull());
        VerifyNothingElided(f.Films);
    }

    // The empty list says how films come in; a filter that hides every film
    // says so instead.
    void emptyListHint()
    {
        TWindowFixture f;
        // isVisible is false for every widget of a hidden window, so the window must be shown
        // before the hint's visibility means anything.
        f.Window->show();
        auto *hint = Component<QLabel>(f.Window, "lbEmptyFilmListHint");
        QVERIFY(hint);
        f.Window->Films()->UpdateFilms();
        QVERIFY(hint->isVisible());
        // The empty-library hint names each way films come in; each missing phrase fails with its
        // own text as the message.
        for (const char *way : {"Import Data", "File > Import from Disk", "memory card"})
            QVERIFY2(hint->text().contains(QLatin1String(way)), way);

        InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("1"), 100,
                   QStringLiteral("2016-03-04 10:00:00.000"));
        f.Window->Films()->UpdateFilms();
        // One listed film is enough to hide the hint.
        QVERIFY(!hint->isVisible());

        // Index 0 of the camera combo is a class other than the inserted film's, so limiting by it
        // filters out every film.
        Component<QComboBox>(f.Window, "cbFilmFilterCameraType")->setCurrentIndex(0); // not an F100
        Component<QCheckBox>(f.Window, "cbFilmFilterLimitByCamera")->setChecked(true);
        // Checking the box re-queries at once; no UpdateFilms call is needed for the filter to
        // apply.
        QCOMPARE(f.Films->model()->rowCount(), 0);
        QVERIFY(hint->isVisible());
        // With films in the library but none passing the filter, the hint switches to this shorter
        // text.
        QCOMPARE(hint->text(), QStringLiteral("No film matches the filter."));
        Component<QCheckBox>(f.Window, "cbFilmFilterLimitByCamera")->setChecked(false);
        QVERIFY(!hint->isVisible());
    }

    void headerClicksSortTheFilms()
    {
        TWindowFixture f;
        // All three films share one download date and have numbers that sort differently as text
        // ("10" < "2" < "33") and as numbers.
        for (const char *number : {"10", "2", "33"})
            InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QString::fromLatin1(number),
                       100, QStringLiteral("2016-01-02 10:00:00.000"));
        InsertFilm(f.DB, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(), QStringLiteral("5"), 100,
                   QStringLiteral("2015-01-02 10:00:00.000"));
        f.Window->Films()->UpdateFilms();
        // Header clicks need a laid-out, exposed header; without a shown window the click would
        // hit no section.
        f.Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.Window));

        // The first click sorts ascending; numeric order puts the other camera's "5" between 2 and
        // 10.
        ClickHeader(f.Films, 1); // "Film#" by number, not by text
        QCOMPARE(ColumnTexts(f.Films, 1), (QStringList{"2", "5", "10", "33"}));
        // A second click on the same header turns the order round.
        ClickHeader(f.Films, 1);
        QCOMPARE(ColumnTexts(f.Films, 1), (QStringList{"33", "10", "5", "2"}));
        // Ascending by import date puts the other camera's film first, imported a year before the
        // three others.
        ClickHeader(f.Films, 4); // "Imported"
        QCOMPARE(ColumnTexts(f.Films, 1).first(), QStringLiteral("5"));
        // Sorted by camera type ascending, the "N90s" film lands after the three "F100" films.
        ClickHeader(f.Films, 0); // "Cam" by camera type
        QCOMPARE(ColumnTexts(f.Films, 0).last(), QStringLiteral("N90s"));
        // The order survives a filter change.
        Component<QCheckBox>(f.Window, "cbFilmFilterImportedAfter")->setChecked(true);
        Component<QCheckBox>(f.Window, "cbFilmFilterImportedAfter")->setChecked(false);
        // Toggling the date filter re-runs the query; the user's sort must come back with the new
        // rows.
        QCOMPARE(ColumnTexts(f.Films, 0).last(), QStringLiteral("N90s"));
        f.Window->hide();
    }

    // Both edits start at 2016-01-10 (after) and 2016-03-10 (before). Moving one past the other
    // drags the other to the same date; a date inside the range or equal to the other's leaves the
    // other edit alone.
    void filterDatesPushEachOther_data()
    {
        QTest::addColumn<bool>("editAfter");
        QTest::addColumn<QDate>("newDate");
        QTest::addColumn<QDate>("after");
        QTest::addColumn<QDate>("before");
        const QDate jan(2016, 1, 10);
        const QDate mar(2016, 3, 10);
        QTest::newRow("after moved past before") << true << QDate(2016, 4, 1) << QDate(2016, 4, 1) << QDate(2016, 4, 1);
        QTest::newRow("before moved ahead of after")
            << false << QDate(2015, 12, 1) << QDate(2015, 12, 1) << QDate(2015, 12, 1);
        QTest::newRow("after within range") << true << QDate(2016, 2, 1) << QDate(2016, 2, 1) << mar;
        QTest::newRow("before equal to after") << false << jan << jan << jan;
    }
    void filterDatesPushEachOther()
    {
        QFETCH(bool, editAfter);
        QFETCH(QDate, newDate);
        QFETCH(QDate, after);
        QFETCH(QDate, before);
        TWindowFixture f;
        auto *afterEdit = Component<QDateEdit>(f.Window, "deFilmFilterImportDateAfter");
        auto *beforeEdit = Component<QDateEdit>(f.Window, "deFilmFilterImportDateBefore");
        afterEdit->setDate(QDate(2016, 1, 10));
        beforeEdit->setDate(QDate(2016, 3, 10));
        (editAfter ? afterEdit : beforeEdit)->setDate(newDate);
        QCOMPARE(afterEdit->date(), after);
        QCOMPARE(beforeEdit->date(), before);
    }

    void filtersSetTheListAndCaption()
    {
        TWindowFixture f;
        // Three films of one camera around the boundary: the second is imported at 23:00 on 3/4
        // and the third just after midnight on 3/5.
        InsertFilm(f.DB, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(), QStringLiteral("1"), 100,
                   QStringLiteral("2016-01-02 00:00:00.000"));
        InsertFilm(f.DB, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(), QStringLiteral("2"), 100,
                   QStringLiteral("2016-03-04 23:00:00.000"));
        InsertFilm(f.DB, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(), QStringLiteral("3"), 100,
                   QStringLiteral("2016-03-05 00:00:00.000"));
        InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("4"), 100,
                   QStringLiteral("2016-02-01 00:00:00.000"));
        f.Window->Films()->UpdateFilms();
        auto *camera = Component<QComboBox>(f.Window, "cbFilmFilterCameraType");
        // The camera combo has one entry per camera class known to CameraClasses.
        QCOMPARE(camera->count(), f.Window->CameraClasses->Count());
        camera->setCurrentIndex(camera->findText(QStringLiteral("Nikon N90s")));
        // Choosing a camera without ticking the limit box changes neither the list nor the
        // caption.
        QCOMPARE(f.Films->model()->rowCount(), 4); // unchecked: the choice alone filters nothing

        Component<QCheckBox>(f.Window, "cbFilmFilterLimitByCamera")->setChecked(true);
        QCOMPARE(f.Window->Films()->FilmsCaption(), QStringLiteral("Films: Nikon N90s"));
        QCOMPARE(f.Films->model()->rowCount(), 3);

        // The date is set before the box is ticked, so the filter applies with the intended bound
        // straight away.
        Component<QDateEdit>(f.Window, "deFilmFilterImportDateBefore")->setDate(QDate(2016, 3, 4));
        Component<QCheckBox>(f.Window, "cbFilmFilterImportedBefore")->setChecked(true);
        QCOMPARE(f.Window->Films()->FilmsCaption(), QStringLiteral("Films: Nikon N90s, imported before 3/4/2016"));
        // "Before 3/4/2016" keeps film 2, imported at 23:00 that day, and drops film 3 at 00:00 on
        // 3/5: the bound covers the whole named day.
        QCOMPARE(ColumnTexts(f.Films, 1), (QStringList{"2", "1"}));

        Component<QDateEdit>(f.Window, "deFilmFilterImportDateAfter")->setDate(QDate(2016, 1, 2));
        Component<QCheckBox>(f.Window, "cbFilmFilterImportedAfter")->setChecked(true);
        // With both dates ticked the caption names a range; film 1 at 00:00 on 1/2 stays in, so
        // the lower bound is inclusive as well.
        QCOMPARE(f.Window->Films()->FilmsCaption(), QStringLiteral("Films: Nikon N90s, imported 1/2/2016 to 3/4/2016"));
        QCOMPARE(ColumnTexts(f.Films, 1), (QStringList{"2", "1"}));
        // The expander above the list shows the same caption as FilmsCaption.
        QCOMPARE(Component<TExpander>(f.Window, "expFilms")->Caption(), f.Window->Films()->FilmsCaption());

        Component<QCheckBox>(f.Window, "cbFilmFilterLimitByCamera")->setChecked(false);
        QCOMPARE(f.Window->Films()->FilmsCaption(), QStringLiteral("Films: imported 1/2/2016 to 3/4/2016"));
        // Without the camera limit the other camera's film 4, imported 2/1, joins and sorts
        // between films 2 and 1.
        QCOMPARE(ColumnTexts(f.Films, 1), (QStringList{"2", "4", "1"})); // newest first

        // An import of F100 films switches the camera filter and lets today in.
        Component<QCheckBox>(f.Window, "cbFilmFilterLimitByCamera")->setChecked(true);
        // The import tag picks the matching camera class and moves the Before date to today; the
        // After date stays 1/2/2016, so only film 4 of that class passes.
        f.Window->Films()->AdjustFilmFiltersForImport(QStringLiteral("F100"));
        QCOMPARE(camera->currentText(), QStringLiteral("Nikon F100"));
        QCOMPARE(Component<QDateEdit>(f.Window, "deFilmFilterImportDateBefore")->date(), QDate::currentDate());
        QCOMPARE(ColumnTexts(f.Films, 1), (QStringList{"4"}));
        // ResetFilmFilters clears every filter at once: plain caption and all four films listed.
        f.Window->Films()->ResetFilmFilters();
        QCOMPARE(f.Window->Films()->FilmsCaption(), QStringLiteral("Films"));
        QCOMPARE(f.Films->model()->rowCount(), 4);
    }

    void rollNotesAreSavedAsTyped()
    {
        TWindowFixture f;
        const qint64 first = InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                                        QStringLiteral("1"), 100, QStringLiteral("2016-01-02 00:00:00.000"),
                                        {{QStringLiteral("notes"), QStringLiteral("old")}});
        const qint64 second = InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                                         QStringLiteral("2"), 100, QStringLiteral("2016-01-03 00:00:00.000"));
        f.Window->Films()->UpdateFilms();
        auto *notes = Component<QLineEdit>(f.Window, "ebRollNotes");
        // The notes edit stays disabled until a film is selected.
        QVERIFY(!notes->isEnabled()); // no film selected
        QCOMPARE(notes->maxLength(), 255);

        // Rows are looked up by film number because the newest-first order puts film 2 in row 0.
        f.Window->Films()->SelectFilmRow(RowOfFilm(f.Films, QStringLiteral("1")));
        QCOMPARE(notes->text(), QStringLiteral("old"));
        QVERIFY(notes->isEnabled());
        notes->setFocus();
        // end(false) puts the cursor after the text without selecting it, so the typed keys append
        // rather than replace "old".
        notes->end(false);
        QTest::keyClicks(notes, QStringLiteral(" roll"));
        // Each keystroke is written to the database at once; no focus change or explicit save is
        // needed.
        QCOMPARE(Scalar(f.DB, QStringLiteral("select notes from films where id=%1").arg(first)).toString(),
                 QStringLiteral("old roll"));
        QTest::keyClick(notes, Qt::Key_Backspace);
        QCOMPARE(Scalar(f.DB, QStringLiteral("select notes from films where id=%1").arg(first)).toString(),
                 QStringLiteral("old rol"));
        // Typing keeps the film selected and the edit as typed.
        QCOMPARE(f.Window->Films()->SelectedFilm().value(QStringLiteral("id")).toLongLong(), first);
        QCOMPARE(notes->text(), QStringLiteral("old rol"));
        QCOMPARE(f.Window->Films()->SelectedFilm().value(QStringLiteral("notes")).toString(), QStringLiteral("old rol"));

        // Selecting another film shows its notes without writing them anywhere.
        f.Window->Films()->SelectFilmRow(RowOfFilm(f.Films, QStringLiteral("2")));
        QCOMPARE(notes->text(), QString());
        QVERIFY(Scalar(f.DB, QStringLiteral("select notes from films where id=%1").arg(second)).isNull());
        QCOMPARE(Scalar(f.DB, QStringLiteral("select notes from films where id=%1").arg(first)).toString(),
                 QStringLiteral("old rol"));
    }

    void archiveAndUnarchive()
    {
        TWindowFixture f;
        InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("1"), 100,
                   QStringLiteral("2016-01-01 00:00:00.000"));
        InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("2"), 100,
                   QStringLiteral("2016-02-01 00:00:00.000"));
        InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("3"), 100,
                   QStringLiteral("2016-03-01 00:00:00.000"));
        // A later re-import of a low number, and another camera's film.
        InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("1"), 100,
                   QStringLiteral("2016-04-01 00:00:00.000"));
        InsertFilm(f.DB, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(), QStringLiteral("1"), 100,
                   QStringLiteral("2015-01-01 00:00:00.000"));
        f.Window->Films()->UpdateFilms();
        auto *andEarlier = Component<QAction>(f.Window, "actArchiveSelectedFilmAndEarlier");
        auto *selected = Component<QAction>(f.Window, "actArchiveSelectedFilm");
        // With nothing selected, single archiving is disabled and the "and earlier" action is
        // hidden altogether.
        QVERIFY(!selected->isEnabled());
        QVERIFY(!andEarlier->isVisible());

        f.Window->Films()->SelectFilmRow(RowOfFilm(f.Films, QStringLiteral("2")));
        QVERIFY(selected->isEnabled());
        QVERIFY(andEarlier->isVisible());
        // The caption stays put; the tip names the films.
        QCOMPARE(andEarlier->text(), QStringLiteral("Archive This and Earlier Films"));
        // The action text stays fixed while the tooltip names the camera class and the selected
        // film's number.
        QCOMPARE(andEarlier->toolTip(), QStringLiteral("Archives the Nikon F100 films #2 and earlier"));
        // The action runs without a confirmation dialog and reports what it did in the archive
        // bar.
        andEarlier->trigger();
        QCOMPARE(Component<QLabel>(f.Window, "lbArchiveBar")->text(),
                 QStringLiteral("2 rolls archived (Nikon F100 #2 and earlier)."));
        // Only the January film 1 and the February film 2 end up archived, giving "1/01,2/02"; the
        // April "1" and the other camera's "1" stay listed.
        QCOMPARE(Scalar(f.DB, QStringLiteral("select group_concat(film_number || '/' || strftime('%m', download_date)) "
                                             "from films where archived=1 order by id"))
                     .toString(),
                 QStringLiteral("1/01,2/02"));
        // Five films less the two archived leave three rows.
        QCOMPARE(f.Films->model()->rowCount(), 3);
        QCOMPARE(f.Window->Films()->SelectedFilmRow(), 0); // the list moves to its first film

        f.Window->Films()->SelectFilmRow(RowOfFilm(f.Films, QStringLiteral("3")));
        // Archiving the selected film alone adds it to the two archived before: three in all.
        selected->trigger();
        QCOMPARE(Scalar(f.DB, QStringLiteral("select count(*) from films where archived=1")).toInt(), 3);
        QCOMPARE(RowOfFilm(f.Films, QStringLiteral("3")), -1);
        QVERIFY(!QApplication::activeModalWidget()); // nothing asked
        QCOMPARE(Component<QLabel>(f.Window, "lbArchiveBar")->text(), QStringLiteral("Roll Camera F100 #3 archived."));

        // actUnarchiveFilms brings every archived film back, so all five rows return.
        Component<QAction>(f.Window, "actUnarchiveFilms")->trigger();
        QCOMPARE(Scalar(f.DB, QStringLiteral("select count(*) from films where archived=1")).toInt(), 0);
        QCOMPARE(f.Films->model()->rowCount(), 5);
    }

    // Archiving shows its bar without a question; "Undo" brings exactly
    // those films back, selected; the bar goes by itself after a while.
    void archiveBarUndoes()
    {
        TWindowFixture f;
        // The archive bar's visibility is only meaningful in a shown, exposed window.
        f.Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.Window));
        const qint64 kept = InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                                       QStringLiteral("1"), 100, QStringLiteral("2016-01-01 00:00:00.000"));
        InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("2"), 100,
                   QStringLiteral("2016-02-01 00:00:00.000"));
        f.Window->Films()->UpdateFilms();
        QWidget *bar = Component(f.Window, "layoutArchiveBar");
        QVERIFY(bar->isHidden());
        // By default the bar stays 10000 ms before hiding itself.
        QCOMPARE(f.Window->Films()->ArchiveBarMsec, 10000);

        f.Window->Films()->SelectFilm(kept);
        Component<QAction>(f.Window, "actArchiveSelectedFilm")->trigger();
        QVERIFY(bar->isVisible());
        QCOMPARE(RowOfFilm(f.Films, QStringLiteral("1")), -1);
        // "Undo" hides the bar, restores exactly the films archived by the last action and selects
        // the restored film again.
        Component<QAbstractButton>(f.Window, "bbUndoArchive")->click();
        QVERIFY(bar->isHidden());
        QCOMPARE(Scalar(f.DB, QStringLiteral("select count(*) from films where archived=1")).toInt(), 0);
        QCOMPARE(f.Window->Films()->SelectedFilm().value(QStringLiteral("id")).toLongLong(), kept);

        // Cut to 200 ms so the bar hides within QTRY_VERIFY's default five-second wait; the
        // default ten seconds would outlast it.
        f.Window->Films()->ArchiveBarMsec = 200;
        Component<QAction>(f.Window, "actArchiveSelectedFilm")->trigger();
        QVERIFY(bar->isVisible());
        QTRY_VERIFY(bar->isHidden());
        f.Window->hide();
    }

    // "Archived films too" lists them, marked; one of them can be brought back.
    void archivedFilmsCanBeShownAndUnarchived()
    {
        TWindowFixture f;
        const qint64 archived = InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                                           QStringLiteral("1"), 100, QStringLiteral("2016-01-01 00:00:00.000"),
                                           {{QStringLiteral("archived"), 1}});
        InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("2"), 100,
                   QStringLiteral("2016-02-01 00:00:00.000"), {{QStringLiteral("archived"), 1}});
        InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("3"), 100,
                   QStringLiteral("2016-03-01 00:00:00.000"));
        f.Window->Films()->UpdateFilms();
        // Archived films are left out of the list by default.
        QCOMPARE(ColumnTexts(f.Films, 1), QStringList{"3"});
        auto *unarchive = Component<QAction>(f.Window, "actUnarchiveSelectedFilm");
        Component<QCheckBox>(f.Window, "cbFilmFilterShowArchived")->setChecked(true);
        QCOMPARE(ColumnTexts(f.Films, 1), (QStringList{"3", "2", "1"}));
        // With archived films shown, their Cam cells carry the "(archived)" mark.
        QCOMPARE(ColumnTexts(f.Films, 0), (QStringList{"F100", "F100 (archived)", "F100 (archived)"}));
        QCOMPARE(f.Window->Films()->FilmsCaption(), QStringLiteral("Films: archived included"));
        // Row 0 is film 3, which is not archived, so unarchiving it is disabled.
        f.Window->Films()->SelectFilmRow(0);
        QVERIFY(!unarchive->isEnabled());
        // Selecting an archived film enables unarchiving and disables archiving it again.
        f.Window->Films()->SelectFilm(archived);
        QVERIFY(unarchive->isEnabled());
        QVERIFY(!Component<QAction>(f.Window, "actArchiveSelectedFilm")->isEnabled());
        unarchive->trigger();
        QCOMPARE(Scalar(f.DB, QStringLiteral("select group_concat(film_number) from films where archived=1"))
                     .toString(),
                 QStringLiteral("2"));
        // The restored film stays selected after the list is refreshed.
        QCOMPARE(f.Window->Films()->SelectedFilm().value(QStringLiteral("id")).toLongLong(), archived);
        Component<QCheckBox>(f.Window, "cbFilmFilterShowArchived")->setChecked(false);
        // Once archived films are hidden again, the restored film 1 remains in the list and film 2
        // does not.
        QCOMPARE(ColumnTexts(f.Films, 1), (QStringList{"3", "1"}));
        // The maker is in the "Cam" cell's tooltip.
        QCOMPARE(f.Films->model()->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Camera F100"));
    }

    // Newest first until the user sorts; the user's sort survives a restart,
    // and films of one date keep their order whatever is written to them.
    void filmOrderIsStableAndKept()
    {
        TestDataDir data;
        // The settings file is written before any session starts, so the first session reads these
        // values at startup.
        WriteSettingsFile(data.path(), {"skip_walkthrough=1", "disable_auto_update_check=1",
                                        "allow_camera_disconnection_prompt=0"});
        {
            THalvexSession session;
            THalvexMainForm *window = session.MainForm();
            QSqlDatabase db = window->dbConnFilmData;
            // Three films share one download time; their order is decided by a tie-break and reads
            // 9, 8, 7.
            for (const char *number : {"7", "8", "9"})
                InsertFilm(db, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QString::fromLatin1(number),
                           100, QStringLiteral("2016-01-02 10:00:00.000"));
            InsertFilm(db, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("1"), 100,
                       QStringLiteral("2017-05-02 10:00:00.000"));
            window->Films()->UpdateFilms();
            auto *films = Component<TGridEx>(window, "sgFilms");
            QCOMPARE(ColumnTexts(films, 1), (QStringList{"1", "9", "8", "7"}));
            QSqlQuery touch(db);
            // Touching film 8's sync_date must not change the tie-break; the list reads 1, 9, 8, 7
            // again after the reload.
            QVERIFY(touch.exec(QStringLiteral("UPDATE films SET sync_date='2020-01-01 00:00:00.000' "
                                              "WHERE film_number='8'")));
            window->Films()->UpdateFilms();
            QCOMPARE(ColumnTexts(films, 1), (QStringList{"1", "9", "8", "7"}));
            // ShowMainWindow exposes the window so the header can be clicked.
            session.ShowMainWindow();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            ClickHeader(films, 1); // "Film#" ascending
            QCOMPARE(ColumnTexts(films, 1), (QStringList{"1", "7", "8", "9"}));
            // Closing the window stores the user's sort; close must succeed for the settings to be
            // written.
            QVERIFY(window->close());
        }
        // The sort is saved as column and direction, here column 1 ("Film#") ascending.
        QCOMPARE(ReadSettingsFile(data.path()).value(QStringLiteral("films_sort")), QStringLiteral("1 asc"));
        // A new session on the same data directory lists the films in the saved order, not newest
        // first.
        THalvexSession session;
        QCOMPARE(ColumnTexts(Component<TGridEx>(session.MainForm(), "sgFilms"), 1),
                 (QStringList{"1", "7", "8", "9"}));
    }

    void lumuFilmHasNoEarlierFilms()
    {
        TWindowFixture f;
        // Numbers of these films are dates and film_number_int is NULL, so no film counts as
        // earlier than another.
        InsertFilm(f.DB, QStringLiteral("LUMU"), QStringLiteral("Lumu"), QVariant(), QStringLiteral("2016-01-01"),
                   100, QStringLiteral("2016-01-01 00:00:00.000"), {{QStringLiteral("film_number_int"), QVariant()}});
        InsertFilm(f.DB, QStringLiteral("LUMU"), QStringLiteral("Lumu"), QVariant(), QStringLiteral("2016-02-01"),
                   100, QStringLiteral("2016-02-01 00:00:00.000"), {{QStringLiteral("film_number_int"), QVariant()}});
        f.Window->Films()->UpdateFilms();
        // Row 1 is the older January film; archiving it "and earlier" archives nothing, not even
        // the selected film, and both rows stay.
        f.Window->Films()->SelectFilmRow(1);
        Component<QAction>(f.Window, "actArchiveSelectedFilmAndEarlier")->trigger();
        QCOMPARE(Scalar(f.DB, QStringLiteral("select count(*) from films where archived=1")).toInt(), 0);
        QCOMPARE(f.Films->model()->rowCount(), 2);
    }

    void reanalysisNeedsShiftAndCtrl()
    {
        TWindowFixture f;
        InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("1"), 100,
                   QStringLiteral("2016-01-01 00:00:00.000"));
        InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("2"), 100,
                   QStringLiteral("2016-01-02 00:00:00.000"));
        f.Window->Films()->UpdateFilms();
        f.Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.Window));
        auto *menu = Component<QMenu>(f.Window, "popupMenu_Films");
        auto *reparse = Component<QAction>(f.Window, "actReparseFilm");
        auto *reparseAll = Component<QAction>(f.Window, "actReparseAllFilmsFromCamera");
        // The centre of row 1 is taken from the laid-out grid, so the window must be exposed
        // first.
        const QPoint secondRow = f.Films->visualRect(f.Films->model()->index(1, 0)).center();

        // A right press selects the row under the pointer before the film menu opens; the two
        // re-analysis actions stay hidden without modifiers.
        QTest::mousePress(f.Films->viewport(), Qt::RightButton, {}, secondRow);
        QCOMPARE(f.Window->Films()->SelectedFilmRow(), 1); // the row under the pointer first
        QVERIFY(menu->isVisible());
        QVERIFY(!reparse->isVisible());
        QVERIFY(!reparseAll->isVisible());
        // The open popup is closed so that the next press reaches the grid rather than the menu.
        menu->hide();

        // Shift+Ctrl with the right press reveals both re-analysis actions.
        QTest::mousePress(f.Films->viewport(), Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, secondRow);
        QVERIFY(reparse->isVisible());
        // The "all films" action names the camera class of the film under the pointer.
        QCOMPARE(reparseAll->text(), QStringLiteral("Re-analyze All Films from Nikon F100"));
        menu->hide();
        f.Window->hide();
    }
};

// QTEST_MAIN builds the application object and runs the private slots in declaration order,
// initTestCase first.
QTEST_MAIN(TestFilmList)
#include "tst_film_list.moc"
