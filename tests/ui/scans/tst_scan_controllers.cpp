// "Embed Data" and "Contact Sheet..." built without the main window: their
// widgets made here, a real library, the selection read from it and the
// film's stored roll of JPEGs the test wrote standing for the image roll.
#include "images/image_fixtures.h"
#include "images/scan_writer_client.h"

#include "app/embedding/embed_summary.h"
#include "app/library/film_database.h"
#include "app/library/film_list_sql.h"
#include "app/scans/image_roll_store.h"
#include "cameras/camera_class_list.h"
#include "images/exif_embedder.h"
#include "support/exiftool_reader.h"
#include "support/film_rows.h"
#include "support/pdf_reader.h"
#include "support/scripted_prompts.h"
#include "support/stored_film_selection.h"
#include "support/test_env.h"
#include "ui/controls/ani_rectangle.h"
#include "ui/scans/contact_sheet_controller.h"
#include "ui/scans/embed_controller.h"
#include "ui/scans/image_roll_scans.h"

#include <QAction>
#include <QProgressBar>
#include <QProgressDialog>
#include <QToolButton>
#include <QtTest>

namespace {

// The roll as the library keeps it for the selected film.
class TStoredRoll : public TImageRollScans {
public:
    // Each copy of the roll keeps its own handle on the library connection, so it must be
    // destroyed before that connection is removed; cleanup() resets it first for this reason.
    explicit TStoredRoll(QSqlDatabase Db) : FDb(std::move(Db)) {}

    // The stored film whose roll is read. It stays 0 until init() sets it, and every read goes
    // through TImageRollStore for this id.
    qint64 Film = 0;
    // Each image count the controller asks about, in order. It stays empty when a run stops before
    // checking frames, as happens when no film is selected.
    QList<int> CheckedCounts;

    // The folder is read from the store on every call, so a change to the film's stored folder
    // shows at once.
    QString ImageRollDir() const override { return TImageRollStore(FDb).Read(Film).Folder; }
    QStringList ImageFilenames() const override
    {
        QStringList names;
        // Names come from the stored pairing in its stored order, not from listing the folder.
        for (const halvex::TPairedImage &image : TImageRollStore(FDb).StoredPairing(Film).Images)
            names << image.ImageFilename;
        return names;
    }
    bool CheckFrameImageCount(int ImageCount, bool &ChooseAnother) override
    {
        CheckedCounts << ImageCount;
        // Set to false so the controller is never told to pick another folder. A mismatch
        // therefore only turns into a false return.
        ChooseAnother = false;
        return !TImageRollStore(FDb).StoredPairing(Film).Mismatch();
    }
    // Loading is a no-op because the test writes the JPEGs itself in init().
    void actLoadImagesExecute() override {}
    // Pairing() returns only this cached copy. It stays default-constructed until the controller
    // calls RefreshPairing().
    void RefreshPairing() override { FPairing = TImageRollStore(FDb).StoredPairing(Film); }
    const halvex::TRollPairing &Pairing() const override { return FPairing; }

private:
    QSqlDatabase FDb;
    halvex::TRollPairing FPairing;
};

// The widgets "Embed Data" drives, with one locked action and widget.
struct TEmbedHost {
    QWidget Host;
    TEmbedWidgets W;
    QAction *LoadImages = nullptr;
    TCameraClassList Classes;

    TEmbedHost()
    {
        // Every widget is a child of Host, so all of them go with the host when a test ends.
        W.actEmbedImageMetadata = new QAction(&Host);
        W.bbEmbed = new QToolButton(&Host);
        W.pbEmbed = new QProgressBar(&Host);
        W.AniRectLoader = new TAniRectangle(&Host);
        W.sgFrames = new QWidget(&Host);
        W.lbFrameRoll = new QWidget(&Host);
        LoadImages = new QAction(&Host);
        // The run disables these while it works and enables them again once it finishes, as
        // embedWritesTheScans checks.
        W.LockedActions = {LoadImages};
        W.LockedWidgets = {W.sgFrames};
    }
};

} // namespace

class TestScanControllers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Keeps prompts and messages from waiting for a user.
        qputenv("HALVEX_NONINTERACTIVE", "1");
        // Stops the event loop from quitting when a dialog or progress window closes during a run.
        qApp->setQuitOnLastWindowClosed(false);
        // Embedding needs the scan writer program. Without it every embed test would fail for a
        // reason other than the one it checks.
        if (halvex::TScanWriterClient::Locate().isEmpty())
            QFAIL("the scan writer is not built");
    }
    void init()
    {
        // A fresh data directory and library for each test, so the stored film, frames and JPEGs
        // never leak between tests.
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("scans"))));
        FScans = FData->root() + QStringLiteral("/scans");
        QVERIFY(QDir().mkpath(FScans));
        // The film has 3 frames, the scans folder as its sync folder, and two images in the stored
        // order scan1.jpg then scan2.jpg. The "7" is used again in the contact sheet's suggested
        // name.
        FFilm = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), 1, QStringLiteral("7"), 400,
                           QStringLiteral("2023-04-01 10:00:00"),
                           {{QStringLiteral("notes"), QStringLiteral("Harbour walk")},
                            {QStringLiteral("frame_count"), 3},
                            {QStringLiteral("sync_folder"), FScans},
                            {QStringLiteral("image_file_order"), QStringLiteral("scan1.jpg|scan2.jpg")}});
        for (int n = 1; n <= 3; ++n)
            InsertFrame(Db(), FFilm, n,
                        {{QStringLiteral("exif_title"), QStringLiteral("Frame %1").arg(n)},
                         {QStringLiteral("shutter_speed_exif"), QStringLiteral("1/125")},
                         {QStringLiteral("sync"), n == 2 ? 0 : 1}}); // frame 2 excluded
        // Only two scans exist, one for each frame whose sync flag is 1 (frames 1 and 3).
        for (int n = 1; n <= 2; ++n)
            QVERIFY(imagefixtures::WriteImage(Image(n), QSize(24, 16)));
        FSelection = std::make_unique<TStoredFilmSelection>(Db());
        FRoll = std::make_unique<TStoredRoll>(Db());
        FRoll->Film = FFilm;
        // Shown starts empty, so the counts checked later cover only that test's prompts.
        FPrompts = TScriptedPrompts();
    }
    void cleanup()
    {
        // Reset in the reverse order of creation, so the objects holding copies of the connection
        // go before it and the data directory goes last.
        FRoll.reset();
        FSelection.reset();
        FConnection.reset();
        FData.reset();
    }

    // The run writes each scan its included frame's data (read back by
    // ExifTool), keeps the roll locked while it works, and marks the film.
    void embedWritesTheScans()
    {
        TEmbedHost host;
        TEmbedWidgets &w = host.W;
        QAction *loadImages = host.LoadImages;
        TEmbedController embed(w, *FSelection, *FRoll, Db(), host.Classes,
                               [this]() -> TUserPrompts & { return FPrompts; }, [] { return false; }, &host.Host);

        // The absence of any checked count shows the controller stops before it even compares
        // frames with images.
        w.actEmbedImageMetadata->trigger(); // no film selected: nothing runs
        QVERIFY(!embed.IsRunning());
        QVERIFY(FRoll->CheckedCounts.isEmpty());

        FSelection->Select(FFilm);
        QSignalSpy finished(&embed, &TEmbedController::RunFinished);
        w.actEmbedImageMetadata->trigger();
        // The run goes on asynchronously after trigger() returns, so the state while it is running
        // can be checked here.
        QVERIFY(embed.IsRunning());
        QVERIFY(!loadImages->isEnabled() && !w.sgFrames->isEnabled());
        QVERIFY(finished.wait(60000));
        QCOMPARE(embed.LastResult(), TEmbedRunResult::Completed);
        // One check, with the count of included frames: frames 1 and 3 give 2. It matches the two
        // stored images, so no mismatch stops the run.
        QCOMPARE(FRoll->CheckedCounts, QList<int>{2});
        QVERIFY(loadImages->isEnabled() && w.sgFrames->isEnabled());
        // After a completed run the film counts as embedded and the action is no longer offered.
        // Compare editDuringTheRun, where it stays enabled.
        QVERIFY(!w.actEmbedImageMetadata->isEnabled());
        QVERIFY(w.pbEmbed->isHidden());
        QCOMPARE(FSelection->FilmRefreshes, 1);
        // The question, then the summary.
        QCOMPARE(FPrompts.Shown.size(), 2);
        QVERIFY(FPrompts.Shown.at(0).contains(QStringLiteral("Embed data into 2 scans in ")));
        QVERIFY(FPrompts.Shown.at(1).startsWith(QStringLiteral("Information: Data was embedded into 2 scans")));
        QVERIFY(!QFileInfo::exists(FScans + QStringLiteral("/Halvex Backup"))); // backup off

        const QStringList titles{QStringLiteral("Frame 1"), QStringLiteral("Frame 3")};
        // Scan n gets the n-th included frame's data. Frame 2 is skipped, so scan1 carries "Frame
        // 1" and scan2 carries "Frame 3".
        for (int n = 1; n <= 2; ++n) {
            const TExifToolTags tags = ReadTagsWithExifTool(Image(n));
            QVERIFY2(tags.Error.isEmpty(), qPrintable(tags.Error));
            QCOMPARE(tags.Num(QStringLiteral("XMP-dc:Title")), titles[n - 1]);
            QCOMPARE(tags.Print(QStringLiteral("ExifIFD:ExposureTime")), QStringLiteral("1/125"));
        }
        QSqlQuery embedded(Db());
        // A non-null sync_date is how a successful run marks the film as embedded.
        QVERIFY(embedded.exec(QStringLiteral("SELECT sync_date FROM films WHERE id=%1").arg(FFilm)) && embedded.next());
        QVERIFY(!embedded.isNull(0));
    }

    // An edit while the scans are written (here, of a frame whose scan is
    // done): the film is not marked embedded, the list says "Changed since",
    // the action stays offered and the summary says why.
    void editDuringTheRun()
    {
        TEmbedHost host;
        TEmbedController embed(host.W, *FSelection, *FRoll, Db(), host.Classes,
                               [this]() -> TUserPrompts & { return FPrompts; }, [] { return false; }, &host.Host);
        bool edited = false;
        // Progress is shown on the UI thread while the run waits for it.
        connect(host.W.pbEmbed, &QProgressBar::valueChanged, this, [&](int Percent) {
            // With two scans, 50 percent is reported once the first scan is written. The flag
            // keeps the edit to a single one even if 50 is reported again.
            if (Percent != 50 || edited)
                return;
            QSqlQuery edit(Db());
            edited = edit.exec(
                QStringLiteral("UPDATE frames SET exif_title='Quay' WHERE film_id=%1 AND frame_number=1").arg(FFilm));
        });
        FSelection->Select(FFilm);
        QSignalSpy finished(&embed, &TEmbedController::RunFinished);
        host.W.actEmbedImageMetadata->trigger();
        QVERIFY(finished.wait(60000));
        QVERIFY(edited);
        QCOMPARE(embed.LastResult(), TEmbedRunResult::ChangedDuringRun);
        // Scan 1 was written before the edit, so it keeps the old title.
        QCOMPARE(ReadTagsWithExifTool(Image(1)).Num(QStringLiteral("XMP-dc:Title")), QStringLiteral("Frame 1"));
        QSqlQuery film(Db());
        QVERIFY(film.exec(QStringLiteral("SELECT sync_date, embed_date FROM films WHERE id=%1").arg(FFilm))
                && film.next());
        // A run that saw a change leaves sync_date null, so the film is not marked embedded.
        QVERIFY(film.isNull(0));
        QVERIFY(EmbeddedStateText(film.value(0), film.value(1)).startsWith(QStringLiteral("Changed since ")));
        QVERIFY(host.W.actEmbedImageMetadata->isEnabled());
        QCOMPARE(FPrompts.Shown.size(), 2);
        QVERIFY2(FPrompts.Shown.at(1).startsWith(QStringLiteral("Warning: Data was embedded into 2 scans")),
                 qPrintable(FPrompts.Shown.at(1)));
        QVERIFY(FPrompts.Shown.at(1).contains(QLatin1String(halvex::kChangedDuringRunText)));
    }

    // Offered for a selected film with scans unless busy; the sheet is
    // suggested beside the scans and written as a PDF that pdfinfo reads.
    void contactSheetIsWritten()
    {
        QWidget host;
        QAction action;
        bool busy = false;
        // The busy callback reads the local flag, so the test can toggle it between
        // UpdateEnabled() calls.
        TContactSheetController sheet(&action, Db(), *FSelection, *FRoll, [&busy] { return busy; }, &host);
        // Disabled from the start because no film is selected yet.
        QVERIFY(!action.isEnabled());
        FSelection->Select(FFilm);
        // The enabled state is worked out again only when UpdateEnabled() is called. Each flip of
        // busy is therefore followed by a call.
        sheet.UpdateEnabled();
        QVERIFY(action.isEnabled());
        busy = true;
        sheet.UpdateEnabled();
        QVERIFY(!action.isEnabled());
        busy = false;
        sheet.UpdateEnabled(); // as when a menu holding it opens

        const QString pdf = FData->root() + QStringLiteral("/sheet.pdf");
        QString suggested;
        // Stands in for the file dialog. It records the suggested path and returns the suggested
        // options with the test's own output path.
        sheet.RequestChooser = [&](const TContactSheetRequest &Suggested) {
            suggested = Suggested.FileName;
            return std::optional(TContactSheetRequest{Suggested.Options, pdf});
        };
        action.trigger();
        // The suggestion sits in the film's sync folder and uses the film number "7" passed to
        // InsertFilm.
        QCOMPARE(suggested, QDir(FScans).filePath(QStringLiteral("Film 7 contact sheet.pdf")));
        QCOMPARE(pdfreader::Info(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
        // The film's notes text from init() must appear in the PDF.
        QVERIFY(pdfreader::Text(pdf).contains(QStringLiteral("Harbour walk")));
    }

private:
    QSqlDatabase Db() { return FConnection->db(); }
    QString Image(int N) const { return FScans + QStringLiteral("/scan%1.jpg").arg(N); }

    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    std::unique_ptr<TStoredFilmSelection> FSelection;
    std::unique_ptr<TStoredRoll> FRoll;
    TScriptedPrompts FPrompts;
    QString FScans;
    qint64 FFilm = 0;
};

QTEST_MAIN(TestScanControllers)
#include "tst_scan_controllers.moc"
