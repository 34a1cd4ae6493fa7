// The image roll against a small host that owns the widgets it drives and
// answers for the film and frame side from a test library.
#include "images/image_fixtures.h"

#include "app/library/film_database.h"
#include "app/scans/image_roll_store.h"
#include "images/exif_metadata.h"
#include "images/image_manager.h"
#include "support/film_rows.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/scans/frame_mismatch_form.h"
#include "ui/scans/image_roll_controller.h"
#include "ui/controls/scroll_list_box.h"
#include "ui/ui_test_helpers.h"

#include <QtTest>
#include <QtWidgets>

using namespace imagefixtures;

namespace {

// Stands in for the main window: the widgets and the film/frame side.
class TRollHost : public QWidget, public TImageRollFilmSide {
public:
    // Builds every widget and action the controller drives before the controller is created in
    // init, so the controller's constructor finds all of them in W. Widgets added to a layout
    // become children of the host and are deleted with it.
    explicit TRollHost(QSqlDatabase db) : FDb(db)
    {
        resize(700, 500);
        auto *layout = new QHBoxLayout(this);
        W.lbFrameRoll = new TScrollListBox;
        W.lbFrameRoll->setFixedWidth(175);
        W.imgPreview = new QLabel;
        W.imgPreview->setMinimumSize(300, 300);
        // Made a child of the preview label so it sits over the preview; the tests read its
        // visibility to tell whether any tile is selected.
        W.imgNoImageSelected = new QLabel(W.imgPreview);
        W.layout_Transformations = new QWidget;
        auto *tools = new QHBoxLayout(W.layout_Transformations);
        W.bbRotateImageCCW = new QToolButton;
        W.bbRotateImageCW = new QToolButton;
        W.layout_ApplyTransformations = new QWidget;
        auto *apply = new QHBoxLayout(W.layout_ApplyTransformations);
        W.bbApplyTransformations = new QToolButton;
        W.bbCancelTransformations = new QToolButton;
        apply->addWidget(W.bbApplyTransformations);
        apply->addWidget(W.bbCancelTransformations);
        tools->addWidget(W.bbRotateImageCCW);
        tools->addWidget(W.bbRotateImageCW);
        tools->addWidget(W.layout_ApplyTransformations);
        layout->addWidget(W.lbFrameRoll);
        layout->addWidget(W.imgPreview, 1);
        layout->addWidget(W.layout_Transformations);
        // Iterates over the addresses of the W fields so that each listed action field gets its
        // own QAction. Each action is parented to the host, which owns and deletes them.
        for (QAction **action :
             {&W.actLoadImages, &W.actMoveImageToTop, &W.actMoveImageUp, &W.actMoveImageDown, &W.actMoveImageToBottom,
              &W.actSortImagesByFilename, &W.actSortImagesByFileDate, &W.actExcludeImages,
              &W.actCopyMetadataAcrossImages, &W.actEmbedImageMetadata, &W.actReverseImageOrder,
              &W.actStartAtFrame})
            *action = new QAction(this);
        // The roll's context menu is owned by the host as well; loadImages checks that the roll
        // switches to a custom context menu policy once loaded.
        W.popupMenu_FrameRoll = new QMenu(this);
        W.layoutMismatchBar = new QWidget;
        auto *bar = new QHBoxLayout(W.layoutMismatchBar);
        W.lbMismatchBar = new QLabel;
        W.bbResolveMismatch = new QToolButton;
        bar->addWidget(W.lbMismatchBar);
        bar->addWidget(W.bbResolveMismatch);
        layout->addWidget(W.layoutMismatchBar);
        W.lbPairedFrame = new QLabel;
        layout->addWidget(W.lbPairedFrame);
    }

    // Zero means no film is selected. MakeFilm sets this to the first film it creates, and some
    // tests switch it by hand before calling FilmSelected.
    qint64 SelectedFilmID() const override { return Film; }
    QList<qint32> IncludedFrameIDs() const override
    {
        // Reads the store on every call, so a frame excluded through SetFrameIncluded shows up at
        // once. With no film it returns an empty list without touching the database.
        return Film ? TImageRollStore(FDb).IncludedFrameIDs(Film) : QList<qint32>();
    }
    // Set by MakeFilm from the first film's frame count only; later films do not change it.
    int FrameRowCount() const override { return FrameRows; }
    // Records each requested row instead of selecting anything, so tests can compare the first or
    // last row the controller asked for.
    void SelectFrameRow(int Row) override { SelectedFrameRows << Row; }
    void FilmDataChanged() override { ++FilmRefreshes; }
    // The window's rule, reduced to what the roll relies on.
    void RequireReEmbed() override
    {
        ++ReEmbedRequests;
        TImageRollStore(FDb).RequireReEmbed(Film);
    }
    // Records the row the window should keep after reloading; SetAllFramesIncluded passes -1.
    void ReloadFrames(int KeepRow) override { ReloadedRows << KeepRow; }

    // Public so init can hand the same widget set to the controller and the tests can reach every
    // widget directly.
    TImageRollWidgets W;
    qint64 Film = 0;
    int FrameRows = 0;
    QList<int> SelectedFrameRows;
    QList<int> ReloadedRows;
    int FilmRefreshes = 0;
    int ReEmbedRequests = 0;

private:
    // The test's connection; it must outlive the host, which is why cleanup resets the host before
    // the connection.
    QSqlDatabase FDb;
};

// Tile texts in display order, used to compare the roll's order against the stored file order.
QStringList TileNames(TScrollListBox *roll)
{
    QStringList names;
    for (int i = 0; i < roll->count(); ++i)
        names << roll->item(i)->text();
    return names;
}

// What each tile says it receives: "a.jpg 1 1/125 f/2", "e.jpg -" (not
// embedded), with "[Frame 3: no scan]" before a tile that follows a gap.
QStringList TileLabels(TScrollListBox *roll)
{
    // Builds the label in the same shape as the existing examples. A tile with an empty exposure
    // line still ends in a space, as in "s3.jpg 1 ".
    QStringList labels;
    for (int i = 0; i < roll->count(); ++i) {
        const QListWidgetItem *item = roll->item(i);
        QString label;
        const QString gap = item->data(TImageRollController::kNoScanRole).toString();
        // Only a tile that follows an excluded frame carries gap text, so most labels have no
        // bracket part.
        if (!gap.isEmpty())
            label = QLatin1Char('[') + gap + QStringLiteral("] ");
        label += item->text() + QLatin1Char(' ');
        // A tile flagged as not embedded shows only "-"; its frame number and exposure roles are
        // skipped entirely.
        if (item->data(TImageRollController::kNotEmbeddedRole).toBool())
            label += QLatin1Char('-');
        else
            label += item->data(TImageRollController::kFrameNumberRole).toString() + QLatin1Char(' ') +
                     item->data(TImageRollController::kExposureLineRole).toString();
        labels << label;
    }
    return labels;
}

// Clears first so exactly one tile ends up selected; the selection change is what drives the
// controller to pair, preview and select a frame row.
void SelectTile(TScrollListBox *roll, int Index)
{
    roll->clearSelection();
    roll->item(Index)->setSelected(true);
}

} // namespace

class TestImageRollController : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh data directory, a temporary scan directory and its own database
    // connection under a unique name, so no state carries over. The order matters: the host needs
    // the database, and the controller needs the host's widgets, the host as film side, the image
    // manager, the database and the scripted prompts.
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FScans = std::make_unique<QTemporaryDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("roll"))));
        FImages = std::make_unique<TImageManager>();
        FHost = std::make_unique<TRollHost>(Db());
        FController = std::make_unique<TImageRollController>(FHost->W, *FHost, *FImages, Db(), FPrompts);
        // Replaces the folder dialog. It records the folder each choice starts from and hands out
        // queued folders in order. Once the queue is empty it returns an empty string, which the
        // load treats as no choice.
        FController->FolderChooser = [this](const QString &initial) {
            FChooserStarts << initial;
            return FFolders.isEmpty() ? QString() : FFolders.takeFirst();
        };
        // Replaces the mismatch question. It records each frame/image count pair and answers false
        // once the scripted answers run out.
        FController->MismatchChooser = [this](int frames, int images) {
            FMismatches << QPair<int, int>(frames, images);
            return FMismatchAnswers.isEmpty() ? false : FMismatchAnswers.takeFirst();
        };
        // Shown so that isVisible checks mean something; isVisible is false for widgets whose
        // window was never shown.
        FHost->show();
    }
    void cleanup()
    {
        // Waits for background image work and then delivers queued events, so no thumbnail or
        // preview result arrives after the controller is destroyed.
        FImages->WaitForIdle();
        QCoreApplication::processEvents();
        // Resets in dependency order: the controller before the widgets and image manager it uses,
        // and those before the connection and directories.
        FController.reset();
        FHost.reset();
        FImages.reset();
        FConnection.reset();
        FScans.reset();
        FData.reset();
        // Scripted answers and queues are reset so the next test starts with none.
        FPrompts = TScriptedPrompts();
        FFolders.clear();
        FChooserStarts.clear();
        FMismatches.clear();
        FMismatchAnswers.clear();
    }

    // Only the folder's own scans, paired by position; stored with the film,
    // which needs embedding again; pictures and preview fill in.
    void loadImages()
    {
        // Embedded on purpose: loading a folder must clear the embedded state, which is checked
        // below.
        const qint64 film = MakeFilm(2, true);
        // "._a.tif" and "sub/c.tif" are files the load must skip, leaving only a.tif and b.jpg as
        // tiles.
        const QString folder = Folder(QStringLiteral("roll"), {"a.tif", "b.jpg", "._a.tif", "sub/c.tif"});
        FFolders << folder;
        // Triggering the action runs the folder chooser once and takes the queued folder.
        FHost->W.actLoadImages->trigger();

        TScrollListBox *roll = FHost->W.lbFrameRoll;
        QCOMPARE(TileNames(roll), QStringList({"a.tif", "b.jpg"}));
        QVERIFY(FMismatches.isEmpty());
        QCOMPARE(FController->ImageRollDir(), folder);
        const TImageRollStore::TFilmImageRoll stored = TImageRollStore(Db()).Read(film);
        QCOMPARE(stored.Folder, folder);
        QCOMPARE(stored.FileOrder, QStringLiteral("a.tif|b.jpg"));
        QVERIFY(!stored.Embedded);
        QVERIFY(FHost->W.actEmbedImageMetadata->isEnabled());
        QVERIFY(roll->item(0)->isSelected());
        // Selecting the first tile after the load asks the window for the first frame row, row 0.
        QCOMPARE(FHost->SelectedFrameRows.value(0), 0);
        QVERIFY(!FHost->W.actMoveImageUp->isEnabled());
        QVERIFY(FHost->W.actMoveImageDown->isEnabled());
        QCOMPARE(roll->contextMenuPolicy(), Qt::CustomContextMenu);

        // QTRY because thumbnails and the preview load asynchronously through the image manager.
        QTRY_VERIFY(!roll->item(1)->data(Qt::DecorationRole).value<QPixmap>().isNull());
        QTRY_VERIFY(FHost->W.imgPreview->pixmap().width() > 0);
        QTRY_VERIFY(FHost->W.layout_Transformations->isEnabled());
        QVERIFY(FHost->W.imgNoImageSelected->isHidden());

        // The second image shows the second included frame.
        roll->item(0)->setSelected(false);
        roll->item(1)->setSelected(true);
        QCOMPARE(FHost->SelectedFrameRows.last(), 1);
        QCOMPARE(roll->item(1)->data(TImageRollController::kPathRole).toString(), folder + "/b.jpg");
    }

    // A cut JPEG still shows what it holds; random bytes get the tile's
    // "unreadable" mark, and the preview clears and says why instead of
    // keeping the scan shown before.
    void unreadableScan()
    {
        // Two frames against the two scans in the folder, so no mismatch is involved here.
        MakeFilm(2, false);
        const QString folder = Folder(QStringLiteral("spoilt"), {"7.jpg"}, QSize(200, 150));
        QFile garbage(folder + QStringLiteral("/8.jpg"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // Fills the second file with 4096 bytes from a fixed formula, so the test expects the
        // loader to fail on it.
        for (int i = 0; i < 4096; ++i)
            garbage.putChar(char((i * 7919 + 13) % 251));
        garbage.close();
        FFolders << folder;
        FHost->W.actLoadImages->trigger();
        TScrollListBox *roll = FHost->W.lbFrameRoll;
        QCOMPARE(roll->count(), 2);
        // Waits for the first tile's preview, so there is a shown picture that selecting the bad
        // tile must clear.
        QTRY_VERIFY(FHost->W.imgPreview->pixmap().width() > 0); // scan 7
        // The thumbnail error is set asynchronously, and the tile's tooltip names the failing
        // file.
        QTRY_VERIFY(!roll->item(1)->data(TImageRollController::kThumbnailErrorRole).toString().isEmpty());
        QVERIFY(roll->item(1)->toolTip().contains(QStringLiteral("8.jpg")));

        SelectTile(roll, 1);
        // The picture is gone right after the selection change, before the error text arrives;
        // hence a plain check followed by QTRY.
        QVERIFY(FHost->W.imgPreview->pixmap().isNull());
        QTRY_VERIFY(FHost->W.imgPreview->text().startsWith(QStringLiteral("This scan is unreadable.")));
        QVERIFY(FHost->W.imgPreview->text().contains(QStringLiteral("8.jpg")));
        // Drains all background work and events to prove that no late result brings the old scan
        // back.
        FImages->WaitForIdle();
        QCoreApplication::processEvents();
        QVERIFY(FHost->W.imgPreview->pixmap().isNull());
        QVERIFY(FController->PreviewImage().isNull());

        // The mark is painted where the picture would be.
        const QImage tile = roll->viewport()->grab(roll->visualItemRect(roll->item(1))).toImage();
        bool tinted = false;
        for (int y = 0; y < tile.height() && !tinted; ++y)
            for (int x = 0; x < tile.width() && !tinted; ++x)
                tinted = tile.pixelColor(x, y) == QColor(0xFB, 0xE9, 0xE7);
        QVERIFY(tinted);

        // Returning to a readable scan must restore a picture and clear the error text.
        SelectTile(roll, 0);
        QTRY_VERIFY(FHost->W.imgPreview->pixmap().width() > 0);
        QVERIFY(FHost->W.imgPreview->text().isEmpty());
    }

    void folderWithoutImages()
    {
        // The first queued folder holds only a text file. The second folder is queued but must
        // never be requested, because the load loop stops after the information message.
        MakeFilm(2, false);
        FFolders << Folder(QStringLiteral("empty"), {"notes.txt"}) << Folder(QStringLiteral("never"), {"a.tif"});
        FHost->W.actLoadImages->trigger();
        QCOMPARE(FPrompts.Shown, QStringList({"Information: No image files were found in this folder. Please "
                                              "choose another folder."}));
        QCOMPARE(FHost->W.lbFrameRoll->count(), 0);
        QCOMPARE(FChooserStarts.size(), 1); // the loop ends after the message
        QVERIFY(FHost->W.imgNoImageSelected->isVisible());
    }

    // 37 images against 36 frames: loading asks nothing, all 37 tiles come
    // and the bar above the roll says what will happen.
    void mismatch()
    {
        // 36 frames against 37 scans: the counts differ by one extra image.
        const qint64 film = MakeFilm(36, false);
        QStringList names;
        for (int i = 1; i <= 37; ++i)
            names << QStringLiteral("scan%1.jpg").arg(i);
        const QString folder = Folder(QStringLiteral("roll37"), names, QSize(40, 30));
        FFolders << folder;
        FHost->W.actLoadImages->trigger();
        // The mismatch chooser is never consulted during a load; the folder is stored anyway and
        // the bar takes over.
        QVERIFY(FMismatches.isEmpty());
        QCOMPARE(FChooserStarts.size(), 1);
        QCOMPARE(FHost->W.lbFrameRoll->count(), 37);
        QCOMPARE(TImageRollStore(Db()).Read(film).Folder, folder);
        QVERIFY(FHost->W.layoutMismatchBar->isVisible());
        QCOMPARE(FHost->W.bbResolveMismatch->text(), QStringLiteral("Exclude Extra Images"));
    }

    // Clearing MismatchChooser makes the controller show the real mismatch form modally. The timer
    // polls every 20 ms for that form, reads its labels and clicks "choose another folder", which
    // ends the modal loop.
    void mismatchWindow()
    {
        MakeFilm(36, false);
        FController->MismatchChooser = nullptr;
        QPointer<TFrameMismatchForm> seen;
        QString numFrames, numImages, header;
        auto *timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, this, [&] {
            if (auto *form = qobject_cast<TFrameMismatchForm *>(QApplication::activeModalWidget())) {
                timer->stop();
                seen = form;
                numFrames = form->lbNumFrames->text();
                numImages = form->lbNumImages->text();
                header = form->lbContinueAsIsHeader->text();
                form->bbChooseAnotherImageFolder->click();
            }
        });
        timer->start();
        bool chooseAnother = false;
        // 35 images against 36 frames: the form reports both counts, and the click yields false
        // with chooseAnother set.
        QVERIFY(!FController->CheckFrameImageCount(35, chooseAnother));
        QVERIFY(chooseAnother);
        QCOMPARE(numFrames, QStringLiteral("36"));
        QCOMPARE(numImages, QStringLiteral("35"));
        QCOMPARE(header, QStringLiteral("Select data to sync"));
        // Matching counts return true. The timer has already stopped, so a form shown here would
        // block the test; the call passing shows that no form is shown.
        QVERIFY(FController->CheckFrameImageCount(36, chooseAnother));
        // Deleted before the locals captured by reference go out of scope.
        delete timer;
    }

    // Moving tiles 2 and 4 to the top gives 2, 4, 1, 3, 5; the first tile
    // cannot move up; the order is stored.
    void moves()
    {
        // Five frames and five scans: a plain one-to-one pairing.
        const qint64 film = MakeFilm(5, false);
        FFolders << Folder(QStringLiteral("five"), {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"});
        FHost->W.actLoadImages->trigger();
        TScrollListBox *roll = FHost->W.lbFrameRoll;
        QVERIFY(!FHost->W.actMoveImageUp->isEnabled());
        // Called on the list box directly; with the first tile selected, nothing can move up.
        roll->MoveSelectedUp(); // first tile selected: nothing moves
        QCOMPARE(TileNames(roll), QStringList({"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"}));

        // Selects 2.jpg and 4.jpg, leaving 1.jpg, 3.jpg and 5.jpg in place.
        roll->clearSelection();
        roll->item(1)->setSelected(true);
        roll->item(3)->setSelected(true);
        QVERIFY(FHost->W.actCopyMetadataAcrossImages->isEnabled());
        // Moving to the top keeps the relative order of the selected tiles and stores the new
        // order immediately.
        FHost->W.actMoveImageToTop->trigger();
        QCOMPARE(TileNames(roll), QStringList({"2.jpg", "4.jpg", "1.jpg", "3.jpg", "5.jpg"}));
        QCOMPARE(TImageRollStore(Db()).Read(film).FileOrder, QStringLiteral("2.jpg|4.jpg|1.jpg|3.jpg|5.jpg"));
        // The moved tiles are now at the top, so "to top" is disabled while "to bottom" is still
        // allowed.
        QVERIFY(!FHost->W.actMoveImageToTop->isEnabled());
        QVERIFY(FHost->W.actMoveImageToBottom->isEnabled());
    }

    // Order and folder come back when the film is selected again; the embed
    // action follows the film's embedded state.
    void restoredOnFilmSelection()
    {
        // Two films of three frames; the first one is selected before loading.
        const qint64 film = MakeFilm(3, false);
        const qint64 other = MakeFilm(3, false);
        FHost->Film = film;
        FFolders << Folder(QStringLiteral("three"), {"a.jpg", "b.jpg", "c.jpg"});
        FHost->W.actLoadImages->trigger();
        TScrollListBox *roll = FHost->W.lbFrameRoll;
        roll->clearSelection();
        roll->item(2)->setSelected(true);
        // Moves c.jpg to the top, storing c, a, b for the first film.
        FHost->W.actMoveImageToTop->trigger();

        // The other film has no stored roll, so selecting it empties the roll and disables
        // embedding.
        FHost->Film = other;
        FController->FilmSelected();
        QCOMPARE(roll->count(), 0);
        QVERIFY(!FHost->W.actEmbedImageMetadata->isEnabled());

        QSqlQuery query(Db());
        // Setting sync_date marks the first film as embedded, which the embed action must reflect
        // once the film is selected again.
        QVERIFY(query.exec(QStringLiteral("UPDATE films SET sync_date='2023-04-05 10:00:00' WHERE id=%1").arg(film)));
        FHost->Film = film;
        FController->FilmSelected();
        QCOMPARE(TileNames(roll), QStringList({"c.jpg", "a.jpg", "b.jpg"}));
        QVERIFY(!FHost->W.actEmbedImageMetadata->isEnabled()); // embedded already

        // A vanished file drops out silently; a vanished folder gives an empty roll.
        QVERIFY(QFile::remove(FController->ImageRollDir() + "/a.jpg"));
        FController->FilmSelected();
        QCOMPARE(TileNames(roll), QStringList({"c.jpg", "b.jpg"}));
        // A missing folder yields an empty roll, and no prompt is shown for either case.
        QVERIFY(QDir(FController->ImageRollDir()).removeRecursively());
        FController->FilmSelected();
        QCOMPARE(roll->count(), 0);
        QVERIFY(FPrompts.Shown.isEmpty());
    }

    void sortByFileName()
    {
        // The folder and order are written straight through the store, so FilmSelected alone must
        // rebuild the roll without a load.
        const qint64 film = MakeFilm(3, true);
        const QString folder = Folder(QStringLiteral("sort"), {"scan10.tif", "scan2.tif", "scan1.jpg"});
        TImageRollStore store(Db());
        store.SetFolder(film, folder);
        store.StoreImageOrder(film, QStringLiteral("scan10.tif|scan2.tif|scan1.jpg"));
        FController->FilmSelected();
        QCOMPARE(TileNames(FHost->W.lbFrameRoll), QStringList({"scan10.tif", "scan2.tif", "scan1.jpg"}));
        // Sorting compares digit runs by value, so scan2 comes before scan10; the sorted order is
        // stored.
        FHost->W.actSortImagesByFilename->trigger();
        QCOMPARE(TileNames(FHost->W.lbFrameRoll), QStringList({"scan1.jpg", "scan2.tif", "scan10.tif"}));
        QCOMPARE(store.Read(film).FileOrder, QStringLiteral("scan1.jpg|scan2.tif|scan10.tif"));
        QVERIFY(store.Read(film).Embedded); // sorting keeps the embedded state
    }

    // "No" keeps the tiles; excluding every tile forgets folder and order.
    void excludeImages()
    {
        const qint64 film = MakeFilm(3, false);
        const QString folder = Folder(QStringLiteral("ex"), {"a.jpg", "b.jpg", "c.jpg"});
        FFolders << folder;
        FHost->W.actLoadImages->trigger();
        TScrollListBox *roll = FHost->W.lbFrameRoll;

        // After the load only the first tile is selected, so that is the tile the question is
        // about.
        FPrompts.ButtonAnswers << 1; // No
        FHost->W.actExcludeImages->trigger();
        QCOMPARE(roll->count(), 3);
        QVERIFY(FPrompts.Shown.last().startsWith(
            QStringLiteral("Confirmation? Are you sure you want to exclude selected image from synchronization?")));

        // Adds b.jpg to the selection, which already holds a.jpg.
        roll->item(1)->setSelected(true); // a.jpg and b.jpg
        FPrompts.ButtonAnswers << 0;
        // Answering "Do not show again" means later exclusions ask nothing.
        FPrompts.DoNotShowAgainAnswer = true;
        FHost->W.actExcludeImages->trigger();
        QCOMPARE(TileNames(roll), QStringList({"c.jpg"}));
        QCOMPARE(TImageRollStore(Db()).Read(film).FileOrder, QStringLiteral("c.jpg"));
        // Exclusion changes only the stored order, never the files on disk.
        QVERIFY(QFileInfo::exists(folder + "/a.jpg")); // files are never touched
        // After excluding, the action stays disabled until tiles are selected again.
        QVERIFY(!FHost->W.actExcludeImages->isEnabled());

        // The prompt count taken here proves that the final exclusion shows no question.
        const int asked = int(FPrompts.Shown.size());
        roll->selectAll();
        FHost->W.actExcludeImages->trigger(); // no question any more
        QCOMPARE(FPrompts.Shown.size(), asked);
        QCOMPARE(roll->count(), 0);
        QSqlQuery query(Db());
        // Reads the films table directly: excluding every tile leaves sync_folder NULL and an
        // empty order string.
        QVERIFY(query.exec(
            QStringLiteral("SELECT sync_folder IS NULL, image_file_order FROM films WHERE id=%1").arg(film)));
        QVERIFY(query.next());
        QVERIFY(query.value(0).toBool());
        QCOMPARE(query.value(1).toString(), QString());
        FController->FilmSelected();
        QCOMPARE(roll->count(), 0);
    }

    // Excluding a frame writes it, asks the window to read the frames again
    // and shifts the pairing of every later image.
    void frameInclusion()
    {
        // Embedded on purpose, so the test can see that frame inclusion changes clear it.
        const qint64 film = MakeFilm(4, true);
        const QList<qint32> before = FHost->IncludedFrameIDs();
        // Excludes the second included frame and asks the window to keep row 1, which the host
        // records.
        FController->SetFrameIncluded(before.at(1), false, 1);
        QCOMPARE(FHost->ReloadedRows, QList<int>({1}));
        QCOMPARE(FHost->IncludedFrameIDs(), QList<qint32>({before.at(0), before.at(2), before.at(3)}));
        QVERIFY(!TImageRollStore(Db()).Read(film).Embedded);
        // Excluding all frames leaves none included and asks for a reload with -1.
        FController->SetAllFramesIncluded(false);
        QVERIFY(FHost->IncludedFrameIDs().isEmpty());
        QCOMPARE(FHost->ReloadedRows.last(), -1);
        // Each of the two inclusion changes asked for a re-embed once.
        QCOMPARE(FHost->ReEmbedRequests, 2);
    }

    // Four quarter turns come back upright; Apply writes the orientation
    // only, and the tile and preview are built again from the file.
    // Every tile names the frame it receives; an excluded frame is a gap; an
    // excluded image moves the labels of every tile after it up by one frame,
    // and the bar goes once the counts match.
    void tileLabelsFollowExclusion()
    {
        // Exposure text is derived from the frame number: the shutter is "1/" followed by the
        // number times 125, and the aperture is "f/" followed by the number plus one. Frame 3 is
        // excluded from sync. The five scans pair with frames 1, 2, 4 and 5, so c.jpg gets frame 4
        // as "1/500 f/5" and e.jpg has no frame.
        const qint64 film = MakeFilm(5, false);
        QSqlQuery query(Db());
        QVERIFY(query.exec(QStringLiteral("UPDATE frames SET shutter_speed_text='1/' || (frame_number * 125), "
                                          "aperture_text='f/' || (frame_number + 1), sync=(frame_number<>3) "
                                          "WHERE film_id=%1")
                               .arg(film)));
        FFolders << Folder(QStringLiteral("labels"), {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
        FHost->W.actLoadImages->trigger();
        TScrollListBox *roll = FHost->W.lbFrameRoll;
        QCOMPARE(TileLabels(roll), QStringList({"a.jpg 1 1/125 f/2", "b.jpg 2 1/250 f/3",
                                                "[Frame 3: no scan] c.jpg 4 1/500 f/5", "d.jpg 5 1/625 f/6",
                                                "e.jpg -"}));
        QVERIFY(FHost->W.layoutMismatchBar->isVisible());
        // Five images against four included frames, so the bar offers to exclude the extra image.
        QCOMPARE(FHost->W.lbMismatchBar->text(),
                 QStringLiteral("5 images for 4 included frames: the last image will not be embedded."));
        QCOMPARE(FHost->W.bbResolveMismatch->text(), QStringLiteral("Exclude Extra Images"));
        // The gap makes its tile taller, so the roll shows it.
        QVERIFY(roll->item(2)->sizeHint().height() > roll->item(1)->sizeHint().height());

        // Selecting a tile shows its frame: grid row of frame 4 is 2 (included first).
        SelectTile(roll, 2);
        QCOMPARE(FHost->SelectedFrameRows.last(), 2);
        QCOMPARE(FHost->W.lbPairedFrame->text(), QStringLiteral("Frame 4"));
        SelectTile(roll, 4);
        QCOMPARE(FHost->W.lbPairedFrame->text(), QStringLiteral("Not embedded"));
        // The grid's frame 5 (row 3) selects the tile that receives it.
        FController->SelectImageForFrameRow(3, true);
        QCOMPARE(roll->selectedItems().value(0)->text(), QStringLiteral("d.jpg"));

        // After excluding b.jpg, every later tile moves up one frame: c.jpg takes frame 2, d.jpg
        // frame 4 after the gap, and e.jpg frame 5. With four images against four frames, the bar
        // hides.
        SelectTile(roll, 1); // b.jpg was a bad scan
        FPrompts.ButtonAnswers << 0;
        FHost->W.actExcludeImages->trigger();
        QCOMPARE(TileLabels(roll), QStringList({"a.jpg 1 1/125 f/2", "c.jpg 2 1/250 f/3",
                                                "[Frame 3: no scan] d.jpg 4 1/500 f/5", "e.jpg 5 1/625 f/6"}));
        QVERIFY(FHost->W.layoutMismatchBar->isHidden());
        // Four tiles are paired, and none is paired with frame ID 0.
        QCOMPARE(FController->Pairing().FrameIDs().size(), 4);
        QVERIFY(!FController->Pairing().FrameIDs().contains(0));

        // Including frame 3 again: the tiles move down a frame, the last has none.
        FController->SetFrameIncluded(FController->Pairing().Frames.at(2).ID, true, 0);
        QCOMPARE(TileLabels(roll), QStringList({"a.jpg 1 1/125 f/2", "c.jpg 2 1/250 f/3", "d.jpg 3 1/375 f/4",
                                                "e.jpg 4 1/500 f/5"}));
        // Now four images against five included frames; the button switches to excluding frames
        // without a scan.
        QCOMPARE(FHost->W.lbMismatchBar->text(),
                 QStringLiteral("4 images for 5 included frames: the last frame gets no scan."));
        QCOMPARE(FHost->W.bbResolveMismatch->text(), QStringLiteral("Exclude Frames Without Scan"));
        // Clicking excludes the unscanned fifth frame, leaving four included frames and hiding the
        // bar.
        FHost->W.bbResolveMismatch->click();
        QCOMPARE(TImageRollStore(Db()).IncludedFrameIDs(film).size(), 4);
        QVERIFY(FHost->W.layoutMismatchBar->isHidden());
    }

    // A lab numbered the roll backwards and scanned two blank frames first:
    // "Reverse Order" and "Start at Frame..." pair it, the film keeps both.
    void reverseAndStartFrameSurviveReselection()
    {
        // Three frames against five scans; the second film is used later to test reselection.
        const qint64 film = MakeFilm(3, true);
        const qint64 other = MakeFilm(2, false);
        FFolders << Folder(QStringLiteral("backwards"), {"s1.jpg", "s2.jpg", "s3.jpg", "s4.jpg", "s5.jpg"});
        FHost->W.actLoadImages->trigger();
        TScrollListBox *roll = FHost->W.lbFrameRoll;
        QVERIFY(FHost->W.actReverseImageOrder->isEnabled());
        QVERIFY(FHost->W.actStartAtFrame->isEnabled());
        QSqlQuery query(Db());
        // Marks the film embedded again after the load, so the reversal's effect on the embedded
        // state is visible.
        QVERIFY(query.exec(QStringLiteral("UPDATE films SET sync_date='2023-04-05 10:00:00' WHERE id=%1").arg(film)));

        // Reversing stores the new order and clears the embedded state, just as a move does.
        FHost->W.actReverseImageOrder->trigger();
        QCOMPARE(TileNames(roll), QStringList({"s5.jpg", "s4.jpg", "s3.jpg", "s2.jpg", "s1.jpg"}));
        QCOMPARE(TImageRollStore(Db()).Read(film).FileOrder, QStringLiteral("s5.jpg|s4.jpg|s3.jpg|s2.jpg|s1.jpg"));
        QVERIFY(!TImageRollStore(Db()).Read(film).Embedded); // saved like a move

        QList<QList<int>> asked;
        // The chooser is given the current start frame and the allowed range; it answers -1 here.
        FController->FrameNumberChooser = [&asked](int current, int min, int max) -> std::optional<int> {
            asked << QList<int>{current, min, max};
            return -1;
        };
        // With the start at -1, s5 and s4 receive frames -1 and 0, which do not exist and show
        // "-". s3 then takes frame 1. No exposure data was set, so the exposure part is empty.
        FHost->W.actStartAtFrame->trigger();
        QCOMPARE(asked, (QList<QList<int>>{{1, -8, 3}}));
        const QStringList paired{"s5.jpg -", "s4.jpg -", "s3.jpg 1 ", "s2.jpg 2 ", "s1.jpg 3 "};
        QCOMPARE(TileLabels(roll), paired);
        QVERIFY(FHost->W.layoutMismatchBar->isHidden()); // blank frames are meant
        // The start frame is stored with the film, so the selection round trip below restores the
        // same pairing.
        QCOMPARE(TImageRollStore(Db()).Read(film).StartFrame, std::optional<int>(-1));

        FHost->Film = other;
        FController->FilmSelected();
        QCOMPARE(roll->count(), 0);
        FHost->Film = film;
        FController->FilmSelected();
        QCOMPARE(TileLabels(roll), paired);
        // The second chooser records the current value it is given; returning nullopt leaves the
        // start frame and the pairing unchanged.
        FController->FrameNumberChooser = [&asked](int current, int, int) -> std::optional<int> {
            asked << QList<int>{current};
            return std::nullopt; // cancelled
        };
        FHost->W.actStartAtFrame->trigger();
        QCOMPARE(asked.last(), QList<int>({-1}));
        QCOMPARE(TileLabels(roll), paired);

        // Reversed again, the start frame stays: the blank frames are now s1 and s2.
        FHost->W.actReverseImageOrder->trigger();
        QCOMPARE(TileLabels(roll), QStringList({"s1.jpg -", "s2.jpg -", "s3.jpg 1 ", "s4.jpg 2 ", "s5.jpg 3 "}));
    }

    void rotation()
    {
        // One frame and a landscape 300×200 scan, so a quarter turn visibly swaps the size.
        MakeFilm(1, false);
        const QString folder = Folder(QStringLiteral("rot"), {"r.jpg"}, QSize(300, 200));
        const QString file = folder + "/r.jpg";
        FFolders << folder;
        FHost->W.actLoadImages->trigger();
        TScrollListBox *roll = FHost->W.lbFrameRoll;
        // Waits until the preview for this file has loaded and the tools are enabled before
        // rotating.
        QTRY_COMPARE(FImages->CurrentPreviewFilename(), file);
        QTRY_VERIFY(FHost->W.layout_Transformations->isEnabled());
        const QImage upright = FController->PreviewImage();
        QCOMPARE(upright.size(), QSize(300, 200));

        // Four clockwise turns total 360, and the preview equals the upright image again; the
        // apply row is still marked as pending.
        for (int i = 0; i < 4; ++i)
            FHost->W.bbRotateImageCW->click();
        QCOMPARE(FController->RotationAngle(), 360);
        QCOMPARE(FController->PreviewImage(), upright);
        QVERIFY(FHost->W.layout_ApplyTransformations->property("pending").toBool());
        const QImage pixelsBefore(file);
        // Applying writes only the EXIF orientation, 1 for upright here, and leaves the pixels
        // untouched; the angle resets to 0.
        FHost->W.bbApplyTransformations->click();
        QCOMPARE(Orientation(file), 1);
        QCOMPARE(FController->RotationAngle(), 0);
        QVERIFY(!FHost->W.layout_ApplyTransformations->property("pending").toBool());
        QCOMPARE(QImage(file), pixelsBefore);

        QTRY_VERIFY(FHost->W.layout_Transformations->isEnabled());
        // One counter-clockwise turn gives 270 and a portrait preview; Cancel restores the
        // unrotated preview.
        FHost->W.bbRotateImageCCW->click();
        QCOMPARE(FController->RotationAngle(), 270);
        QCOMPARE(FController->PreviewImage().size(), QSize(200, 300));
        FHost->W.bbCancelTransformations->click(); // Revert
        QCOMPARE(FController->PreviewImage().size(), QSize(300, 200));

        // One clockwise turn applied writes orientation 6. The thumbnail and preview are then
        // rebuilt asynchronously from the file in portrait size.
        FHost->W.bbRotateImageCW->click();
        FHost->W.bbApplyTransformations->click();
        QCOMPARE(Orientation(file), 6);
        QTRY_COMPARE(roll->item(0)->data(Qt::DecorationRole).value<QPixmap>().size(), QSize(200, 300));
        QTRY_COMPARE(FController->PreviewImage().size(), QSize(200, 300));

        // Ctrl+double-click rebuilds the preview; a plain double-click does nothing.
        QTRY_VERIFY(FHost->W.layout_Transformations->isEnabled());
        // Counts preview loads to tell the plain double-click from the Ctrl double-click.
        QSignalSpy loads(FImages.get(), &TImageManager::PreviewLoadStarted);
        QTest::mouseDClick(FHost->W.imgPreview, Qt::LeftButton);
        QCOMPARE(loads.size(), 0);
        QTest::mouseDClick(FHost->W.imgPreview, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(loads.size(), 1);
        QTRY_VERIFY(FHost->W.layout_Transformations->isEnabled());

        // A rotation still pending is dropped when the selection changes.
        FHost->W.bbRotateImageCW->click();
        roll->clearSelection();
        QCOMPARE(FController->RotationAngle(), 0);
        QVERIFY(FHost->W.imgNoImageSelected->isVisible());
        QVERIFY(FHost->W.layout_Transformations->isHidden());
        QVERIFY(FPrompts.Shown.isEmpty());
    }

private:
    QSqlDatabase Db() { return FConnection->db(); }

    // Creates a film with frames numbered 1 to frames. An embedded film gets a sync_date value,
    // and each film gets a distinct number from FFilmCount. Only the first film made becomes the
    // host's selected film and sets its frame row count.
    qint64 MakeFilm(int frames, bool embedded)
    {
        TRowValues extra;
        if (embedded)
            extra.append({QStringLiteral("sync_date"), QStringLiteral("2023-04-05 10:00:00")});
        const qint64 film = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), 1,
                                       QString::number(++FFilmCount), 400, QStringLiteral("2023-04-01 10:00:00"),
                                       extra);
        for (int n = 1; n <= frames; ++n)
            InsertFrame(Db(), film, n);
        if (FHost->Film == 0) {
            FHost->Film = film;
            FHost->FrameRows = frames;
        }
        return film;
    }

    // Creates the named folder under the temporary scan directory. Names ending in .txt become
    // empty files, and every other name becomes an image of the given size.
    QString Folder(const QString &name, const QStringList &files, const QSize &size = QSize(120, 80))
    {
        const QString folder = FScans->filePath(name);
        QDir().mkpath(folder);
        for (const QString &file : files) {
            const QString path = folder + '/' + file;
            if (file.endsWith(QStringLiteral(".txt"))) {
                QFile text(path);
                text.open(QIODevice::WriteOnly);
            } else {
                WriteImage(path, size);
            }
        }
        return folder;
    }

    // Destroyed explicitly in cleanup, in an order that differs from member order.
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<QTemporaryDir> FScans;
    std::unique_ptr<TScopedDbConnection> FConnection;
    std::unique_ptr<TImageManager> FImages;
    std::unique_ptr<TRollHost> FHost;
    std::unique_ptr<TImageRollController> FController;
    // Scripted prompt answers and the log of shown messages; reassigned in cleanup.
    TScriptedPrompts FPrompts;
    // Queue of folders the folder chooser hands out, first in, first out.
    QStringList FFolders;
    QStringList FChooserStarts;
    QList<QPair<int, int>> FMismatches;
    QList<bool> FMismatchAnswers;
    // Gives each film a distinct number across one test.
    int FFilmCount = 0;
};

// Creates the application object the widget tests need and runs every private slot as a test, with
// init and cleanup around each one.
QTEST_MAIN(TestImageRollController)
#include "tst_image_roll_controller.moc"
