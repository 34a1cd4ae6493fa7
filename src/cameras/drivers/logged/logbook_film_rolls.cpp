// Film Rolls (iOS) exports: XML with every roll of the app.

#include "cameras/drivers/logged/logbook_support.h"

#include "common/sql_text.h"

#include <QMap>
#include <QXmlStreamReader>

namespace halvex::logbook {

namespace {

constexpr TFrameKeys kKeys{"shutterSpeed", "aperture", nullptr, "compensation"};

// The text children of an element, by local name, with the line each began
// on; nested elements other than Skip are an error.
struct TElementValues {
    QMap<QString, QString> Text;
    QMap<QString, qint64> Line;
};

// RFC 3339 in UTC or with an offset, read as the computer's wall clock on
// that date; a zone-less time or a bare date as written.
QDateTime filmRollsDate(const QString &Text, const QString &Where)
{
    const QString s = Text.trimmed();
    if (s.isEmpty())
        return {};
    const bool zoned = s.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive)
        || (s.size() > 19 && (s.at(s.size() - 6) == QLatin1Char('+') || s.at(s.size() - 6) == QLatin1Char('-')));
    if (zoned) {
        const QDateTime utc = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!utc.isValid())
            throw ELogbookError(QStringLiteral("%1: %2 is not a date and time.").arg(Where, Quoted(s)));
        const QDateTime local = utc.toLocalTime();
        return wallClockDateTime(local.date(), QTime(local.time().hour(), local.time().minute(), local.time().second()));
    }
    if (s.size() == 10)
        return LocalDateTime(s + QStringLiteral(" 00:00"), Where);
    // Fractional seconds are finer than a logbook needs.
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    return LocalDateTime(dot > 0 ? s.left(dot) : s, Where);
}

// The load time in a roll's name: the same on every computer, so UTC when
// the file gives a zone.
QString loadName(const QString &Text)
{
    const QDateTime zoned = QDateTime::fromString(Text.trimmed(), Qt::ISODateWithMs);
    if (zoned.isValid() && zoned.timeSpec() != Qt::LocalTime)
        return zoned.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC");
    return Text.trimmed().left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
}

// Reads the simple children of the current element up to its end; the
// element named Nested (if any) is handed to OnNested when it starts.
template <class TNested>
TElementValues readChildren(QXmlStreamReader &Reader, const QString &Nested, TNested OnNested)
{
    TElementValues values;
    while (Reader.readNextStartElement()) {
        const QString name = Reader.name().toString();
        if (name == Nested) {
            OnNested();
            continue;
        }
        values.Line[name] = Reader.lineNumber();
        values.Text[name] = Reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
    }
    return values;
}

TLoggedFrame readFrame(QXmlStreamReader &Reader, int RollIndex)
{
    const qint64 frameLine = Reader.lineNumber();
    const TElementValues v = readChildren(Reader, QString(), [] {});
    const auto value = [&](const char *Key) { return v.Text.value(QLatin1String(Key)); };
    TLoggedFrame frame;
    const QString number = value("number");
    // "roll 2 (frame 3), line 27, date"
    const auto whereOf = [&](const QString &Key) {
        const qint64 line = v.Line.value(Key, frameLine);
        return QStringLiteral("roll %1 (frame %2), line %3, %4").arg(RollIndex).arg(number).arg(line).arg(Key);
    };
    bool ok = false;
    frame.Number = number.toInt(&ok);
    if (!number.isEmpty() && (!ok || frame.Number < 1 || frame.Number > 9999))
        throw ELogbookError(QStringLiteral("%1: %2 is not a frame number.").arg(whereOf(QStringLiteral("number")), Quoted(number)));
    frame.Lens = value("lens");
    frame.Aperture = value("aperture");
    frame.Shutter = value("shutterSpeed");
    frame.Compensation = value("compensation");
    frame.Note = value("note");
    frame.Date = filmRollsDate(value("date"), whereOf(QStringLiteral("date")));
    if (!ParseCoordinate(value("latitude"), QString(), frame.Latitude))
        throw ELogbookError(QStringLiteral("%1: %2 is not a latitude.").arg(whereOf(QStringLiteral("latitude")), Quoted(value("latitude"))));
    if (!ParseCoordinate(value("longitude"), QString(), frame.Longitude))
        throw ELogbookError(QStringLiteral("%1: %2 is not a longitude.").arg(whereOf(QStringLiteral("longitude")), Quoted(value("longitude"))));
    // The app writes 0, 0 for a frame taken without a position.
    if (frame.Latitude && frame.Longitude && *frame.Latitude == 0 && *frame.Longitude == 0)
        frame.Latitude = frame.Longitude = std::nullopt;
    CheckFrame(frame, kKeys, whereOf);
    return frame;
}

TParsedRoll readRoll(QXmlStreamReader &Reader, int Index)
{
    const QString where = QStringLiteral("roll %1, line %2").arg(Index).arg(Reader.lineNumber());
    TParsedRoll parsed;
    QString error;
    const TElementValues v = readChildren(Reader, QStringLiteral("frames"), [&] {
        while (Reader.readNextStartElement()) {
            if (Reader.name() != QLatin1String("frame") || !error.isEmpty()) {
                Reader.skipCurrentElement();
                continue;
            }
            try {
                parsed.Roll.Frames.append(readFrame(Reader, Index));
            } catch (const ELogbookError &e) {
                error = e.message();
                if (!Reader.isEndElement())
                    Reader.skipCurrentElement();
            }
        }
    });
    TLoggedRoll &roll = parsed.Roll;
    roll.FilmStock = v.Text.value(QStringLiteral("title"));
    roll.Notes = v.Text.value(QStringLiteral("note"));
    SplitCameraName(v.Text.value(QStringLiteral("camera")), roll.CameraMake, roll.CameraModel);
    parsed.Error = error;
    try {
        roll.Loaded = filmRollsDate(v.Text.value(QStringLiteral("load")), where + QStringLiteral(", load"));
        roll.Unloaded = filmRollsDate(v.Text.value(QStringLiteral("unload")), where + QStringLiteral(", unload"));
        if (const QString speed = v.Text.value(QStringLiteral("speed")); !speed.isEmpty()) {
            bool ok = false;
            roll.ExposureIndex = speed.toInt(&ok);
            if (!ok || roll.ExposureIndex < 0 || roll.ExposureIndex > 65535)
                throw ELogbookError(QStringLiteral("%1, speed: %2 is not a film speed.").arg(where, Quoted(speed)));
        }
    } catch (const ELogbookError &e) {
        if (parsed.Error.isEmpty())
            parsed.Error = e.message();
    }
    // The note usually holds the app's roll id; without one the stock and
    // the load time tell rolls apart.
    roll.FilmNumber = roll.Notes.contains(QLatin1Char('\n')) || roll.Notes.size() > 40 ? QString() : roll.Notes;
    if (roll.FilmNumber.isEmpty())
        roll.FilmNumber = QStringLiteral("%1 %2").arg(roll.FilmStock, loadName(v.Text.value(QStringLiteral("load")))).trimmed();
    return parsed;
}

} // namespace

QList<TParsedRoll> ParseFilmRollsXml(const QByteArray &Bytes)
{
    QXmlStreamReader reader(Bytes);
    QList<TParsedRoll> rolls;
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("data"))
        throw ELogbookError(QStringLiteral("line %1: the file does not begin with <data>.").arg(reader.lineNumber()));
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("filmRolls")) {
            reader.skipCurrentElement();
            continue;
        }
        while (reader.readNextStartElement()) {
            if (reader.name() != QLatin1String("filmRoll")) {
                reader.skipCurrentElement();
                continue;
            }
            rolls.append(readRoll(reader, int(rolls.size()) + 1));
        }
    }
    if (reader.hasError())
        throw ELogbookError(QStringLiteral("line %1: the XML cannot be read (%2).")
                                .arg(reader.lineNumber()).arg(reader.errorString()));
    if (rolls.isEmpty())
        throw ELogbookError(QStringLiteral("The file holds no film rolls."));
    return rolls;
}

} // namespace halvex::logbook
