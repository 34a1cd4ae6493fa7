// The metadata panel's controllers built without the main window: widgets
// made here, a real library, and the selection read from it.
#include "app/app_settings.h"
#include "app/library/film_database.h"
#include "app/logged_rolls/new_roll.h"
#include "support/film_rows.h"
#include "support/scripted_prompts.h"
#include "support/stored_film_selection.h"
#include "support/test_env.h"
#include "ui/controls/ani_rectangle.h"
#include "ui/controls/scroll_list_box.h"
#include "ui/metadata/film_data_controller.h"
#include "ui/metadata/frame_edit_controller.h"
#include "ui/metadata/metadata_controller.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

namespace {

// The panel's widgets on one page of a tab control the test owns.
struct TMetadataRig {
    // Host is the parent of every widget below, directly or through the page, so all of them are
    // destroyed with the rig.
    QWidget Host;
    TMetadataWidgets W;

    TMetadataRig()
    {
        // The editors sit on one page named tabContent; the tests read widget(0)->isEnabled to see
        // whether a frame is being edited.
        W.MetadataTabControl = new QTabWidget(&Host);
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("tabContent"));
        W.MetadataTabControl->addTab(page, QStringLiteral("Content"));
        W.ebMetaTitle = new QLineEdit(page);
        W.moMetaDescription = new QPlainTextEdit(page);
        W.moKeywords = new QPlainTextEdit(page);
        W.deFrameDate = new QDateEdit(page);
        W.teFrameTime = new QTimeEdit(page);
        W.cbTimestampWholeRoll = new QCheckBox(page);
        W.lbFrameDateOrigin = new QLabel(page);
        W.moMetaSublocation = new QPlainTextEdit(page);
        W.ebMetaCity = new QLineEdit(page);
        W.ebMetaCountry = new QLineEdit(page);
        W.ebMetaState = new QLineEdit(page);
        W.ebMetaAuthorName = new QLineEdit(page);
        W.moMetaCopyright = new QPlainTextEdit(page);
        W.ebMetaCreditLine = new QLineEdit(page);
        W.moMetaContactInfo = new QPlainTextEdit(page);
        W.cbApplyAuthorToWholeRoll = new QCheckBox(page);
        W.bbSaveAuthorAsDefault = new QToolButton(page);
        // The widgets that are not on the page are parented to Host directly.
        W.sgFrames = new QWidget(&Host);
        W.lbFrameRoll = new TScrollListBox(&Host);
        W.bbEmbed = new QToolButton(&Host);
        W.AniRectLoader = new TAniRectangle(&Host);
        W.actCopyMetadataAcrossImages = new QAction(&Host);
        W.actEmbedImageMetadata = new QAction(&Host);
    }
};

// Returns "<no row>" when nothing is found and "NULL" for an SQL NULL, so both can be told from an
// empty string.
QString Value(QSqlDatabase Db, const QString &Sql)
{
    QSqlQuery query(Db);
    if (!query.exec(Sql) || !query.next())
        return QStringLiteral("<no row>");
    return query.isNull(0) ? QStringLiteral("NULL") : query.value(0).toString();
}

QSqlRecord FilmRow(QSqlDatabase Db, qint64 Film)
{
    QSqlQuery query(Db);
    query.exec(QStringLiteral("SELECT * FROM films WHERE id=%1").arg(Film));
    return query.next() ? query.record() : QSqlRecord();
}

// The film's sync_date at the start; an edit must clear it to NULL.
const QString kEmbedded = QStringLiteral("2016-02-01 00:00:00.000");

} // namespace

class TestMetadataControllers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("HALVEX_NONINTERACTIVE", "1");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Each test gets a fresh folder, a connection with a unique name, a film with sync_date set
    // and frame 1 titled "Pier".
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("metadata"))));
        FFilm = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("7"), 400,
                           QStringLiteral("2016-01-02 10:00:00.000"), {{QStringLiteral("sync_date"), kEmbedded}});
        FFrame = InsertFrame(Db(), FFilm, 1, {{QStringLiteral("exif_title"), QStringLiteral("Pier")}});
        // Assigning a new object empties the prompts recorded in the previous test.
        FPrompts = TScriptedPrompts();
    }
    void cleanup()
    {
        // The connection is closed before the folder it uses is removed.
        FConnection.reset();
        FData.reset();
    }

    // A typed title goes to the selected frame and clears the film's
    // embedded state once; without a frame the editors are off and write
    // nothing.
    void titleEditStoresAndClearsTheEmbeddedState()
    {
        TMetadataRig rig;
        TAppSettings settings;
        TStoredFilmSelection selection(Db());
        TMetadataController controller(rig.W, Db(), settings, selection, Prompts(), &rig.Host);

        // The selection must be set before FrameSelected, which is where the controller reads it
        // and loads the editors.
        selection.Select(FFilm, FFrame);
        controller.FrameSelected();
        QCOMPARE(rig.W.ebMetaTitle->text(), QStringLiteral("Pier"));
        QVERIFY(rig.W.MetadataTabControl->widget(0)->isEnabled());
        // Filling the editors on load must not count as an edit.
        QCOMPARE(selection.FilmRefreshes, 0); // loading writes nothing

        // setText alone stores the title, with no editingFinished needed.
        rig.W.ebMetaTitle->setText(QStringLiteral("Harbour"));
        QCOMPARE(Value(Db(), QStringLiteral("SELECT exif_title FROM frames WHERE id=%1").arg(FFrame)),
                 QStringLiteral("Harbour"));
        QCOMPARE(Value(Db(), QStringLiteral("SELECT sync_date FROM films WHERE id=%1").arg(FFilm)),
                 QStringLiteral("NULL"));
        // The first edit clears sync_date and refreshes the film once; the second edit finds it
        // already NULL and does not refresh again.
        QCOMPARE(selection.FilmRefreshes, 1);
        QVERIFY(selection.FrameRefreshes > 0);
        rig.W.ebMetaTitle->setText(QStringLiteral("Harbour wall"));
        QCOMPARE(selection.FilmRefreshes, 1); // already not embedded

        // A film without a frame disables the page and empties it; text put in afterwards is not
        // stored, so the title stays "Harbour wall".
        selection.Select(FFilm);
        controller.FrameSelected();
        QVERIFY(!rig.W.MetadataTabControl->widget(0)->isEnabled());
        QCOMPARE(rig.W.ebMetaTitle->text(), QString());
        rig.W.ebMetaTitle->setText(QStringLiteral("nowhere"));
        QCOMPARE(Value(Db(), QStringLiteral("SELECT exif_title FROM frames WHERE id=%1").arg(FFrame)),
                 QStringLiteral("Harbour wall"));
        QVERIFY(FPrompts.Shown.isEmpty());
    }

    // A clockless body's download time is labelled as one on the Details
    // page, and the date editor stays empty until the user types a date,
    // which then counts as the shooting date.
    void downloadTimeIsNoDate()
    {
        TMetadataRig rig;
        TAppSettings settings;
        TStoredFilmSelection selection(Db());
        TMetadataController controller(rig.W, Db(), settings, selection, Prompts(), &rig.Host);
        // A second frame whose date came from the download, not from the camera.
        const qint64 clockless = InsertFrame(Db(), FFilm, 2,
                                             {{QStringLiteral("frame_date"), QStringLiteral("2016-01-02 10:11:00")},
                                              {QStringLiteral("date_origin"), QStringLiteral("download")}});

        selection.Select(FFilm, clockless);
        controller.FrameSelected();
        // The editor shows the zero date rather than the download time.
        QCOMPARE(rig.W.deFrameDate->date(), TMetadata::ZeroDateTime().date());
        QVERIFY(!rig.W.lbFrameDateOrigin->isHidden());
        // Built with the same locale and short format as the label, which initTestCase fixed to
        // English (United States).
        const QString downloaded =
            QLocale().toString(QDateTime(QDate(2016, 1, 2), QTime(10, 11)), QLocale::ShortFormat);
        QCOMPARE(rig.W.lbFrameDateOrigin->text(),
                 QStringLiteral("Downloaded %1. This camera has no clock: type the date the picture was taken.")
                     .arg(downloaded));
        QCOMPARE(Value(Db(), QStringLiteral("SELECT date_origin FROM frames WHERE id=%1").arg(clockless)),
                 QStringLiteral("download")); // loading writes nothing

        // Setting a date as the user would marks it as the user's; after the frame is loaded again
        // the date is kept and the hint is hidden.
        rig.W.deFrameDate->setDate(QDate(2015, 12, 31));
        QCOMPARE(Value(Db(), QStringLiteral("SELECT date_origin FROM frames WHERE id=%1").arg(clockless)),
                 QStringLiteral("user"));
        controller.FrameSelected();
        QCOMPARE(rig.W.deFrameDate->date(), QDate(2015, 12, 31));
        QVERIFY(rig.W.lbFrameDateOrigin->isHidden());

        // A frame with a recorded date shows it, without the hint.
        QVERIFY(QSqlQuery(Db()).exec(QStringLiteral("UPDATE frames SET frame_date='2016-01-01 08:00:00', "
                                                    "date_origin='camera' WHERE id=%1").arg(FFrame)));
        selection.Select(FFilm, FFrame);
        controller.FrameSelected();
        QCOMPARE(rig.W.deFrameDate->date(), QDate(2016, 1, 1));
        QVERIFY(rig.W.lbFrameDateOrigin->isHidden());
    }

    // A stock from the list stores the film's data and reports the change;
    // no film, an empty disabled page.
    void stockChangeIsStored()
    {
        QWidget host;
        auto *tabs = new QTabWidget(&host);
        // The controller adds its own page to the tabs, and the page stays disabled until a film
        // is selected.
        TFilmDataController controller(tabs, Db(), Prompts(), &host);
        int changes = 0;
        controller.OnChanged = [&changes] { ++changes; };
        QCOMPARE(tabs->count(), 1);
        QVERIFY(!controller.Page()->isEnabled());

        controller.FilmSelected(FilmRow(Db(), FFilm));
        QVERIFY(controller.Page()->isEnabled());
        auto *stock = qobject_cast<QLineEdit *>(controller.Editor(QStringLiteral("film_stock")));
        QVERIFY(stock);
        // Mixed case and a double space still match the listed stock: "ilford  hp5 plus 400" is
        // stored as "Ilford HP5 Plus 400" with maker "Ilford" and box speed 400.
        stock->setText(QStringLiteral("ilford  hp5 plus 400"));
        emit stock->editingFinished();
        // The three columns are joined with '|' and checked as one value; a NULL in any of them
        // makes the whole value NULL, and Value returns "NULL".
        QCOMPARE(Value(Db(), QStringLiteral("SELECT film_stock||'|'||film_maker||'|'||box_speed FROM films WHERE id=%1")
                                 .arg(FFilm)),
                 QStringLiteral("Ilford HP5 Plus 400|Ilford|400"));
        QCOMPARE(Value(Db(), QStringLiteral("SELECT sync_date FROM films WHERE id=%1").arg(FFilm)),
                 QStringLiteral("NULL"));
        QCOMPARE(changes, 1);

        // An empty record disables the page and clears its editors.
        controller.FilmSelected(QSqlRecord());
        QVERIFY(!controller.Page()->isEnabled());
        QCOMPARE(stock->text(), QString());
        QVERIFY(FPrompts.Shown.isEmpty());
    }

    // A logged frame's typed aperture is stored through the roll's
    // conversion; a value that cannot be read is an error and stores nothing.
    void loggedFrameEditIsStored()
    {
        // CreateNewRoll makes a logged film with two frames; frame 1's id is then looked up.
        halvex::TNewRoll roll;
        roll.CameraMaker = QStringLiteral("Olympus");
        roll.CameraModel = QStringLiteral("OM-2n");
        roll.FrameCount = 2;
        const qint64 film = halvex::CreateNewRoll(Db(), roll);
        const qint64 frame =
            Value(Db(), QStringLiteral("SELECT id FROM frames WHERE film_id=%1 AND frame_number=1").arg(film)).toLongLong();
        // A missing frame would give "<no row>", whose toLongLong is 0, so this check catches it.
        QVERIFY(frame > 0);

        QWidget host;
        auto *tabs = new QTabWidget(&host);
        TFrameEditController controller(tabs, Db(), Prompts(), &host);
        int changes = 0;
        controller.OnChanged = [&changes] { ++changes; };
        // The film is given before the frame, since the frame is edited in terms of its film.
        controller.FilmSelected(FilmRow(Db(), film));
        controller.FrameSelected(frame);
        QLineEdit *aperture = controller.Editor(QStringLiteral("aperture"));
        QVERIFY(aperture && aperture->isEnabled());

        aperture->setText(QStringLiteral("5.6"));
        emit aperture->editingFinished();
        // The typed "5.6" is stored as the rational 56/10.
        QCOMPARE(Value(Db(), QStringLiteral("SELECT aperture_exif FROM frames WHERE id=%1").arg(frame)),
                 QStringLiteral("56/10"));
        QCOMPARE(changes, 1);

        // A value that cannot be read shows one error, keeps the stored 56/10 and does not call
        // OnChanged.
        aperture->setText(QStringLiteral("wide open"));
        emit aperture->editingFinished();
        QCOMPARE(FPrompts.Shown.size(), 1);
        QVERIFY2(FPrompts.Shown.first().startsWith(QStringLiteral("Error: Aperture: ")), qPrintable(FPrompts.Shown.first()));
        QCOMPARE(Value(Db(), QStringLiteral("SELECT aperture_exif FROM frames WHERE id=%1").arg(frame)),
                 QStringLiteral("56/10"));
        QCOMPARE(changes, 1);

        // A camera's frame stays as recorded.
        controller.FilmSelected(FilmRow(Db(), FFilm));
        controller.FrameSelected(FFrame);
        QVERIFY(!controller.Editor(QStringLiteral("aperture"))->isEnabled());
    }

private:
    // Only valid between init and cleanup, while FConnection exists.
    QSqlDatabase Db() { return FConnection->db(); }
    // The lambda captures this, so controllers reach FPrompts when they show a message, and the
    // reset in init applies to them.
    std::function<TUserPrompts &()> Prompts()
    {
        return [this]() -> TUserPrompts & { return FPrompts; };
    }

    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    // Lives as long as the test object, which every Prompts() lambda refers to.
    TScriptedPrompts FPrompts;
    qint64 FFilm = 0;
    qint64 FFrame = 0;
};

QTEST_MAIN(TestMetadataControllers)
#include "tst_metadata_controllers.moc"
