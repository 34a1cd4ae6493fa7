/*
 * Works out which phone logbook wrote a file and hands its bytes to that format's parser. It also
 * holds helpers the parsers share for quoting, camera names, coordinates, positions and local
 * times. DetectFormat looks only at the head text, after decoding and dropping leading blanks, and
 * decides by its first character plus a pattern for the keys or elements that format always
 * writes. The helpers turn ELoggedValue failures into ELogbookError prefixed with the caller's
 * place text, so every fault names where in the file it came from.
 */
#include "cameras/drivers/logged/logbook_formats.h"

#include "cameras/drivers/data_file/data_file_text.h"
#include "cameras/drivers/logged/logbook_support.h"
#include "cameras/drivers/logged/logged_values.h"

#include <QRegularExpression>
#include <cmath>

namespace halvex::logbook {

namespace {

// The text of a file's head without a byte-order mark or leading blanks.
QString headText(const QByteArray &Head)
{
    QString text = datafile::DecodeText(Head);
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

} // namespace

TLogbookFormat DetectFormat(const QByteArray &Head)
{
    const QString text = headText(Head);
    // The ExifNotes CSV export is the only format recognised by a literal opening label rather
    // than a pattern.
    if (text.startsWith(QLatin1String("Roll name:")))
        return TLogbookFormat::ExifNotesCsv;
    if (text.startsWith(QLatin1Char('['))) {
        // A JSON array counts as Lightme only if a ReelName or ImageUniqueId key shows up within
        // the head; any other array is None.
        static const QRegularExpression lightme(QStringLiteral(R"re("(ReelName|ImageUniqueId)"\s*:)re"));
        return lightme.match(text).hasMatch() ? TLogbookFormat::LightmeJson : TLogbookFormat::None;
    }
    if (text.startsWith(QLatin1Char('{'))) {
        // "format" is always written, with one of the app's film formats.
        static const QRegularExpression exifNotes(
            QStringLiteral(R"re("format"\s*:\s*"(MM_?35|MEDIUM_?FORMAT_?120|APS_?110|SHEET)")re"),
            QRegularExpression::CaseInsensitiveOption);
        return exifNotes.match(text).hasMatch() ? TLogbookFormat::ExifNotesJson : TLogbookFormat::None;
    }
    if (text.startsWith(QLatin1Char('<'))) {
        // An optional namespace prefix is allowed on both elements, and [\s\S]* spans line breaks,
        // so <data> and <filmRolls> may sit on different lines of the head.
        static const QRegularExpression filmRolls(QStringLiteral(R"re(<(\w+:)?data[\s>][\s\S]*<(\w+:)?filmRolls[\s>/])re"));
        return filmRolls.match(text).hasMatch() ? TLogbookFormat::FilmRollsXml : TLogbookFormat::None;
    }
    return TLogbookFormat::None;
}

QList<TParsedRoll> ParseLogbook(TLogbookFormat Format, const QByteArray &Bytes)
{
    switch (Format) {
    case TLogbookFormat::ExifNotesJson:
        return ParseExifNotesJson(Bytes);
    case TLogbookFormat::ExifNotesCsv:
        return ParseExifNotesCsv(Bytes);
    case TLogbookFormat::FilmRollsXml:
        return ParseFilmRollsXml(Bytes);
    case TLogbookFormat::LightmeJson:
        return ParseLightmeJson(Bytes);
    case TLogbookFormat::None:
        break;
    }
    // None reaches this throw, and so does any value the switch does not return for.
    throw ELogbookError(QStringLiteral("This is not a logbook file."));
}

QString Quoted(const QString &Text) { return QStringLiteral("\u201C%1\u201D").arg(Text); }

void CheckFrame(const TLoggedFrame &Frame, const TFrameKeys &Keys,
                const std::function<QString(const QString &Key)> &WhereOf)
{
    // Runs one conversion only to validate it and rethrows its ELoggedValue with WhereOf(Key) in
    // front; the position check passes a null key, which is named "position".
    const auto check = [&](const char *Key, auto Convert) {
        try {
            Convert();
        } catch (const ELoggedValue &e) {
            throw ELogbookError(QStringLiteral("%1: %2").arg(WhereOf(QLatin1String(Key ? Key : "position")), e.message()));
        }
    };
    // The converted columns are discarded, and the order of these checks decides which fault is
    // reported when a frame has several.
    check(Keys.Shutter, [&] { logged::ShutterColumns(Frame.Shutter); });
    check(Keys.Aperture, [&] { logged::ApertureColumns(Frame.Aperture); });
    check(Keys.FocalLength, [&] { logged::FocalLengthColumns(Frame.FocalLength); });
    check(Keys.Compensation, [&] { logged::CompensationColumns(Frame.Compensation); });
    check(nullptr, [&] { logged::PositionColumns(Frame.Latitude, Frame.Longitude); });
}

void SplitCameraName(const QString &Name, QString &Make, QString &Model)
{
    const QString name = Name.simplified();
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    // "Leica M6 TTL" splits into make "Leica" and model "M6 TTL"; a one-word name becomes the
    // model with an empty make.
    Make = blank < 0 ? QString() : name.left(blank);
    Model = blank < 0 ? name : name.mid(blank + 1);
    if (Make == QLatin1String("null"))
        Make.clear();
}

bool ParseCoordinate(const QString &Text, const QString &Ref, std::optional<double> &Degrees)
{
    // Resetting first means an empty text returns true with no value, and a failure leaves no
    // value behind.
    Degrees.reset();
    const QString s = Text.trimmed();
    if (s.isEmpty())
        return true;
    static const QRegularExpression dms(QStringLiteral(
        R"re(^(\d{1,3}(?:\.\d+)?)\s*(?:°|deg)\s*(?:(\d{1,2}(?:\.\d+)?)\s*'\s*(?:(\d{1,2}(?:\.\d+)?)\s*")?)?\s*([NSEW])?$)re"),
        QRegularExpression::CaseInsensitiveOption);
    double value = 0;
    // The caller's reference counts by its first letter only, and a hemisphere letter written in
    // the text overrides it.
    QString ref = Ref.trimmed().left(1).toUpper();
    if (const QRegularExpressionMatch m = dms.match(s); m.hasMatch()) {
        // For example, 51° 30' 15" N gives 51 + 30/60 + 15/3600 = 51.504167.
        value = m.captured(1).toDouble() + m.captured(2).toDouble() / 60 + m.captured(3).toDouble() / 3600;
        if (!m.captured(4).isEmpty())
            ref = m.captured(4).toUpper();
    } else if (!datafile::ParseDecimal(s, value)) {
        return false;
    }
    // S or W forces a negative value whatever sign was written, so "-12.5" with reference "S"
    // stays -12.5.
    if (ref == QLatin1String("S") || ref == QLatin1String("W"))
        value = -std::fabs(value);
    Degrees = value;
    return true;
}

bool ParsePosition(const QString &Text, std::optional<double> &Latitude, std::optional<double> &Longitude)
{
    Latitude.reset();
    Longitude.reset();
    const QString s = Text.trimmed();
    if (s.isEmpty())
        return true;
    // The lazy groups split "51°30' N 0°7' W" into "51°30' N" and "0°7' W"; both halves must parse
    // to values, or the result is false.
    static const QRegularExpression pair(QStringLiteral(R"re(^(.+?[NS])\s+(.+?[EW])$)re"));
    const QRegularExpressionMatch m = pair.match(s);
    return m.hasMatch() && ParseCoordinate(m.captured(1), QString(), Latitude)
        && ParseCoordinate(m.captured(2), QString(), Longitude) && Latitude && Longitude;
}

QDateTime LocalDateTime(const QString &Text, const QString &Where)
{
    try {
        return logged::ParseLocalDateTime(Text);
    } catch (const ELoggedValue &e) {
        throw ELogbookError(QStringLiteral("%1: %2").arg(Where, e.message()));
    }
}

} // namespace halvex::logbook
