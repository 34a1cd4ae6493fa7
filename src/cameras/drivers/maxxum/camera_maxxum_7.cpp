/*
 * Reads Maxxum 7 data-saver files from a memory card into the film and frame tables. The Maxxum
 * base class finds the card and walks its files, while this class says which folders hold films,
 * checks the header line and turns the file into records. ImportFilmLines builds the film fields
 * from the header and gives StoreFilm a callback that takes the new film's ID. SaveFrameLines then
 * feeds each row to SaveFrame, which decodes the shared exposure fields plus the Maxxum 7 flash,
 * date and time fields.
 */
#include "cameras/drivers/maxxum/camera_maxxum_7.h"

#include <QDir>

namespace {

// A frame row has exactly ten TAB-separated fields: frame number, six exposure fields, flash, date
// and time. A row with any other count is rejected.
constexpr int kFieldsPerRow = 10;

} // namespace

const QRegularExpression &TCamera_Maxxum_7::HeaderPattern()
{
    // The pattern is not anchored, so it may match anywhere in the line. For "dn1-23,ISO:100" the
    // groups are "1", "23" and "100".
    static const QRegularExpression pattern(QStringLiteral(R"(dn(\d)-([\d]+),ISO:([\d]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool TCamera_Maxxum_7::CheckPathToFilmStorage(QString &Path)
{
    // On success Path is rewritten to the folder that holds the marker.
    return FindMarkerFolder(Path, QStringLiteral("NEXTAREA"), 2);
}

bool TCamera_Maxxum_7::IsFilmDataFile(QString &FilePath)
{
    return FirstLineMatches(FilePath, HeaderPattern());
}

bool TCamera_Maxxum_7::IsFilmFileLocation(const QFileInfo &File) const
{
    const QFileInfo folder(File.absolutePath());
    const QFileInfo parent(folder.absolutePath());
    // The file's folder must start with "DATA" and that folder's parent with "ID", with letter
    // case. For example, ID001/DATA01/DN000001.txt passes.
    return folder.fileName().startsWith(QLatin1String("DATA")) && parent.fileName().startsWith(QLatin1String("ID"));
}

bool TCamera_Maxxum_7::DecodeFlash(const QString &Field, QString &FlashExif, QString &FlashModeText,
                                   QString &FlashExpComp)
{
    if (Field.isEmpty())
        return false;
    if (Field == QLatin1String("-")) {
        FlashModeText = QStringLiteral("No flash");
        FlashExif = QStringLiteral("0");
        FlashExpComp = QStringLiteral("0 EV");
        return true;
    }
    QString compExif;
    // Any other value is read as a flash compensation: "+0.5" gives "0.5 EV". The Exif form of the
    // compensation is dropped.
    if (!DecodeExposureCompensation(Field, compExif, FlashExpComp))
        return false;
    FlashModeText = QStringLiteral("TTL");
    FlashExif = QStringLiteral("1");
    return true;
}

bool TCamera_Maxxum_7::SaveFrame(int FilmID, const QString &DataRow, QDateTime &FrameDateTime)
{
    const QStringList fields = SplitRow(DataRow);
    if (fields.size() != kFieldsPerRow)
        return false;
    bool ok = false;
    const int frameNumber = fields.at(0).toInt(&ok);
    if (!ok)
        return false;
    TSQLParams columns{{QStringLiteral("film_id"), FilmID}, {QStringLiteral("frame_number"), frameNumber}};
    // Nothing is inserted until all ten fields decode, so a malformed row adds no frame of its
    // own.
    if (!DecodeExposureFields(fields, columns))
        return false;
    QString flashExif, flashModeText, flashExpComp;
    if (!DecodeFlash(fields.at(7), flashExif, flashModeText, flashExpComp)
        || !DecodeFrameDateTime(fields.at(8), fields.at(9), FrameDateTime))
        return false;
    columns.append({QStringLiteral("flash_exif"), flashExif});
    columns.append({QStringLiteral("flash_metering_mode_text"), flashModeText});
    columns.append({QStringLiteral("flash_exp_comp"), flashExpComp});
    columns.append({QStringLiteral("frame_date"), FrameDateTime});
    columns.append({QStringLiteral("raw_data"), DataRow.toUtf8()});
    InsertFrame(columns);
    return true;
}

bool TCamera_Maxxum_7::ImportFilmLines(const QStringList &Lines)
{
    const QString &header = Lines.first();
    const QRegularExpressionMatch match = HeaderPattern().match(header);
    if (!match.hasMatch())
        return false;
    const QString body = match.captured(1);
    const QString filmNumber = match.captured(2);
    bool bodyOk = false, filmOk = false, isoOk = false;
    // The body digit is only checked to be a number; it is stored as text in camera_number.
    body.toInt(&bodyOk);
    const int filmNumberInt = filmNumber.toInt(&filmOk);
    const int iso = match.captured(3).toInt(&isoOk);
    if (!bodyOk || !filmOk || !isoOk)
        return false;

    const TSQLParams film{
        {QStringLiteral("camera_type_tag"), GetCameraTypeTag()},
        {QStringLiteral("camera_name"), GetCameraFullName()},
        {QStringLiteral("camera_short_name"), GetCameraShortName()},
        {QStringLiteral("camera_number"), body},
        {QStringLiteral("film_number"), filmNumber},
        {QStringLiteral("film_number_int"), filmNumberInt},
        {QStringLiteral("iso"), iso == 0 ? QVariant() : QVariant(iso)},
        {QStringLiteral("download_date"), QDateTime::currentDateTime()},
        {QStringLiteral("raw_data"), header.toUtf8()},
    };
    // SaveFrameLines saves rows from the third line on and adds the shoot start and end dates to
    // Closing.
    return StoreFilm(body, filmNumber, film, [&](int FilmID, TSQLParams &Closing) {
        return SaveFrameLines(Lines, Closing, [&](const QString &Row, QDateTime &FrameDateTime) {
            return SaveFrame(FilmID, Row, FrameDateTime);
        });
    });
}

int TCamera_Maxxum_7::DetailISO(const QSqlRecord &, const QSqlRecord &FilmInfo) const
{
    // Maxxum 7 rows carry no film speed, so every frame reports the film's ISO. A NULL value reads
    // as 0.
    return FilmInfo.value(QStringLiteral("iso")).toInt();
}
