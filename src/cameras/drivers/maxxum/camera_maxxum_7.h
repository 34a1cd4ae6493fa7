#pragma once

#include "cameras/drivers/maxxum/camera_maxxum_base.h"

// Maxxum 7 data-saver files: card marked by "NEXTAREA", films in
// ID*/DATA*/DN*.txt, header "dn<body>-<film>,ISO:<speed>", 10 fields a frame.
class TCamera_Maxxum_7 : public TCamera_Maxxum_Base {
public:
    using TCamera_Maxxum_Base::TCamera_Maxxum_Base;

    static QString GetCameraTypeTag() { return QStringLiteral("M7D"); }
    static QString GetCameraFullName() { return QStringLiteral("Minolta DM7"); }
    static QString GetCameraShortName() { return QStringLiteral("DM7"); }
    static QString GetCameraModelName() { return QStringLiteral("Maxxum 7"); }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_Maxxum_7>(); }

    // "NEXTAREA" in Path, its parent or its grandparent.
    static bool CheckPathToFilmStorage(QString &Path);
    static bool IsFilmDataFile(QString &FilePath);
    // Groups: body digit, film number, film speed.
    static const QRegularExpression &HeaderPattern();

    // "-" for no flash, otherwise the flash compensation.
    static bool DecodeFlash(const QString &Field, QString &FlashExif, QString &FlashModeText, QString &FlashExpComp);
    // Stores one frame row of the film; false when the row is malformed.
    bool SaveFrame(int FilmID, const QString &DataRow, QDateTime &FrameDateTime);

protected:
    bool IsFilmFileLocation(const QFileInfo &File) const override;
    QString FilmFileNameFilter() const override { return QStringLiteral("DN*.txt"); }
    bool ImportFilmLines(const QStringList &Lines) override;
    int DetailISO(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo) const override;
};
