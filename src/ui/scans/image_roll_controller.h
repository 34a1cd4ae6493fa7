#pragma once

#include "images/frame_matching.h"
#include "ui/scans/image_roll_scans.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAbstractButton;
class QAction;
class QLabel;
class QListWidgetItem;
class QMenu;
class QWidget;
class TImageManager;
class TScrollListBox;
class TUserPrompts;
namespace halvex {
class TStringComparer;
}

// The widgets the image roll drives; the window owns them.
struct TImageRollWidgets {
    TScrollListBox *lbFrameRoll = nullptr;
    QLabel *imgPreview = nullptr;
    QLabel *imgNoImageSelected = nullptr;
    QWidget *layout_Transformations = nullptr;      // rotation tools
    QWidget *layout_ApplyTransformations = nullptr; // "Apply" and "Revert"
    QAbstractButton *bbRotateImageCCW = nullptr;
    QAbstractButton *bbRotateImageCW = nullptr;
    QAbstractButton *bbApplyTransformations = nullptr;
    QAbstractButton *bbCancelTransformations = nullptr;
    QAction *actLoadImages = nullptr;
    QAction *actMoveImageToTop = nullptr;
    QAction *actMoveImageUp = nullptr;
    QAction *actMoveImageDown = nullptr;
    QAction *actMoveImageToBottom = nullptr;
    QAction *actSortImagesByFilename = nullptr;
    QAction *actSortImagesByFileDate = nullptr;
    QAction *actExcludeImages = nullptr;
    QAction *actCopyMetadataAcrossImages = nullptr;
    QAction *actEmbedImageMetadata = nullptr;
    QAction *actReverseImageOrder = nullptr; // "Reverse Order"
    QAction *actStartAtFrame = nullptr;      // "Start at Frame..."
    QMenu *popupMenu_FrameRoll = nullptr;
    // The bar above the roll while the counts differ (optional).
    QWidget *layoutMismatchBar = nullptr;
    QLabel *lbMismatchBar = nullptr;
    QAbstractButton *bbResolveMismatch = nullptr;
    // Names the selected image's frame in the preview's information strip (optional).
    QLabel *lbPairedFrame = nullptr;
};

// What the image roll needs of the film and frame side of the window.
// Every call is made on the UI thread.
class TImageRollFilmSide {
public:
    virtual ~TImageRollFilmSide() = default;
    // The selected film's id; 0 when none.
    virtual qint64 SelectedFilmID() const = 0;
    // Ids of the film's included frames in frame-number order: image i
    // belongs to IncludedFrameIDs()[i].
    virtual QList<qint32> IncludedFrameIDs() const = 0;
    virtual int FrameRowCount() const = 0;
    // Selects the frame grid's row (the frame of the selected image).
    virtual void SelectFrameRow(int Row) = 0;
    // The selected film's stored row changed: refresh the film list.
    virtual void FilmDataChanged() = 0;
    // What embedding writes changed (order, inclusion): the film's embedded
    // state goes, by the window's one rule. EFilmDBError when it fails.
    virtual void RequireReEmbed() = 0;
    // Frame inclusion changed: read the frames again, run the grid's
    // selection handler and select row min(KeepRow, rows - 1) when rows
    // remain (KeepRow -1: no row).
    virtual void ReloadFrames(int KeepRow) = 0;
};

// The image roll beside the frame grid, the preview pane and their actions:
// loading a folder of scans, pairing by position with the included frames,
// moves, sorts, exclusion, frame inclusion and the rotation tools. Tiles
// appear at once with their names; each picture fills in when the image
// manager's pool has built its thumbnail.
class TImageRollController : public QObject, public TImageRollScans {
    Q_OBJECT
public:
    TImageRollController(const TImageRollWidgets &Widgets, TImageRollFilmSide &FilmSide, TImageManager &Images,
                         QSqlDatabase FilmDb, TUserPrompts &Prompts, QObject *parent = nullptr);
    ~TImageRollController() override;

    // Folder picker; unset, the folder dialog asks. Empty: cancelled.
    std::function<QString(const QString &InitialFolder)> FolderChooser;
    // The mismatch window; unset, it is shown modally. Returns true for
    // "Choose another image folder".
    std::function<bool(int FrameCount, int ImageCount)> MismatchChooser;
    // "Start at Frame..." asks for a frame number; unset, a dialog asks.
    // Empty: cancelled.
    std::function<std::optional<int>(int Current, int Min, int Max)> FrameNumberChooser;

    // ---- Called by the window ------------------------------------------------
    // A film was selected (or none): its stored roll comes back.
    void FilmSelected();
    // The frame grid selected an included frame's row: the paired image
    // follows (row -1 or an excluded frame: no image).
    void SelectImageForFrameRow(int Row, bool FrameIncluded);
    void SetFrameIncluded(qint32 FrameID, bool Include, int Row);
    void SetAllFramesIncluded(bool Include);
    // Embedding asks too (counts compared, mismatch window).
    bool CheckFrameImageCount(int ImageCount, bool &ChooseAnother) override;
    // Pairs the roll again with the film's frames and start frame (after
    // frames changed elsewhere): tile labels, gaps, the bar, the strip.
    void RefreshPairing() override;
    // What every image receives; embedding writes Pairing().Pairs().
    const halvex::TRollPairing &Pairing() const override { return FPairing; }

    // ---- The roll ---------------------------------------------------------------
    bool SetImageFrameRollDir(const QString &Folder, bool CheckMismatch, bool &ChooseAnother,
                              const QString &FileOrder);
    QString ImageRollDir() const override { return FImageRollDir; }
    // Full paths in roll order.
    QStringList ImageFilenames() const override;
    QString PickImageFolder(const QString &InitialFolder);
    void SaveImageOrder();
    void SortImageRoll(const halvex::TStringComparer &Comparer);
    void lbFrameRollChange();
    void actLoadImagesExecute() override;
    void actDeleteImagesExecute();
    // Reverses the images' order in one step, stored like a move.
    void actReverseImageOrderExecute();
    // The first image belongs to a chosen frame number, stored with the film.
    void actStartAtFrameExecute();
    // The bar's button: too many images, the unpaired last ones are
    // excluded; too few, the frames without a scan are.
    void ResolveMismatch();
    bool FInhibitFrameRollChange = false;
    bool FSkipImageExclusionWarning = false;

    // ---- Rotation tools ---------------------------------------------------------
    int RotationAngle() const { return FRotationAngle; }
    void SetRotationAngle(int Angle);
    void bbRotateImageCWClick() { SetRotationAngle(FRotationAngle + 90); }
    void bbRotateImageCCWClick() { SetRotationAngle(FRotationAngle - 90); }
    void bbApplyTransformationsClick();
    void bbCancelTransformationsClick();
    // Ctrl+double-click on the preview.
    void imgPreviewDblClick(Qt::KeyboardModifiers Modifiers);
    // The picture the preview shows now (turned by a pending rotation).
    QImage PreviewImage() const;

    // Data roles of a roll item.
    static constexpr int kPathRole = Qt::UserRole;        // full path (TagString)
    static constexpr int kThumbnailErrorRole = Qt::UserRole + 1; // why the scan cannot be read
    static constexpr int kFrameNumberRole = Qt::UserRole + 2; // int; unset when not embedded
    static constexpr int kExposureLineRole = Qt::UserRole + 3; // "1/250 f/8"
    static constexpr int kNotEmbeddedRole = Qt::UserRole + 4;  // bool
    static constexpr int kNoScanRole = Qt::UserRole + 5;       // gap before the tile: "Frame 5: no scan"
    // Height the gap adds above its tile.
    static constexpr int kNoScanGapHeight = 24;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ThumbnailReady(const QString &ImageFilename, const QImage &Thumbnail);
    void ThumbnailFailed(const QString &ImageFilename, const QString &Message);
    void PreviewShown(const QString &ImageFilename, const QImage &Image, bool IsThumbnail);
    void PreviewFailed(const QString &ImageFilename, const QString &Message);
    // Clears the preview and says why the image cannot be shown.
    void ShowUnreadable(const QString &Message);
    void ClearPreview();
    void ShowPreview();
    void ShowApplyGroup(bool Show, bool Animate);
    QSize ItemSize(const QListWidgetItem *Item) const;
    void ShowMismatchBar();
    void ShowPairedFrame(int Index);
    void RemoveItems(const QList<QListWidgetItem *> &Items);
    void UpdateItemWidth();
    void ReportError(const QString &Text);

    TImageRollWidgets W;
    TImageRollFilmSide &FFilmSide;
    TImageManager &FImages;
    QSqlDatabase FFilmDb;
    TUserPrompts &FPrompts;
    QString FImageRollDir;
    int FRotationAngle = 0;
    QImage FPreviewImage; // as cached, before a pending rotation
    QString FRequestedPreview; // the image whose preview the pane waits for
    QList<QPointer<QObject>> FFiltered;
    halvex::TRollPairing FPairing;
    std::optional<int> FStartFrame; // the selected film's
};
