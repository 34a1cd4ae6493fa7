// "Convert Negatives…": the window over a synthetic roll, driven as a user
// would: the strip and the preview, an exposure, the film base picked on the
// preview, the conversion, the roll switched to its positives.
#include "app/library/film_database.h"
#include "app/scans/image_roll_store.h"
#include "support/film_rows.h"
#include "support/scripted_prompts.h"
#include "support/stored_film_selection.h"
#include "support/synthetic_roll.h"
#include "support/test_env.h"
#include "ui/negatives/convert_negatives_controller.h"
#include "ui/negatives/convert_negatives_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Renders the icon at 120x80 and averages qGray over every pixel, so the exposure check below
// compares one brightness number per strip picture; std::max(1, ...) keeps an empty pixmap from
// dividing by zero and makes it read as 0.
double meanGrey(const QIcon &Icon)
{
    const QImage image = Icon.pixmap(QSize(120, 80)).toImage();
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / std::max(1, image.width() * image.height());
}

} // namespace

class TestConvertNegatives : public QObject {
    Q_OBJECT
private slots:
    // The roll is written once into FScans for the whole test object: three frames (two charts and
    // a photograph) at 360x240. Every test then reads the same files, which is why init clears the
    // Positives folder instead of rewriting the roll.
    void initTestCase()
    {
        synthetic::TRollSpec spec;
        spec.Frames = {{synthetic::TScene::Chart, 0}, {synthetic::TScene::Chart, 1}, {synthetic::TScene::Photograph, 0}};
        spec.Width = 360;
        spec.Height = 240;
        synthetic::WriteRoll(spec, FScans.path());
    }
    // Each test gets its own data directory, database connection and film of three frames, each
    // frame carrying {"sync": 1}, so stored settings from one test never reach the next.
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("convert_negatives"))));
        FFilm = InsertFilm(Db(), QStringLiteral("LOGGED"), QStringLiteral("F3"), QVariant(), QStringLiteral("1"), 200,
                           QStringLiteral("2026-05-01 10:00:00.000"));
        for (int n = 1; n <= 3; ++n)
            InsertFrame(Db(), FFilm, n, {{QStringLiteral("sync"), 1}});
        // A conversion in an earlier test leaves Positives behind, and existing positives would
        // make the next conversion ask about overwriting; removing the folder starts every test
        // with none.
        QDir(QDir(FScans.path()).filePath(QStringLiteral("Positives"))).removeRecursively();
        FSelection = std::make_unique<TStoredFilmSelection>(Db());
        FParent = std::make_unique<QWidget>();
        FAction = new QAction(FParent.get());
        FController = new TConvertNegativesController(FAction, Db(), *FSelection, FParent.get());
        // Prompts hands out the scripted FPrompts, so any message the controller would show is
        // recorded in FPrompts.Shown, where filmWithoutScansSaysSo reads it.
        FController->Prompts = [this]() -> TUserPrompts & { return FPrompts; };
        // FSwitched counts how often the controller switched the roll; a conversion with "use
        // positives" ticked must raise it exactly once.
        FController->OnRollSwitched = [this] { ++FSwitched; };
    }
    // Teardown runs roughly in reverse of init: the controller is deleted while the parent widget
    // and selection it was given still exist, and the connection is dropped before the data
    // directory.
    void cleanup()
    {
        delete FController;
        FParent.reset();
        FSelection.reset();
        FConnection.reset();
        FData.reset();
        // FPrompts and FSwitched are members that outlive each test, so they are reset here rather
        // than rebuilt.
        FPrompts.Shown.clear();
        FSwitched = 0;
    }

    void convertsTheRollAsTheUserSetsItUp()
    {
        // Pointing the film at the scan folder is what lets the action open the dialog;
        // filmWithoutScansSaysSo skips this step and gets a message instead.
        TImageRollStore(Db()).SetFolder(FFilm, FScans.path());
        FSelection->Select(FFilm);
        FAction->trigger();
        // Dialog() returns a dialog only when triggering the action opened one; it is null
        // otherwise, as in filmWithoutScansSaysSo.
        TConvertNegativesDialog *dialog = FController->Dialog();
        QVERIFY(dialog);
        auto *strip = dialog->findChild<QListWidget *>(QStringLiteral("lstNegativeRoll"));
        auto *preview = dialog->findChild<QLabel *>(QStringLiteral("imgNegativePreview"));
        auto *status = dialog->findChild<QLabel *>(QStringLiteral("lblNegativeStatus"));
        QCOMPARE(strip->count(), 3);
        QVERIFY(!preview->pixmap().isNull());
        // Before any base is picked, the status says the film base comes from the rebates; picking
        // below changes it to "Film base: picked".
        QVERIFY2(status->text().contains(QLatin1String("from the rebates")), qPrintable(status->text()));

        // An exposure on the second frame brightens its picture in the strip.
        strip->setCurrentRow(1);
        // The brightness is measured after row 1 is current and before the exposure changes, so
        // the difference comes only from the spin box.
        const double before = meanGrey(strip->item(1)->icon());
        dialog->findChild<QDoubleSpinBox *>(QStringLiteral("spFrameExposure"))->setValue(1.0);
        // A margin of 5 grey levels (out of 255) keeps rounding noise in the thumbnail from
        // passing as a brightened picture.
        QVERIFY(meanGrey(strip->item(1)->icon()) > before + 5);

        // The film base picked in the gap left of the second picture.
        dialog->findChild<QPushButton *>(QStringLiteral("btnPickBase"))->click();
        const QSize picture = preview->pixmap().size();
        // The pixmap sits centred in the label, so its top-left corner is offset by half the spare
        // room; for example a 400x300 label holding a 360x240 picture gives origin (20, 30).
        const QPoint origin((preview->width() - picture.width()) / 2, (preview->height() - picture.height()) / 2);
        // The drag runs in picture coordinates from x 1 to x 7 and from a third to two thirds of
        // the height; with a 240-pixel-high picture that is y 80 to 160.
        QTest::mousePress(preview, Qt::LeftButton, {}, origin + QPoint(1, picture.height() / 3));
        QTest::mouseRelease(preview, Qt::LeftButton, {}, origin + QPoint(7, picture.height() * 2 / 3));
        QVERIFY2(status->text().contains(QLatin1String("Film base: picked")), qPrintable(status->text()));

        // Ticking "use positives" asks the controller to switch the roll to the converted files
        // once they are written, which FSwitched counts.
        dialog->findChild<QCheckBox *>(QStringLiteral("chkUsePositives"))->setChecked(true);
        dialog->findChild<QPushButton *>(QStringLiteral("btnConvert"))->click();
        // The conversion runs without blocking the test, so QTRY polls the event loop for up to
        // 120 seconds until IsConverting turns false.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->IsConverting(), 120000);
        // All three frames must be written; on failure the status text is printed as the reason.
        QVERIFY2(dialog->Outcome().Written() == 3, qPrintable(status->text()));
        QCOMPARE(FSwitched, 1);
        QSqlQuery stored(Db());
        // negative_settings keeps one row per film, joined to films so the roll's stored file
        // order can be read in the same query.
        QVERIFY(stored.exec(QStringLiteral("SELECT n.settings, n.roll_base, f.image_file_order FROM negative_settings n "
                                           "JOIN films f ON f.id = n.film_id WHERE n.film_id = %1").arg(FFilm)));
        QVERIFY(stored.next());
        // The settings JSON must name frame_02.dng as the image the base was picked on, and give
        // that file the value 1, as the exposure spin box was set on row 1.
        QVERIFY(stored.value(0).toString().contains(QLatin1String("\"base\":{\"image\":\"frame_02.dng\"")));
        QVERIFY(stored.value(0).toString().contains(QLatin1String("\"frame_02.dng\":1")));
        QVERIFY(!stored.value(1).isNull());
        // After the switch the film's file order lists the .tif positives, separated by '|', in
        // frame order.
        QCOMPARE(stored.value(2).toString(), QStringLiteral("frame_01.tif|frame_02.tif|frame_03.tif"));

        // Converting again asks before replacing; "No" writes nothing.
        QStringList asked;
        // The overwrite question is replaced by a lambda that records which files already exist
        // and answers "No".
        dialog->AskOverwrite = [&](const QStringList &Existing) {
            asked = Existing;
            return false;
        };
        // The first positive's modification time is kept, so an unchanged time afterwards shows
        // the second click rewrote nothing.
        const QDateTime written = QFileInfo(QDir(FScans.path()).filePath(QStringLiteral("Positives/frame_01.tif"))).lastModified();
        dialog->findChild<QPushButton *>(QStringLiteral("btnConvert"))->click();
        // Answering "No" returns before any conversion starts, so IsConverting is false right
        // after the click without waiting.
        QVERIFY(!dialog->IsConverting());
        QCOMPARE(asked.size(), 3);
        QCOMPARE(QFileInfo(QDir(FScans.path()).filePath(QStringLiteral("Positives/frame_01.tif"))).lastModified(), written);
    }

    // The film has frames but no scan folder was set, so triggering must show exactly one message
    // and open no dialog.
    void filmWithoutScansSaysSo()
    {
        FSelection->Select(FFilm);
        FAction->trigger();
        QVERIFY(!FController->Dialog());
        QCOMPARE(FPrompts.Shown.size(), 1);
        QVERIFY2(FPrompts.Shown.first().contains(QLatin1String("The film has no scans")), qPrintable(FPrompts.Shown.first()));
    }

private:
    QSqlDatabase Db() { return FConnection->db(); }

    // The temporary directory lives as long as the test object, so the roll written in
    // initTestCase is shared by every test.
    QTemporaryDir FScans;
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    std::unique_ptr<TStoredFilmSelection> FSelection;
    std::unique_ptr<QWidget> FParent;
    QAction *FAction = nullptr;
    TConvertNegativesController *FController = nullptr;
    TScriptedPrompts FPrompts;
    qint64 FFilm = 0;
    int FSwitched = 0;
};

QTEST_MAIN(TestConvertNegatives)
#include "tst_convert_negatives.moc"
