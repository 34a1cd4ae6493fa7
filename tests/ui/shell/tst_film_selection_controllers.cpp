// Controllers that read the selection through TFilmSelection are built here
// without the main window: a real library, a selection that names a stored
// film, and the controller's own action.
#include "app/library/film_database.h"
#include "support/film_rows.h"
#include "support/stored_film_selection.h"
#include "support/test_env.h"
#include "ui/geotag/geotag_controller.h"
#include "ui/geotag/geotag_form.h"
#include "ui/library/roll_export_controller.h"

#include <QAction>
#include <QSqlQuery>
#include <QtTest>

namespace {

QString FileText(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestFilmSelectionControllers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("HALVEX_NONINTERACTIVE", "1"); // messages answer at once
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("seam"))));
        FFilm = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("12"), 400,
                           QStringLiteral("2016-01-02 10:00:00.000"),
                           {{QStringLiteral("notes"), QStringLiteral("seam roll")}});
        InsertFrame(Db(), FFilm, 1);
        FSelection = std::make_unique<TStoredFilmSelection>(Db());
    }
    void cleanup()
    {
        FSelection.reset();
        FConnection.reset();
        FData.reset();
    }

    // Nothing selected writes nothing; the selected film is written whole.
    void rollExportFollowsTheSelection()
    {
        QAction action;
        QWidget parent;
        TRollExportController controller(&action, Db(), *FSelection, &parent);
        const QString target = FData->root() + QStringLiteral("/roll");
        controller.ExportSelectedRollTo(target, halvex::TRollExportFormat::Csv);
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".csv")));

        FSelection->Select(FFilm);
        controller.ExportSelectedRollTo(target, halvex::TRollExportFormat::Csv);
        const QString text = FileText(target + QStringLiteral(".csv"));
        QVERIFY2(text.contains(QStringLiteral("seam roll")), qPrintable(text));
        // The film's names and values, the empty line, the frame headings and the frame.
        QCOMPARE(text.split(QStringLiteral("\r\n")).size(), 6);
    }

    // The action follows the selection's signal; the dialog names the film.
    void geotagFollowsTheSelection()
    {
        QAction action;
        QWidget parent;
        TGeotagController controller(&action, Db(), *FSelection, &parent);
        QVERIFY(!controller.BeginForSelectedFilm());
        FSelection->Select(FFilm);
        QVERIFY(action.isEnabled());
        QVERIFY(controller.BeginForSelectedFilm());
        QVERIFY(!controller.WritePositions()); // nothing matched yet: nothing written, nothing refreshed
        QCOMPARE(FSelection->FilmRefreshes + FSelection->FrameReloads, 0);
    }

private:
    QSqlDatabase Db() { return FConnection->db(); }

    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    std::unique_ptr<TStoredFilmSelection> FSelection;
    qint64 FFilm = 0;
};

QTEST_MAIN(TestFilmSelectionControllers)
#include "tst_film_selection_controllers.moc"
