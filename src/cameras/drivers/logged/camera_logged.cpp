/*
 * Imports rolls from logbook files and stores typed rolls as films of the LOGGED camera type.
 * ImportDataFromFile reads the file under a size cap, picks the format from its head and parses it
 * into rolls; each roll without a parse error goes to StoreRoll. StoreRoll converts every frame
 * through FrameColumns before any write, fills in a film number when the roll has none, and writes
 * the film, its frames and its end dates through one TFilmWriter. The grid columns and image
 * details read those stored columns back, while probing, downloading and deleting report that
 * nothing was done.
 */
#include "cameras/drivers/logged/camera_logged.h"

#include "cameras/drivers/data_file/data_file_text.h"
#include "cameras/drivers/logged/logbook_formats.h"
#include "cameras/drivers/logged/logged_values.h"
#include "cameras/film_writer.h"
#include "common/sql_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

using namespace halvex::logged;
using namespace halvex::logbook;

namespace {

// Trims first; a blank text becomes a NULL that still carries the QString type, so "  " is stored
// as NULL.
QVariant textOrNull(const QString &Text)
{
    const QString s = Text.trimmed();
    return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}

// A speed of 0 or less means unknown and is stored as a NULL of type int.
QVariant speedOrNull(int Speed) { return Speed > 0 ? QVariant(Speed) : QVariant(QMetaType::fromType<int>()); }

// The whole file, or ELogbookError when it cannot be read or is too large
// for a logbook.
QByteArray readLogbook(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ELogbookError(QStringLiteral("The file cannot be read: %1").arg(file.errorString()));
    // The size is checked before readAll, so an oversized file is never loaded; the limit is shown
    // in whole MB.
    if (file.size() > halvex::datafile::kMaxDataFileSize)
        throw ELogbookError(QStringLiteral("The file is larger than %1 MB: logbooks are far smaller.")
                                .arg(halvex::datafile::kMaxDataFileSize / (1024 * 1024)));
    return file.readAll();
}

} // namespace

QString TLoggedRoll::CameraName() const
{
    // Make "" and model "OM-2n" join to " OM-2n", which is trimmed to "OM-2n"; when both are blank
    // the name is empty.
    return QStringList{CameraMake.trimmed(), CameraModel.trimmed()}.join(QLatin1Char(' ')).trimmed();
}

bool TCamera_Logged::IsFilmDataFile(QString &FilePath)
{
    QFile file(FilePath);
    // A directory or an unreadable path is no logbook; only the head bytes are read for the format
    // test.
    if (!QFileInfo(FilePath).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    return DetectFormat(file.read(halvex::datafile::kHeadBytes)) != TLogbookFormat::None;
}

bool TCamera_Logged::DownloadFilmData(int &RollsDownloaded, int &RollsAccepted)
{
    RollsDownloaded = 0;
    RollsAccepted = 0;
    return false;
}

TSQLParams TCamera_Logged::FrameColumns(const TLoggedFrame &Frame)
{
    TSQLParams columns;
    columns << ShutterColumns(Frame.Shutter) << ApertureColumns(Frame.Aperture)
            << FocalLengthColumns(Frame.FocalLength) << CompensationColumns(Frame.Compensation)
            << FlashColumns(Frame.Flash) << LensColumns(Frame.Lens) << NoteColumns(Frame.Note)
            << DateColumns(Frame.Date) << PositionColumns(Frame.Latitude, Frame.Longitude);
    return columns;
}

int TCamera_Logged::StoreRoll(const TLoggedRoll &Roll)
{
    // Every value is converted before the film is begun: a bad one stores nothing.
    QList<TSQLParams> frames;
    QDateTime first;
    QDateTime last;
    int number = 0;
    for (const TLoggedFrame &frame : Roll.Frames) {
        // A frame without a number follows the one before it: numbers 0, 0, 5, 0 become 1, 2, 5,
        // 6. Duplicates are not checked.
        number = frame.Number > 0 ? frame.Number : number + 1;
        try {
            frames.append(FrameColumns(frame));
        } catch (const ELoggedValue &e) {
            // Rethrown with the frame number, so the message says which frame held the bad value.
            throw ELoggedValue(QStringLiteral("Frame %1: %2").arg(number).arg(e.message()));
        }
        // frame_number goes first, ahead of the value columns.
        frames.last().prepend({QStringLiteral("frame_number"), number});
        // The earliest and latest valid dates become the shooting span, in whatever order the
        // frames come.
        if (frame.Date.isValid()) {
            if (!first.isValid() || frame.Date < first)
                first = frame.Date;
            if (!last.isValid() || frame.Date > last)
                last = frame.Date;
        }
    }
    // A logbook may leave the camera out: the film then names none, and
    // embedding leaves the scanner's Make and Model alone.
    const QString cameraName = Roll.CameraName();
    // The model alone when one is given, otherwise the full name; when both are blank the film
    // takes "Logged" below.
    const QString shortName = Roll.CameraModel.trimmed().isEmpty() ? cameraName : Roll.CameraModel.trimmed();

    QString filmNumber = Roll.FilmNumber.trimmed();
    // With no film number, the roll takes one more than the highest numeric number of this type,
    // so 12 gives "13"; with no films, ifnull gives "1".
    if (filmNumber.isEmpty()) {
        QSqlQuery &query = ExecFilmSQL(
            QStringLiteral("SELECT ifnull(max(film_number_int), 0) + 1 FROM films WHERE camera_type_tag=:TAG"),
            {{QStringLiteral("TAG"), GetCameraTypeTag()}});
        filmNumber = QString::number(query.next() ? query.value(0).toLongLong() : 1);
        query.finish();
    }
    bool isNumber = false;
    // A name such as "Roll A" leaves film_number_int NULL, so it never raises the next automatic
    // number.
    const qint64 filmNumberInt = filmNumber.toLongLong(&isNumber);

    TFilmWriter writer(*this);
    // The duplicate question, keyed by film number; declining it stores nothing and returns 0.
    if (!writer.ShouldStore(QString(), filmNumber))
        return 0;
    // iso prefers the exposure index over the box speed and is NULL when both are 0; raw_data is
    // NULL for an empty source.
    const int filmID = writer.BeginFilm({
        {QStringLiteral("camera_name"), textOrNull(cameraName)},
        {QStringLiteral("camera_short_name"), shortName.isEmpty() ? GetCameraShortName() : shortName},
        {QStringLiteral("film_number"), filmNumber},
        {QStringLiteral("film_number_int"), isNumber ? QVariant(filmNumberInt) : QVariant(QMetaType::fromType<qint64>())},
        {QStringLiteral("iso"), speedOrNull(Roll.ExposureIndex > 0 ? Roll.ExposureIndex : Roll.BoxSpeed)},
        {QStringLiteral("download_date"), QDateTime::currentDateTime()},
        {QStringLiteral("raw_data"), Roll.Source.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(Roll.Source)},
        {QStringLiteral("notes"), textOrNull(Roll.Notes)},
        {QStringLiteral("film_stock"), textOrNull(Roll.FilmStock)},
        {QStringLiteral("film_maker"), textOrNull(Roll.FilmMaker)},
        {QStringLiteral("film_type"), textOrNull(Roll.FilmType)},
        {QStringLiteral("film_process"), textOrNull(Roll.FilmProcess)},
        {QStringLiteral("box_speed"), speedOrNull(Roll.BoxSpeed)},
        {QStringLiteral("exposure_index"), speedOrNull(Roll.ExposureIndex)},
    });
    for (const TSQLParams &frame : frames)
        writer.AddFrame(frame);
    // When no frame has a date, the span falls back to the roll's loaded and unloaded times.
    writer.CommitFilm({{QStringLiteral("shoot_start_date"), first.isValid() ? first : Roll.Loaded},
                       {QStringLiteral("shoot_end_date"), last.isValid() ? last : Roll.Unloaded}});
    return filmID;
}

bool TCamera_Logged::ImportDataFromFile(const QString &Filename)
{
    QList<TParsedRoll> rolls;
    // Read and format errors end the import with nothing stored; the errors of single rolls are
    // handled in the loop below.
    try {
        const QByteArray bytes = readLogbook(Filename);
        rolls = ParseLogbook(DetectFormat(bytes.left(halvex::datafile::kHeadBytes)), bytes);
    } catch (const ELogbookError &e) {
        AppendLastErrorMessage(e.message());
        return false;
    }
    const QString source = QFileInfo(Filename).fileName();
    bool stored = false;
    for (TParsedRoll &parsed : rolls) {
        // The messages of a named roll start with its name in curly quotes.
        const QString rollName = parsed.Roll.FilmNumber.isEmpty()
            ? QString()
            : QStringLiteral("Roll \u201C%1\u201D: ").arg(parsed.Roll.FilmNumber);
        if (!parsed.Error.isEmpty()) {
            AppendLastErrorMessage(rollName + parsed.Error);
            continue;
        }
        // A roll without its own source text records the file name as raw_data.
        if (parsed.Roll.Source.isEmpty())
            parsed.Roll.Source = source.toUtf8();
        try {
            // StoreRoll runs before stored is tested, so every roll is stored even after an
            // earlier one succeeded. Only ELoggedValue is caught here; any other exception leaves
            // the loop.
            stored = StoreRoll(parsed.Roll) != 0 || stored;
        } catch (const ELoggedValue &e) {
            AppendLastErrorMessage(rollName + e.message());
        }
    }
    return stored;
}

void TCamera_Logged::ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns)
{
    // The incoming columns are dropped in favour of these seven, and the list is then passed to
    // the base class.
    Columns.clear();
    Columns.append({QStringLiteral("Date/Time"), QStringLiteral("frame_date"), 135, TColumnFormat::LocalDateTime, true});
    Columns.append({QStringLiteral("Shutter"), QStringLiteral("shutter_speed_text"), 60, TColumnFormat::Plain, true});
    Columns.append({QStringLiteral("F-Num"), QStringLiteral("aperture_text"), 60, TColumnFormat::Plain, true});
    Columns.append({QStringLiteral("FL"), QStringLiteral("focal_length_text"), 60, TColumnFormat::Plain, true});
    Columns.append({QStringLiteral("Comp"), QStringLiteral("exp_comp_text"), 70, TColumnFormat::Plain, true});
    Columns.append({QStringLiteral("Flash"), QStringLiteral("flash_exif"), 60, TColumnFormat::FlashOnOff, true});
    Columns.append({QStringLiteral("Lens"), QStringLiteral("lens"), 150, TColumnFormat::Plain, true});
    TCameraBase::ProcessFrameGridColumns(Columns);
}

void TCamera_Logged::FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo, QStringList &DestValues)
{
    DestValues.clear();
    if (FrameInfo.isEmpty())
        return;
    const auto text = [&](const char *Column) { return FrameInfo.value(QLatin1String(Column)).toString(); };
    // Empty values are skipped, so a frame without data adds no line for them.
    const auto set = [&](const QString &Name, const QString &Value) {
        if (!Value.isEmpty())
            SetDetail(DestValues, Name, Value);
    };
    set(QStringLiteral("exp_mode_letter"), text("frame_number"));
    // A stored flash value becomes "1" for any nonzero code and "0" for zero; a NULL adds nothing.
    if (!FrameInfo.value(QStringLiteral("flash_exif")).isNull())
        set(QStringLiteral("flash"), text("flash_exif").toInt() != 0 ? QStringLiteral("1") : QStringLiteral("0"));
    set(QStringLiteral("1"), text("shutter_speed_text"));
    set(QStringLiteral("2"), text("aperture_text"));
    // Date and time are both taken from frame_date and written in the user's locale short formats;
    // a date that cannot be read drops both.
    const QDateTime taken = halvex::dbTextToDateTime(text("frame_date"));
    if (taken.isValid())
        set(QStringLiteral("3"), QLocale().toString(taken.date(), QLocale::ShortFormat));
    set(QStringLiteral("4"), text("focal_length_text"));
    set(QStringLiteral("6"), text("exp_comp_text"));
    if (taken.isValid())
        set(QStringLiteral("7"), QLocale().toString(taken.time(), QLocale::ShortFormat));
    // The speed comes from the film, not the frame; a value of 0 or NULL adds nothing.
    const int iso = FilmInfo.value(QStringLiteral("iso")).toInt();
    if (iso > 0)
        set(QStringLiteral("8"), QStringLiteral("ISO ") + QString::number(iso));
    set(QStringLiteral("9"), text("lens"));
}
