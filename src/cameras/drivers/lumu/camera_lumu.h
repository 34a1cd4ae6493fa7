#pragma once

#include "cameras/drivers/data_file/data_file_camera.h"

#include <QDateTime>

// Rolls exported by the Lumu light meter's app: a text file with the film
// (speed, name, camera) and one TAB-separated line per metered exposure with
// a note, a place and a GPS position. There is no device to talk to; films
// come in only through file and folder imports.
class TCamera_Lumu : public TDataFileCamera {
public:
    using TDataFileCamera::TDataFileCamera;

    static QString GetCameraTypeTag() { return QStringLiteral("LUMU"); }
    static QString GetCameraFullName() { return QStringLiteral("Lumu Data"); }
    static QString GetCameraShortName() { return QStringLiteral("Lumu"); }
    // A light meter: the camera that took the picture is not known.
    static QString GetCameraModelName() { return {}; }
    static QString GetCameraManufacturerName() { return QStringLiteral("Lumu"); }
    static bool SupportsFileImport() { return true; }
    static bool SupportsDirectFilmDownload() { return false; }
    static bool SupportsFilmDeletion() { return false; }
    static bool ShownInCameraSetup() { return false; }
    static bool CheckPathToFilmStorage(QString &) { return false; }
    // Line 1 "LUMU", line 2 the film heading, both without letter case.
    static bool IsFilmDataFile(QString &FilePath);
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_Lumu>(); }

    bool Probe() override { return false; }
    bool DownloadFilmData(int &RollsDownloaded, int &RollsAccepted) override;
    bool DeleteFilmData() override { return false; }
    bool ImportDataFromFile(const QString &Filename) override;
    void ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns) override;
    void FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo, QStringList &DestValues) override;

    // Stores one frame line; false when it is malformed.
    bool SaveFrame(int FilmID, const QString &DataRow, QDateTime &FrameDateTime);

    // Field decoders; fields arrive trimmed and unquoted.
    static bool DecodeShutterSpeed(const QString &Field, QString &Exif, QString &Text);
    static bool DecodeAperture(const QString &Field, QString &Exif, QString &Text);
    static bool DecodeFrameDateTime(const QString &Date, const QString &Time, QDateTime &FrameDateTime);

    // Scheme and host of the map service that "9_link" points to.
    static QString MapServiceAddress() { return QStringLiteral("https://www.google.com"); }
};
