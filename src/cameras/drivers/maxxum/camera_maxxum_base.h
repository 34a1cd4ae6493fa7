#pragma once

#include "cameras/drivers/data_file/data_file_camera.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

// The Minolta Maxxum 7 and 9 hand their shooting data over as text files that
// the data saver writes onto a memory card: one file per film, a header line,
// a line of column headings, then one TAB-separated line per frame. The
// drivers find the card among the removable volumes (or take a folder the
// user chose), import every film file on it, and decode stored frames.
class TCamera_Maxxum_Base : public TDataFileCamera {
public:
    using TDataFileCamera::TDataFileCamera;

    static QString GetCameraManufacturerName() { return QStringLiteral("Minolta"); }
    static bool SupportsFileImport() { return true; }
    static bool SupportsDirectFilmDownload() { return false; }
    static bool SupportsFilmDeletion() { return false; }

    // A card among the removable volumes; no serial traffic.
    bool Probe() override;
    // Imports every film file under the card folder found by Probe or set by
    // SetPathToFilmStorage; counts files and imported films.
    bool DownloadFilmData(int &RollsDownloaded, int &RollsAccepted) override;
    bool DeleteFilmData() override { return false; }
    bool ImportDataFromFile(const QString &Filename) override;
    void ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns) override;
    void FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo, QStringList &DestValues) override;

    // Field decoders shared by both models; each is false when the field
    // cannot be decoded. Fields arrive trimmed.
    static bool DecodeShutterSpeed(const QString &Field, bool &IsBulb, QString &Exif, QString &Text);
    static bool DecodeAperture(const QString &Field, QString &Exif, QString &Text);
    static bool DecodeLens(const QString &Field, QString &LensText, QString &FocalExif, QString &FocalText);
    static bool DecodeExposureCompensation(const QString &Field, QString &Exif, QString &Text);
    static bool DecodeExposureMode(const QString &Field, QString &Exif, QString &Text);
    static bool DecodeMeteringMode(const QString &Field, QString &Exif, QString &Text);
    static bool DecodeFrameDateTime(const QString &Date, const QString &Time, QDateTime &FrameDateTime);

    // Roots of the removable volumes with a medium; false when there are none.
    static bool FindRemovableDrives(QStringList &Roots);

protected:
    // Whether a file named like a film file sits where this model puts them.
    virtual bool IsFilmFileLocation(const QFileInfo &File) const = 0;
    // Wildcard of the model's film file names (matched without letter case).
    virtual QString FilmFileNameFilter() const = 0;
    // Stores the film of a file whose lines have passed the size check.
    virtual bool ImportFilmLines(const QStringList &Lines) = 0;
    // Film speed shown in the image-info strip.
    virtual int DetailISO(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo) const = 0;
    // Focus text for the image-info strip; models without one leave it out.
    virtual bool DetailFocus(const QSqlRecord &FrameInfo, QString &Focus) const;

    // Looks for Marker in Path and up to ParentLevels folders above it; Path
    // becomes the folder holding it.
    static bool FindMarkerFolder(QString &Path, const QString &Marker, int ParentLevels);
    // First line of the file, trimmed, matches Pattern.
    static bool FirstLineMatches(const QString &FilePath, const QRegularExpression &Pattern);
    // Splits a frame row at TAB and trims every field.
    static QStringList SplitRow(const QString &DataRow);
    // Fields 2 to 7 of a row (shutter, aperture, lens, compensation, exposure
    // mode, metering) as frames columns; false at the first bad field.
    static bool DecodeExposureFields(const QStringList &Fields, TSQLParams &Columns);
    // Frame lines from the third on, up to the first blank line, each given
    // to SaveRow; fills the closing columns common to both models.
    bool SaveFrameLines(const QStringList &Lines, TSQLParams &ClosingColumns,
                        const std::function<bool(const QString &Row, QDateTime &FrameDateTime)> &SaveRow);
};
