#pragma once

// A 36-frame roll with scans for the contact sheet tests: frames 5 and 20
// are excluded, 33 scans pair with the other 34 frames (frame 36 has none),
// the scan of frame 3 is a landscape picture whose EXIF orientation says
// "turn 90 degrees clockwise". Title and a note hold non-ASCII text.

#include "images/exif_metadata.h"
#include "support/film_rows.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace contactroll {

inline const QString kTitle = QStringLiteral("Sommerfrische in Łódź – Ærøskøbing, café");
inline const QString kNote = QStringLiteral("Brücke über die Moldau");
inline constexpr int kFrames = 36;
inline constexpr int kRotatedFrame = 3;
inline constexpr int kNoteFrame = 7;

inline bool IsExcluded(int Frame) { return Frame == 5 || Frame == 20; }

inline QString Shutter(int Frame) { return QStringLiteral("1/%1").arg(Frame % 2 ? 125 : 250); }
inline QString Aperture(int Frame) { return QStringLiteral("F/%1").arg(Frame % 3 ? QStringLiteral("8") : QStringLiteral("5.6")); }
inline QString Focal(int Frame) { return QStringLiteral("%1mm").arg(Frame < 18 ? 35 : 85); }
// Stored as the bodies write them: frame 6 with a hyphen for its minus.
inline QString Compensation(int Frame)
{
    return Frame == 6 ? QStringLiteral("-0.3") : Frame % 4 ? QStringLiteral("0.0") : QStringLiteral("+0.7");
}
// The line under a frame, as the sheet prints it: a compensation of zero
// is left out, any other has its sign (a true minus) and its unit.
inline QString DataLine(int Frame)
{
    QStringList parts{Shutter(Frame), Aperture(Frame), Focal(Frame)};
    if (Compensation(Frame) != QLatin1String("0.0"))
        parts << (Frame == 6 ? QStringLiteral("\u22120.3 EV") : QStringLiteral("+0.7 EV"));
    return parts.join(QStringLiteral("  "));
}

// A scan: a picture with a frame-specific colour and a red top-left corner.
inline bool WriteScan(const QString &Path, const QSize &Size, int Frame)
{
    QImage image(Size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((Frame * 23) % 360, 120, 200));
    QPainter painter(&image);
    painter.fillRect(0, 0, Size.width() / 2, Size.height() / 2, Qt::red);
    painter.end();
    return image.save(Path, "JPG", 85);
}

// The film's id; 0 after a failed insert. ScanSize: the size of each scan.
inline qint64 MakeRoll(QSqlDatabase Db, const QString &Folder, const QSize &ScanSize = QSize(300, 200))
{
    QDir().mkpath(Folder);
    const qint64 film = InsertFilm(Db, QStringLiteral("F100"), QStringLiteral("F100"), 2417, QStringLiteral("12"),
                                   400, QStringLiteral("2024-06-30 18:00:00"),
                                   {{QStringLiteral("camera_name"), QStringLiteral("Nikon F100")},
                                    {QStringLiteral("notes"), kTitle},
                                    {QStringLiteral("frame_count"), kFrames},
                                    {QStringLiteral("sync_folder"), Folder}});
    if (film == 0)
        return 0;
    QStringList order;
    int scan = 0;
    for (int n = 1; n <= kFrames; ++n) {
        TRowValues values = {{QStringLiteral("shutter_speed_text"), Shutter(n)},
                             {QStringLiteral("aperture_text"), Aperture(n)},
                             {QStringLiteral("focal_length_text"), Focal(n)},
                             {QStringLiteral("exp_comp_text"), Compensation(n)},
                             {QStringLiteral("lens"), QStringLiteral("AF Nikkor %1mm").arg(n < 18 ? 35 : 85)},
                             {QStringLiteral("frame_date"),
                              QStringLiteral("2024-06-%1 %2:15:00").arg(n < 18 ? 21 : 28).arg(10 + n % 8)},
                             {QStringLiteral("sync"), IsExcluded(n) ? 0 : 1}};
        if (n == kNoteFrame)
            values.append({QStringLiteral("comment"), kNote});
        if (InsertFrame(Db, film, n, values) == 0)
            return 0;
        if (IsExcluded(n) || n == kFrames)
            continue;
        const QString name = QStringLiteral("scan%1.jpg").arg(++scan, 2, 10, QLatin1Char('0'));
        if (!WriteScan(Folder + QLatin1Char('/') + name, ScanSize, n))
            return 0;
        if (n == kRotatedFrame)
            halvex::WriteExifOrientation(Folder + QLatin1Char('/') + name, 6);
        order << name;
    }
    QSqlQuery query(Db);
    query.prepare(QStringLiteral("UPDATE films SET image_file_order=:ORDER WHERE id=:ID"));
    query.bindValue(QStringLiteral(":ORDER"), order.join(QLatin1Char('|')));
    query.bindValue(QStringLiteral(":ID"), film);
    return query.exec() ? film : 0;
}

} // namespace contactroll
