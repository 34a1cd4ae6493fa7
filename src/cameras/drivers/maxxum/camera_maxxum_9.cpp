/*
 * Reads Maxxum 9 data-saver files into the film and frame tables, using the card search and row
 * helpers of the Maxxum base class. A file's header gives only the film number. Each frame row has
 * nineteen fields, of which the shared exposure fields and the focus, drive, flash, film speed,
 * date and time fields are decoded. SaveFrame reports each row's film speed back to
 * ImportFilmLines, which keeps the first nonzero one and adds it as the film's ISO to the closing
 * columns.
 */
#include "cameras/drivers/maxxum/camera_maxxum_9.h"

namespace {

// Rows with any other field count are rejected as malformed.
constexpr int kFieldsPerRow = 19;

// Positions of the fields read from a row (the others carry data we keep
// only in raw_data).
enum Field {
    FocusField = 7,
    DriveField = 10,
    FlashModeField = 11,
    FlashCompField = 12,
    FilmSpeedField = 14,
    DateField = 17,
    TimeField = 18,
};

} // namespace

const QRegularExpression &TCamera_Maxxum_9::HeaderPattern()
{
    // For "DNO-0042" the group is "0042". Letter case is ignored, and the match need not start the
    // line.
    static const QRegularExpression pattern(QStringLiteral(R"(DNO-([\d]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool TCamera_Maxxum_9::CheckPathToFilmStorage(QString &Path)
{
    return FindMarkerFolder(Path, QStringLiteral("NEXTDNO"), 1);
}

bool TCamera_Maxxum_9::IsFilmDataFile(QString &FilePath)
{
    return FirstLineMatches(FilePath, HeaderPattern());
}

bool TCamera_Maxxum_9::IsFilmFileLocation(const QFileInfo &File) const
{
    // Only the folder holding the file is checked: its name must start with "FDATA", with letter
    // case.
    return QFileInfo(File.absolutePath()).fileName().startsWith(QLatin1String("FDATA"));
}

bool TCamera_Maxxum_9::DecodeFlash(const QString &Mode, const QString &Comp, QString &FlashExif,
                                   QString &FlashModeText, QString &FlashExpComp, QString &FlashSyncText)
{
    if (Mode.isEmpty())
        return false;
    // Modes compare without letter case, so "off" also means no flash, and Comp is then not read
    // at all.
    const QString mode = Mode.toUpper();
    if (mode == QLatin1String("OFF")) {
        FlashModeText = QStringLiteral("No flash");
        FlashExif = QStringLiteral("0");
        FlashExpComp = QStringLiteral("0 EV");
        FlashSyncText = QStringLiteral(""); // stored as empty text, not NULL
        return true;
    }
    QString compExif;
    // Any mode other than OFF needs a readable Comp, or the whole row is rejected.
    if (!DecodeExposureCompensation(Comp, compExif, FlashExpComp))
        return false;
    FlashModeText = QStringLiteral("TTL");
    FlashExif = QStringLiteral("1");
    // Unknown modes still count as a fired TTL flash, only with empty sync text.
    if (mode == QLatin1String("REDEYE"))
        FlashSyncText = QStringLiteral("Red-Eye");
    else if (mode == QLatin1String("ON"))
        FlashSyncText = QStringLiteral("Normal");
    else if (mode == QLatin1String("REAR"))
        FlashSyncText = QStringLiteral("Rear Curtain");
    else if (mode == QLatin1String("WL"))
        FlashSyncText = QStringLiteral("Wireless");
    else
        FlashSyncText = QStringLiteral(""); // stored as empty text, not NULL
    return true;
}

bool TCamera_Maxxum_9::SaveFrame(int FilmID, const QString &DataRow, int &FrameISO, QDateTime &FrameDateTime)
{
    // FrameISO is reset first, so a rejected row never reports a film speed.
    FrameISO = 0;
    const QStringList fields = SplitRow(DataRow);
    if (fields.size() != kFieldsPerRow)
        return false;
    bool ok = false;
    const int frameNumber = fields.at(0).toInt(&ok);
    if (!ok)
        return false;
    TSQLParams columns{{QStringLiteral("film_id"), FilmID}, {QStringLiteral("frame_number"), frameNumber}};
    if (!DecodeExposureFields(fields, columns))
        return false;

    bool isoOk = false;
    const int iso = fields.at(FilmSpeedField).toInt(&isoOk);
    // A field that is not a number, or a speed of 0 or less, gives FrameISO 0 and a NULL iso
    // column.
    if (isoOk && iso > 0)
        FrameISO = iso;
    columns.append({QStringLiteral("iso"), FrameISO == 0 ? QVariant() : QVariant(FrameISO)});

    // The drive mode is stored as the row's text, without decoding.
    columns.append({QStringLiteral("drive_mode_text"), fields.at(DriveField)});
    const QString focus = fields.at(FocusField).toUpper();
    // "M" in any case means manual focus. Anything else is taken as an autofocus mode, so "s"
    // gives "AF-S", and an empty field gives "AF-" with autofocus enabled.
    const bool manualFocus = focus == QLatin1String("M");
    columns.append({QStringLiteral("focus_af_enabled"), !manualFocus});
    columns.append({QStringLiteral("focus_mode_text"), manualFocus ? QStringLiteral("MF") : QStringLiteral("AF-") + focus});

    QString flashExif, flashModeText, flashExpComp, flashSyncText;
    if (!DecodeFlash(fields.at(FlashModeField), fields.at(FlashCompField), flashExif, flashModeText, flashExpComp,
                     flashSyncText)
        || !DecodeFrameDateTime(fields.at(DateField), fields.at(TimeField), FrameDateTime))
        return false;
    columns.append({QStringLiteral("flash_exif"), flashExif});
    columns.append({QStringLiteral("flash_metering_mode_text"), flashModeText});
    columns.append({QStringLiteral("flash_sync_mode_text"), flashSyncText});
    columns.append({QStringLiteral("flash_exp_comp"), flashExpComp});
    columns.append({QStringLiteral("frame_date"), FrameDateTime});
    columns.append({QStringLiteral("raw_data"), DataRow.toUtf8()});
    InsertFrame(columns);
    return true;
}

bool TCamera_Maxxum_9::ImportFilmLines(const QStringList &Lines)
{
    const QString &header = Lines.first();
    const QRegularExpressionMatch match = HeaderPattern().match(header);
    if (!match.hasMatch())
        return false;
    const QString filmNumber = match.captured(1);
    bool filmOk = false;
    const int filmNumberInt = filmNumber.toInt(&filmOk);
    if (!filmOk)
        return false;

    const TSQLParams film{
        {QStringLiteral("camera_type_tag"), GetCameraTypeTag()},
        {QStringLiteral("camera_name"), GetCameraFullName()},
        {QStringLiteral("camera_short_name"), GetCameraShortName()},
        {QStringLiteral("film_number"), filmNumber},
        {QStringLiteral("film_number_int"), filmNumberInt},
        {QStringLiteral("download_date"), QDateTime::currentDateTime()},
        {QStringLiteral("raw_data"), header.toUtf8()},
    };
    // No body number is known for this model, so StoreFilm gets an empty one.
    return StoreFilm(QString(), filmNumber, film, [&](int FilmID, TSQLParams &Closing) {
        // filmISO takes the first nonzero frame speed: while it is 0, each saved row may set it,
        // and a row reporting 0 leaves it for the next.
        int filmISO = 0;
        const bool saved = SaveFrameLines(Lines, Closing, [&](const QString &Row, QDateTime &FrameDateTime) {
            int frameISO = 0;
            if (!SaveFrame(FilmID, Row, frameISO, FrameDateTime))
                return false;
            if (filmISO == 0)
                filmISO = frameISO;
            return true;
        });
        // This is appended even when a row failed. If no frame has a speed, the film's iso is
        // stored as 0, not NULL.
        Closing.append({QStringLiteral("iso"), filmISO});
        return saved;
    });
}

int TCamera_Maxxum_9::DetailISO(const QSqlRecord &FrameInfo, const QSqlRecord &) const
{
    // Frames carry their own film speed, so details use the frame's iso; NULL reads as 0.
    return FrameInfo.value(QStringLiteral("iso")).toInt();
}

bool TCamera_Maxxum_9::DetailFocus(const QSqlRecord &FrameInfo, QString &Focus) const
{
    // This always succeeds, so the focus mode text, even when empty, fills detail "5".
    Focus = FrameInfo.value(QStringLiteral("focus_mode_text")).toString();
    return true;
}
