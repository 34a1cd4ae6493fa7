/*
 * Imports a tab-separated text export whose first line is "LUMU" and whose second is the film
 * heading. The third line carries film speed, film name and camera name, and frame rows begin on
 * the fifth line. ImportDataFromFile checks the header and builds the film's parameters. It then
 * hands StoreFilm a callback that runs SaveFrame on each row until the first blank line and closes
 * the film with the first and last frame times. The decoders store unknown shutter and aperture
 * values as empty text rather than NULL. The grid and image-details methods read those columns
 * back, while DownloadFilmData fetches nothing.
 */
#include "cameras/drivers/lumu/camera_lumu.h"

#include "cameras/drivers/data_file/data_file_text.h"
#include "common/sql_text.h"

#include <QFileInfo>
#include <QLocale>
#include <QUrl>

using namespace halvex::datafile;

namespace {

// A frame row's fields in order: number, shutter, aperture, date, time, note, latitude, longitude,
// sublocation, city and country.
constexpr int kFieldsPerRow = 11;
// A zero-based index, so frames start on the fifth line. Line index 3 is never read.
constexpr int kFirstFrameLine = 4;

const QString &fileMark()
{
    static const QString mark = QStringLiteral("LUMU");
    return mark;
}

const QString &filmHeading()
{
    static const QString heading = QStringLiteral("Film speed,Film name,Camera name");
    return heading;
}

bool isLumuHeader(const QStringList &Lines)
{
    // Both lines are compared trimmed and without regard to letter case. A file with fewer than
    // two lines is not taken.
    return Lines.size() >= 2 && Lines.at(0).trimmed().compare(fileMark(), Qt::CaseInsensitive) == 0
        && Lines.at(1).trimmed().compare(filmHeading(), Qt::CaseInsensitive) == 0;
}

// A field written in double quotes loses them (all of them at both ends).
QString unquote(const QString &Field)
{
    // Strips every quote at each end: "\"\"x\"\"" -> "x". Inner quotes stay ("\"a\"b\"" ->
    // "a\"b"), and a lone quote becomes empty text.
    if (Field.size() < 1 || !Field.startsWith(QLatin1Char('"')) || !Field.endsWith(QLatin1Char('"')))
        return Field;
    qsizetype begin = 0;
    qsizetype end = Field.size();
    while (begin < end && Field.at(begin) == QLatin1Char('"'))
        ++begin;
    while (end > begin && Field.at(end - 1) == QLatin1Char('"'))
        --end;
    return Field.mid(begin, end - begin);
}

// Signed decimal degrees within the globe's range.
bool parseCoordinate(const QString &Text, double Limit, double &Value)
{
    // The limit is inclusive, so 90 and 180 pass.
    return ParseDecimal(Text, Value) && qAbs(Value) <= Limit;
}

} // namespace

bool TCamera_Lumu::IsFilmDataFile(QString &FilePath)
{
    QStringList lines;
    // Only the first two lines are read, which is enough to recognise the header without loading
    // the whole file.
    return QFileInfo(FilePath).isFile() && ReadHeadLines(FilePath, 2, lines) && isLumuHeader(lines);
}

bool TCamera_Lumu::DownloadFilmData(int &RollsDownloaded, int &RollsAccepted)
{
    // There is nothing to download from this source. The counts are zeroed and false is returned.
    RollsDownloaded = 0;
    RollsAccepted = 0;
    return false;
}

bool TCamera_Lumu::DecodeShutterSpeed(const QString &Field, QString &Exif, QString &Text)
{
    const QString s = Field.trimmed();
    if (s.compare(QLatin1String("bulb"), Qt::CaseInsensitive) == 0) {
        Text = QStringLiteral("Bulb");
        Exif = QStringLiteral(""); // stored as empty text, not NULL
        return true;
    }
    double value = 0;
    // A time in seconds, "2\"": the quotes are removed before parsing, and the text is kept as
    // written.
    if (s.contains(QLatin1Char('"'))) {
        if (!ParseDecimal(QString(s).remove(QLatin1Char('"')), value))
            return false;
        // An implausible value still counts as success, with both outputs empty, so the frame is
        // stored without a speed rather than aborting the import.
        if (!PlausibleShutterValue(value)) {
            Text = Exif = QStringLiteral(""); // missing, as empty text
            return true;
        }
        Text = s;
        Exif = Tenths(value);
        return true;
    }
    // A fraction's value is its last denominator: "1/125" -> 125, giving exif "10/1250" and text
    // "1/125". A bare "125" is read the same way and displayed as "1/125". An unreadable
    // denominator returns false, which makes SaveFrame fail.
    const qsizetype slash = s.lastIndexOf(QLatin1Char('/'));
    const QString denominator = slash >= 0 ? s.mid(slash + 1) : s;
    if (!ParseDecimal(denominator, value))
        return false;
    if (!PlausibleShutterValue(value)) {
        Text = Exif = QStringLiteral("");
        return true;
    }
    Text = slash >= 0 ? s : QStringLiteral("1/") + s;
    Exif = QStringLiteral("10/") + QString::number(RoundHalfEven(value * 10.0));
    return true;
}

bool TCamera_Lumu::DecodeAperture(const QString &Field, QString &Exif, QString &Text)
{
    const QString s = Field.trimmed();
    if (s.isEmpty()) {
        Text = QStringLiteral("F--");
        Exif = QStringLiteral(""); // stored as empty text, not NULL
        return true;
    }
    // The leading "F" is case-sensitive, so "f2.8" makes the row fail. "F2.8" gives text "f/2.8"
    // and the Tenths value of 2.8.
    if (!s.startsWith(QLatin1Char('F')))
        return false;
    const QString rest = s.mid(1);
    double fNumber = 0;
    if (!ParseDecimal(rest, fNumber))
        return false;
    // Zero, negative or over-limit f-numbers leave both outputs empty instead of failing.
    if (fNumber <= 0 || fNumber > kMaxFNumber) {
        Text = Exif = QStringLiteral("");
        return true;
    }
    Text = QStringLiteral("f/") + rest;
    Exif = Tenths(fNumber);
    return true;
}

bool TCamera_Lumu::DecodeFrameDateTime(const QString &Date, const QString &Time, QDateTime &FrameDateTime)
{
    return halvex::datafile::DecodeFrameDateTime(Date, Time, FrameDateTime);
}

bool TCamera_Lumu::SaveFrame(int FilmID, const QString &DataRow, QDateTime &FrameDateTime)
{
    // The split must give exactly kFieldsPerRow fields, so a row with one tab too many or too few
    // is rejected.
    QStringList fields = DataRow.split(QLatin1Char('\t'));
    if (fields.size() != kFieldsPerRow)
        return false;
    for (QString &field : fields)
        field = unquote(field.trimmed()).trimmed();
    bool ok = false;
    const int frameNumber = fields.at(0).toInt(&ok);
    if (!ok)
        return false;
    QString shutterExif, shutterText, apertureExif, apertureText;
    // Any decoder failure returns false before anything is inserted for this row.
    if (!DecodeShutterSpeed(fields.at(1), shutterExif, shutterText)
        || !DecodeAperture(fields.at(2), apertureExif, apertureText)
        || !DecodeFrameDateTime(fields.at(3), fields.at(4), FrameDateTime))
        return false;

    // A position that cannot be read is stored as missing, never half.
    double latitude = 0;
    double longitude = 0;
    // Both coordinates must read, or neither is stored.
    const bool hasPosition = parseCoordinate(fields.at(6), 90.0, latitude)
        && parseCoordinate(fields.at(7), 180.0, longitude);
    const QVariant noPosition(QMetaType::fromType<double>());

    // raw_data keeps the row exactly as read, before unquoting. The note and place fields are
    // stored as text even when they are empty.
    InsertFrame({
        {QStringLiteral("film_id"), FilmID},
        {QStringLiteral("frame_number"), frameNumber},
        {QStringLiteral("shutter_speed_exif"), shutterExif},
        {QStringLiteral("shutter_speed_text"), shutterText},
        {QStringLiteral("aperture_exif"), apertureExif},
        {QStringLiteral("aperture_text"), apertureText},
        {QStringLiteral("exif_description"), fields.at(5)},
        {QStringLiteral("frame_date"), FrameDateTime},
        {QStringLiteral("raw_data"), DataRow.toUtf8()},
        {QStringLiteral("latitude"), hasPosition ? QVariant(latitude) : noPosition},
        {QStringLiteral("longitude"), hasPosition ? QVariant(longitude) : noPosition},
        {QStringLiteral("exif_sublocation"), fields.at(8)},
        {QStringLiteral("exif_city"), fields.at(9)},
        {QStringLiteral("exif_country"), fields.at(10)},
    });
    return true;
}

bool TCamera_Lumu::ImportDataFromFile(const QString &Filename)
{
    QStringList lines;
    // Needs at least five lines, so a header and film line with no frame line is refused.
    if (!ReadTextLines(Filename, lines) || lines.size() < kFirstFrameLine + 1 || !isLumuHeader(lines))
        return false;
    const QStringList filmFields = lines.at(2).split(QLatin1Char('\t'));
    if (filmFields.size() < 3)
        return false;
    bool isoOk = false;
    // An unreadable or zero speed stores a null iso.
    const int iso = filmFields.at(0).trimmed().toInt(&isoOk);
    const QString filmName = filmFields.at(1).trimmed();
    const QString cameraName = filmFields.at(2).trimmed();

    const TSQLParams film{
        {QStringLiteral("camera_type_tag"), GetCameraTypeTag()},
        {QStringLiteral("camera_name"), cameraName},
        {QStringLiteral("camera_short_name"), cameraName},
        {QStringLiteral("film_number"), filmName},
        {QStringLiteral("iso"), isoOk && iso != 0 ? QVariant(iso) : QVariant()},
        {QStringLiteral("download_date"), QDateTime::currentDateTime()},
        {QStringLiteral("raw_data"), lines.at(2).toUtf8()},
    };
    // Frames are saved through the callback StoreFilm receives. Returning false from the callback
    // reports the failed row.
    return StoreFilm(QString(), filmName, film, [&](int FilmID, TSQLParams &Closing) {
        QDateTime start;
        QDateTime last;
        for (qsizetype i = kFirstFrameLine; i < lines.size(); ++i) {
            // The first blank line ends the frames, and anything after it is ignored.
            if (lines.at(i).trimmed().isEmpty())
                break;
            QDateTime frameDateTime;
            if (!SaveFrame(FilmID, lines.at(i), frameDateTime))
                return false;
            // start is the first valid frame time. last is the final row's time even when that
            // time is invalid.
            if (!start.isValid())
                start = frameDateTime;
            last = frameDateTime;
        }
        Closing = {{QStringLiteral("shoot_start_date"), start},
                   {QStringLiteral("shoot_end_date"), last}};
        return true;
    });
}

void TCamera_Lumu::ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns)
{
    // Replaces any incoming columns with these three, then lets the base class add its own.
    Columns.clear();
    Columns.append({QStringLiteral("Date/Time"), QStringLiteral("frame_date"), 135, TColumnFormat::LocalDateTime, true});
    Columns.append({QStringLiteral("Shutter"), QStringLiteral("shutter_speed_text"), 60, TColumnFormat::Plain, true});
    Columns.append({QStringLiteral("F-Num"), QStringLiteral("aperture_text"), 60, TColumnFormat::Plain, true});
    TDataFileCamera::ProcessFrameGridColumns(Columns);
}

void TCamera_Lumu::FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo, QStringList &DestValues)
{
    DestValues.clear();
    if (FrameInfo.isEmpty())
        return;
    // The frame number is written into the exp_mode_letter slot.
    SetDetail(DestValues, QStringLiteral("exp_mode_letter"), FrameInfo.value(QStringLiteral("frame_number")).toString());
    SetDetail(DestValues, QStringLiteral("1"), FrameInfo.value(QStringLiteral("shutter_speed_text")).toString());
    SetDetail(DestValues, QStringLiteral("2"), FrameInfo.value(QStringLiteral("aperture_text")).toString());
    const QVariant frameDate = FrameInfo.value(QStringLiteral("frame_date"));
    if (!frameDate.isNull()) {
        // frame_date is stored as database text, so it is converted back before the date and time
        // are shown in the user's short locale formats.
        const QDateTime taken = halvex::dbTextToDateTime(frameDate.toString());
        if (taken.isValid()) {
            const QLocale locale;
            SetDetail(DestValues, QStringLiteral("3"), locale.toString(taken.date(), QLocale::ShortFormat));
            SetDetail(DestValues, QStringLiteral("8"), locale.toString(taken.time(), QLocale::ShortFormat));
        }
    }
    // A NULL iso reads as 0 and shows as "ISO 0".
    SetDetail(DestValues, QStringLiteral("4"),
              QStringLiteral("ISO ") + QString::number(FilmInfo.value(QStringLiteral("iso")).toInt()));

    const QVariant latitude = FrameInfo.value(QStringLiteral("latitude"));
    const QVariant longitude = FrameInfo.value(QStringLiteral("longitude"));
    // Without both coordinates the detail list ends here, with no location entry.
    if (latitude.isNull() || longitude.isNull())
        return;
    SetDetail(DestValues, QStringLiteral("9"), QStringLiteral("Location"));
    QString latText;
    QString lonText;
    if (GPSLatLonToDMS(latitude.toDouble(), longitude.toDouble(), latText, lonText)) {
        // The link is added only when the DMS conversion succeeds. Both parts are percent-encoded
        // so that the DMS text survives inside the URL path.
        SetDetail(DestValues, QStringLiteral("9_link"),
                  MapServiceAddress() + QStringLiteral("/maps/place/%1+%2")
                      .arg(QString::fromLatin1(QUrl::toPercentEncoding(latText)),
                           QString::fromLatin1(QUrl::toPercentEncoding(lonText))));
    }
}
