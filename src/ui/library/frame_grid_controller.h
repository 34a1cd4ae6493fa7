#pragma once

#include "ui/library/frame_grid_side.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPixmap;
class TCameraBase;
class TCameraClassList;
class TGridEx;
class TSqlGridModel;
class TUserPrompts;
struct TCellLayout;

// The widgets the frame grid and its details drive; owned by the main window.
struct TFrameGridWidgets {
    TGridEx *sgFrames = nullptr;
    QLabel *imgImageInfoFlash = nullptr;
    QLabel *lbImageInfoExpModeLetter = nullptr;
    QList<QLabel *> lbImageInfo; // lbImageInfo1 .. lbImageInfo9
    QLabel *lbImageInfoFlashExpComp = nullptr;
    QLabel *lbImageInfoFlashMode = nullptr;
    QAction *actIncludeFrame = nullptr;
    QAction *actExcludeFrame = nullptr;
    QAction *actReparseFilm = nullptr;
    QAction *actReparseAllFilmsFromCamera = nullptr;
    QMenu *popupMenu_Frames = nullptr;
};

// The frames of the film shown: the grid (columns from the film's driver,
// included frames first), the image-info strip, and re-analysis of stored
// frame records.
class TFrameGridController : public QObject, public TFrameGridSide {
    Q_OBJECT
public:
    TFrameGridController(const TFrameGridWidgets &Widgets, QSqlDatabase FilmDB, const TCameraClassList &Classes,
                         std::function<TUserPrompts &()> Prompts, QObject *Parent);
    ~TFrameGridController() override;

    TSqlGridModel *Model() const { return qFrames; }

    // Shows the frames of Film (empty: none). A film of a known camera type
    // gets that type's driver for decoding; one of an unknown type lists its
    // frames with the base columns of the last layout.
    void ShowFilm(const QSqlRecord &Film) override;
    // Closes the frame query; the details go blank.
    void Close() override;
    // Reads the shown film's frames again (after re-analysis or edits).
    void RefreshFrames();
    // Reads the rows again after their values were edited from outside the
    // grid; the selected row stays and no selection handler runs, so the
    // editors and the paired image stay as they are.
    void RefreshFrameValues();

    // The driver that decodes the shown film's frames (never has a port).
    TCameraBase *DisplayCamera() const override { return FDisplayCamera.get(); }
    int SelectedFrameRow() const;
    // The included frames' ids in frame order: image i belongs to the i-th.
    const QList<qint32> &IncludedFrameIDs() const { return FFrameIDsToSync; }
    // The name=value value of a key of the shown frame's details; empty when missing.
    QString FrameInfoValue(const QString &Key) const;
    // Fills the image-info strip from the selected frame.
    void UpdateFrameDetails();
    void SelectFrameRow(int Row);
    // Reads the frames again after their inclusion changed, runs the
    // selection handler and selects min(KeepRow, rows - 1) (-1: none).
    void ReloadFrames(int KeepRow);
    // The frame under the pointer's id (Include/Exclude act on it).
    qint32 FrameIDAt(int Row) const;

    // A frame row was selected (-1: none); the paired image follows it.
    std::function<void(int Row, bool Included)> OnFrameSelected;

    void ReparseSelectedFilm();
    void ReparseAllFilmsFromCamera();

    // Hands a file, folder or web address to the desktop to open.
    static void OpenFileOrURL(const QString &Path);
    // A picture of the program's own resources ("FLASH_ON", "FLASH_OFF").
    static bool LoadImageFromResource(QPixmap &Bitmap, const QString &ResName);

private:
    void SetDisplayCamera(std::unique_ptr<TCameraBase> Camera);
    void OpenFrameQuery(qint64 FilmID);
    void ReparseFrames(const QString &SQL, const QList<QPair<QString, QVariant>> &Params);
    void sgFramesGetCellStyle(int Row, TCellLayout &CellLayout);
    void sgFramesMouseDown(const QPoint &Pos);
    void lbImageInfo9Click();

    TFrameGridWidgets W;
    QSqlDatabase FFilmDB;
    const TCameraClassList &FClasses;
    std::function<TUserPrompts &()> FPrompts;
    TSqlGridModel *qFrames = nullptr;
    QSqlRecord FFilm;
    std::unique_ptr<TCameraBase> FDisplayCamera;
    QList<qint32> FFrameIDsToSync;
    QStringList FFrameInfoValues;
    QString FImageInfo9Link;
    bool FQuietRefresh = false;
};
