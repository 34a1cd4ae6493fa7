/*
 * Streams the track points of a GPX file and turns their xsd:dateTime texts into UTC milliseconds.
 * ReadGpxTrackPoints feeds a QXmlStreamReader in 16 KB pieces and counts element depth. This lets
 * it recognise a trkpt in the GPX namespace and its direct ele and time children. Each timed point
 * goes to Sink when its trkpt closes. Limits on token bytes, nesting and time text keep memory
 * bounded. Every fault goes through Fail or a direct throw of EGpxError naming the file.
 * ParseGpxTime checks the fixed-position text by hand and builds the milliseconds from the Julian
 * day.
 */
#include "app/geotag/gpx_reader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <charconv>
#include <cmath>

namespace halvex {

namespace {

constexpr qint64 kMsecPerDay = 86400000;
// Limits far above any real log's: a point's markup is a few hundred bytes.
constexpr qint64 kMaxTokenBytes = 64 * 1024;
// A token is refused only after its bytes passed kMaxTokenBytes, so the reader buffers at most
// that plus one piece.
constexpr qint64 kPieceBytes = 16 * 1024;
constexpr int kMaxDepth = 256;
constexpr int kMaxTimeChars = 64;
constexpr int kMaxExcerptChars = 40;
// The Julian day of 1970-01-01; subtracting it counts days from the epoch.
constexpr qint64 kJulianDayOfEpoch = 2440588;

// Reads Count digits at Pos; -1 when any is not a digit.
int Digits(QStringView Text, qsizetype Pos, int Count)
{
    // A text too short fails the same way as a non-digit.
    if (Pos + Count > Text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < Count; ++i) {
        const char16_t c = Text[Pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        // For example, "2024" builds 2, 20, 202, 2024.
        value = value * 10 + (c - u'0');
    }
    return value;
}

QString Shown(const QString &Path)
{
    return QDir::toNativeSeparators(Path);
}

// The start of a text quoted in a message.
QString Excerpt(const QString &Text)
{
    // A 50-character text becomes its first 40 characters plus "...".
    return Text.size() <= kMaxExcerptChars ? Text : Text.left(kMaxExcerptChars) + QStringLiteral("...");
}

[[noreturn]] void Fail(const QString &Path, const QString &What, qint64 Line)
{
    throw EGpxError(QStringLiteral("%1 is not a readable GPX file: %2 (line %3).").arg(Shown(Path), What).arg(Line));
}

// A decimal number of an attribute, read without building a string.
bool ReadDegrees(QStringView Text, double &Value)
{
    Text = Text.trimmed();
    char buffer[64];
    // Texts of 64 characters or more are refused, so the copy always fits the buffer with room to
    // spare; non-ASCII characters are refused while copying.
    if (Text.isEmpty() || Text.size() >= qsizetype(sizeof buffer))
        return false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        if (c > 0x7f)
            return false;
        buffer[i] = char(c);
    }
    // std::from_chars takes no leading '+', so "+12.5" is read from "12.5".
    const char *begin = buffer[0] == '+' ? buffer + 1 : buffer;
    const char *end = buffer + Text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, Value);
    // ptr == end refuses trailing text such as "12abc"; isfinite refuses "inf" and "nan", which
    // from_chars would accept.
    return ec == std::errc() && ptr == end && std::isfinite(Value);
}

bool IsGpxNamespace(QStringView Uri)
{
    // An empty namespace lets a GPX without xmlns through.
    return Uri.isEmpty() || Uri == u"http://www.topografix.com/GPX/1/1" || Uri == u"http://www.topografix.com/GPX/1/0";
}

} // namespace

std::optional<qint64> ParseGpxTime(QStringView Text)
{
    Text = Text.trimmed();
    // yyyy-MM-ddThh:mm:ss
    const int year = Digits(Text, 0, 4);
    const int month = Digits(Text, 5, 2);
    const int day = Digits(Text, 8, 2);
    const int hour = Digits(Text, 11, 2);
    const int minute = Digits(Text, 14, 2);
    const int second = Digits(Text, 17, 2);
    // The Digits calls come first in the chain, so Text[4] to Text[16] are read only after the
    // digits at 17 proved at least 19 characters.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || Text[4] != u'-'
        || Text[7] != u'-' || (Text[10] != u'T' && Text[10] != u't' && Text[10] != u' ') || Text[13] != u':'
        || Text[16] != u':')
        return std::nullopt;
    // A second of 60 passes and counts as 60 seconds past the minute.
    if (hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const QDate date(year, month, day);
    // QDate refuses month 13, 31 April or 29 February outside leap years.
    if (!date.isValid())
        return std::nullopt;
    qsizetype pos = 19;
    qint64 msec = 0;
    if (pos < Text.size() && Text[pos] == u'.') {
        ++pos;
        // The scales run 100, 10, 1, then 0, so digits past the third add nothing: ".5" gives 500
        // ms and ".123456" gives 123 ms.
        int scale = 100;
        const qsizetype first = pos;
        while (pos < Text.size() && Text[pos].isDigit()) {
            msec += (Text[pos].unicode() - u'0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == first)
            return std::nullopt;
    }
    qint64 offsetMinutes = 0;
    if (pos < Text.size()) {
        const QChar sign = Text[pos];
        // Z is accepted only as the last character.
        if ((sign == u'Z' || sign == u'z') && pos + 1 == Text.size()) {
            ++pos;
        } else if (sign == u'+' || sign == u'-') {
            const int hh = Digits(Text, pos + 1, 2);
            // Both "+02:30" and "+0230" give 150 minutes; the length check refuses anything after
            // the offset.
            const bool colon = pos + 3 < Text.size() && Text[pos + 3] == u':';
            const int mm = Digits(Text, pos + (colon ? 4 : 3), 2);
            if (hh < 0 || mm < 0 || hh > 14 || mm > 59 || pos + (colon ? 6 : 5) != Text.size())
                return std::nullopt;
            offsetMinutes = (hh * 60 + mm) * (sign == u'-' ? -1 : 1);
            pos = Text.size();
        } else {
            return std::nullopt;
        }
    }
    if (pos != Text.size())
        return std::nullopt;
    // "1970-01-02T00:00:00+01:00" gives day 1, so 86400000 minus 60 * 60000, which is 82800000.
    return (date.toJulianDay() - kJulianDayOfEpoch) * kMsecPerDay
         + ((hour * 60 + minute) * 60 + second) * qint64(1000) + msec - offsetMinutes * 60000;
}

qint64 ReadGpxTrackPoints(const QString &Path, const std::function<void(const TGpxPoint &)> &Sink)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        throw EGpxError(QStringLiteral("Cannot read the GPX file %1: %2").arg(Shown(Path), file.errorString()));
    return ReadGpxTrackPoints(file, Path, Sink);
}

qint64 ReadGpxTrackPoints(QIODevice &Source, const QString &Path, const std::function<void(const TGpxPoint &)> &Sink)
{
    // The reader gets the file a piece at a time, so that a token without an
    // end in sight (one huge attribute, comment or text) is refused once it
    // passes the limit instead of being gathered whole.
    QXmlStreamReader xml;
    // Bytes fed to the reader since it last produced a whole token.
    qint64 bytesSinceToken = 0;
    bool sourceDone = false;
    qint64 count = 0;
    bool rootSeen = false;
    // Depth of the open trkpt element (0: outside one) and its namespace, so
    // that a "time" inside an extension is not taken for the point's time.
    int depth = 0;
    int pointDepth = 0;
    QString pointNamespace;
    TGpxPoint point;
    bool pointTimed = false;
    // Depth of the point's open time element (0: none) and its text so far;
    // the buffer keeps its capacity from point to point.
    int timeDepth = 0;
    QString timeText;
    // The same for the point's elevation.
    int eleDepth = 0;
    QString eleText;
    for (;;) {
        // When the reader needs more data, it returns Invalid with PrematureEndOfDocumentError;
        // that is the cue to read the next piece.
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // Any other error, or a premature end once the source is spent, leaves the loop for
            // the hasError check below.
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || sourceDone)
                break;
            if (bytesSinceToken > kMaxTokenBytes)
                Fail(Path, QStringLiteral("an XML token longer than %1 KB").arg(kMaxTokenBytes / 1024),
                     xml.lineNumber());
            const QByteArray piece = Source.read(kPieceBytes);
            // An empty read that is not at the end is a device error. At the end, the loop runs
            // once more so the reader reports its final state.
            if (piece.isEmpty()) {
                if (!Source.atEnd())
                    throw EGpxError(
                        QStringLiteral("Cannot read the GPX file %1: %2").arg(Shown(Path), Source.errorString()));
                sourceDone = true; // the reader's "premature end" is the file's fault now
                continue;
            }
            xml.addData(piece);
            bytesSinceToken += piece.size();
            continue;
        }
        bytesSinceToken = 0;
        if (token == QXmlStreamReader::EndDocument)
            break;
        switch (token) {
        case QXmlStreamReader::StartElement:
            // Depth counts every element, the root included, so it is at least 1 while any element
            // is open.
            ++depth;
            if (depth > kMaxDepth)
                Fail(Path, QStringLiteral("elements nested deeper than %1").arg(kMaxDepth), xml.lineNumber());
            if (!rootSeen) {
                rootSeen = true;
                // Only the first element is judged; it must be gpx with the GPX namespace or none.
                if (xml.name() != u"gpx" || !IsGpxNamespace(xml.namespaceUri()))
                    throw EGpxError(QStringLiteral("%1 is not a GPX file.").arg(Shown(Path)));
            } else if (pointDepth == 0 && xml.name() == u"trkpt" && IsGpxNamespace(xml.namespaceUri())) {
                pointDepth = depth;
                // Copied only when it differs, so the usual case of one namespace allocates
                // nothing per point.
                if (pointNamespace != xml.namespaceUri())
                    pointNamespace = xml.namespaceUri().toString();
                const QXmlStreamAttributes attributes = xml.attributes();
                const bool latOk = ReadDegrees(attributes.value(QLatin1String("lat")), point.Latitude);
                const bool lonOk = ReadDegrees(attributes.value(QLatin1String("lon")), point.Longitude);
                if (!latOk || !lonOk || point.Latitude < -90 || point.Latitude > 90 || point.Longitude < -180
                    || point.Longitude > 180)
                    Fail(Path, QStringLiteral("a track point has no valid lat and lon"), xml.lineNumber());
                // The point object is reused, so its flags and elevation are cleared for each
                // trkpt.
                pointTimed = false;
                point.Elevation.reset();
            } else if (pointDepth != 0 && depth == pointDepth + 1 && xml.name() == u"ele"
                       && xml.namespaceUri() == pointNamespace) {
                eleDepth = depth;
                eleText.resize(0);
            } else if (pointDepth != 0 && depth == pointDepth + 1 && xml.name() == u"time"
                       && xml.namespaceUri() == pointNamespace) {
                timeDepth = depth;
                timeText.resize(0);
            } else if (timeDepth != 0) {
                Fail(Path, QStringLiteral("an element inside a time"), xml.lineNumber());
            }
            break;
        case QXmlStreamReader::Characters:
            if (timeDepth != 0) {
                // No time is longer than a few dozen characters.
                if (timeText.size() + xml.text().size() > kMaxTimeChars)
                    Fail(Path,
                         QStringLiteral("unreadable time \"%1\"")
                             .arg(Excerpt(timeText + xml.text().left(kMaxTimeChars).toString())),
                         xml.lineNumber());
                timeText += xml.text();
            } else if (eleDepth != 0 && eleText.size() < 64) { // a number; more is not one
                eleText += xml.text();
            }
            break;
        case QXmlStreamReader::EndElement:
            // Unused depths are 0 and depth is at least 1 here, so closing an unrelated element
            // matches none of these branches.
            if (depth == eleDepth) {
                eleDepth = 0;
                // An elevation is a bonus: one that cannot be read is left out.
                bool ok = false;
                const double metres = eleText.trimmed().toDouble(&ok);
                // An elevation that is unreadable, not finite or 100 km or more from zero leaves
                // Elevation empty.
                if (ok && std::isfinite(metres) && std::fabs(metres) < 100000)
                    point.Elevation = metres;
            } else if (depth == timeDepth) {
                timeDepth = 0;
                const std::optional<qint64> utc = ParseGpxTime(timeText);
                // Unlike an elevation, an unreadable time fails the whole file.
                if (!utc)
                    Fail(Path, QStringLiteral("unreadable time \"%1\"").arg(Excerpt(timeText)), xml.lineNumber());
                point.UtcMsec = *utc;
                pointTimed = true;
            } else if (depth == pointDepth) {
                pointDepth = 0;
                // A trkpt without a time child is dropped silently.
                if (pointTimed) {
                    Sink(point);
                    ++count;
                }
            }
            // Lowered only after the checks above, which compare against the depth of the element
            // being closed.
            --depth;
            break;
        default:
            break;
        }
    }
    // This covers broken XML and a file that ends mid-document.
    if (xml.hasError())
        Fail(Path, Excerpt(xml.errorString()), xml.lineNumber());
    if (!rootSeen)
        throw EGpxError(QStringLiteral("%1 is not a GPX file.").arg(Shown(Path)));
    return count;
}

} // namespace halvex
