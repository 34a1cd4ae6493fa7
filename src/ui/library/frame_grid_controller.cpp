/*
 * Shows the frames of one film and the decoded details of the selected frame. ShowFilm closes the
 * previous query, takes a decoding driver from the registry when the film's camera type differs
 * from the current driver's, and opens the frame query. Each selection change, unless a quiet
 * refresh runs, goes through UpdateFrameDetails: the driver's key=value pairs fill the info
 * labels, the flash image and the lens link, and then OnFrameSelected is told. FFrameIDsToSync is
 * rebuilt on every open. Re-analysis reads the raw frame data first, rewrites it in one
 * transaction, and then reloads the grid.
 */
#include "ui/library/frame_grid_controller.h"

#include "app/library/frame_grid_columns.h"
#include "app/library/sql_grid_model.h"
#include "app/user_prompts.h"
#include "common/film_db_errors.h"
#include "common/film_db_query.h"
#include "cameras/camera_base.h"
#include "cameras/camera_class_list.h"
#include "ui/prompts/error_display.h"
#include "ui/controls/grid_ex.h"
#include "ui/controls/mouse_press_filter.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

// Resources of a static library are registered by name.
static void InitImageResources()
{
    // Registers the halvex_images resource; LoadImageFromResource calls this before every image
    // read.
    Q_INIT_RESOURCE(halvex_images);
}

namespace {

// The opacity that sgFramesGetCellStyle gives to rows whose sync is 0.
constexpr qreal kExcludedFrameOpacity = 0.3;
const char *const kLinkStyle = "color: #6495ED;"; // cornflower blue
const char *const kReanalyzed = "Data has been re-analyzed.";

// Included frames come first, then by frame number: with sync values 1 and 0, frames 1 to 5 with
// frame 3 excluded list as 1, 2, 4, 5, 3.
const QString kFrameQuerySQL =
    QStringLiteral("select * from frames where film_id=:FILM_ID order by sync desc,frame_number asc");

// The columns every frame grid has, for a film without a decoding driver.
QList<TFrameGridColumn> BaseFrameGridColumns()
{
    // Frame number and the sync flag shown as "Include"; these stay the grid's columns until a
    // driver supplies its own.
    return {{QStringLiteral("#"), QStringLiteral("frame_number"), 28, TColumnFormat::Plain, true},
            {QStringLiteral("Include"), QStringLiteral("sync"), 55, TColumnFormat::IncludeFlag, true}};
}

// False for a null driver; otherwise the film's camera_type_tag is compared with the driver
// class's tag by SameCameraTypeTag.
bool IsOfType(const QSqlRecord &Film, const TCameraBase *Camera)
{
    return Camera && SameCameraTypeTag(Film.value(QStringLiteral("camera_type_tag")).toString(),
                                       Camera->CameraClass().GetCameraTypeTag());
}

} // namespace

// Prompts is a function, so the prompt object is fetched at each use rather than held.
TFrameGridController::TFrameGridController(const TFrameGridWidgets &Widgets, QSqlDatabase FilmDB,
                                           const TCameraClassList &Classes, std::function<TUserPrompts &()> Prompts,
                                           QObject *Parent)
    : QObject(Parent), W(Widgets), FFilmDB(std::move(FilmDB)), FClasses(Classes), FPrompts(std::move(Prompts))
{
    // The model is the window's child so it goes before the connection closes.
    qFrames = new TSqlGridModel(Parent);
    qFrames->setObjectName(QStringLiteral("qFrames"));
    qFrames->SetColumns(ToGridColumns(BaseFrameGridColumns()));
    W.sgFrames->setModel(qFrames);
    W.sgFrames->ApplyColumnWidths();
    W.sgFrames->SetColumnChooserEnabled(true);
    // The style hook only dims rows; the column and the bool are ignored.
    W.sgFrames->OnGetCellStyle = [this](int Row, int, TCellLayout &Layout, bool &) {
        sgFramesGetCellStyle(Row, Layout);
    };
    connect(W.sgFrames, &TGridEx::SelChanged, this, [this] {
        // RefreshFrameValues sets FQuietRefresh, so its reselection neither rebuilds the details
        // nor fires OnFrameSelected again.
        if (!FQuietRefresh)
            Guarded([this] { UpdateFrameDetails(); });
    });
    new TMousePressFilter(W.sgFrames->viewport(), Qt::RightButton,
                          [this](const QPoint &pos, Qt::KeyboardModifiers) { sgFramesMouseDown(pos); });
    // value(8) gives null when there are fewer than nine labels, so the lens link is optional.
    if (QLabel *lens = W.lbImageInfo.value(8)) {
        new TMousePressFilter(lens, Qt::LeftButton,
                              [this](const QPoint &, Qt::KeyboardModifiers) { lbImageInfo9Click(); });
    }
    // RunShowingError shows anything the re-analysis throws, including the EFilmDBError from
    // ReparseFrames.
    connect(W.actReparseFilm, &QAction::triggered, this,
            [this] { RunShowingError(FPrompts(), [this] { ReparseSelectedFilm(); }); });
    connect(W.actReparseAllFilmsFromCamera, &QAction::triggered, this,
            [this] { RunShowingError(FPrompts(), [this] { ReparseAllFilmsFromCamera(); }); });
    // Enabled whatever the film; without a driver ReparseAllFilmsFromCamera does nothing.
    W.actReparseAllFilmsFromCamera->setEnabled(true);
}

TFrameGridController::~TFrameGridController() = default;

void TFrameGridController::ShowFilm(const QSqlRecord &Film)
{
    // With the query closed, SelectedFrameRow is -1, so Close clears the labels and
    // OnFrameSelected gets (-1, false).
    Close();
    if (W.sgFrames->selectionModel())
        W.sgFrames->selectionModel()->clear();
    FFilm = Film;
    // An empty record leaves the grid closed and the driver unchanged.
    if (Film.isEmpty())
        return;
    const TCameraClass *cameraClass = nullptr;
    // The driver is replaced only when its type differs and the registry knows the tag; a film of
    // the same type reuses the driver and its columns.
    if (!IsOfType(Film, FDisplayCamera.get()) &&
        FClasses.GetClassByTag(Film.value(QStringLiteral("camera_type_tag")).toString(), cameraClass)) {
        std::unique_ptr<TCameraBase> camera = cameraClass->Create(nullptr);
        camera->SetFilmDB(FFilmDB);
        SetDisplayCamera(std::move(camera));
    }
    // A film of a type the registry does not know still lists its frames,
    // without decoded details (the grid keeps the last layout).
    OpenFrameQuery(Film.value(QStringLiteral("id")).toLongLong());
}

void TFrameGridController::SetDisplayCamera(std::unique_ptr<TCameraBase> Camera)
{
    // A null Camera leaves the columns as they were.
    FDisplayCamera = std::move(Camera); // the previous driver goes here
    if (!FDisplayCamera)
        return;
    QList<TFrameGridColumn> columns;
    // The driver fills the list from empty; widths and column choices are then applied to the new
    // set.
    FDisplayCamera->ProcessFrameGridColumns(columns);
    qFrames->SetColumns(ToGridColumns(columns));
    W.sgFrames->ApplyColumnWidths();
    W.sgFrames->ApplyColumnChoices();
}

void TFrameGridController::OpenFrameQuery(qint64 FilmID)
{
    // Rebuilt from scratch: it holds the id of each row whose sync is nonzero.
    FFrameIDsToSync.clear();
    qFrames->Open(FFilmDB, kFrameQuerySQL, {{QStringLiteral("FILM_ID"), FilmID}});
    qFrames->FetchAll(); // a roll is short; the included ids are needed at once
    bool positions = false;
    for (int row = 0; row < qFrames->rowCount(); ++row) {
        if (qFrames->Value(row, QStringLiteral("sync")).toInt() != 0)
            FFrameIDsToSync.append(qFrames->Value(row, QStringLiteral("id")).toInt());
        // One non-null latitude on any frame counts as having positions.
        positions = positions || !qFrames->Value(row, QStringLiteral("latitude")).isNull();
    }
    // Position columns by default only for a film that has positions; the
    // column chooser shows them for any film.
    for (const char *header : {kLatitudeHeader, kLongitudeHeader})
        W.sgFrames->SetColumnHiddenByDefault(QLatin1String(header), !positions);
    W.sgFrames->FitColumnsToContents();
    // An empty roll has no row to select, so the details are cleared here directly.
    if (qFrames->rowCount() > 0)
        W.sgFrames->SelectRow(0); // the first frame is current, as after any open
    else
        UpdateFrameDetails();
}

void TFrameGridController::Close()
{
    qFrames->Close();
    UpdateFrameDetails();
    FFrameIDsToSync.clear();
}

void TFrameGridController::RefreshFrames()
{
    if (!qFrames->IsOpen() || FFilm.isEmpty())
        return;
    // The row is read before the reopen and is restored only when it still exists; otherwise the
    // first row stays selected.
    const int row = SelectedFrameRow();
    OpenFrameQuery(FFilm.value(QStringLiteral("id")).toLongLong());
    if (row >= 0 && row < qFrames->rowCount())
        W.sgFrames->SelectRow(row);
}

void TFrameGridController::RefreshFrameValues()
{
    if (!qFrames->IsOpen() || FFilm.isEmpty())
        return;
    const int row = SelectedFrameRow();
    // The rollback resets FQuietRefresh on leaving, even when an exception is thrown, so later
    // selections update the details again.
    const QScopedValueRollback<bool> quiet(FQuietRefresh, true);
    OpenFrameQuery(FFilm.value(QStringLiteral("id")).toLongLong());
    // A row past the end clears the selection: row 7 after a reopen with 5 rows selects -1.
    W.sgFrames->SelectRow(row < qFrames->rowCount() ? row : -1);
}

int TFrameGridController::SelectedFrameRow() const
{
    if (!qFrames->IsOpen())
        return -1;
    return W.sgFrames->SelectedRow();
}

QString TFrameGridController::FrameInfoValue(const QString &Key) const
{
    // Pairs have the form "key=value"; for key "6" and the pair "6=+0.3" this returns "+0.3". The
    // first match wins, and a missing key gives an empty string, which blanks its label.
    const QString prefix = Key + QLatin1Char('=');
    for (const QString &pair : FFrameInfoValues) {
        if (pair.startsWith(prefix))
            return pair.mid(prefix.size());
    }
    return {};
}

void TFrameGridController::UpdateFrameDetails()
{
    // Cleared first, so a frame without a matching driver shows empty labels.
    FFrameInfoValues.clear();
    const int row = SelectedFrameRow();
    // Only the driver of the film's own camera type can decode its frames.
    if (row >= 0 && qFrames->rowCount() > 0 && IsOfType(FFilm, FDisplayCamera.get()))
        FDisplayCamera->FillImageDetails(qFrames->Record(row), FFilm, FFrameInfoValues);

    W.lbImageInfoExpModeLetter->setText(FrameInfoValue(QStringLiteral("exp_mode_letter")));
    // Label i shows key i+1, so label 5 holds key "6" and label 8 holds key "9".
    for (int i = 0; i < W.lbImageInfo.size(); ++i)
        W.lbImageInfo.at(i)->setText(FrameInfoValue(QString::number(i + 1)));
    // Compensations read as in the grid: signed, with their unit. A manual
    // frame's meter deviation is said to be one, never taken for a compensation.
    if (QLabel *compensation = W.lbImageInfo.value(5)) {
        // The loop's plain text for key "6" is overwritten here with the signed form.
        const QString value = FormatSignedEVText(FrameInfoValue(QStringLiteral("6")));
        // The text is marked as a meter deviation only when the value is non-empty and the meter
        // deviation key is present too.
        const bool meter = !value.isEmpty() && !FrameInfoValue(QLatin1String(kMeterDeviationKey)).isEmpty();
        compensation->setText(meter ? QStringLiteral("Meter ") + value : value);
        compensation->setToolTip(meter ? QStringLiteral("The meter's deviation from the exposure set by hand")
                                       : QString());
    }
    W.lbImageInfoFlashExpComp->setText(FormatSignedEVText(FrameInfoValue(QStringLiteral("flash_exp_comp"))));
    W.lbImageInfoFlashMode->setText(FrameInfoValue(QStringLiteral("flash_mode")));

    const QString flash = FrameInfoValue(QStringLiteral("flash"));
    QPixmap flashImage;
    QString flashResource;
    if (!flash.isEmpty()) {
        // "0" means off and any other non-empty value means on; an empty value leaves the image
        // blank and resourceName empty.
        flashResource = flash == QLatin1String("0") ? QStringLiteral("FLASH_OFF") : QStringLiteral("FLASH_ON");
        LoadImageFromResource(flashImage, flashResource);
    }
    W.imgImageInfoFlash->setScaledContents(true);
    W.imgImageInfoFlash->setPixmap(flashImage);
    // Records which resource image is shown, or an empty string when none is.
    W.imgImageInfoFlash->setProperty("resourceName", flashResource);

    if (QLabel *lens = W.lbImageInfo.value(8)) {
        // The link is read again for each frame; an empty link gives a plain label with the arrow
        // cursor.
        FImageInfo9Link = FrameInfoValue(QStringLiteral("9_link"));
        const bool linked = !FImageInfo9Link.isEmpty();
        lens->setStyleSheet(linked ? QString::fromLatin1(kLinkStyle) : QString());
        lens->setCursor(linked ? Qt::PointingHandCursor : Qt::ArrowCursor);
        lens->setToolTip(FImageInfo9Link);
    }

    // The image paired with an included frame follows the frame.
    if (OnFrameSelected) {
        const bool included = row >= 0 && row < qFrames->rowCount() &&
                              qFrames->Value(row, QStringLiteral("sync")).toInt() != 0;
        // Passes -1 when nothing is selected or the row lies beyond the rows.
        OnFrameSelected(row < qFrames->rowCount() ? row : -1, included);
    }
}

void TFrameGridController::SelectFrameRow(int Row)
{
    W.sgFrames->SelectRow(Row);
}

void TFrameGridController::ReloadFrames(int KeepRow)
{
    if (FFilm.isEmpty())
        return;
    // OpenFrameQuery selects the first row; a negative KeepRow leaves it there.
    OpenFrameQuery(FFilm.value(QStringLiteral("id")).toLongLong());
    UpdateFrameDetails();
    const int rows = qFrames->rowCount();
    // KeepRow is clamped to the last row: KeepRow 9 with 6 rows selects row 5.
    if (KeepRow >= 0 && rows > 0)
        W.sgFrames->SelectRow(qMin(KeepRow, rows - 1));
}

qint32 TFrameGridController::FrameIDAt(int Row) const
{
    // Gives 0 for a row that is out of range.
    return Row >= 0 && Row < qFrames->rowCount() ? qFrames->Value(Row, QStringLiteral("id")).toInt() : 0;
}

void TFrameGridController::lbImageInfo9Click()
{
    if (!FImageInfo9Link.isEmpty())
        OpenFileOrURL(FImageInfo9Link);
}

void TFrameGridController::OpenFileOrURL(const QString &Path)
{
    // An existing local path opens as a file; anything else is read as a URL.
    const QUrl url = QFileInfo::exists(Path) ? QUrl::fromLocalFile(Path) : QUrl::fromUserInput(Path);
    QDesktopServices::openUrl(url);
}

bool TFrameGridController::LoadImageFromResource(QPixmap &Bitmap, const QString &ResName)
{
    InitImageResources();
    // Gives false when the image cannot be read and leaves Bitmap untouched, so the flash image
    // stays empty.
    QImageReader reader(QStringLiteral(":/images/") + ResName);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    Bitmap = QPixmap::fromImage(image);
    return true;
}

void TFrameGridController::sgFramesGetCellStyle(int Row, TCellLayout &CellLayout)
{
    if (qFrames->Value(Row, QStringLiteral("sync")).toInt() == 0)
        CellLayout.Opacity = kExcludedFrameOpacity; // excluded frames are dimmed
}

void TFrameGridController::sgFramesMouseDown(const QPoint &Pos)
{
    const QModelIndex index = W.sgFrames->indexAt(Pos);
    if (!index.isValid())
        return;
    // The row is selected first, so the menu's actions and the check marks refer to it.
    W.sgFrames->SelectRow(index.row()); // the menu acts on the row under the pointer
    const bool included = qFrames->Value(index.row(), QStringLiteral("sync")).toInt() != 0;
    W.actIncludeFrame->setChecked(included);
    W.actExcludeFrame->setChecked(!included);
    W.popupMenu_Frames->popup(W.sgFrames->viewport()->mapToGlobal(Pos));
}

// ---- Re-analysis --------------------------------------------------------------------

void TFrameGridController::ReparseSelectedFilm()
{
    if (!FDisplayCamera || FFilm.isEmpty())
        return;
    // Every frame of the selected film, with its raw data.
    ReparseFrames(QStringLiteral("SELECT id,raw_data FROM frames WHERE film_id=:FILM_ID"),
                  {{QStringLiteral("FILM_ID"), FFilm.value(QStringLiteral("id"))}});
}

void TFrameGridController::ReparseAllFilmsFromCamera()
{
    if (!FDisplayCamera)
        return;
    // Every frame of every film whose type is the display driver's, across the whole database.
    ReparseFrames(QStringLiteral("SELECT frames.id,frames.raw_data FROM frames JOIN films ON "
                                 "frames.film_id=films.id WHERE films.camera_type_tag=:CTYPE"),
                  {{QStringLiteral("CTYPE"), FDisplayCamera->CameraClass().GetCameraTypeTag()}});
}

// Runs SQL with Params bound by name, then hands each frame's raw data to the driver.
void TFrameGridController::ReparseFrames(const QString &SQL, const QList<QPair<QString, QVariant>> &Params)
{
    // The records are read first: decoding writes to the same table.
    QList<QPair<int, QByteArray>> records;
    {
        // The query is scoped so it is finished before the transaction begins.
        QSqlQuery query = halvex::PrepareFilmQuery(FFilmDB, SQL);
        for (const auto &[name, value] : Params)
            query.bindValue(QLatin1Char(':') + name, value);
        halvex::ExecFilmQuery(query);
        while (query.next())
            records.append({query.value(0).toInt(), query.value(1).toByteArray()});
    }
    // One transaction: a database failure leaves every frame as it was, and
    // reaches the user. A record the driver cannot decode ends the run.
    if (!FFilmDB.transaction())
        throw EFilmDBError(FFilmDB.lastError().text());
    try {
        // After a break the remaining frames are skipped, but the commit still runs, so the
        // rewrites made up to that point stay.
        for (const auto &[frameID, rawData] : records)
            if (!FDisplayCamera->ReparseFrameData(frameID, rawData))
                break;
        if (!FFilmDB.commit())
            throw EFilmDBError(FFilmDB.lastError().text());
    } catch (...) {
        FFilmDB.rollback();
        throw;
    }
    // RefreshFrames keeps the selected row; UpdateFrameDetails then redraws the labels from the
    // rewritten data.
    RefreshFrames();
    UpdateFrameDetails();
    FPrompts().ShowMessage(TUserPrompts::Kind::Information, QString::fromLatin1(kReanalyzed));
}
