// Lightme Logbook (iOS) exports: a JSON array with one object per frame,
// keys named like ExifTool's tags, rolls told apart by ReelName.

#include "cameras/drivers/data_file/data_file_text.h"
#include "cameras/drivers/logged/logbook_support.h"

#include "common/sql_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

namespace halvex::logbook {

namespace {

// This format has keys for shutter, aperture and focal length, but none for compensation.
constexpr TFrameKeys kKeys{"ExposureTime", "FNumber", "FocalLength", nullptr};

// Strings come back trimmed, and numbers are formatted with 12 significant digits, so 125 gives
// "125" and 0.008 gives "0.008". A null or missing key gives empty text; booleans, arrays and
// objects throw.
QString text(const QJsonObject &Object, const char *Key, const QString &Where)
{
    const QJsonValue value = Object.value(QLatin1String(Key));
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().trimmed();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 12);
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    default:
        throw ELogbookError(QStringLiteral("%1, %2: a text or number was expected.").arg(Where, QLatin1String(Key)));
    }
}

// "Bessa R2M (Voigtländer)" -> "Bessa R2M": the app adds the maker or a
// short name in brackets.
QString withoutBracketSuffix(const QString &Name)
{
    // Only a final bracket group with no brackets inside it is removed.
    static const QRegularExpression suffix(QStringLiteral(R"re(\s*\([^()]*\)$)re"));
    return QString(Name).remove(suffix).trimmed();
}

// "2022:04:30 17:57:00", as ExifTool writes dates.
QDateTime exifDate(const QString &Text, const QString &Where)
{
    // The pattern is not anchored at its end, so anything after the minutes or seconds is ignored.
    // "2022:04:30 17:57:00" becomes "2022-04-30 17:57:00", and a date alone gets " 00:00".
    static const QRegularExpression form(QStringLiteral(R"re(^(\d{4}):(\d{2}):(\d{2})( \d{1,2}:\d{2}(?::\d{2})?)?)re"));
    const QRegularExpressionMatch m = form.match(Text);
    if (Text.isEmpty())
        return {};
    if (!m.hasMatch())
        throw ELogbookError(QStringLiteral("%1: %2 is not a date and time.").arg(Where, Quoted(Text)));
    const QString time = m.captured(4).isEmpty() ? QStringLiteral(" 00:00") : m.captured(4);
    return LocalDateTime(QStringLiteral("%1-%2-%3%4").arg(m.captured(1), m.captured(2), m.captured(3), time), Where);
}

// "30 Apr 2022 at 17:57" in a UserComment line; invalid when unreadable
// (the line is a remark, not a value the roll depends on).
QDateTime commentDate(const QString &Text)
{
    // The C locale reads English month abbreviations whatever the system locale is; "30 Apr 2022
    // at 17:57" is read as "30 Apr 2022 17:57".
    return QLocale::c().toDateTime(QString(Text).replace(QStringLiteral(" at "), QStringLiteral(" ")),
                                   QStringLiteral("d MMM yyyy H:mm"));
}

QString commentLine(const QString &Comment, const QString &Label)
{
    // The first line starting with "Label:" wins. With no such line the result is empty, which
    // commentDate turns into an invalid date.
    for (const QString &line : Comment.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(Label + QLatin1Char(':')))
            return trimmed.mid(Label.size() + 1).trimmed();
    }
    return {};
}

struct TReel {
    TParsedRoll Parsed;
    // Records whether the roll-level fields have already been taken from this reel's first
    // readable entry.
    bool Started = false;
};

// Called only for a reel's first entry, so Make, Model, ISO and the comment on later entries of
// the same reel are ignored. DocumentName falls back to SpectralSensitivity.
void readRollData(TLoggedRoll &Roll, const QJsonObject &Entry, const QString &Where)
{
    const QString make = text(Entry, "Make", Where);
    Roll.CameraMake = make;
    Roll.CameraModel = withoutBracketSuffix(text(Entry, "Model", Where));
    Roll.FilmStock = text(Entry, "DocumentName", Where);
    if (Roll.FilmStock.isEmpty())
        Roll.FilmStock = text(Entry, "SpectralSensitivity", Where);
    if (const QString iso = text(Entry, "ISO", Where); !iso.isEmpty()) {
        bool ok = false;
        Roll.ExposureIndex = iso.toInt(&ok);
        if (!ok || Roll.ExposureIndex < 0 || Roll.ExposureIndex > 65535)
            throw ELogbookError(QStringLiteral("%1, ISO: %2 is not a film speed.").arg(Where, Quoted(iso)));
    }
    const QString comment = text(Entry, "UserComment", Where);
    Roll.Notes = commentLine(comment, QStringLiteral("roll_notes"));
    Roll.Loaded = commentDate(commentLine(comment, QStringLiteral("load_date")));
    Roll.Unloaded = commentDate(commentLine(comment, QStringLiteral("unload_date")));
}

TLoggedFrame readFrame(const QJsonObject &Entry, const QString &Where)
{
    TLoggedFrame frame;
    const QString number = text(Entry, "ImageNumber", Where);
    bool ok = false;
    frame.Number = number.toInt(&ok);
    // A missing ImageNumber gives empty text that fails toInt, so every entry must carry a frame
    // number from 1 to 9999.
    if (!ok || frame.Number < 1 || frame.Number > 9999)
        throw ELogbookError(QStringLiteral("%1, ImageNumber: %2 is not a frame number.").arg(Where, Quoted(number)));
    frame.Date = exifDate(text(Entry, "DateTimeOriginal", Where), Where + QStringLiteral(", DateTimeOriginal"));
    // The app writes 0 for a value it was not given.
    const auto value = [&](const char *Key) {
        const QString v = text(Entry, Key, Where);
        // Only the exact text "0" is cleared; a numeric 0 also prints as "0" through text().
        return v == QLatin1String("0") ? QString() : v;
    };
    frame.Shutter = value("ExposureTime");
    frame.Aperture = value("FNumber");
    frame.FocalLength = value("FocalLength");
    frame.Note = text(Entry, "Notes", Where);
    const QString lensMake = text(Entry, "LensMake", Where);
    const QString lensModel = withoutBracketSuffix(text(Entry, "LensModel", Where));
    // A model that already starts with the make is kept alone; otherwise the two are joined. For
    // example, make "Canon" with model "FD 50mm" gives "Canon FD 50mm", and an empty make always
    // keeps the model alone.
    frame.Lens = lensModel.startsWith(lensMake) ? lensModel
                                                : QStringList{lensMake, lensModel}.join(QLatin1Char(' ')).trimmed();
    // The Ref keys are passed through, so "S" or "W" makes the coordinate negative.
    if (!ParseCoordinate(text(Entry, "GPSLatitude", Where), text(Entry, "GPSLatitudeRef", Where), frame.Latitude))
        throw ELogbookError(QStringLiteral("%1, GPSLatitude: %2 is not a latitude.").arg(Where, Quoted(text(Entry, "GPSLatitude", Where))));
    if (!ParseCoordinate(text(Entry, "GPSLongitude", Where), text(Entry, "GPSLongitudeRef", Where), frame.Longitude))
        throw ELogbookError(QStringLiteral("%1, GPSLongitude: %2 is not a longitude.").arg(Where, Quoted(text(Entry, "GPSLongitude", Where))));
    CheckFrame(frame, kKeys, [&](const QString &Key) { return Where + QStringLiteral(", ") + Key; });
    return frame;
}

} // namespace

QList<TParsedRoll> ParseLightmeJson(const QByteArray &Bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(Bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw ELogbookError(datafile::JsonErrorText(Bytes, error));
    if (!document.isArray())
        throw ELogbookError(QStringLiteral("The file holds no list of frames."));
    const QJsonArray entries = document.array();
    // Reels keep the order in which their names first appear; reelAt maps each name to its index
    // in reels.
    QList<TReel> reels;
    QMap<QString, qsizetype> reelAt;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString where = QStringLiteral("entry %1").arg(i + 1);
        // A non-object entry or one without a ReelName stops the whole file, unlike a frame fault,
        // which only marks its reel.
        if (!entries.at(i).isObject())
            throw ELogbookError(QStringLiteral("%1: an object was expected.").arg(where));
        const QJsonObject entry = entries.at(i).toObject();
        const QJsonValue reelValue = entry.value(QLatin1String("ReelName"));
        // A numeric ReelName is formatted like other numbers, so 3 and "3" name the same reel.
        const QString reelName = reelValue.isString() ? reelValue.toString().trimmed()
                                 : reelValue.isDouble() ? QString::number(reelValue.toDouble(), 'g', 12)
                                                        : QString();
        if (reelName.isEmpty())
            throw ELogbookError(QStringLiteral("%1, ReelName: every frame must name its roll.").arg(where));
        if (!reelAt.contains(reelName)) {
            reelAt.insert(reelName, reels.size());
            reels.append(TReel());
            reels.last().Parsed.Roll.FilmNumber = reelName;
        }
        TParsedRoll &parsed = reels[reelAt.value(reelName)].Parsed;
        // Once a reel has failed, its later entries are skipped.
        if (!parsed.Error.isEmpty())
            continue;
        try {
            if (!reels[reelAt.value(reelName)].Started) {
                readRollData(parsed.Roll, entry, where);
                // Started is set only after readRollData succeeds; if it throws, the Error set
                // below makes later entries skip the reel anyway.
                reels[reelAt.value(reelName)].Started = true;
            }
            parsed.Roll.Frames.append(readFrame(entry, where));
        } catch (const ELogbookError &e) {
            parsed.Error = e.message();
            // A failed reel keeps its name and Error but drops every frame it had read so far.
            parsed.Roll.Frames.clear();
        }
    }
    if (reels.isEmpty())
        throw ELogbookError(QStringLiteral("The file holds no frames."));
    QList<TParsedRoll> rolls;
    for (TReel &reel : reels) {
        // Entries may arrive in any order, so each reel's frames are put in ascending order of
        // their numbers.
        std::sort(reel.Parsed.Roll.Frames.begin(), reel.Parsed.Roll.Frames.end(),
                  [](const TLoggedFrame &a, const TLoggedFrame &b) { return a.Number < b.Number; });
        rolls.append(reel.Parsed);
    }
    return rolls;
}

} // namespace halvex::logbook
