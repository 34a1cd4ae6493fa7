#pragma once

#include "cameras/drivers/maxxum/camera_maxxum_base.h"

// Maxxum 9 data-saver files: card marked by "NEXTDNO", films in
// FDATA*/DNO-*.txt, header "DNO-<film>", 19 fields a frame (with focus,
// drive and flash modes and a film speed per frame).
class TCamera_Maxxum_9 : public TCamera_Maxxum_Base {
public:
    using TCamera_Maxxum_Base::TCamera_Maxxum_Base;

    static QString GetCameraTypeTag() { return QStringLiteral("M9D"); }
    static QString GetCameraFullName() { return QStringLiteral("Minolta DM9"); }
    static QString GetCameraShortName() { return QStringLiteral("DM9"); }
    static QString GetCameraModelName() { return QStringLiteral("Maxxum 9"); }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_Maxxum_9>(); }

    // "NEXTDNO" in Path or its parent.
    static bool CheckPathToFilmStorage(QString &Path);
    static bool IsFilmDataFile(QString &FilePath);
    // Group: film number.
    static const QRegularExpression &HeaderPattern();

    // Mode "OFF" for no flash; otherwise TTL with Comp and a sync mode.
    static bool DecodeFlash(const QString &Mode, const QString &Comp, QString &FlashExif, QString &FlashModeText,
                            QString &FlashExpComp, QString &FlashSyncText);
    // Stores one frame row; FrameISO is its film speed (0 for none).
    bool SaveFrame(int FilmID, const QString &DataRow, int &FrameISO, QDateTime &FrameDateTime);

protected:
    bool IsFilmFileLocation(const QFileInfo &File) const override;
    QString FilmFileNameFilter() const override { return QStringLiteral("DNO-*.txt"); }
    bool ImportFilmLines(const QStringList &Lines) override;
    int DetailISO(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo) const override;
    bool DetailFocus(const QSqlRecord &FrameInfo, QString &Focus) const override;
};
