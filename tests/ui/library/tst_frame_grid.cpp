// The frame grid and the image-info strip of the main window.
#include "app/library/sql_grid_model.h"
#include "cameras/camera_base.h"
#include "support/film_rows.h"
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/shell/main_window.h"
#include "ui/controls/grid_ex.h"
#include "ui/library/film_list_controller.h"
#include "ui/library/frame_grid_controller.h"
#include "ui/scans/image_roll_controller.h"
#include "ui/controls/grid_ex.h"
#include "ui/controls/scroll_list_box.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QtTest>
#include <memory>

namespace {

// Finds a child of the window by object name anywhere below it; null when no child of type T has
// that name.
template <class T = QWidget>
T *Component(QObject *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// Lists every column header, hidden ones included, in model order.
QStringList Headers(QAbstractItemModel *model)
{
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column)
        headers << model->headerData(column, Qt::Horizontal).toString();
    return headers;
}

// The headers of the columns the grid shows.
QStringList ShownHeaders(TGridEx *grid)
{
    QStringList headers;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        if (!grid->isColumnHidden(column))
            headers << grid->model()->headerData(column, Qt::Horizontal).toString();
    return headers;
}

// Column positions are looked up by header text through the grid, so the tests do not depend on
// fixed indices for columns beyond the first few.
int ColumnOf(TGridEx *grid, const char *header)
{
    return grid->GetColumnIndexByName(QString::fromLatin1(header));
}

// The full, fixed column order of the frame grid; every camera body gets these columns, and only
// which of them show differs.
const QStringList kEveryColumn = {"#",    "Date/Time", "Shutter",  "Aperture",  "Focal Length", "Exp. Comp.",
                                  "Flash", "Lens",     "Latitude", "Longitude", "Include"};

// Reads only the rows already loaded; the frame grids in these tests hold few rows.
QStringList ColumnTexts(QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

struct TWindowFixture {
    TestDataDir Data;
    THalvexSession Session;
    THalvexMainForm *Window = Session.MainForm();
    QSqlDatabase DB = Window->dbConnFilmData;
    TGridEx *Films = Component<TGridEx>(Window, "sgFilms");
    // Null if no grid in the window is named "sgFrames".
    TGridEx *Frames = Component<TGridEx>(Window, "sgFrames");

    // Lists the films again and selects the one with this id.
    void SelectFilm(qint64 id)
    {
        // Rows inserted after the fixture was built are only listed after UpdateFilms.
        Window->Films()->UpdateFilms();
        auto *films = Window->Films()->Model();
        // All rows are fetched so FindRow can reach a film beyond the first batch.
        films->FetchAll();
        // Selecting the film row is what fills the frame grid and the info strip for that film.
        Window->Films()->SelectFilmRow(films->FindRow(QStringLiteral("id"), id));
    }
    // The text of a named label; the info-strip checks compare these strings.
    QString Label(const char *name) const { return Component<QLabel>(Window, name)->text(); }
};

// A full set of decoded frame values; the lens entry is never displayed for this body, and the
// unknown-camera test reuses the set to show what is and is not decoded there.
const TRowValues kN90sFrame = {{QStringLiteral("exposure_mode_letter"), QStringLiteral("P")},
                               {QStringLiteral("flash_exif"), QStringLiteral("0")},
                               {QStringLiteral("flash_sync_mode_text"), QStringLiteral("Front")},
                               {QStringLiteral("shutter_speed_text"), QStringLiteral("1/250")},
                               {QStringLiteral("aperture_text"), QStringLiteral("f/8")},
                               {QStringLiteral("metering_mode_text"), QStringLiteral("Matrix")},
                               {QStringLiteral("focal_length_text"), QStringLiteral("50mm")},
                               {QStringLiteral("exp_comp_text"), QStringLiteral("+0.7EV")},
                               {QStringLiteral("lens"), QStringLiteral("never shown for N90s")}};

} // namespace

class TestFrameGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set before any session is created, so every window in this run inherits it.
        qputenv("HALVEX_NONINTERACTIVE", "1");
        // Expected dates such as "1/1/2016" and "9:01 AM" assume US English formatting.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Windows are opened and destroyed per test; this keeps the application from quitting when
        // the last one closes.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void columnsFollowTheCameraType()
    {
        TWindowFixture f;
        QCOMPARE(f.Frames->model()->rowCount(), 0);
        const qint64 n90s = InsertFilm(f.DB, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(),
                                       QStringLiteral("1"), 100, QStringLiteral("2016-01-01 00:00:00.000"));
        const qint64 f100 = InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                                       QStringLiteral("2"), 100, QStringLiteral("2016-01-02 00:00:00.000"));
        // The third film's tag is "f100" in lower case; it is still the same camera type as the
        // second.
        const qint64 otherF100 = InsertFilm(f.DB, QStringLiteral("f100"), QStringLiteral("F100"), QVariant(),
                                            QStringLiteral("3"), 100, QStringLiteral("2016-01-03 00:00:00.000"));
        // Frame 1 has no date at all and shows "N/A".
        InsertFrame(f.DB, n90s, 1);
        // A body without a clock dates its frames by the download; one the user timed.
        InsertFrame(f.DB, n90s, 2, {{QStringLiteral("frame_date"), QStringLiteral("2016-01-01 00:00:00.000")},
                                    {QStringLiteral("date_origin"), QStringLiteral("download")}});
        InsertFrame(f.DB, n90s, 3, {{QStringLiteral("frame_date"), QStringLiteral("2015-12-24 18:30:00.000")},
                                    {QStringLiteral("date_origin"), QStringLiteral("user")}});
        InsertFrame(f.DB, f100, 1, {{QStringLiteral("focal_length_text"), QStringLiteral("35mm")}});

        f.SelectFilm(n90s);
        // This body shows Date/Time but not Focal Length; the next film's body shows the reverse.
        QCOMPARE(ShownHeaders(f.Frames), (QStringList{"#", "Date/Time", "Shutter", "Aperture", "Include"}));
        const QStringList dates = ColumnTexts(f.Frames->model(), 1);
        QCOMPARE(dates.size(), 3);
        QCOMPARE(dates.at(0), QStringLiteral("N/A"));
        QVERIFY2(dates.at(1).startsWith(QLatin1String("Downloaded ")) && dates.at(1).contains(QLatin1String("1/1/2016")),
                 qPrintable(dates.at(1)));
        QVERIFY2(!dates.at(2).contains(QLatin1String("Downloaded")) && dates.at(2).contains(QLatin1String("2015")),
                 qPrintable(dates.at(2)));

        f.SelectFilm(f100);
        QCOMPARE(ShownHeaders(f.Frames), (QStringList{"#", "Shutter", "Aperture", "Focal Length", "Include"}));
        QCOMPARE(ColumnTexts(f.Frames->model(), ColumnOf(f.Frames, "Focal Length")), QStringList{"35mm"});
        // The display driver is kept as a pointer so it can be compared after switching films.
        TCameraBase *driver = f.Window->Frames()->DisplayCamera();
        // Switching to a film of the same type keeps the same driver object, and that film has no
        // frames.
        f.SelectFilm(otherF100); // same type (letter case aside): the driver stays
        QCOMPARE(f.Window->Frames()->DisplayCamera(), driver);
        QCOMPARE(f.Frames->model()->rowCount(), 0);
    }

    // The image roll as the window wires it: a film's scans pair with its
    // included frames, a frame selects its scan, excluding a frame from the
    // frame menu shifts the pairing, and the roll comes back with the film.
    void imageRollFollowsFilmAndFrames()
    {
        TWindowFixture f;
        const qint64 film = InsertFilm(f.DB, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(),
                                       QStringLiteral("1"), 100, QStringLiteral("2016-01-01 00:00:00.000"));
        const qint64 other = InsertFilm(f.DB, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(),
                                        QStringLiteral("2"), 100, QStringLiteral("2016-01-02 00:00:00.000"));
        for (int frame = 1; frame <= 3; ++frame)
            InsertFrame(f.DB, film, frame);
        // Three small real images are saved into a temporary folder, which is removed when the
        // QTemporaryDir goes out of scope.
        QTemporaryDir scans;
        for (const char *name : {"scan01.jpg", "scan02.jpg", "scan03.jpg"}) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            QVERIFY(picture.save(scans.filePath(QString::fromLatin1(name))));
        }
        auto *roll = Component<TScrollListBox>(f.Window, "lbFrameRoll");
        auto *load = Component<QAction>(f.Window, "actLoadImages");

        f.SelectFilm(film);
        QVERIFY(load->isEnabled());
        // The folder dialog is replaced by a lambda returning the temporary folder, so loading
        // runs without user input; the reference capture lives as long as this test function.
        f.Window->ImageRoll()->FolderChooser = [&scans](const QString &) { return scans.path(); };
        load->trigger();
        // Three scans pair with the three included frames.
        QCOMPARE(roll->count(), 3);

        // Selecting frame row 1 selects roll item 1, its paired scan.
        f.Frames->SelectRow(1);
        QCOMPARE(roll->selectedItems().size(), 1);
        QCOMPARE(roll->row(roll->selectedItems().first()), 1);

        f.Frames->SelectRow(0);
        Component<QAction>(f.Window, "actExcludeFrame")->trigger();
        // Excluding frame 1 from the frame menu leaves two included frame ids.
        QCOMPARE(f.Window->Frames()->IncludedFrameIDs().size(), 2);

        // A film without scans empties the roll; returning to the first film reloads its scans
        // from the folder remembered for it.
        f.SelectFilm(other);
        QCOMPARE(roll->count(), 0);
        f.SelectFilm(film);
        QCOMPARE(roll->count(), 3);
        QCOMPARE(f.Window->ImageRoll()->ImageRollDir(), QDir(scans.path()).absolutePath());
    }

    void includedFramesFirstExcludedDimmed()
    {
        TWindowFixture f;
        const qint64 film = InsertFilm(f.DB, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(),
                                       QStringLiteral("1"), 100, QStringLiteral("2016-01-01 00:00:00.000"));
        const qint64 first = InsertFrame(f.DB, film, 1);
        // A frame with sync set to 0 is excluded: it is listed after the included frames (order 1,
        // 3, 2) and shows "-".
        InsertFrame(f.DB, film, 2, {{QStringLiteral("sync"), 0}});
        const qint64 third = InsertFrame(f.DB, film, 3);
        f.SelectFilm(film);
        QCOMPARE(ColumnTexts(f.Frames->model(), 0), (QStringList{"1", "3", "2"}));
        QCOMPARE(ColumnTexts(f.Frames->model(), ColumnOf(f.Frames, "Include")), (QStringList{"Y", "Y", "-"}));
        // IncludedFrameIDs lists only included frames, in grid order, as 32-bit ids.
        QCOMPARE(f.Window->Frames()->IncludedFrameIDs(), (QList<qint32>{qint32(first), qint32(third)}));

        QMap<int, qreal> opacityByRow;
        // The grid's cell-style handler is wrapped: the original runs first so painting is
        // unchanged, then each row's final opacity is recorded.
        const TGetCellStyleEvent original = f.Frames->OnGetCellStyle;
        f.Frames->OnGetCellStyle = [&](int Row, int Col, TCellLayout &Layout, bool &AllowDraw) {
            original(Row, Col, Layout, AllowDraw);
            opacityByRow[Row] = Layout.Opacity;
        };
        // grab() paints the grid offscreen, which calls the style handler for the visible cells;
        // the resize gives all three rows room.
        f.Frames->resize(400, 300);
        f.Frames->grab();
        QCOMPARE(opacityByRow.value(0), 1.0);
        QCOMPARE(opacityByRow.value(1), 1.0);
        // The excluded row, last in the grid, is drawn at 0.3 opacity.
        QCOMPARE(opacityByRow.value(2), 0.3);

        // An excluded frame has no image: the roll's selection is cleared.
        auto *roll = Component<TScrollListBox>(f.Window, "lbFrameRoll");
        // Roll items are added directly, without loading images, to test only the pairing.
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
            roll->addItem(QString::fromLatin1(name));
        // Row 1 is frame 3, the second included frame, so it pairs with the second item "b.jpg".
        f.Frames->SelectRow(1);
        QCOMPARE(roll->selectedItems().size(), 1);
        QCOMPARE(roll->selectedItems().first()->text(), QStringLiteral("b.jpg"));
        // Row 2 is the excluded frame, which has no scan, so the roll's selection is cleared.
        f.Frames->SelectRow(2);
        QVERIFY(roll->selectedItems().isEmpty());
    }

    // A manual frame's meter deviation is labelled as one, never shown as
    // its exposure compensation.
    void infoStripLabelsTheMeterDeviation()
    {
        TWindowFixture f;
        const qint64 f100 = InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                                       QStringLiteral("2"), 400, QStringLiteral("2016-01-01 00:00:00.000"));
        // In mode "M" the strip shows ev_diff labelled "Meter", with the typographic minus U+2212;
        // exp_comp_text is not used for that frame.
        InsertFrame(f.DB, f100, 1, {{QStringLiteral("exposure_mode_letter"), QStringLiteral("M")},
                                    {QStringLiteral("ev_diff"), QStringLiteral("-1.0 EV")},
                                    {QStringLiteral("exp_comp_text"), QStringLiteral("0.0 EV")}});
        // In mode "A" the strip shows the compensation, gaining its "+" sign.
        InsertFrame(f.DB, f100, 2, {{QStringLiteral("exposure_mode_letter"), QStringLiteral("A")},
                                    {QStringLiteral("ev_diff"), QStringLiteral("-1.0 EV")},
                                    {QStringLiteral("exp_comp_text"), QStringLiteral("0.3 EV")}});
        f.SelectFilm(f100);
        QCOMPARE(f.Label("lbImageInfo6"), QStringLiteral("Meter \u22121.0 EV"));
        f.Window->Frames()->SelectFrameRow(1);
        QCOMPARE(f.Label("lbImageInfo6"), QStringLiteral("+0.3 EV"));
    }

    void infoStripShowsTheDriversKeys()
    {
        TWindowFixture f;
        const qint64 n90s = InsertFilm(f.DB, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(),
                                       QStringLiteral("1"), 400, QStringLiteral("2016-01-01 00:00:00.000"));
        InsertFrame(f.DB, n90s, 1, kN90sFrame);
        // Frame 2 sets only a shutter speed; everything else is left empty.
        InsertFrame(f.DB, n90s, 2, {{QStringLiteral("shutter_speed_text"), QStringLiteral("1/60")}});
        f.SelectFilm(n90s);
        auto *flash = Component<QLabel>(f.Window, "imgImageInfoFlash");

        // The first frame is current as soon as the film is.
        QCOMPARE(f.Window->Frames()->SelectedFrameRow(), 0);
        QCOMPARE(f.Label("lbImageInfoExpModeLetter"), QStringLiteral("P"));
        QCOMPARE(f.Label("lbImageInfo1"), QStringLiteral("1/250"));
        QCOMPARE(f.Label("lbImageInfo2"), QStringLiteral("f/8"));
        QCOMPARE(f.Label("lbImageInfo3"), QStringLiteral("Matrix"));
        QCOMPARE(f.Label("lbImageInfo4"), QStringLiteral("50mm"));
        // The stored "+0.7EV" comes out as "+0.7 EV": signed, with a space before the unit.
        QCOMPARE(f.Label("lbImageInfo6"), QStringLiteral("+0.7 EV")); // signed, with its unit apart
        QCOMPARE(f.Label("lbImageInfo8"), QStringLiteral("ISO 400"));
        // This body fills no value into labels 5, 7 and 9.
        for (const char *unused : {"lbImageInfo5", "lbImageInfo7", "lbImageInfo9"})
            QCOMPARE(f.Label(unused), QString());
        QCOMPARE(f.Label("lbImageInfoFlashMode"), QStringLiteral("Front"));
        // The flash label names its icon in the "resourceName" property: flash_exif "0" gives
        // FLASH_OFF and "1" gives FLASH_ON.
        QCOMPARE(flash->property("resourceName").toString(), QStringLiteral("FLASH_OFF"));
        QVERIFY(!flash->pixmap().isNull());

        // Frame 2 has no flash values, so the icon is cleared and the mode letter is empty.
        f.Frames->SelectRow(1); // no flash data: no icon
        QCOMPARE(f.Label("lbImageInfo1"), QStringLiteral("1/60"));
        QCOMPARE(f.Label("lbImageInfoExpModeLetter"), QString());
        QVERIFY(flash->pixmap().isNull());

        const qint64 f100 = InsertFilm(f.DB, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(),
                                       QStringLiteral("2"), 100, QStringLiteral("2016-01-02 00:00:00.000"));
        InsertFrame(f.DB, f100, 1, {{QStringLiteral("flash_exif"), QStringLiteral("1")},
                                    {QStringLiteral("flash_exp_comp"), QStringLiteral("-1.3EV")},
                                    {QStringLiteral("lens"), QStringLiteral("AF 50mm f/1.4")}});
        f.SelectFilm(f100);
        QCOMPARE(flash->property("resourceName").toString(), QStringLiteral("FLASH_ON"));
        QVERIFY(!flash->pixmap().isNull());
        // The stored "-1.3EV" is shown with the typographic minus and a space before the unit.
        QCOMPARE(f.Label("lbImageInfoFlashExpComp"), QStringLiteral("\u22121.3 EV"));
        QCOMPARE(f.Label("lbImageInfo9"), QStringLiteral("AF 50mm f/1.4"));
        // A plain lens name is not a link, so the label keeps the arrow cursor.
        QCOMPARE(Component<QLabel>(f.Window, "lbImageInfo9")->cursor().shape(), Qt::ArrowCursor);

        // Closing the frames (here: a new list) empties the strip.
        f.Window->Films()->UpdateFilms();
        QCOMPARE(f.Label("lbImageInfo9"), QString());
        QVERIFY(flash->pixmap().isNull());
    }

    void lensLinkMakesTheLabelClickable()
    {
        TWindowFixture f;
        const qint64 lumu = InsertFilm(f.DB, QStringLiteral("LUMU"), QStringLiteral("Lumu"), QVariant(),
                                       QStringLiteral("2016-01-01"), 100, QStringLiteral("2016-01-01 00:00:00.000"));
        // A frame with a position makes label 9 read "Location" and carry a link stored under the
        // "9_link" key.
        InsertFrame(f.DB, lumu, 1, {{QStringLiteral("latitude"), 48.8566}, {QStringLiteral("longitude"), 2.3522}});
        f.SelectFilm(lumu);
        auto *lens = Component<QLabel>(f.Window, "lbImageInfo9");
        QCOMPARE(lens->text(), QStringLiteral("Location"));
        QVERIFY(!f.Window->Frames()->FrameInfoValue(QStringLiteral("9_link")).isEmpty());
        // The link is marked by a pointing-hand cursor and a colour in the label's style sheet.
        QCOMPARE(lens->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(lens->styleSheet().contains(QStringLiteral("#6495ED"), Qt::CaseInsensitive));
    }

    void unknownCameraShowsFramesWithoutDetails()
    {
        TWindowFixture f;
        const qint64 unknown = InsertFilm(f.DB, QStringLiteral("ZX9"), QStringLiteral("ZX9"), QVariant(),
                                          QStringLiteral("1"), 100, QStringLiteral("2016-01-01 00:00:00.000"));
        // A tag no driver knows, holding the same values as a decoded frame.
        InsertFrame(f.DB, unknown, 1, kN90sFrame);
        InsertFrame(f.DB, unknown, 2, kN90sFrame);
        // First thing selected: the frames come with the columns every grid has.
        f.SelectFilm(unknown);
        // No display driver: only the two columns every grid has, the frames listed, the strip
        // empty.
        QCOMPARE(f.Window->Frames()->DisplayCamera(), nullptr);
        QCOMPARE(ShownHeaders(f.Frames), (QStringList{"#", "Include"}));
        QCOMPARE(f.Frames->model()->rowCount(), 2);
        QCOMPARE(f.Label("lbImageInfo1"), QString());

        // After an N90s film: its layout stays, its decoding does not apply.
        const qint64 n90s = InsertFilm(f.DB, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(),
                                       QStringLiteral("2"), 100, QStringLiteral("2016-01-02 00:00:00.000"));
        InsertFrame(f.DB, n90s, 1, kN90sFrame);
        // A known body decodes its frames into the strip.
        f.SelectFilm(n90s);
        QCOMPARE(f.Label("lbImageInfo1"), QStringLiteral("1/250"));
        f.SelectFilm(unknown);
        // Going back to the unknown film keeps the previous body's column layout and shows the
        // stored shutter texts, but the strip stays empty.
        QCOMPARE(ShownHeaders(f.Frames), (QStringList{"#", "Date/Time", "Shutter", "Aperture", "Include"}));
        QCOMPARE(ColumnTexts(f.Frames->model(), 2), (QStringList{"1/250", "1/250"}));
        QCOMPARE(f.Window->Frames()->SelectedFrameRow(), 0);
        QCOMPARE(f.Label("lbImageInfo1"), QString());
        QCOMPARE(f.Label("lbImageInfoExpModeLetter"), QString());
        // For an unknown camera, archiving "this and earlier" is disabled while exporting the roll
        // stays enabled.
        QVERIFY(!Component<QAction>(f.Window, "actArchiveSelectedFilmAndEarlier")->isEnabled());
        QVERIFY(Component<QAction>(f.Window, "actExportSelectedRoll")->isEnabled());
    }

    // One name per column whatever the body; a body's own term is the
    // header's tooltip; the body chooses which columns show at first.
    void headersAreTheSameForEveryBody_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("shutterTip");
        const QString none;
        // Each row gives a tag, the columns shown at first and the Shutter header's tooltip; only
        // the "1V" body has its own term.
        QTest::newRow("N90s") << "N90s" << QStringList{"#", "Date/Time", "Shutter", "Aperture", "Include"} << none;
        QTest::newRow("F100") << "F100" << QStringList{"#", "Shutter", "Aperture", "Focal Length", "Include"} << none;
        QTest::newRow("F6") << "F6" << QStringList{"#", "Date/Time", "Focal Length", "Flash", "Include"} << none;
        QTest::newRow("EOS-1V") << "1V" << QStringList{"#", "Date/Time", "Shutter", "Aperture", "Include"}
                                << QStringLiteral("Tv");
        // The "LOGGED" body shows every column except the two position columns.
        QTest::newRow("logged") << "LOGGED"
                                << QStringList{"#",            "Date/Time",  "Shutter", "Aperture",
                                               "Focal Length", "Exp. Comp.", "Flash",   "Lens", "Include"}
                                << none;
    }
    void headersAreTheSameForEveryBody()
    {
        QFETCH(QString, tag);
        QFETCH(QStringList, shown);
        QFETCH(QString, shutterTip);
        TWindowFixture f;
        // The tag is passed for both camera fields, so the body is chosen by the data row alone.
        const qint64 film = InsertFilm(f.DB, tag, tag, QVariant(), QStringLiteral("1"), 100,
                                       QStringLiteral("2016-01-01 00:00:00.000"));
        InsertFrame(f.DB, film, 1);
        f.SelectFilm(film);
        QCOMPARE(Headers(f.Frames->model()), kEveryColumn);
        QCOMPARE(ShownHeaders(f.Frames), shown);
        const int shutter = ColumnOf(f.Frames, "Shutter");
        // Bodies without their own term have an empty Shutter tooltip.
        QCOMPARE(f.Frames->model()->headerData(shutter, Qt::Horizontal, Qt::ToolTipRole).toString(), shutterTip);
    }

    // The EOS-1V's values as its frames hold them: a date with a fraction of
    // a second, a compensation as a rational; nothing cut, tooltips in full.
    void valuesReadWellAndAreNotCut()
    {
        TWindowFixture f;
        // The window is shown so that column widths come from a laid-out grid.
        f.Window->show();
        const qint64 film = InsertFilm(f.DB, QStringLiteral("1V"), QStringLiteral("1V"), QVariant(),
                                       QStringLiteral("01-00"), 1600, QStringLiteral("2016-01-01 00:00:00.000"));
        InsertFrame(f.DB, film, 1,
                    {{QStringLiteral("frame_date"), QStringLiteral("2004-05-02 09:01:00.000")},
                     {QStringLiteral("shutter_speed_text"), QStringLiteral("1/8000")},
                     {QStringLiteral("exp_comp_exif"), QStringLiteral("-1/3")},
                     {QStringLiteral("exp_comp_text"), QStringLiteral("-1/3")},
                     {QStringLiteral("latitude"), 48.13743},
                     {QStringLiteral("longitude"), -11.57549}});
        InsertFrame(f.DB, film, 2,
                    {{QStringLiteral("exp_comp_exif"), QStringLiteral("0/1")},
                     {QStringLiteral("exp_comp_text"), QStringLiteral("0")},
                     {QStringLiteral("exposure_mode_letter"), QStringLiteral("P")}});
        InsertFrame(f.DB, film, 3,
                    {{QStringLiteral("exp_comp_exif"), QStringLiteral("7/10")},
                     {QStringLiteral("exp_comp_text"), QStringLiteral("+0.7")}});
        f.SelectFilm(film);
        QAbstractItemModel *model = f.Frames->model();
        // A film with positions shows them.
        QCOMPARE(ShownHeaders(f.Frames), (QStringList{"#", "Date/Time", "Shutter", "Aperture", "Latitude",
                                                      "Longitude", "Include"}));
        // The stored time "09:01:00.000" is shown to the minute: "5/2/2004 9:01 AM".
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("5/2/2004 9:01 AM"));
        // Coordinates are rounded to four decimals and the sign becomes a hemisphere: 48.13743
        // gives "48.1374° N" and -11.57549 gives "11.5755° W".
        QCOMPARE(model->index(0, ColumnOf(f.Frames, "Latitude")).data().toString(), QStringLiteral("48.1374° N"));
        QCOMPARE(model->index(0, ColumnOf(f.Frames, "Longitude")).data().toString(), QStringLiteral("11.5755° W"));
        const int comp = ColumnOf(f.Frames, "Exp. Comp.");
        // Compensation is computed from the rational: -1/3 gives "−0.3 EV", 0/1 gives "0.0 EV" and
        // 7/10 gives "+0.7 EV".
        QCOMPARE(ColumnTexts(model, comp), (QStringList{"\u22120.3 EV", "0.0 EV", "+0.7 EV"}));
        // The Date/Time tooltip repeats the full cell text.
        QCOMPARE(model->index(0, 1).data(Qt::ToolTipRole), model->index(0, 1).data());

        // Two more columns are shown so that the width check below covers them as well.
        f.Frames->ChooseColumn(QStringLiteral("Exp. Comp."), true);
        f.Frames->ChooseColumn(QStringLiteral("Lens"), true);
        const QFontMetrics metrics = f.Frames->fontMetrics();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (f.Frames->isColumnHidden(column))
                continue;
            const QString header = model->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(f.Frames->horizontalHeader()->fontMetrics().horizontalAdvance(header) < f.Frames->columnWidth(column),
                     qPrintable(header));
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString text = model->index(row, column).data().toString();
                // Cells paint their text inset by 5 pixels in all, so each text plus 5 must fit
                // its column.
                QVERIFY2(metrics.horizontalAdvance(text) + 5 <= f.Frames->columnWidth(column), qPrintable(text));
            }
        }
        // The strip writes the compensation as the grid does.
        f.Window->Frames()->SelectFrameRow(0);
        // The strip shows the compensation of frame 1 as the grid does, "−0.3 EV".
        QCOMPARE(f.Label("lbImageInfo6"), QStringLiteral("\u22120.3 EV"));
    }

    // The header's menu hides and shows columns; the choice outlives the
    // window, and position columns show for a film without positions only
    // when chosen.
    void columnChooserHidesShowsAndPersists()
    {
        TestDataDir data; // both windows read and write the same settings
        // Selects a film in a given window the way the fixture's SelectFilm does, for sessions
        // created without the fixture.
        const auto select = [](THalvexMainForm *window, qint64 film) {
            window->Films()->UpdateFilms();
            window->Films()->Model()->FetchAll();
            window->Films()->SelectFilmRow(window->Films()->Model()->FindRow(QStringLiteral("id"), film));
        };
        qint64 film = 0;
        {
            THalvexSession session;
            THalvexMainForm *window = session.MainForm();
            auto *frames = Component<TGridEx>(window, "sgFrames");
            film = InsertFilm(window->dbConnFilmData, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(),
                              QStringLiteral("1"), 100, QStringLiteral("2016-01-01 00:00:00.000"));
            InsertFrame(window->dbConnFilmData, film, 1, kN90sFrame);
            select(window, film);
            // The chooser menu has no parent, so the unique_ptr owns and deletes it.
            std::unique_ptr<QMenu> menu(frames->CreateColumnChooserMenu(nullptr));
            QStringList entries;
            // A "+" suffix marks each checked entry, that is, each shown column.
            for (QAction *action : menu->actions())
                entries << action->text() + (action->isChecked() ? QStringLiteral("+") : QString());
            QCOMPARE(entries, (QStringList{"#+", "Date/Time+", "Shutter+", "Aperture+", "Focal Length", "Exp. Comp.",
                                           "Flash", "Lens", "Latitude", "Longitude", "Include+"}));
            // Menu entries follow the order of kEveryColumn: index 3 is "Aperture" and index 8 is
            // "Latitude".
            menu->actions().at(3)->trigger(); // hide "Aperture"
            menu->actions().at(8)->trigger(); // show "Latitude"
            QCOMPARE(ShownHeaders(frames), (QStringList{"#", "Date/Time", "Shutter", "Latitude", "Include"}));
            // Closing the window stores the chosen columns; close must succeed for that to happen.
            QVERIFY(window->close());
        }
        THalvexSession session;
        auto *frames = Component<TGridEx>(session.MainForm(), "sgFrames");
        // The second session on the same data shows "Latitude" although this film has no
        // positions, because the user chose it.
        select(session.MainForm(), film);
        QCOMPARE(ShownHeaders(frames), (QStringList{"#", "Date/Time", "Shutter", "Latitude", "Include"}));
    }

    void rightClickSelectsTheFrameFirst()
    {
        TWindowFixture f;
        const qint64 film = InsertFilm(f.DB, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(),
                                       QStringLiteral("1"), 100, QStringLiteral("2016-01-01 00:00:00.000"));
        InsertFrame(f.DB, film, 1);
        // Frame 2 is excluded, so its row and the menu's include/exclude actions show that state.
        InsertFrame(f.DB, film, 2, {{QStringLiteral("sync"), 0}});
        f.SelectFilm(film);
        f.Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.Window));
        const QPoint excluded = f.Frames->visualRect(f.Frames->model()->index(1, 0)).center();
        // A right press selects the row under the pointer before the frame menu opens.
        QTest::mousePress(f.Frames->viewport(), Qt::RightButton, {}, excluded);
        QCOMPARE(f.Window->Frames()->SelectedFrameRow(), 1);
        // The checked action shows the frame's state: "exclude" is checked and "include" is not.
        QVERIFY(Component<QAction>(f.Window, "actExcludeFrame")->isChecked());
        QVERIFY(!Component<QAction>(f.Window, "actIncludeFrame")->isChecked());
        auto *menu = Component<QMenu>(f.Window, "popupMenu_Frames");
        QVERIFY(menu->isVisible());
        // The popup is closed before the window is hidden at the end of the test.
        menu->hide();
        f.Window->hide();
    }
};

// QTEST_MAIN builds the application object and runs the private slots in declaration order,
// initTestCase first.
QTEST_MAIN(TestFrameGrid)
#include "tst_frame_grid.moc"
