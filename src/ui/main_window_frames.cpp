// The frame grid of the selected film and the image-info strip.
#include "ui/main_window.h"

#include "app/frame_grid_columns.h"
#include "app/sql_grid_model.h"
#include "cameras/camera_base.h"
#include "cameras/camera_class_list.h"
#include "ui/error_display.h"
#include "ui/mouse_press_filter.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QUrl>

// Resources of a static library are registered by name.
static void InitImageResources()
{
    // Runs on every call of LoadImageFromResource.
    Q_INIT_RESOURCE(halvex_images);
}

namespace {

constexpr qreal kExcludedFrameOpacity = 0.3;
const char *const kLinkStyle = "color: #6495ED;"; // cornflower blue

// Rows with a larger sync value come first, then rows in frame-number order.
const QString kFrameQuerySQL =
    QStringLiteral("select * from frames where film_id=:FILM_ID order by sync desc,frame_number asc");

// The columns every frame grid has, for a film without a decoding driver.
QList<TFrameGridColumn> BaseFrameGridColumns()
{
    // The frame number column and the sync field shown as an include flag.
    return {{QStringLiteral("#"), QStringLiteral("frame_number"), 28, TColumnFormat::Plain, true},
            {QStringLiteral("Include"), QStringLiteral("sync"), 55, TColumnFormat::IncludeFlag, true}};
}

} // namespace

void THalvexMainForm::SetupFrameGrid()
{
    qFrames = new TSqlGridModel(this);
    qFrames->setObjectName(QStringLiteral("qFrames"));
    qFrames->SetColumns(ToGridColumns(BaseFrameGridColumns()));
    sgFrames->setModel(qFrames);
    sgFrames->ApplyColumnWidths();
    sgFrames->OnGetCellStyle = [this](int Row, int Col, TCellLayout &Layout, bool &AllowDraw) {
        sgFramesGetCellStyle(Row, Col, Layout, AllowDraw);
    };
    connect(sgFrames, &TGridEx::SelChanged, this, [this] { Guarded([this] { sgFramesSelChanged(); }); });
    new TMousePressFilter(sgFrames->viewport(), Qt::RightButton,
                          [this](const QPoint &pos, Qt::KeyboardModifiers) { sgFramesMouseDown(pos); });
    // value(8) gives null when there are fewer than nine labels. Otherwise the ninth label, keyed
    // "9", opens its link when left-clicked.
    QLabel *lens = lbImageInfo.value(8);
    if (lens) {
        new TMousePressFilter(lens, Qt::LeftButton, [this](const QPoint &, Qt::KeyboardModifiers) {
            lbImageInfo9Click();
        });
    }
}

void THalvexMainForm::SetDisplayCamera(std::unique_ptr<TCameraBase> Camera)
{
    // Assigning to the unique_ptr destroys the previous driver. A null Camera keeps the current
    // columns.
    FDisplayCamera = std::move(Camera); // the previous driver goes here
    if (!FDisplayCamera)
        return;
    QList<TFrameGridColumn> columns;
    // The driver fills the column list, which replaces the base columns.
    FDisplayCamera->ProcessFrameGridColumns(columns);
    qFrames->SetColumns(ToGridColumns(columns));
    sgFrames->ApplyColumnWidths();
}

void THalvexMainForm::OpenFrameQuery(qint64 FilmID)
{
    FFrameIDsToSync.clear();
    qFrames->Open(dbConnFilmData, kFrameQuerySQL, {{QStringLiteral("FILM_ID"), FilmID}});
    // All rows are fetched so that rowCount covers every frame before the scan below.
    qFrames->FetchAll(); // a roll is short; the included ids are needed at once
    for (int row = 0; row < qFrames->rowCount(); ++row) {
        if (qFrames->Value(row, QStringLiteral("sync")).toInt() != 0)
            FFrameIDsToSync.append(qFrames->Value(row, QStringLiteral("id")).toInt());
    }
    // Selecting row 0 updates the details through the selection signal; an empty roll has no row
    // to select, so the strip is updated directly.
    if (qFrames->rowCount() > 0)
        sgFrames->SelectRow(0); // the first frame is current, as after any open
    else
        UpdateFrameDetails();
}

void THalvexMainForm::CloseFrameQuery()
{
    if (qFrames)
        qFrames->Close();
    // Runs after the close, so SelectedFrameRow returns -1 and every label is emptied.
    UpdateFrameDetails();
    FFrameIDsToSync.clear();
}

void THalvexMainForm::RefreshFrames()
{
    if (!qFrames || !qFrames->IsOpen())
        return;
    // The frame row is saved before the reopen, which moves the selection to row 0. It is restored
    // afterwards only if that row still exists.
    const int row = SelectedFrameRow();
    const QVariant filmID = SelectedFilm().value(QStringLiteral("id"));
    if (!filmID.isValid())
        return;
    OpenFrameQuery(filmID.toLongLong());
    if (row >= 0 && row < qFrames->rowCount())
        sgFrames->SelectRow(row);
}

int THalvexMainForm::SelectedFrameRow() const
{
    if (!qFrames || !qFrames->IsOpen())
        return -1;
    return sgFrames->SelectedRow();
}

QString THalvexMainForm::FrameInfoValue(const QString &Key) const
{
    // Entries are stored as "key=value"; the first entry with a matching prefix wins. For example,
    // key "flash" on "flash=0" gives "0". Key "9" does not match "9_link=...", because its prefix
    // is "9=".
    const QString prefix = Key + QLatin1Char('=');
    for (const QString &pair : FFrameInfoValues) {
        if (pair.startsWith(prefix))
            return pair.mid(prefix.size());
    }
    return {};
}

void THalvexMainForm::sgFramesSelChanged()
{
    UpdateFrameDetails();
}

void THalvexMainForm::UpdateFrameDetails()
{
    // While inhibited, the strip keeps whatever it showed before.
    if (InhibitFrameInfoUpdate)
        return;
    FFrameInfoValues.clear();
    const int row = SelectedFrameRow();
    // Values are filled only for a selected frame with a matching driver. Otherwise the list stays
    // empty, and every label below is cleared.
    if (row >= 0 && qFrames->rowCount() > 0 && FDisplayCamera) {
        const QSqlRecord film = SelectedFilm();
        // Only the driver of the film's own camera type can decode its frames.
        if (SameCameraTypeTag(film.value(QStringLiteral("camera_type_tag")).toString(),
                              FDisplayCamera->CameraClass().GetCameraTypeTag()))
            FDisplayCamera->FillImageDetails(qFrames->Record(row), film, FFrameInfoValues);
    }

    lbImageInfoExpModeLetter->setText(FrameInfoValue(QStringLiteral("exp_mode_letter")));
    for (int i = 0; i < lbImageInfo.size(); ++i)
        lbImageInfo.at(i)->setText(FrameInfoValue(QString::number(i + 1)));
    lbImageInfoFlashExpComp->setText(FrameInfoValue(QStringLiteral("flash_exp_comp")));
    lbImageInfoFlashMode->setText(FrameInfoValue(QStringLiteral("flash_mode")));

    const QString flash = FrameInfoValue(QStringLiteral("flash"));
    QPixmap flashImage;
    QString flashResource;
    if (!flash.isEmpty()) {
        // "0" shows the flash-off image and any other non-empty value shows flash-on. An empty
        // value leaves a null pixmap, which clears the image.
        flashResource = flash == QLatin1String("0") ? QStringLiteral("FLASH_OFF") : QStringLiteral("FLASH_ON");
        LoadImageFromResource(flashImage, flashResource);
    }
    imgImageInfoFlash->setScaledContents(true);
    imgImageInfoFlash->setPixmap(flashImage);
    // Records which resource is shown; it is empty when there is no image.
    imgImageInfoFlash->setProperty("resourceName", flashResource);

    QLabel *lens = lbImageInfo.value(8);
    if (lens) {
        FImageInfo9Link = FrameInfoValue(QStringLiteral("9_link"));
        const bool linked = !FImageInfo9Link.isEmpty();
        lens->setStyleSheet(linked ? QString::fromLatin1(kLinkStyle) : QString());
        lens->setCursor(linked ? Qt::PointingHandCursor : Qt::ArrowCursor);
        lens->setToolTip(FImageInfo9Link);
    }

    // The image paired with an included frame follows the frame.
    if (lbFrameRoll) {
        lbFrameRoll->ClearSelection();
        // The roll item at the frame's own index is selected only for an included frame, and only
        // when the roll has that many items.
        if (row >= 0 && qFrames->rowCount() > 0 && qFrames->Value(row, QStringLiteral("sync")).toInt() != 0 &&
            row < lbFrameRoll->count()) {
            lbFrameRoll->item(row)->setSelected(true);
            lbFrameRoll->ScrollToItem(lbFrameRoll->item(row));
        }
    }
}

void THalvexMainForm::lbImageInfo9Click()
{
    if (!FImageInfo9Link.isEmpty())
        OpenFileOrURL(FImageInfo9Link);
}

void THalvexMainForm::OpenFileOrURL(const QString &Path)
{
    // An existing local path opens as a file; anything else is read by QUrl::fromUserInput, for
    // example a web address.
    const QUrl url = QFileInfo::exists(Path) ? QUrl::fromLocalFile(Path) : QUrl::fromUserInput(Path);
    QDesktopServices::openUrl(url);
}

bool THalvexMainForm::LoadImageFromResource(QPixmap &Bitmap, const QString &ResName)
{
    InitImageResources();
    QImageReader reader(QStringLiteral(":/images/") + ResName);
    const QImage image = reader.read();
    // Returns false and leaves Bitmap untouched when the image cannot be read.
    if (image.isNull())
        return false;
    Bitmap = QPixmap::fromImage(image);
    return true;
}

void THalvexMainForm::sgFramesGetCellStyle(int Row, int Col, TCellLayout &CellLayout, bool &AllowDraw)
{
    Q_UNUSED(Col);
    Q_UNUSED(AllowDraw);
    // Checked per row, so every column of an excluded frame is dimmed.
    if (qFrames->Value(Row, QStringLiteral("sync")).toInt() == 0)
        CellLayout.Opacity = kExcludedFrameOpacity; // excluded frames are dimmed
}

void THalvexMainForm::sgFramesMouseDown(const QPoint &Pos)
{
    const QModelIndex index = sgFrames->indexAt(Pos);
    if (!index.isValid())
        return;
    // A click outside the rows returns early, with no menu. The checks on the menu's two actions
    // show whether this frame is included.
    sgFrames->SelectRow(index.row()); // the menu acts on the row under the pointer
    const bool included = qFrames->Value(index.row(), QStringLiteral("sync")).toInt() != 0;
    actIncludeFrame->setChecked(included);
    actExcludeFrame->setChecked(!included);
    popupMenu_Frames->popup(sgFrames->viewport()->mapToGlobal(Pos));
}
