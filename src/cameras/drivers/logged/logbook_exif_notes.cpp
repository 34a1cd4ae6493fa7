// Exif Notes (Android) exports: one roll per file, as JSON or as CSV.

#include "cameras/drivers/data_file/data_file_text.h"
#include "cameras/drivers/logged/logbook_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace halvex::logbook {

namespace {

// The key names of the four checked values, in JSON and CSV spelling. They are handed to
// CheckFrame together with a function that puts the place before the key.
constexpr TFrameKeys kJsonKeys{"shutter", "aperture", "focalLength", "exposureComp"};
constexpr TFrameKeys kCsvKeys{"Shutter", "Aperture", "Focal length", "Exposure compensation"};
// The start of every message for a CSV that yields no frame.
constexpr char kNoFrames[] = "an Exif Notes CSV without frames";

// --- JSON -------------------------------------------------------------------

// A value written as text, number or bool; empty when absent or null.
QString jsonText(const QJsonObject &Object, const char *Key, const QString &Where)
{
    // A number comes back with up to twelve significant digits: 5.6 gives "5.6" and 125 gives
    // "125". An array or object raises ELogbookError naming the place and the key.
    const QJsonValue value = Object.value(QLatin1String(Key));
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 12);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    default:
        throw ELogbookError(QStringLiteral("%1, %2: a text or number was expected.").arg(Where, QLatin1String(Key)));
    }
}

QJsonObject jsonObject(const QJsonObject &Object, const char *Key, const QString &Where)
{
    const QJsonValue value = Object.value(QLatin1String(Key));
    // Absent or null gives an empty object, so every lookup in it afterwards reads as absent.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        throw ELogbookError(QStringLiteral("%1, %2: an object was expected.").arg(Where, QLatin1String(Key)));
    return value.toObject();
}

int jsonSpeed(const QJsonObject &Object, const char *Key, const QString &Where)
{
    // Read through jsonText, so 400 and "400" both pass, while 400.5 fails toInt and raises; an
    // absent speed means 0, unknown.
    const QString text = jsonText(Object, Key, Where);
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int speed = text.toInt(&ok);
    if (!ok || speed < 0 || speed > 65535)
        throw ELogbookError(QStringLiteral("%1, %2: %3 is not a film speed.").arg(Where, QLatin1String(Key), Quoted(text)));
    return speed;
}

QString gearName(const QJsonObject &Gear, const QString &Where)
{
    // Make "Zeiss" with an absent model gives "Zeiss"; with neither, the name is empty.
    return QStringList{jsonText(Gear, "make", Where), jsonText(Gear, "model", Where)}.join(QLatin1Char(' ')).trimmed();
}

// Enumerations were written "BWNegative" and, before 1.22, "BW_NEGATIVE".
QString enumKey(const QString &Value) { return QString(Value).remove(QLatin1Char('_')).toLower(); }

QString filmType(const QString &Value)
{
    const QString key = enumKey(Value);
    // The prefix tests take every motion-picture and black-and-white variant; an unknown type
    // gives an empty text.
    if (key.startsWith(QLatin1String("motionpic")))
        return QStringLiteral("Cine");
    if (key.startsWith(QLatin1String("bw")))
        return QStringLiteral("Black and white");
    if (key == QLatin1String("colornegative"))
        return QStringLiteral("Colour negative");
    if (key == QLatin1String("colorreversal"))
        return QStringLiteral("Colour slide");
    return {};
}

QString filmProcess(const QString &Value)
{
    const QString key = enumKey(Value);
    if (key == QLatin1String("c41"))
        return QStringLiteral("C-41");
    if (key == QLatin1String("e6"))
        return QStringLiteral("E-6");
    if (key == QLatin1String("ecn2"))
        return QStringLiteral("ECN-2");
    // Any process key starting with bw is B&W; an unknown process gives an empty text.
    if (key.startsWith(QLatin1String("bw")))
        return QStringLiteral("B&W");
    if (key == QLatin1String("integral"))
        return QStringLiteral("Integral");
    return {};
}

TLoggedFrame jsonFrame(const QJsonObject &Object, const QString &FixedLens, const QString &Where)
{
    TLoggedFrame frame;
    const QString count = jsonText(Object, "count", Where);
    bool ok = false;
    // count is read as text: 12 and 12.0 both give "12" and pass, while 12.5 or 0 raise.
    frame.Number = count.toInt(&ok);
    if (!ok || frame.Number < 1 || frame.Number > 9999)
        throw ELogbookError(QStringLiteral("%1, count: %2 is not a frame number.").arg(Where, Quoted(count)));
    // Every later message about this frame names both its list index and its number.
    const QString where = QStringLiteral("%1 (frame %2)").arg(Where).arg(frame.Number);
    frame.Date = LocalDateTime(jsonText(Object, "date", where), where + QStringLiteral(", date"));
    frame.Shutter = jsonText(Object, "shutter", where);
    frame.Aperture = jsonText(Object, "aperture", where);
    frame.Compensation = jsonText(Object, "exposureComp", where);
    frame.FocalLength = jsonText(Object, "focalLength", where);
    frame.Note = jsonText(Object, "note", where);
    const QString lens = gearName(jsonObject(Object, "lens", where), where);
    // A frame without a lens of its own takes the camera's fixed lens.
    frame.Lens = lens.isEmpty() ? FixedLens : lens;
    const QString flash = jsonText(Object, "flashUsed", where);
    // Only "true" means the flash was used, and any other text means it was not; an absent value
    // leaves Flash untouched.
    if (!flash.isEmpty())
        frame.Flash = flash == QLatin1String("true");
    const QJsonObject location = jsonObject(Object, "location", where);
    if (!location.isEmpty()) {
        const QJsonValue latitude = location.value(QLatin1String("latitude"));
        const QJsonValue longitude = location.value(QLatin1String("longitude"));
        // Both values must be JSON numbers, so "51.5" written as text raises; an absent or empty
        // location leaves the position untouched.
        if (!latitude.isDouble() || !longitude.isDouble())
            throw ELogbookError(QStringLiteral("%1, location: latitude and longitude must be numbers.").arg(where));
        frame.Latitude = latitude.toDouble();
        frame.Longitude = longitude.toDouble();
    }
    // The four value texts are checked last, and each message is led by the frame's place and the
    // key.
    CheckFrame(frame, kJsonKeys, [&](const QString &Key) { return where + QStringLiteral(", ") + Key; });
    return frame;
}

TLoggedRoll jsonRoll(const QJsonObject &Object)
{
    TLoggedRoll roll;
    const QString where = QStringLiteral("the roll");
    // The roll's name, or else its id, becomes the film number; a numeric id reads as its digits.
    roll.FilmNumber = jsonText(Object, "name", where).trimmed();
    if (roll.FilmNumber.isEmpty())
        roll.FilmNumber = jsonText(Object, "id", where);
    roll.Loaded = LocalDateTime(jsonText(Object, "date", where), QStringLiteral("date"));
    roll.Unloaded = LocalDateTime(jsonText(Object, "unloaded", where), QStringLiteral("unloaded"));
    roll.Notes = jsonText(Object, "note", where);
    const QJsonObject camera = jsonObject(Object, "camera", where);
    roll.CameraMake = jsonText(camera, "make", QStringLiteral("camera"));
    roll.CameraModel = jsonText(camera, "model", QStringLiteral("camera"));
    // The camera's lens, kept for frames that name none.
    const QString fixedLens = gearName(jsonObject(camera, "lens", QStringLiteral("camera")), QStringLiteral("camera.lens"));
    // The roll's iso is the exposure index; the stock's iso below is the box speed.
    roll.ExposureIndex = jsonSpeed(Object, "iso", where);
    const QJsonObject stock = jsonObject(Object, "filmStock", where);
    roll.FilmMaker = jsonText(stock, "make", QStringLiteral("filmStock"));
    // The stock name is its make and model joined.
    roll.FilmStock = gearName(stock, QStringLiteral("filmStock"));
    roll.BoxSpeed = jsonSpeed(stock, "iso", QStringLiteral("filmStock"));
    roll.FilmType = filmType(jsonText(stock, "type", QStringLiteral("filmStock")));
    roll.FilmProcess = filmProcess(jsonText(stock, "process", QStringLiteral("filmStock")));
    const QJsonValue frames = Object.value(QLatin1String("frames"));
    // Absent or null frames give a roll with no frames, which the JSON form accepts; any other
    // value that is not a list raises.
    if (!frames.isUndefined() && !frames.isNull() && !frames.isArray())
        throw ELogbookError(QStringLiteral("frames: a list was expected."));
    const QJsonArray list = frames.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Indices in messages start at 0, so the first frame is frames[0].
        const QString at = QStringLiteral("frames[%1]").arg(i);
        if (!list.at(i).isObject())
            throw ELogbookError(QStringLiteral("%1: an object was expected.").arg(at));
        roll.Frames.append(jsonFrame(list.at(i).toObject(), fixedLens, at));
    }
    return roll;
}

// --- CSV --------------------------------------------------------------------

const QStringList &headerLabels()
{
    // Only these labels open a header entry; any other line after one of them continues its value.
    static const QStringList labels{
        QStringLiteral("Roll name"),    QStringLiteral("Loaded on"),     QStringLiteral("Unloaded on"),
        QStringLiteral("Developed on"), QStringLiteral("Film stock"),    QStringLiteral("ISO"),
        QStringLiteral("Format"),       QStringLiteral("Push/pull"),     QStringLiteral("Camera"),
        QStringLiteral("Serial number"), QStringLiteral("Notes"),        QStringLiteral("Artist name"),
        QStringLiteral("Copyright"),    QStringLiteral("Added"),
    };
    return labels;
}

// One record from Text at Pos. Only a field that begins with a quote is
// quoted (inner quotes doubled, commas and line breaks inside); any other
// field runs to the next comma, so the shutter's bare quote in 2" stays.
// Lines counts the line breaks passed.
QStringList readRecord(const QString &Text, qsizetype &Pos, int &Lines, bool &Unclosed)
{
    QStringList fields;
    QString field;
    const qsizetype n = Text.size();
    Unclosed = false;
    while (true) {
        if (Pos < n && Text.at(Pos) == QLatin1Char('"')) {
            ++Pos;
            bool closed = false;
            while (Pos < n) {
                const QChar c = Text.at(Pos++);
                if (c == QLatin1Char('"')) {
                    // A doubled quote inside quotes stands for one quote: "a ""b""" reads as a
                    // "b".
                    if (Pos < n && Text.at(Pos) == QLatin1Char('"')) {
                        field += c;
                        ++Pos;
                        continue;
                    }
                    closed = true;
                    break;
                }
                // Line breaks inside quotes stay in the field and are counted.
                if (c == QLatin1Char('\n'))
                    ++Lines;
                field += c;
            }
            // The text ended inside quotes: the partial field is returned with Unclosed set.
            if (!closed) {
                Unclosed = true;
                fields << field;
                return fields;
            }
        }
        // After a closing quote, any text up to the comma is appended, so "ab"cd reads as abcd; an
        // unquoted 2" stays 2".
        while (Pos < n && Text.at(Pos) != QLatin1Char(',') && Text.at(Pos) != QLatin1Char('\n'))
            field += Text.at(Pos++);
        fields << field;
        field.clear();
        if (Pos >= n)
            return fields;
        // A comma moves on to the next field and a line break ends the record: "a,b\n" gives a and
        // b, and "a," at the very end gives a and an empty field.
        if (Text.at(Pos++) == QLatin1Char('\n')) {
            ++Lines;
            return fields;
        }
    }
}

QList<TParsedRoll> parseCsv(const QString &Text)
{
    TLoggedRoll roll;
    QString text = Text;
    // CRLF becomes LF so that only '\n' ends a line; a lone '\r' stays in its field.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    qsizetype pos = 0;
    int line = 0; // lines passed before pos
    QString label;
    QMap<QString, QString> header;
    // Header lines up to the column row; a line without a known label
    // continues the value before it (a note with line breaks).
    while (pos < text.size() && !text.mid(pos, 12).startsWith(QLatin1String("Frame Count,"))) {
        // The loop test sees only line starts, and "Frame Count," is exactly the twelve characters
        // it compares.
        qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
        if (end < 0)
            end = text.size();
        const QString current = text.mid(pos, end - pos);
        // pos may pass the end when the last line has no break; the check after the loop catches
        // that.
        pos = end + 1;
        ++line;
        const qsizetype colon = current.indexOf(QLatin1Char(':'));
        // "Roll name: Summer" sets the Roll name entry to "Summer"; a first line with no known
        // label raises, quoting at most 40 characters.
        if (colon > 0 && headerLabels().contains(current.left(colon))) {
            label = current.left(colon);
            header[label] = current.mid(colon + 1).trimmed();
        } else if (!label.isEmpty()) {
            // The raw line is appended untrimmed after a break; only some values are trimmed when
            // they are read below.
            header[label] += QLatin1Char('\n') + current;
        } else {
            throw ELogbookError(QStringLiteral("line %1: %2 is no header line.").arg(line).arg(Quoted(current.left(40))));
        }
    }
    // The header lines ran to the end without a column row.
    if (pos >= text.size())
        throw ELogbookError(QStringLiteral("%1: the column row (Frame Count,...) is missing.").arg(kNoFrames));

    const auto headerDate = [&](const char *Label) {
        return LocalDateTime(header.value(QLatin1String(Label)), QLatin1String(Label));
    };
    roll.FilmNumber = header.value(QStringLiteral("Roll name")).trimmed();
    // When Added is present, it is taken as the loaded time instead of Loaded on.
    roll.Loaded = headerDate(header.contains(QStringLiteral("Added")) ? "Added" : "Loaded on");
    roll.Unloaded = headerDate("Unloaded on");
    roll.FilmStock = header.value(QStringLiteral("Film stock")).trimmed();
    roll.Notes = header.value(QStringLiteral("Notes")).trimmed();
    SplitCameraName(header.value(QStringLiteral("Camera")), roll.CameraMake, roll.CameraModel);
    // The header ISO is the exposure index and must lie in 0..65535; an empty one leaves it as it
    // was.
    if (const QString iso = header.value(QStringLiteral("ISO")); !iso.isEmpty()) {
        bool ok = false;
        roll.ExposureIndex = iso.toInt(&ok);
        if (!ok || roll.ExposureIndex < 0 || roll.ExposureIndex > 65535)
            throw ELogbookError(QStringLiteral("ISO: %1 is not a film speed.").arg(Quoted(iso)));
    }

    bool unclosed = false;
    // The column row must close its quotes and end with a line break; a column row that ends the
    // file without a break also fails.
    const QStringList columns = readRecord(text, pos, line, unclosed);
    // A file cut inside its column row has lost every frame.
    if (unclosed || text.at(pos - 1) != QLatin1Char('\n'))
        throw ELogbookError(QStringLiteral("%1: its column row ends early.").arg(kNoFrames));
    // A column the file lacks gets -1, and field() then gives an empty text for it.
    const auto column = [&](const char *Name) { return int(columns.indexOf(QLatin1String(Name))); };
    const int countAt = column("Frame Count");
    const int dateAt = column("Date");
    const int lensAt = column("Lens");
    const int shutterAt = column("Shutter");
    const int apertureAt = column("Aperture");
    const int focalAt = column("Focal length");
    const int compAt = column("Exposure compensation");
    const int notesAt = column("Notes");
    const int locationAt = column("Location");
    const int flashAt = column("Flash");
    while (pos < text.size()) {
        // The lines passed before the record, plus one, give its first line; a quoted break in an
        // earlier record has already advanced line.
        const int recordLine = line + 1;
        const QStringList fields = readRecord(text, pos, line, unclosed);
        const QString where = QStringLiteral("line %1").arg(recordLine);
        if (unclosed)
            throw ELogbookError(QStringLiteral("%1: a quoted field is not closed.").arg(where));
        // A blank line reads as one empty field and is skipped.
        if (fields.size() == 1 && fields.at(0).trimmed().isEmpty())
            continue;
        // Every record must have as many fields as the column row.
        if (fields.size() != columns.size())
            throw ELogbookError(QStringLiteral("%1: %2 fields where the column row has %3.")
                                    .arg(where).arg(fields.size()).arg(columns.size()));
        const auto field = [&](int At) { return At >= 0 ? fields.at(At) : QString(); };
        TLoggedFrame frame;
        bool ok = false;
        frame.Number = field(countAt).trimmed().toInt(&ok);
        if (!ok || frame.Number < 1 || frame.Number > 9999)
            throw ELogbookError(QStringLiteral("%1, Frame Count: %2 is not a frame number.").arg(where, Quoted(field(countAt))));
        frame.Date = LocalDateTime(field(dateAt), where + QStringLiteral(", Date"));
        frame.Lens = field(lensAt);
        frame.Shutter = field(shutterAt);
        frame.Aperture = field(apertureAt);
        frame.FocalLength = field(focalAt);
        frame.Compensation = field(compAt);
        frame.Note = field(notesAt);
        const QString flash = field(flashAt).trimmed();
        // Flash must be exactly true or false, or empty for unknown.
        if (flash == QLatin1String("true") || flash == QLatin1String("false"))
            frame.Flash = flash == QLatin1String("true");
        else if (!flash.isEmpty())
            throw ELogbookError(QStringLiteral("%1, Flash: %2 is neither true nor false.").arg(where, Quoted(flash)));
        // Raises when ParsePosition refuses the Location field.
        if (!ParsePosition(field(locationAt), frame.Latitude, frame.Longitude))
            throw ELogbookError(QStringLiteral("%1, Location: %2 is not a position.").arg(where, Quoted(field(locationAt))));
        CheckFrame(frame, kCsvKeys, [&](const QString &Key) { return where + QStringLiteral(", ") + Key; });
        roll.Frames.append(frame);
    }
    // A column row with no frame rows after it is refused.
    if (roll.Frames.isEmpty())
        throw ELogbookError(QStringLiteral("%1.").arg(kNoFrames));
    return {TParsedRoll{roll, QString()}};
}

} // namespace

QList<TParsedRoll> ParseExifNotesJson(const QByteArray &Bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(Bytes, &error);
    // A syntax error or a document that is not an object fails the whole file; errors inside the
    // roll are kept with the roll.
    if (error.error != QJsonParseError::NoError)
        throw ELogbookError(datafile::JsonErrorText(Bytes, error));
    if (!document.isObject())
        throw ELogbookError(QStringLiteral("The file holds no roll object."));
    const QJsonObject object = document.object();
    TParsedRoll parsed;
    try {
        parsed.Roll = jsonRoll(object);
    } catch (const ELogbookError &e) {
        // The failed roll keeps its name when that name is a JSON string, so the message can name
        // it.
        parsed.Roll.FilmNumber = object.value(QLatin1String("name")).toString();
        parsed.Error = e.message();
    }
    return {parsed};
}

QList<TParsedRoll> ParseExifNotesCsv(const QByteArray &Bytes)
{
    // Any CSV error becomes the roll's error, with the name taken from a "Roll name:" line found
    // by the regular expression below.
    const QString text = datafile::DecodeText(Bytes);
    try {
        return parseCsv(text);
    } catch (const ELogbookError &e) {
        // With the multiline option, ^ and $ match at each line; trimmed() drops any '\r' left by
        // a CRLF file.
        static const QRegularExpression name(QStringLiteral(R"re(^\s*Roll name:(.*)$)re"), QRegularExpression::MultilineOption);
        TParsedRoll parsed;
        parsed.Roll.FilmNumber = name.match(text).captured(1).trimmed();
        parsed.Error = e.message();
        return {parsed};
    }
}

} // namespace halvex::logbook
