/*
 * Drives the image roll, a list of tiles with one per image file of the film's folder in a stored
 * order, together with the preview pane and the rotation tools. SetImageFrameRollDir clears and
 * refills the tiles, and TImageManager's signals later fill tiles and preview by matching full
 * paths. Each change of order or inclusion is written through TImageRollStore, then RefreshPairing
 * recomputes FPairing so tile indexes map to frames. Selection changes meet in lbFrameRollChange,
 * which loads the preview and selects the paired frame row. FInhibitFrameRollChange keeps that row
 * selection and bulk removals from re-entering it. A rotation stays pending in FRotationAngle
 * until it is written into the EXIF orientation tag.
 */
#include "ui/scans/image_roll_controller.h"

#include "app/scans/image_roll_store.h"
#include "app/user_prompts.h"
#include "images/exif_metadata.h"
#include "images/image_manager.h"
#include "images/image_roll_files.h"
#include "ui/scans/frame_mismatch_form.h"
#include "ui/scans/image_tile_delegate.h"
#include "ui/controls/scroll_list_box.h"
#include "ui/controls/ux_ani.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>

namespace {

// Tile height: picture, exposure line and file name; a tile after a gap adds kNoScanGapHeight.
constexpr int kItemHeight = 136;  // picture, exposure line, file name
constexpr int kItemMaxWidth = 200;
constexpr int kItemMinWidth = 40;
constexpr double kFadeSeconds = 0.2;

const char kNoImagesMessage[] = "No image files were found in this folder. Please choose another folder.";
const char kExcludeQuestion[] = "Are you sure you want to exclude selected image from synchronization? If "
                                "required, you can reload this list by clicking \"Load Images\" button above.";

} // namespace

TImageRollController::TImageRollController(const TImageRollWidgets &Widgets, TImageRollFilmSide &FilmSide,
                                           TImageManager &Images, QSqlDatabase FilmDb, TUserPrompts &Prompts,
                                           QObject *parent)
    : QObject(parent), W(Widgets), FFilmSide(FilmSide), FImages(Images), FFilmDb(std::move(FilmDb)),
      FPrompts(Prompts)
{
    TScrollListBox *roll = W.lbFrameRoll;
    roll->setItemDelegate(new TImageTileDelegate(roll));
    roll->setSelectionMode(QAbstractItemView::ExtendedSelection);
    roll->setDragDropMode(QAbstractItemView::NoDragDrop); // moves go through the roll's own operations
    roll->AllowKeyMoves = true;
    roll->setUniformItemSizes(false); // a tile after a gap is taller
    // The roll is watched for resizes (tile widths) and the preview for resizes and double-clicks.
    // FFiltered keeps guarded pointers so the destructor can unregister from the widgets that
    // still exist.
    roll->installEventFilter(this);
    W.imgPreview->installEventFilter(this);
    FFiltered = {roll, W.imgPreview};
    W.imgPreview->setScaledContents(false);
    W.imgPreview->setWordWrap(true); // the reason an image cannot be shown

    connect(roll, &QListWidget::itemSelectionChanged, this, &TImageRollController::lbFrameRollChange);
    // Clicking a tile that is already selected changes no selection, so itemSelectionChanged stays
    // silent; this reruns the handler so the preview and the paired frame follow anyway.
    connect(roll, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (item && item->isSelected())
            lbFrameRollChange();
    });
    connect(roll, &TScrollListBox::ItemOrderChange, this, [this] {
        // The order is saved first because SaveImageOrder refreshes the pairing that the selection
        // handler then uses to find the frame.
        SaveImageOrder();
        lbFrameRollChange();
    });
    connect(roll, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // No menu on an empty roll; SetImageFrameRollDir also switches the policy off while the
        // roll is empty.
        if (W.popupMenu_FrameRoll && W.lbFrameRoll->count() > 0)
            W.popupMenu_FrameRoll->popup(W.lbFrameRoll->viewport()->mapToGlobal(pos));
    });

    connect(W.actLoadImages, &QAction::triggered, this, &TImageRollController::actLoadImagesExecute);
    connect(W.actMoveImageToTop, &QAction::triggered, roll, &TScrollListBox::MoveSelectedToTop);
    connect(W.actMoveImageUp, &QAction::triggered, roll, &TScrollListBox::MoveSelectedUp);
    connect(W.actMoveImageDown, &QAction::triggered, roll, &TScrollListBox::MoveSelectedDown);
    connect(W.actMoveImageToBottom, &QAction::triggered, roll, &TScrollListBox::MoveSelectedToBottom);
    connect(W.actSortImagesByFilename, &QAction::triggered, this,
            [this] { SortImageRoll(halvex::TFilenameComparer()); });
    connect(W.actSortImagesByFileDate, &QAction::triggered, this, [this] {
        // The date comparer is given the roll's folder; if that folder is gone, the sort does
        // nothing.
        if (!FImageRollDir.isEmpty() && QFileInfo(FImageRollDir).isDir())
            SortImageRoll(halvex::TFileDateComparer(FImageRollDir));
    });
    connect(W.actExcludeImages, &QAction::triggered, this, &TImageRollController::actDeleteImagesExecute);
    // These three widgets are optional and checked for null; all the others are used unchecked.
    if (W.actReverseImageOrder)
        connect(W.actReverseImageOrder, &QAction::triggered, this,
                &TImageRollController::actReverseImageOrderExecute);
    if (W.actStartAtFrame)
        connect(W.actStartAtFrame, &QAction::triggered, this, &TImageRollController::actStartAtFrameExecute);
    if (W.bbResolveMismatch)
        connect(W.bbResolveMismatch, &QAbstractButton::clicked, this, &TImageRollController::ResolveMismatch);
    connect(W.bbRotateImageCW, &QAbstractButton::clicked, this, &TImageRollController::bbRotateImageCWClick);
    connect(W.bbRotateImageCCW, &QAbstractButton::clicked, this, &TImageRollController::bbRotateImageCCWClick);
    connect(W.bbApplyTransformations, &QAbstractButton::clicked, this,
            &TImageRollController::bbApplyTransformationsClick);
    connect(W.bbCancelTransformations, &QAbstractButton::clicked, this,
            &TImageRollController::bbCancelTransformationsClick);
    for (QAbstractButton *button :
         {W.bbRotateImageCW, W.bbRotateImageCCW, W.bbApplyTransformations, W.bbCancelTransformations})
        button->setEnabled(true); // the group's state rules them

    connect(&FImages, &TImageManager::ThumbnailReady, this, &TImageRollController::ThumbnailReady);
    connect(&FImages, &TImageManager::ThumbnailFailed, this, &TImageRollController::ThumbnailFailed);
    connect(&FImages, &TImageManager::PreviewShown, this, &TImageRollController::PreviewShown);
    connect(&FImages, &TImageManager::PreviewFailed, this, &TImageRollController::PreviewFailed);
    connect(&FImages, &TImageManager::PreviewCleared, this, [this] {
        // A clear is ignored while a preview is requested, so a late clear cannot wipe the pane of
        // the newly selected image.
        if (FRequestedPreview.isEmpty())
            ClearPreview();
    });
    // No rotation can be applied while the preview is being replaced.
    connect(&FImages, &TImageManager::PreviewLoadStarted, this,
            [this] { W.layout_Transformations->setEnabled(false); });
    connect(&FImages, &TImageManager::PreviewLoadFinished, this,
            [this] { W.layout_Transformations->setEnabled(true); });

    bool chooseAnother = false;
    // Starts with an empty roll: an empty folder clears the tiles, disables the roll's actions and
    // returns false.
    SetImageFrameRollDir(QString(), false, chooseAnother, QString());
}

// Requests still queued in the image manager finish there; their results
// find no tile.
TImageRollController::~TImageRollController()
{
    // Qt keeps plain pointers to event filters: leave the widgets that outlive us.
    for (const QPointer<QObject> &watched : FFiltered)
        if (watched)
            watched->removeEventFilter(this);
}

// ---- The roll -------------------------------------------------------------------

QStringList TImageRollController::ImageFilenames() const
{
    // Full paths from kPathRole in tile order, not the file names the tiles display.
    QStringList paths;
    for (int i = 0; i < W.lbFrameRoll->count(); ++i)
        paths << W.lbFrameRoll->item(i)->data(kPathRole).toString();
    return paths;
}

// Returns true only when Folder exists and was listed, even if it holds no images and
// CheckMismatch is false; every path first empties the roll. ChooseAnother is only reset here.
bool TImageRollController::SetImageFrameRollDir(const QString &Folder, bool CheckMismatch, bool &ChooseAnother,
                                                const QString &FileOrder)
{
    TScrollListBox *roll = W.lbFrameRoll;
    ChooseAnother = false;
    // Thumbnails still queued for the old tiles are cancelled before those tiles go.
    FImages.CancelThumbnailRequests();
    {
        // Blocked so clearing does not fire a selection change for each item; the handler runs
        // once at the end instead.
        const QSignalBlocker blocker(roll);
        roll->clear();
    }
    roll->setContextMenuPolicy(Qt::NoContextMenu);
    for (QAction *action : {W.actEmbedImageMetadata, W.actSortImagesByFilename, W.actSortImagesByFileDate,
                            W.actReverseImageOrder, W.actStartAtFrame})
        if (action)
            action->setEnabled(false);
    lbFrameRollChange();
    // Cleared before the early returns, so a failed load leaves no folder and an empty pairing.
    FImageRollDir.clear();
    RefreshPairing();

    if (Folder.isEmpty() || !QFileInfo(Folder).isDir())
        return false;
    // An empty FileOrder lists the folder itself; otherwise the files follow the stored order.
    const QStringList files =
        FileOrder.isEmpty() ? halvex::ListImageFiles(Folder) : halvex::ImageFilesInOrder(Folder, FileOrder);
    if (CheckMismatch) {
        // Only a folder the user has just picked is checked; an empty one is refused, so
        // actLoadImagesExecute does not store it.
        if (files.isEmpty()) {
            FPrompts.ShowMessage(TUserPrompts::Kind::Information, QString::fromLatin1(kNoImagesMessage),
                                 QStringLiteral("OK"));
            return false;
        }
        // Counts that differ are the mismatch bar's to tell; the window
        // that asks comes only when "Embed Data" meets them.
    }

    // Tiles come at once with their names; the pool fills in the pictures.
    {
        const QSignalBlocker blocker(roll);
        for (const QString &file : files) {
            auto *item = new QListWidgetItem(QFileInfo(file).fileName());
            item->setData(kPathRole, file);
            // The width follows the roll's current width; UpdateItemWidth recomputes it on every
            // resize.
            item->setSizeHint(ItemSize(item));
            roll->addItem(item);
            FImages.RequestThumbnail(file);
        }
        if (roll->count() > 0) {
            roll->item(0)->setSelected(true);
            // NoUpdate makes the first tile current without changing the selection just set; the
            // selection handler runs after the folder and pairing are in place.
            roll->setCurrentItem(roll->item(0), QItemSelectionModel::NoUpdate);
        }
    }
    // An existing folder with no images returns true but leaves these actions disabled and the
    // context menu off.
    if (roll->count() > 0) {
        for (QAction *action : {W.actEmbedImageMetadata, W.actSortImagesByFilename, W.actSortImagesByFileDate,
                                W.actReverseImageOrder, W.actStartAtFrame})
            if (action)
                action->setEnabled(true);
        roll->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    FImageRollDir = Folder;
    RefreshPairing();
    lbFrameRollChange();
    return true;
}

// Returns true when the images pair with the frames. On a mismatch it asks the user and returns
// false, with ChooseAnother true only for "choose another folder". A database error is reported
// and returns false with ChooseAnother false.
bool TImageRollController::CheckFrameImageCount(int ImageCount, bool &ChooseAnother)
{
    ChooseAnother = false;
    // Counted as the tiles will be paired: images standing for frames
    // before the film's first are meant to be left out.
    halvex::TRollPairing counted;
    try {
        const qint64 film = FFilmSide.SelectedFilmID();
        if (film != 0)
            counted = halvex::PairRoll(QStringList(ImageCount, QString()), TImageRollStore(FFilmDb).PairingFrames(film),
                                       TImageRollStore(FFilmDb).Read(film).StartFrame);
        else
            counted = halvex::PairRoll(QStringList(ImageCount, QString()), {}, std::nullopt);
    } catch (const EHalvexError &error) {
        ReportError(error.message());
        return false;
    }
    if (!counted.Mismatch())
        return true;
    // The user sees the pairable counts, not the raw number of files.
    const int frameCount = counted.PairableFrames;
    ImageCount = counted.PairableImages;
    // MismatchChooser, when set, replaces the modal form.
    if (MismatchChooser) {
        ChooseAnother = MismatchChooser(frameCount, ImageCount);
    } else {
        TFrameMismatchForm form(W.lbFrameRoll->window());
        form.SetCounts(frameCount, ImageCount);
        ChooseAnother = form.exec() == TFrameMismatchForm::kChooseAnotherResult;
    }
    return false;
}

QString TImageRollController::PickImageFolder(const QString &InitialFolder)
{
    // FolderChooser, when set, replaces the dialog; an empty result means cancel either way.
    if (FolderChooser)
        return FolderChooser(InitialFolder);
    // A missing initial folder is dropped so the dialog opens at its default place.
    const QString start = !InitialFolder.isEmpty() && QFileInfo(InitialFolder).isDir() ? InitialFolder : QString();
    QFileDialog dialog(W.lbFrameRoll->window(), QStringLiteral("Select a Directory"), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TImageRollController::actLoadImagesExecute()
{
    const qint64 film = FFilmSide.SelectedFilmID();
    if (film == 0)
        return;
    // Loops back to the folder dialog only while chooseAnother comes back true; a cancelled dialog
    // ends the loop.
    for (;;) {
        const QString folder = PickImageFolder(FImageRollDir);
        if (folder.isEmpty())
            return;
        bool chooseAnother = false;
        if (SetImageFrameRollDir(folder, true, chooseAnother, QString())) {
            try {
                // The folder is stored only after the roll loaded it; a store error stops before
                // the order is saved.
                TImageRollStore(FFilmDb).SetFolder(film, folder);
            } catch (const EHalvexError &error) {
                ReportError(error.message());
                return;
            }
            FFilmSide.FilmDataChanged();
            // Stores the listing order as the film's first image order.
            SaveImageOrder();
        }
        if (!chooseAnother)
            return;
    }
}

void TImageRollController::SaveImageOrder()
{
    const qint64 film = FFilmSide.SelectedFilmID();
    if (film != 0) {
        try {
            // The full paths of the tiles are joined into one stored string.
            TImageRollStore(FFilmDb).StoreImageOrder(film, halvex::JoinImageOrder(ImageFilenames()));
            FFilmSide.FilmDataChanged();
            // Written scans no longer match the new order, so the film must be embedded again.
            FFilmSide.RequireReEmbed();
        } catch (const EHalvexError &error) {
            ReportError(error.message());
        }
    }
    // The pairing follows the tiles even with no film selected or after a store error.
    RefreshPairing();
}

// Sorts the stored order, not the tiles. The roll is reloaded from the stored folder in the new
// order, and that order is then stored. An empty stored order does nothing.
void TImageRollController::SortImageRoll(const halvex::TStringComparer &Comparer)
{
    const qint64 film = FFilmSide.SelectedFilmID();
    if (film == 0)
        return;
    try {
        TImageRollStore store(FFilmDb);
        const TImageRollStore::TFilmImageRoll stored = store.Read(film);
        QStringList names = halvex::SplitImageOrder(stored.FileOrder);
        if (names.isEmpty())
            return;
        halvex::SortNames(names, Comparer);
        const QString order = names.join(QLatin1Char('|'));
        bool chooseAnother = false;
        SetImageFrameRollDir(stored.Folder, false, chooseAnother, order);
        store.StoreImageOrder(film, order);
    } catch (const EHalvexError &error) {
        ReportError(error.message());
        return;
    }
    FFilmSide.FilmDataChanged();
}

// Removes the selected tiles from the roll after a confirmation, which the user can switch off.
void TImageRollController::actDeleteImagesExecute()
{
    TScrollListBox *roll = W.lbFrameRoll;
    QListWidgetItem *first = nullptr;
    // A negative index means no tile is selected.
    if (roll->GetFirstSelectedItem(first) < 0)
        return;
    if (!FSkipImageExclusionWarning) {
        bool doNotShowAgain = false;
        const int answer =
            FPrompts.AskWithButtons(TUserPrompts::Kind::Confirmation, QString::fromLatin1(kExcludeQuestion),
                                    {QStringLiteral("Yes"), QStringLiteral("No")}, 1, &doNotShowAgain);
        // The "do not show again" box is kept whichever button was pressed, for this controller's
        // lifetime.
        FSkipImageExclusionWarning = doNotShowAgain;
        if (answer != 0)
            return;
    }
    RemoveItems(roll->selectedItems());
}

void TImageRollController::RemoveItems(const QList<QListWidgetItem *> &Items)
{
    TScrollListBox *roll = W.lbFrameRoll;
    {
        // The image files themselves are never touched.
        FInhibitFrameRollChange = true;
        const QSignalBlocker blocker(roll);
        for (QListWidgetItem *item : Items)
            delete roll->takeItem(roll->row(item));
        FInhibitFrameRollChange = false;
    }
    roll->doItemsLayout();
    // A single handler run follows the batch, and the view scrolls back to the remaining
    // selection.
    lbFrameRollChange();
    roll->ScrollToSelectedItems(TEdgeAnchor::Top);
    // With tiles left, the shortened order is stored. After the last tile, the roll is reset and
    // the film's stored roll is cleared.
    if (roll->count() > 0) {
        SaveImageOrder();
        return;
    }
    bool chooseAnother = false;
    SetImageFrameRollDir(QString(), false, chooseAnother, QString());
    const qint64 film = FFilmSide.SelectedFilmID();
    if (film == 0)
        return;
    try {
        TImageRollStore(FFilmDb).ClearImageRoll(film);
    } catch (const EHalvexError &error) {
        ReportError(error.message());
        return;
    }
    FFilmSide.FilmDataChanged();
}

void TImageRollController::lbFrameRollChange()
{
    // Set while a bulk removal runs, or while the frame grid is moved from here.
    if (FInhibitFrameRollChange)
        return;
    TScrollListBox *roll = W.lbFrameRoll;
    FRotationAngle = 0; // a pending rotation is dropped unwritten
    // Hidden at once, without animation, since the pane is about to change.
    ShowApplyGroup(false, false);

    QListWidgetItem *item = nullptr;
    const int index = roll->GetFirstSelectedItem(item);
    if (item) {
        const QString path = item->data(kPathRole).toString();
        // Another image's picture never stands for this one, not even while it loads.
        if (path != FRequestedPreview)
            ClearPreview();
        FRequestedPreview = path;
        // A tile whose thumbnail failed shows the reason at once; the preview load is still
        // attempted.
        const QString unreadable = item->data(kThumbnailErrorRole).toString();
        if (!unreadable.isEmpty())
            ShowUnreadable(unreadable);
        FImages.LoadPreview(FRequestedPreview);
        W.layout_Transformations->show();
        W.imgNoImageSelected->hide();
        W.actExcludeImages->setEnabled(true);
        // The move actions are off at the ends. With tiles 0 and 3 of 5 selected, "to top" and
        // "up" are off, and "down" and "to bottom" stay on.
        const bool firstSelected = roll->item(0)->isSelected();
        const bool lastSelected = roll->item(roll->count() - 1)->isSelected();
        W.actMoveImageToTop->setEnabled(!firstSelected);
        W.actMoveImageUp->setEnabled(!firstSelected);
        W.actMoveImageDown->setEnabled(!lastSelected);
        W.actMoveImageToBottom->setEnabled(!lastSelected);
        // The frame grid lists included frames first, in frame order.
        const halvex::TPairingFrame *frame = FPairing.FrameOf(index);
        // The paired frame is turned into its row among the included frame IDs; an unpaired image
        // gives -1.
        const int row = frame ? int(FFilmSide.IncludedFrameIDs().indexOf(frame->ID)) : -1;
        // Only a single selection moves the frame grid.
        if (row >= 0 && row < FFilmSide.FrameRowCount() && !roll->IsMultiItemSelection()) {
            // The frame of the image is shown; its handler must not come back here.
            FInhibitFrameRollChange = true;
            FFilmSide.SelectFrameRow(row);
            FInhibitFrameRollChange = false;
        }
    } else {
        W.layout_Transformations->hide();
    }
    ShowPairedFrame(item ? index : -1);
    // With fewer than two tiles selected it explains itself when chosen.
    W.actCopyMetadataAcrossImages->setEnabled(roll->count() > 1);
    if (!item) {
        W.imgNoImageSelected->show();
        // The empty load is sent only once per deselection.
        if (!FRequestedPreview.isEmpty()) {
            FRequestedPreview.clear();
            FImages.LoadPreview(QString()); // also drops a load still on its way
        }
        ClearPreview();
        for (QAction *action : {W.actMoveImageToTop, W.actMoveImageUp, W.actMoveImageDown, W.actMoveImageToBottom,
                                W.actExcludeImages})
            action->setEnabled(false);
    }
}

// ---- Called by the window --------------------------------------------------------

void TImageRollController::FilmSelected()
{
    // The previous film's tiles are cleared first, so they never stay on view for another film or
    // for none.
    bool chooseAnother = false;
    SetImageFrameRollDir(QString(), false, chooseAnother, QString());
    const qint64 film = FFilmSide.SelectedFilmID();
    W.actLoadImages->setEnabled(film != 0);
    if (film == 0)
        return;
    TImageRollStore::TFilmImageRoll stored;
    try {
        stored = TImageRollStore(FFilmDb).Read(film);
    } catch (const EHalvexError &error) {
        ReportError(error.message());
        return;
    }
    if (stored.Folder.isEmpty())
        return;
    // A stored roll is loaded in its stored order, without the mismatch check.
    const bool loaded = SetImageFrameRollDir(stored.Folder, false, chooseAnother, stored.FileOrder);
    // Overrides what SetImageFrameRollDir enabled: "Embed Data" stays off once the film is
    // embedded.
    W.actEmbedImageMetadata->setEnabled(loaded && !stored.Embedded);
}

// Maps a frame grid row to its tile: the row gives an included frame ID, whose index among
// FPairing's frame IDs is the tile. With included IDs [10, 11, 12] and paired IDs [11, 12], row 2
// selects tile 1. An excluded or unpaired frame leaves no tile selected.
void TImageRollController::SelectImageForFrameRow(int Row, bool FrameIncluded)
{
    TScrollListBox *roll = W.lbFrameRoll;
    {
        const QSignalBlocker blocker(roll);
        roll->ClearSelection();
        if (FPairing.Images.size() != roll->count())
            RefreshPairing(); // tiles came in by another way than the roll's own
        const QList<qint32> included = FFilmSide.IncludedFrameIDs();
        const int image = Row >= 0 && FrameIncluded && Row < included.size()
                              ? int(FPairing.FrameIDs().indexOf(included.at(Row)))
                              : -1;
        if (image >= 0 && image < roll->count()) {
            roll->item(image)->setSelected(true);
            roll->ScrollToItem(roll->item(image));
        }
    }
    // The selection changed under the blocker, so the view is repainted and the handler is run by
    // hand.
    roll->viewport()->update();
    lbFrameRollChange();
}

void TImageRollController::SetFrameIncluded(qint32 FrameID, bool Include, int Row)
{
    const qint64 film = FFilmSide.SelectedFilmID();
    // Without a film or a valid row nothing is written.
    if (film == 0 || Row < 0)
        return;
    try {
        TImageRollStore(FFilmDb).SetFrameSync(FrameID, Include);
        // Only the changed row is reloaded; -1 in SetAllFramesIncluded reloads them all.
        FFilmSide.ReloadFrames(Row);
        FFilmSide.RequireReEmbed();
    } catch (const EHalvexError &error) {
        ReportError(error.message());
    }
    // The pairing is refreshed even when the write failed.
    RefreshPairing();
}

void TImageRollController::SetAllFramesIncluded(bool Include)
{
    const qint64 film = FFilmSide.SelectedFilmID();
    if (film == 0)
        return;
    try {
        TImageRollStore(FFilmDb).SetAllFramesSync(film, Include);
        FFilmSide.ReloadFrames(-1);
        FFilmSide.RequireReEmbed();
    } catch (const EHalvexError &error) {
        ReportError(error.message());
    }
    RefreshPairing();
}

// ---- Thumbnails and preview -----------------------------------------------------------

void TImageRollController::ThumbnailReady(const QString &ImageFilename, const QImage &Thumbnail)
{
    const QPixmap picture = QPixmap::fromImage(Thumbnail);
    // Matched by full path; every tile with that path gets the picture, and an earlier failure
    // message is cleared.
    for (int i = 0; i < W.lbFrameRoll->count(); ++i) {
        QListWidgetItem *item = W.lbFrameRoll->item(i);
        if (item->data(kPathRole).toString() == ImageFilename) {
            item->setData(Qt::DecorationRole, picture);
            item->setData(kThumbnailErrorRole, QVariant());
            item->setToolTip(QString());
        }
    }
}

void TImageRollController::ThumbnailFailed(const QString &ImageFilename, const QString &Message)
{
    // The tile stays without a picture; its tooltip says why.
    for (int i = 0; i < W.lbFrameRoll->count(); ++i) {
        QListWidgetItem *item = W.lbFrameRoll->item(i);
        if (item->data(kPathRole).toString() == ImageFilename) {
            item->setData(kThumbnailErrorRole, Message);
            item->setToolTip(Message);
        }
    }
    // The pane shows the reason only for the selected image, and only if no preview image has
    // arrived for it.
    if (ImageFilename == FRequestedPreview && FPreviewImage.isNull())
        ShowUnreadable(Message);
}

void TImageRollController::PreviewShown(const QString &ImageFilename, const QImage &Image, bool IsThumbnail)
{
    Q_UNUSED(IsThumbnail); // both stages fill the pane
    // Results of a load that the selection has left behind are dropped.
    if (ImageFilename != FRequestedPreview)
        return; // a load the selection has left behind
    FPreviewImage = Image;
    ShowPreview();
}

void TImageRollController::PreviewFailed(const QString &ImageFilename, const QString &Message)
{
    if (ImageFilename == FRequestedPreview)
        ShowUnreadable(Message);
}

void TImageRollController::ShowUnreadable(const QString &Message)
{
    // The image is dropped first so that a resize, through ShowPreview, cannot paint over the
    // message.
    ClearPreview();
    W.imgPreview->setText(QStringLiteral("This scan is unreadable.\n\n") + Message);
}

void TImageRollController::ClearPreview()
{
    FPreviewImage = QImage();
    W.imgPreview->clear();
}

QImage TImageRollController::PreviewImage() const
{
    // The pending rotation is applied to a copy, so cancelling needs no reload.
    return TImageManager::Rotated(FPreviewImage, FRotationAngle);
}

void TImageRollController::ShowPreview()
{
    if (FPreviewImage.isNull())
        return; // empty, or saying why the image cannot be shown
    const QSize space = W.imgPreview->size();
    // Scaled afresh from the full image on every call, keeping the aspect ratio; resizes call it
    // again.
    W.imgPreview->setPixmap(
        QPixmap::fromImage(PreviewImage()).scaled(space, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// ---- Rotation tools ---------------------------------------------------------------

void TImageRollController::SetRotationAngle(int Angle)
{
    // Stored normalized, then shown rotated with the apply group faded in.
    FRotationAngle = TImageManager::NormalizeAngle(Angle);
    ShowPreview();
    ShowApplyGroup(true, true);
}

void TImageRollController::bbCancelTransformationsClick()
{
    FRotationAngle = 0;
    ShowPreview();
    ShowApplyGroup(false, true);
}

void TImageRollController::bbApplyTransformationsClick()
{
    // Writes to the file the manager is previewing, not necessarily the selected tile's.
    const QString file = FImages.CurrentPreviewFilename();
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        try {
            // Only the orientation tag changes; the pixels stay as scanned.
            const int current = TImageManager::EXIFOrientationToAngle(halvex::ReadExifOrientation(file));
            halvex::WriteExifOrientation(
                file, TImageManager::AngleToEXIFOrientation(TImageManager::NormalizeAngle(current + FRotationAngle)));
            // Old thumbnails are deleted so that both the tile and the pane are rebuilt in the new
            // orientation.
            FImages.DeleteThumbnails(file);
            QListWidgetItem *item = nullptr;
            if (W.lbFrameRoll->GetFirstSelectedItem(item) >= 0) {
                const QString path = item->data(kPathRole).toString();
                FImages.RequestThumbnail(path);
                FRequestedPreview = path;
                FImages.LoadPreview(path);
            }
        } catch (const EHalvexError &error) {
            ReportError(error.message());
        }
    }
    // The pending angle is dropped whether or not the write succeeded.
    FRotationAngle = 0;
    ShowPreview();
    ShowApplyGroup(false, true);
}

void TImageRollController::ShowApplyGroup(bool Show, bool Animate)
{
    QWidget *group = W.layout_ApplyTransformations;
    TUXAni *animator = TUXAni::AnimatorOf(group);
    if (Show) {
        animator->EaseIn(kFadeSeconds);
    } else if (Animate && group->isVisible()) {
        animator->EaseOut(kFadeSeconds);
    } else {
        animator->StopAllAnimation();
        group->hide();
    }
    // "pending" mirrors whether a rotation is waiting to be applied.
    group->setProperty("pending", Show);
}

void TImageRollController::imgPreviewDblClick(Qt::KeyboardModifiers Modifiers)
{
    // Only Ctrl with a double-click rebuilds the preview.
    if (Modifiers & Qt::ControlModifier)
        FImages.RegeneratePreview();
}

QSize TImageRollController::ItemSize(const QListWidgetItem *Item) const
{
    const bool gap = Item && !Item->data(kNoScanRole).toString().isEmpty();
    // The width is the roll's width minus 24, held between 40 and 200: a 150-pixel roll gives 126,
    // and a 300-pixel roll gives 200.
    return QSize(qBound(kItemMinWidth, W.lbFrameRoll->width() - 24, kItemMaxWidth),
                 kItemHeight + (gap ? kNoScanGapHeight : 0));
}

void TImageRollController::UpdateItemWidth()
{
    for (int i = 0; i < W.lbFrameRoll->count(); ++i) {
        QListWidgetItem *item = W.lbFrameRoll->item(i);
        item->setSizeHint(ItemSize(item));
    }
}

void TImageRollController::ReportError(const QString &Text)
{
    FPrompts.ShowMessage(TUserPrompts::Kind::Error, Text);
}

bool TImageRollController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == W.lbFrameRoll && event->type() == QEvent::Resize)
        UpdateItemWidth();
    if (watched == W.imgPreview) {
        if (event->type() == QEvent::Resize)
            ShowPreview();
        else if (event->type() == QEvent::MouseButtonDblClick)
            imgPreviewDblClick(static_cast<QMouseEvent *>(event)->modifiers());
    }
    // The base result is returned, so the watched widgets still receive every event.
    return QObject::eventFilter(watched, event);
}
