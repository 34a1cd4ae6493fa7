/*
 * Shared logic for Maxxum data-saver imports: finding the card, listing film files, splitting and
 * decoding frame rows, and filling the details for one frame. Probe and DownloadFilmData locate
 * the card folder and collect the files each model accepts through FilmFileNameFilter and
 * IsFilmFileLocation. ImportDataFromFile reads each file and passes its lines to the model's
 * ImportFilmLines, which uses SplitRow, DecodeExposureFields and SaveFrameLines. The decoders
 * return false for text they cannot read, which rejects the row. For readable values outside a
 * plausible range they return true with empty text.
 */
#include "cameras/drivers/maxxum/camera_maxxum_base.h"

#include "cameras/drivers/data_file/data_file_text.h"
#include "common/sql_text.h"
#include "link/removable_media.h"

#include <QDir>
#include <QDirIterator>
#include <QLocale>

using namespace halvex::datafile;

bool TCamera_Maxxum_Base::DecodeShutterSpeed(const QString &Field, bool &IsBulb, QString &Exif, QString &Text)
{
    IsBulb = false;
    // Bulb matches in any letter case and sets IsBulb; every other path leaves IsBulb false.
    if (Field.compare(QLatin1String("bulb"), Qt::CaseInsensitive) == 0) {
        IsBulb = true;
        Text = QStringLiteral("Bulb");
        Exif = QStringLiteral(""); // stored as empty text, not NULL
        return true;
    }
    double seconds = 0;
    // Without a mark, the number is the denominator: "125" gives Text "1/125" and Exif "10/"
    // followed by RoundHalfEven of 1250.
    if (!Field.contains(QLatin1Char('"'))) {
        // A fraction of a second, written as its denominator.
        if (!ParseDecimal(Field, seconds))
            return false;
        // A readable but implausible value keeps the row with empty shutter text, while unreadable
        // text rejects the row.
        if (!PlausibleShutterValue(seconds)) {
            Text = Exif = QStringLiteral(""); // missing, as empty text
            return true;
        }
        Text = QStringLiteral("1/") + Field;
        Exif = QStringLiteral("10/") + QString::number(RoundHalfEven(seconds * 10.0));
        return true;
    }
    // Whole seconds: 2" is two seconds; a mark between digits (1"5) stands
    // for the decimal point.
    QString number = Field;
    const qsizetype mark = number.indexOf(QLatin1Char('"'));
    // For 1"5 the mark at index 1 sits between digits and becomes a point, giving 1.5. For 2"
    // nothing follows the mark, so it is only removed, giving 2.
    if (mark > 0 && mark + 1 < number.size() && number.at(mark - 1).isDigit() && number.at(mark + 1).isDigit())
        number[mark] = QLatin1Char('.');
    number.remove(QLatin1Char('"'));
    if (!ParseDecimal(number, seconds))
        return false;
    if (!PlausibleShutterValue(seconds)) {
        Text = Exif = QStringLiteral("");
        return true;
    }
    // Text keeps the field as written, mark included.
    Text = Field;
    Exif = Tenths(seconds);
    return true;
}

bool TCamera_Maxxum_Base::DecodeAperture(const QString &Field, QString &Exif, QString &Text)
{
    if (Field.isEmpty())
        return false;
    if (Field == QLatin1String("--")) {
        Text = QStringLiteral("F--");
        Exif = QStringLiteral(""); // stored as empty text, not NULL
        return true;
    }
    double fNumber = 0;
    if (!ParseDecimal(Field, fNumber))
        return false;
    // Zero, negative values or values above kMaxFNumber give empty text and Exif but keep the row.
    if (fNumber <= 0 || fNumber > kMaxFNumber) {
        Text = Exif = QStringLiteral("");
        return true;
    }
    // For "5.6", Text is "f/5.6".
    Text = QStringLiteral("f/") + Field;
    Exif = Tenths(fNumber);
    return true;
}

bool TCamera_Maxxum_Base::DecodeLens(const QString &Field, QString &LensText, QString &FocalExif, QString &FocalText)
{
    // The field must hold exactly one '/', splitting focal length from maximum aperture, as in
    // "50/1.4".
    const QStringList parts = Field.split(QLatin1Char('/'));
    if (parts.size() != 2)
        return false;
    const QString focal = parts.at(0).trimmed();
    const QString maxAperture = parts.at(1).trimmed();
    // A focal length of "----" means no lens data; the maximum aperture is then ignored.
    if (focal == QLatin1String("----")) {
        LensText = QStringLiteral(""); // stored as empty text, not NULL
        FocalText = QStringLiteral("--");
        FocalExif = QStringLiteral("--");
        return true;
    }
    double length = 0;
    if (!ParseDecimal(focal, length))
        return false;
    if (length <= 0 || length > kMaxFocalLength) {
        LensText = FocalText = FocalExif = QStringLiteral("");
        return true;
    }
    // FocalText is rounded to whole millimetres with QString::number. LensText below uses the
    // default locale's shortest form without group separators, so "50/1.4" gives "50mm" and "50mm
    // f/1.4". Only LensText follows the locale's decimal mark.
    FocalText = QString::number(RoundHalfEven(length)) + QStringLiteral("mm");
    FocalExif = Tenths(length);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    LensText = locale.toString(length, 'g', QLocale::FloatingPointShortest) + QStringLiteral("mm");
    // An empty maximum aperture leaves just the focal length in LensText.
    if (!maxAperture.isEmpty())
        LensText += QStringLiteral(" f/") + maxAperture;
    return true;
}

bool TCamera_Maxxum_Base::DecodeExposureCompensation(const QString &Field, QString &Exif, QString &Text)
{
    QString value = Field;
    // Plus signs are dropped before parsing, so "+0.5" reads as 0.5 and Text becomes "0.5 EV".
    value.remove(QLatin1Char('+'));
    value = value.trimmed();
    double ev = 0;
    if (value.isEmpty() || !ParseDecimal(value, ev))
        return false;
    if (qAbs(ev) > kMaxEV) {
        Text = Exif = QStringLiteral("");
        return true;
    }
    // Values within 0.01 of zero show as "0 EV", so "-0.0" reads as "0 EV". Other values keep the
    // field as written, minus its plus sign.
    Text = (qAbs(ev) <= 0.01 ? QStringLiteral("0") : value) + QStringLiteral(" EV");
    Exif = Tenths(ev);
    return true;
}

bool TCamera_Maxxum_Base::DecodeExposureMode(const QString &Field, QString &Exif, QString &Text)
{
    static const struct {
        const char *Letter;
        const char *Text;
        const char *Exif;
    } modes[] = {
        {"P", "Program", "2"},
        {"A", "Aperture priority", "3"},
        {"S", "Shutter priority", "4"},
        {"M", "Manual", "1"},
    };
    // Only the four single letters match, in any case; anything else rejects the row.
    const QString letter = Field.toUpper();
    for (const auto &mode : modes) {
        if (letter == QLatin1String(mode.Letter)) {
            Text = QString::fromLatin1(mode.Text);
            Exif = QString::fromLatin1(mode.Exif);
            return true;
        }
    }
    return false;
}

bool TCamera_Maxxum_Base::DecodeMeteringMode(const QString &Field, QString &Exif, QString &Text)
{
    static const struct {
        const char *Word;
        const char *Text;
        const char *Exif;
    } modes[] = {
        {"multi", "Multi", "5"},
        {"spot", "Spot", "3"},
        {"ave", "Average", "2"},
    };
    // Words match without letter case, so "SPOT" gives Spot; other words reject the row.
    const QString word = Field.toLower();
    for (const auto &mode : modes) {
        if (word == QLatin1String(mode.Word)) {
            Text = QString::fromLatin1(mode.Text);
            Exif = QString::fromLatin1(mode.Exif);
            return true;
        }
    }
    return false;
}

bool TCamera_Maxxum_Base::DecodeFrameDateTime(const QString &Date, const QString &Time, QDateTime &FrameDateTime)
{
    return halvex::datafile::DecodeFrameDateTime(Date, Time, FrameDateTime);
}

bool TCamera_Maxxum_Base::FindRemovableDrives(QStringList &Roots)
{
    // Returns true only when at least one removable root was found.
    Roots = halvex::FindRemovableRoots();
    return !Roots.isEmpty();
}

bool TCamera_Maxxum_Base::Probe()
{
    QStringList roots;
    if (!FindRemovableDrives(roots))
        return false;
    for (const QString &root : roots) {
        // The first root that SetPathToFilmStorage accepts wins, and later roots are not tried.
        if (SetPathToFilmStorage(root))
            return true;
    }
    return false;
}

bool TCamera_Maxxum_Base::DownloadFilmData(int &RollsDownloaded, int &RollsAccepted)
{
    RollsDownloaded = 0;
    RollsAccepted = 0;
    QString path = FFilmDataPath;
    // The stored path must be non-empty and pass the concrete model's CheckPathToFilmStorage. For
    // the Maxxum models that rewrites it to the marker folder, which then replaces FFilmDataPath.
    if (path.isEmpty() || !CameraClass().CheckPathToFilmStorage(path))
        return false;
    FFilmDataPath = path;

    QStringList files;
    QDirIterator it(path, {FilmFileNameFilter()}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file = it.nextFileInfo();
        if (IsFilmFileLocation(file))
            files.append(file.filePath());
    }
    // Sorting gives a fixed import order by path, whatever order the directory walk returned.
    files.sort();

    const int total = int(files.size());
    if (OnFilmDataDownloadProgressStart)
        OnFilmDataDownloadProgressStart(0, total);
    for (const QString &file : files) {
        // Every file counts as downloaded, but only files whose import succeeds count as accepted.
        // A rejected file does not stop the loop.
        ++RollsDownloaded;
        if (ImportDataFromFile(file))
            ++RollsAccepted;
        if (OnFilmDataDownloadProgress)
            OnFilmDataDownloadProgress(RollsDownloaded, total);
    }
    if (OnFilmDataDownloadProgressComplete)
        OnFilmDataDownloadProgressComplete(RollsDownloaded, total);
    // Returns true once the folder was valid, even if no file was accepted.
    return true;
}

bool TCamera_Maxxum_Base::ImportDataFromFile(const QString &Filename)
{
    QStringList lines;
    // A film file needs at least three lines, since SaveFrameLines reads frame rows from the third
    // line on.
    if (!ReadTextLines(Filename, lines) || lines.size() < 3)
        return false;
    return ImportFilmLines(lines);
}

void TCamera_Maxxum_Base::ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns)
{
    Columns.clear();
    // The list is rebuilt from scratch: these three columns come first, then TDataFileCamera's
    // version receives the list.
    Columns.append({QStringLiteral("Date/Time"), QStringLiteral("frame_date"), 135, TColumnFormat::LocalDateTime, true});
    Columns.append({QStringLiteral("FL"), QStringLiteral("focal_length_text"), 60, TColumnFormat::Plain, true});
    Columns.append({QStringLiteral("Flash"), QStringLiteral("flash_exif"), 65, TColumnFormat::FlashOnOff, true});
    TDataFileCamera::ProcessFrameGridColumns(Columns);
}

bool TCamera_Maxxum_Base::DetailFocus(const QSqlRecord &, QString &) const
{
    return false;
}

void TCamera_Maxxum_Base::FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo,
                                           QStringList &DestValues)
{
    DestValues.clear();
    // An empty record leaves DestValues empty.
    if (FrameInfo.isEmpty())
        return;
    const auto text = [&](const char *column) { return FrameInfo.value(QLatin1String(column)).toString(); };

    const QString modeLetter = text("exposure_mode_letter");
    bool isInteger = false;
    const int flash = text("flash_exif").toInt(&isInteger);
    // A flash_exif that is not an integer counts as no flash. The flash compensation is shown only
    // when the flash fired.
    const bool flashFired = isInteger && flash != 0;

    SetDetail(DestValues, QStringLiteral("exp_mode_letter"), modeLetter);
    SetDetail(DestValues, QStringLiteral("flash"), flashFired ? QStringLiteral("1") : QStringLiteral("0"));
    SetDetail(DestValues, QStringLiteral("flash_exp_comp"), flashFired ? text("flash_exp_comp") : QString());
    SetDetail(DestValues, QStringLiteral("1"), text("shutter_speed_text"));
    SetDetail(DestValues, QStringLiteral("2"), text("aperture_text"));
    SetDetail(DestValues, QStringLiteral("3"), text("metering_mode_text"));
    SetDetail(DestValues, QStringLiteral("4"), text("focal_length_text"));
    QString focus;
    // Key "5" is set only when the model supplies focus, and this base version supplies none.
    if (DetailFocus(FrameInfo, focus))
        SetDetail(DestValues, QStringLiteral("5"), focus);
    // In manual mode, key "6" shows ev_diff instead of the exposure compensation. A non-empty
    // ev_diff also sets the kMeterDeviationKey flag.
    SetDetail(DestValues, QStringLiteral("6"),
              modeLetter == QLatin1String("M") ? text("ev_diff") : text("exp_comp_text"));
    if (modeLetter == QLatin1String("M") && !text("ev_diff").isEmpty())
        SetDetail(DestValues, QLatin1String(kMeterDeviationKey), QStringLiteral("1"));
    // DetailISO takes the film's or the frame's speed, depending on the model. A NULL speed shows
    // as "ISO 0".
    SetDetail(DestValues, QStringLiteral("8"), QStringLiteral("ISO ") + QString::number(DetailISO(FrameInfo, FilmInfo)));
    SetDetail(DestValues, QStringLiteral("9"), text("lens"));
}

bool TCamera_Maxxum_Base::FindMarkerFolder(QString &Path, const QString &Marker, int ParentLevels)
{
    if (Path.isEmpty())
        return false;
    QDir folder(QFileInfo(Path).absoluteFilePath());
    if (!folder.exists())
        return false;
    // Level 0 is Path itself, so ParentLevels 2 checks three folders, and hidden and system files
    // count as markers. If cdUp fails at the root, the search ends early.
    for (int level = 0; level <= ParentLevels; ++level) {
        // Card file systems do not keep letter case reliably.
        if (!folder.entryList({Marker}, QDir::Files | QDir::Hidden | QDir::System).isEmpty()) {
            // Path is rewritten to the folder holding the marker.
            Path = folder.absolutePath();
            return true;
        }
        if (!folder.cdUp())
            break;
    }
    return false;
}

bool TCamera_Maxxum_Base::FirstLineMatches(const QString &FilePath, const QRegularExpression &Pattern)
{
    QStringList lines;
    if (!QFileInfo(FilePath).isFile() || !ReadHeadLines(FilePath, 1, lines) || lines.isEmpty())
        return false;
    // Only the first line is read and trimmed, and the pattern may match anywhere in it.
    return Pattern.match(lines.first().trimmed()).hasMatch();
}

QStringList TCamera_Maxxum_Base::SplitRow(const QString &DataRow)
{
    // Each field is trimmed, so blanks around TABs do not matter. Empty fields stay in place and
    // count toward the field total.
    QStringList fields = DataRow.split(QLatin1Char('\t'));
    for (QString &field : fields)
        field = field.trimmed();
    return fields;
}

bool TCamera_Maxxum_Base::DecodeExposureFields(const QStringList &Fields, TSQLParams &Columns)
{
    bool isBulb = false;
    QString shutterExif, shutterText, apertureExif, apertureText, lens, focalExif, focalText;
    QString compExif, compText, modeExif, modeText, meteringExif, meteringText;
    // Fields 1 to 6 mean the same in both models, so callers must have checked that the row has at
    // least seven fields. Decoding stops at the first failure.
    if (!DecodeShutterSpeed(Fields.at(1), isBulb, shutterExif, shutterText)
        || !DecodeAperture(Fields.at(2), apertureExif, apertureText)
        || !DecodeLens(Fields.at(3), lens, focalExif, focalText)
        || !DecodeExposureCompensation(Fields.at(4), compExif, compText)
        || !DecodeExposureMode(Fields.at(5), modeExif, modeText)
        || !DecodeMeteringMode(Fields.at(6), meteringExif, meteringText))
        return false;
    Columns.append({QStringLiteral("lens"), lens});
    Columns.append({QStringLiteral("is_bulb"), isBulb});
    Columns.append({QStringLiteral("shutter_speed_exif"), shutterExif});
    Columns.append({QStringLiteral("shutter_speed_text"), shutterText});
    Columns.append({QStringLiteral("aperture_exif"), apertureExif});
    Columns.append({QStringLiteral("aperture_text"), apertureText});
    Columns.append({QStringLiteral("focal_length_exif"), focalExif});
    Columns.append({QStringLiteral("focal_length_text"), focalText});
    Columns.append({QStringLiteral("metering_mode_exif"), meteringExif});
    Columns.append({QStringLiteral("metering_mode_text"), meteringText});
    Columns.append({QStringLiteral("exposure_mode_exif"), modeExif});
    Columns.append({QStringLiteral("exposure_mode_text"), modeText});
    // The letter comes from the mode text, so Program, Aperture priority, Shutter priority and
    // Manual give back P, A, S and M. FillImageDetails relies on "M" for manual.
    Columns.append({QStringLiteral("exposure_mode_letter"), modeText.left(1).toUpper()});
    Columns.append({QStringLiteral("exp_comp_exif"), compExif});
    Columns.append({QStringLiteral("exp_comp_text"), compText});
    return true;
}

bool TCamera_Maxxum_Base::SaveFrameLines(const QStringList &Lines, TSQLParams &ClosingColumns,
                                         const std::function<bool(const QString &, QDateTime &)> &SaveRow)
{
    QDateTime start;
    QDateTime last;
    for (qsizetype i = 2; i < Lines.size(); ++i) {
        const QString &row = Lines.at(i);
        if (row.trimmed().isEmpty())
            break;
        QDateTime frameDateTime;
        // A failing row aborts at once, and no shoot dates are added to ClosingColumns.
        if (!SaveRow(row, frameDateTime))
            return false;
        // Start is the first valid frame time, while last is the time of the final row read, even
        // if that one is invalid. With no rows, both stay invalid.
        if (!start.isValid() && frameDateTime.isValid())
            start = frameDateTime;
        last = frameDateTime;
    }
    ClosingColumns.append({QStringLiteral("shoot_start_date"), start});
    ClosingColumns.append({QStringLiteral("shoot_end_date"), last});
    return true;
}
