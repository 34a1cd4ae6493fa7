// "New Roll..." and the "Frame" page in the real window: a roll typed by the
// user, its frames filled in, embedded into scans and read back with
// ExifTool; the dialog's and the page's errors change nothing.
#include "ui/ui_test_helpers.h"
#include "images/scan_writer_client.h"
#include "images/image_fixtures.h"

#include "app/logged_rolls/logged_frame_edit.h"
#include "app/library/sql_grid_model.h"
#include "images/exif_embedder.h"
#include "support/exiftool_reader.h"
#include "support/film_rows.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/scans/embed_controller.h"
#include "ui/library/film_list_controller.h"
#include "ui/metadata/frame_edit_controller.h"
#include "ui/library/frame_grid_controller.h"
#include "ui/scans/image_roll_controller.h"
#include "ui/shell/main_window.h"
#include "ui/logged_rolls/new_roll_controller.h"
#include "ui/logged_rolls/new_roll_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QTabWidget>
#include <QtTest>

namespace {

// Members are built in declaration order: Data, then Session, then Window from the session, then
// DB from the window; moving Window or DB above Session would read an object that is not built
// yet.
struct TWindowFixture {
    TestDataDir Data;
    THalvexSession Session;
    THalvexMainForm *Window = Session.MainForm();
    QSqlDatabase DB = Window->dbConnFilmData;
    TScriptedPrompts *Prompts = nullptr;

    // The window owns the prompts after SetPrompts; Prompts keeps a raw pointer that is valid as
    // long as the window is.
    TWindowFixture()
    {
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Window->SetPrompts(std::move(prompts));
    }

    QAction *NewRollAction() const { return Window->findChild<QAction *>(QStringLiteral("actNewRoll")); }
    // Returns -1 when the query fails, so a failed query is not mistaken for an empty library.
    int FilmCount()
    {
        QSqlQuery query(DB);
        return query.exec(QStringLiteral("SELECT count(*) FROM films")) && query.next() ? query.value(0).toInt() : -1;
    }
    // Returns an empty record when no frame has that number; value() on it gives an invalid
    // QVariant, so comparisons fail instead of crashing.
    QSqlRecord FrameRow(qint64 Film, int Number)
    {
        QSqlQuery query(DB);
        query.exec(QStringLiteral("SELECT * FROM frames WHERE film_id=%1 AND frame_number=%2").arg(Film).arg(Number));
        return query.next() ? query.record() : QSqlRecord();
    }
    QSqlRecord FilmRow(qint64 Film)
    {
        QSqlQuery query(DB);
        query.exec(QStringLiteral("SELECT * FROM films WHERE id=%1").arg(Film));
        return query.next() ? query.record() : QSqlRecord();
    }
    // An empty selection gives an invalid value whose toLongLong is 0, and dialogErrorsKeepItOpen
    // relies on that 0.
    qint64 SelectedFilm() const { return Window->Films()->SelectedFilm().value(QStringLiteral("id")).toLongLong(); }
    // Types Text into a field of the "Frame" page and leaves it with Return.
    void TypeFrameValue(const QString &Key, const QString &Text) const
    {
        // QVERIFY2 in a void helper returns only from the helper, so the calling test goes on; the
        // checks after each call then show which value was not stored.
        QLineEdit *edit = Window->FrameEdit()->Editor(Key);
        QVERIFY2(edit && edit->isEnabled(), qPrintable(Key));
        // Selecting all first lets the typed text replace what is there; Return then ends the
        // edit, which is when the page stores and checks it.
        edit->selectAll();
        QTest::keyClicks(edit, Text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

// Fills the dialog as a user would and presses "Create Roll".
int TypeRoll(TNewRollDialog &Dialog, const QString &Maker, const QString &Model, const QString &Stock,
             const QString &BoxSpeed, const QString &ExposureIndex, int Frames)
{
    // Shown so that, after Create Roll, isVisible tells whether the dialog closed or stayed open
    // on an error.
    Dialog.show();
    QTest::keyClicks(Dialog.ebCameraMaker, Maker);
    // keyClicks does not move the focus, so editingFinished is sent by hand; the maker's handler
    // is what fills the model completer read in typedRollIsEmbeddedIntoScans.
    emit Dialog.ebCameraMaker->editingFinished();
    QTest::keyClicks(Dialog.ebCameraModel, Model);
    QTest::keyClicks(Dialog.ebLens, QStringLiteral("Zuiko 50mm f/1.8"));
    QTest::keyClicks(Dialog.ebFilmStock, Stock);
    emit Dialog.ebFilmStock->editingFinished();
    QTest::keyClicks(Dialog.ebBoxSpeed, BoxSpeed);
    QTest::keyClicks(Dialog.ebExposureIndex, ExposureIndex);
    // Selecting all makes the typed count replace the spin box's starting value instead of adding
    // to it.
    Dialog.sbFrameCount->selectAll();
    QTest::keyClicks(Dialog.sbFrameCount, QString::number(Frames));
    // result() is QDialog::Accepted only when the dialog took the input and closed; on an error it
    // stays open and the result is not Accepted.
    QTest::mouseClick(Dialog.findChild<QPushButton *>(QStringLiteral("bbCreateRoll")), Qt::LeftButton);
    return Dialog.result();
}

} // namespace

class TestNewRollFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("HALVEX_NONINTERACTIVE", "1");
        qApp->setQuitOnLastWindowClosed(false);
    }

    void typedRollIsEmbeddedIntoScans()
    {
        if (halvex::TScanWriterClient::Locate().isEmpty())
            QSKIP("the scan writer is not built");
        TWindowFixture f;
        // A camera in the library is offered while typing.
        InsertFilm(f.DB, QStringLiteral("LOGGED"), QStringLiteral("OM-1"), QVariant(), QStringLiteral("1"), 100,
                   QStringLiteral("2020-01-01 10:00:00"), {{QStringLiteral("camera_name"), QStringLiteral("Olympus OM-1")}});
        // Refreshes the list so the inserted film is known before the dialog is opened.
        f.Window->Films()->UpdateFilms();

        QStringList offeredModels;
        // The lowercase maker "olympus" still matches the stored "Olympus OM-1", and only the
        // model part "OM-1" is offered; the maker is then cleared so TypeRoll types into an empty
        // field.
        f.Window->NewRoll()->RunDialog = [&](TNewRollDialog &Dialog) {
            Dialog.show();
            QTest::keyClicks(Dialog.ebCameraMaker, QStringLiteral("olympus"));
            emit Dialog.ebCameraMaker->editingFinished();
            offeredModels = qobject_cast<QStringListModel *>(Dialog.ebCameraModel->completer()->model())->stringList();
            Dialog.ebCameraMaker->clear();
            // Ticking the box enables the first-frame date, which frame 1 must then carry as
            // 2024-05-01 09:15.
            Dialog.cbFirstFrameDate->click();
            Dialog.dteFirstFrameDate->setDateTime(QDateTime(QDate(2024, 5, 1), QTime(9, 15)));
            // The box speed is left empty so it is taken from the listed stock; the exposure index
            // 800 is typed.
            return TypeRoll(Dialog, QStringLiteral("Olympus"), QStringLiteral("OM-2n"), QStringLiteral("kodak tri-x 400"),
                            QString(), QStringLiteral("800"), 3);
        };
        // The same action must appear in both the File menu and the film list's popup menu.
        QVERIFY(Named<QMenu>(f.Window, "mnuFile")->actions().contains(f.NewRollAction()));
        QVERIFY(Named<QMenu>(f.Window, "popupMenu_Films")->actions().contains(f.NewRollAction()));
        f.NewRollAction()->trigger();
        QCOMPARE(offeredModels, QStringList{QStringLiteral("OM-1")});
        // On failure the message lists every prompt shown, one per line.
        QVERIFY2(f.Prompts->Shown.isEmpty(), qPrintable(f.Prompts->Shown.join(QLatin1Char('\n'))));

        // The new film is selected, with its frames in the grid.
        const qint64 film = f.SelectedFilm();
        const QSqlRecord row = f.FilmRow(film);
        QCOMPARE(row.value(QStringLiteral("camera_type_tag")).toString(), QStringLiteral("LOGGED"));
        QCOMPARE(row.value(QStringLiteral("camera_name")).toString(), QStringLiteral("Olympus OM-2n"));
        QCOMPARE(row.value(QStringLiteral("film_stock")).toString(), QStringLiteral("Kodak Tri-X 400"));
        QCOMPARE(row.value(QStringLiteral("box_speed")).toInt(), 400); // from the listed stock
        QCOMPARE(row.value(QStringLiteral("exposure_index")).toInt(), 800);
        QCOMPARE(f.Window->Frames()->Model()->rowCount(), 3);
        // Only the first 16 characters are compared, so seconds or fractions in the stored text do
        // not matter.
        QCOMPARE(f.FrameRow(film, 1).value(QStringLiteral("frame_date")).toString().left(16),
                 QStringLiteral("2024-05-01 09:15"));
        // The lens typed in the dialog reaches the last frame as well.
        QCOMPARE(f.FrameRow(film, 3).value(QStringLiteral("lens")).toString(), QStringLiteral("Zuiko 50mm f/1.8"));

        // Frame 2 typed on the "Frame" page.
        f.Window->Frames()->SelectFrameRow(1);
        // Row 1 of the grid is frame 2, as grid rows count from zero.
        f.TypeFrameValue(QStringLiteral("shutter"), QStringLiteral("1/125"));
        f.TypeFrameValue(QStringLiteral("aperture"), QStringLiteral("f8"));
        f.TypeFrameValue(QStringLiteral("focal_length"), QStringLiteral("50"));
        f.TypeFrameValue(QStringLiteral("compensation"), QStringLiteral("-2/3"));
        f.TypeFrameValue(QStringLiteral("flash"), QStringLiteral("no"));
        f.TypeFrameValue(QStringLiteral("date"), QStringLiteral("2024-05-01 21:05"));
        f.TypeFrameValue(QStringLiteral("note"), QStringLiteral("Bridge"));
        QVERIFY2(f.Prompts->Shown.isEmpty(), qPrintable(f.Prompts->Shown.join(QLatin1Char('\n'))));
        const QSqlRecord frame = f.FrameRow(film, 2);
        QCOMPARE(frame.value(QStringLiteral("shutter_speed_text")).toString(), QStringLiteral("1/125"));
        // A typed date is marked as given by the user.
        QCOMPARE(frame.value(QStringLiteral("date_origin")).toString(), QStringLiteral("user"));
        // The grid row, the image-info strip and the roll's span follow.
        QCOMPARE(f.Window->Frames()->SelectedFrameRow(), 1);
        QCOMPARE(f.Window->Frames()->FrameInfoValue(QStringLiteral("1")), QStringLiteral("1/125"));
        // The roll's end date moves to 21:05, the latest frame date typed.
        QCOMPARE(f.FilmRow(film).value(QStringLiteral("shoot_end_date")).toString().left(16),
                 QStringLiteral("2024-05-01 21:05"));

        // One small image per frame; the test later reads scan2.jpg and expects the values typed
        // for frame 2.
        QTemporaryDir scans;
        for (int n = 1; n <= 3; ++n)
            QVERIFY(imagefixtures::WriteImage(scans.filePath(QStringLiteral("scan%1.jpg").arg(n)), QSize(24, 16)));
        // Replaced so loading images takes the temporary folder without showing a folder chooser.
        f.Window->ImageRoll()->FolderChooser = [&](const QString &) { return scans.path(); };
        f.Window->findChild<QAction *>(QStringLiteral("actLoadImages"))->trigger();
        // The spy is set up before the trigger so a quick RunFinished is not missed; the wait
        // gives the run up to 60 seconds.
        QSignalSpy finished(f.Window->Embed(), &TEmbedController::RunFinished);
        f.Window->findChild<QAction *>(QStringLiteral("actEmbedImageMetadata"))->trigger();
        QVERIFY(finished.wait(60000));
        QCOMPARE(f.Window->Embed()->LastResult(), TEmbedRunResult::Completed);
        // Checked only after the embedding, so the embed run is still tested where ExifTool is
        // missing.
        if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
            QSKIP("exiftool is not installed");
        const TExifToolTags tags = ReadTagsWithExifTool(scans.filePath(QStringLiteral("scan2.jpg")));
        QVERIFY2(tags.Error.isEmpty(), qPrintable(tags.Error));
        QCOMPARE(tags.Num(QStringLiteral("IFD0:Make")), QStringLiteral("Olympus"));
        QCOMPARE(tags.Num(QStringLiteral("IFD0:Model")), QStringLiteral("OM-2n"));
        QCOMPARE(tags.Print(QStringLiteral("ExifIFD:ExposureTime")), QStringLiteral("1/125"));
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:FNumber")), QStringLiteral("8"));
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:FocalLength")), QStringLiteral("50"));
        QCOMPARE(tags.Print(QStringLiteral("ExifIFD:ExposureCompensation")), QStringLiteral("-2/3"));
        // Bit 0 of the EXIF Flash value says whether the flash fired; 0 matches the "no" typed on
        // the page.
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:Flash")).toInt() & 1, 0);
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:DateTimeOriginal")), QStringLiteral("2024:05:01 21:05:00"));
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:LensModel")), QStringLiteral("Zuiko 50mm f/1.8"));
        QCOMPARE(tags.Num(QStringLiteral("IFD0:ImageDescription")), QStringLiteral("Bridge"));
        // ISO comes from the typed exposure index 800, not from the stock's box speed 400.
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:ISO")), QStringLiteral("800"));
    }

    // Each row breaks one input and gives the single message expected for it.
    void dialogErrorsKeepItOpen_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("boxSpeed");
        QTest::addColumn<QString>("exposureIndex");
        QTest::addColumn<QString>("error");
        QTest::newRow("no model") << QString() << QString() << QString()
                                  << QStringLiteral("Error: Type the camera's model, such as OM-2n.");
        QTest::newRow("box speed") << QStringLiteral("OM-2n") << QStringLiteral("fast") << QString()
                                   << QStringLiteral("Error: Box Speed must be a whole number from 1 to 65535, not \"fast\".");
        QTest::newRow("exposure index") << QStringLiteral("OM-2n") << QString() << QStringLiteral("0")
                                        << QStringLiteral("Error: Exposure Index must be a whole number from 1 to 65535, not \"0\".");
    }

    void dialogErrorsKeepItOpen()
    {
        QFETCH(QString, model);
        QFETCH(QString, boxSpeed);
        QFETCH(QString, exposureIndex);
        QFETCH(QString, error);
        TWindowFixture f;
        bool stayedOpen = false;
        QString keptModel;
        f.Window->NewRoll()->RunDialog = [&](TNewRollDialog &Dialog) {
            // The maker and stock are always valid, so only the row's model, box speed or exposure
            // index causes the error.
            const int result = TypeRoll(Dialog, QStringLiteral("Olympus"), model, QStringLiteral("Ilford HP5"), boxSpeed,
                                        exposureIndex, 24);
            // Read straight after Create Roll: the dialog must still be visible and must not have
            // accepted.
            stayedOpen = Dialog.isVisible() && result != QDialog::Accepted;
            keptModel = Dialog.ebCameraModel->text();
            // The dialog is rejected so RunDialog returns a rejection and nothing is created.
            Dialog.reject();
            return Dialog.result();
        };
        f.NewRollAction()->trigger();
        // Exactly one message, the expected one, was shown.
        QCOMPARE(f.Prompts->Shown, QStringList{error});
        QVERIFY(stayedOpen);
        QCOMPARE(keptModel, model);
        QCOMPARE(f.FilmCount(), 0);
        // 0 means no film is selected.
        QCOMPARE(f.SelectedFilm(), 0);
    }

    void framePageErrorsAndCameraFrames()
    {
        TWindowFixture f;
        const qint64 camera = InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), 1, QStringLiteral("5"), 400,
                                         QStringLiteral("2023-04-01 10:00:00"));
        InsertFrame(f.DB, camera, 1, {{QStringLiteral("shutter_speed_text"), QStringLiteral("1/250")}});
        f.Window->NewRoll()->RunDialog = [](TNewRollDialog &Dialog) {
            return TypeRoll(Dialog, QStringLiteral("Leica"), QStringLiteral("M6"), QString(), QString(), QString(), 2);
        };
        f.NewRollAction()->trigger();
        // The new logged roll is selected, and it is not the camera film inserted above.
        const qint64 logged = f.SelectedFilm();
        QVERIFY(logged != camera && logged != 0);
        f.Window->Frames()->SelectFrameRow(0);
        // A valid value is stored first, so the rejected value that follows has something stored
        // to keep.
        f.TypeFrameValue(QStringLiteral("aperture"), QStringLiteral("5.6"));
        f.TypeFrameValue(QStringLiteral("aperture"), QStringLiteral("wide open"));
        QCOMPARE(f.Prompts->Shown.size(), 1);
        QVERIFY2(f.Prompts->Shown.first().startsWith(QStringLiteral("Error: Aperture: ")), qPrintable(f.Prompts->Shown.first()));
        QVERIFY2(f.Prompts->Shown.first().contains(QStringLiteral("wide open")), qPrintable(f.Prompts->Shown.first()));
        // The field shows what is stored again, and that is unchanged.
        QCOMPARE(f.Window->FrameEdit()->Editor(QStringLiteral("aperture"))->text(),
                 f.FrameRow(logged, 1).value(QStringLiteral("aperture_text")).toString());
        // "5.6" was stored as the rational 56/10 and the rejected "wide open" left it as it was.
        QCOMPARE(f.FrameRow(logged, 1).value(QStringLiteral("aperture_exif")).toString(), QStringLiteral("56/10"));

        // A camera's frames are not editable.
        f.Window->Films()->SelectFilmRow(f.Window->Films()->Model()->FindRow(QStringLiteral("id"), camera));
        f.Window->Frames()->SelectFrameRow(0);
        // The field key is passed as the failure message, so a field that stayed enabled is named.
        for (const halvex::TFrameEditField &field : halvex::FrameEditFields())
            QVERIFY2(!f.Window->FrameEdit()->Editor(QLatin1String(field.Key))->isEnabled(), field.Key);
        // isVisibleTo checks against the page, which works even when the window is never shown.
        QVERIFY(f.Window->findChild<QLabel *>(QStringLiteral("lbFrameEditNote"))->isVisibleTo(f.Window->FrameEdit()->Page()));
    }
};

QTEST_MAIN(TestNewRollFlow)
#include "tst_new_roll_flow.moc"
