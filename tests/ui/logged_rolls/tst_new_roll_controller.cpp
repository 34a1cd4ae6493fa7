// "New Roll..." built without the main window: its action made here, a real
// library, the dialog filled by the test and a film list side that notes
// what it was told.
#include "app/library/film_database.h"
#include "app/logged_rolls/new_roll.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/library/film_list_side.h"
#include "ui/logged_rolls/new_roll_controller.h"
#include "ui/logged_rolls/new_roll_dialog.h"

#include <QAction>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Records each call as a short string in order, so a test can compare the whole sequence;
// ImportRunning reports Importing, which the test sets directly.
class TRecordedFilmList : public TFilmListSide {
public:
    void SetImportRunning(bool Running) override { Importing = Running; }
    bool ImportRunning() const override { return Importing; }
    void ClearFilmSelection() override { Calls << QStringLiteral("unselect"); }
    void UpdateFilms() override { Calls << QStringLiteral("update"); }
    void ResetFilmFilters() override { Calls << QStringLiteral("reset"); }
    void AdjustFilmFiltersForImport(const QString &Tag) override { Calls << QStringLiteral("follow ") + Tag; }
    void SelectFilm(qint64 FilmID) override { Calls << QStringLiteral("select %1").arg(FilmID); }

    QStringList Calls;
    bool Importing = false;
};

} // namespace

class TestNewRollController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("HALVEX_NONINTERACTIVE", "1"); }

    // The typed roll is stored, the list follows the logged type and
    // selects it; during a camera import the dialog is not even shown.
    void typedRollIsStoredAndSelected()
    {
        TestDataDir data;
        // QSqlDatabase connection names are shared across the process, so a unique name keeps this
        // connection apart; TScopedDbConnection closes it when the test ends.
        TScopedDbConnection connection(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("newroll"))));
        QSqlDatabase db = connection.db();
        QWidget parent;
        QAction action;
        TRecordedFilmList films;
        TScriptedPrompts prompts;
        // The prompts are handed over as a function returning a reference, so the controller looks
        // them up only when it has something to show.
        TNewRollController controller(&action, db, films, [&prompts]() -> TUserPrompts & { return prompts; },
                                      &parent);
        int dialogs = 0;
        // Stands in for running the dialog: fills the four fields, accepts and returns
        // QDialog::Accepted, counting each call.
        controller.RunDialog = [&dialogs](TNewRollDialog &Dialog) {
            ++dialogs;
            Dialog.ebCameraMaker->setText(QStringLiteral("Olympus"));
            Dialog.ebCameraModel->setText(QStringLiteral("OM-2n"));
            Dialog.ebFilmStock->setText(QStringLiteral("Kodak Tri-X 400"));
            Dialog.sbFrameCount->setValue(3);
            Dialog.accept();
            return Dialog.result();
        };

        // While an import is running, triggering must return before any dialog is shown, so the
        // count stays 0.
        films.Importing = true;
        action.trigger();
        QCOMPARE(dialogs, 0);

        films.Importing = false;
        QVERIFY(action.isEnabled());
        action.trigger();
        QCOMPARE(dialogs, 1);
        QSqlQuery film(db);
        // One query reads the film and, through the subquery, how many frame rows it got; 3 typed
        // into sbFrameCount should give 3.
        QVERIFY(film.exec(QStringLiteral("SELECT id, camera_type_tag, camera_name, film_stock, "
                                         "(SELECT count(*) FROM frames WHERE film_id=films.id) FROM films")));
        QVERIFY(film.next());
        const qint64 id = film.value(0).toLongLong();
        QCOMPARE(film.value(1).toString(), halvex::LoggedCameraTypeTag());
        // The camera name is maker and model joined by a space: "Olympus" and "OM-2n" give
        // "Olympus OM-2n".
        QCOMPARE(film.value(2).toString(), QStringLiteral("Olympus OM-2n"));
        QCOMPARE(film.value(3).toString(), QStringLiteral("Kodak Tri-X 400"));
        QCOMPARE(film.value(4).toInt(), 3);
        // A second row would mean the trigger during the import still created a film.
        QVERIFY(!film.next());
        // The list must first follow the logged camera type and then select the new id, with no
        // reset or update calls in between.
        QCOMPARE(films.Calls, (QStringList{QStringLiteral("follow ") + halvex::LoggedCameraTypeTag(),
                                           QStringLiteral("select %1").arg(id)}));
        // A valid roll shows no message.
        QVERIFY(prompts.Shown.isEmpty());
    }
};

QTEST_MAIN(TestNewRollController)
#include "tst_new_roll_controller.moc"
