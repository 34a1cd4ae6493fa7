/*
 * Explains in a few words why a file yields no film data. WhyNoFilmData runs checks from cheapest
 * to costliest: existence, kind, readability and size come before any bytes are read, then the
 * decoded text is tested for control characters and blankness. Last, the first character or the
 * suffix chooses a JSON or XML diagnosis; anything else quotes the first line. Every branch
 * returns a non-empty text.
 */
#include "app/import/not_film_data.h"

#include "cameras/drivers/data_file/data_file_text.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QXmlStreamReader>

namespace {

// Any C0 control character other than tab, newline, carriage return and form feed, or DEL, counts
// as binary; a single U+0000 anywhere in the text is enough to return true.
bool LooksBinary(const QString &Text)
{
    for (const QChar c : Text) {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f') || u == 0x7f)
            return true;
    }
    return false;
}

// A parse failure is worded by JsonErrorText; text that parses is valid JSON that no driver
// accepted.
QString JsonReason(const QByteArray &Bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(Bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return halvex::datafile::JsonErrorText(Bytes, error);
    return QStringLiteral("JSON, but no logbook export Halvex reads (Exif Notes or Lightme Logbook)");
}

QString XmlReason(const QByteArray &Bytes)
{
    // Reading to the end finds the first error anywhere in the document, not just at its start.
    QXmlStreamReader reader(Bytes);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError()) {
        // A truncated document gets the short "ends early" instead of the reader's own message.
        const bool endsEarly = reader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
        return QStringLiteral("not XML: %1 at line %2, column %3")
            .arg(endsEarly ? QStringLiteral("ends early") : reader.errorString())
            .arg(reader.lineNumber())
            .arg(reader.columnNumber() + 1);
    }
    return QStringLiteral("XML, but no Film Rolls logbook export");
}

} // namespace

QString WhyNoFilmData(const QString &FileName)
{
    const QFileInfo info(FileName);
    if (!info.exists())
        return QStringLiteral("there is no such file");
    if (!info.isFile())
        return QStringLiteral("not a file");
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the file cannot be read: %1").arg(file.errorString());
    if (file.size() == 0)
        return QStringLiteral("the file is empty");
    // The size check comes before readAll, so an oversized file is never loaded. The limit is
    // shown in whole MB by integer division: a limit of 10485760 bytes shows as 10.
    if (file.size() > halvex::datafile::kMaxDataFileSize)
        return QStringLiteral("larger than %1 MB, far larger than any film data file")
            .arg(halvex::datafile::kMaxDataFileSize / (1024 * 1024));
    const QByteArray bytes = file.readAll();
    const QString text = halvex::datafile::DecodeText(bytes);
    if (LooksBinary(text))
        return QStringLiteral("not a text file");
    const QString start = text.trimmed();
    if (start.isEmpty())
        return QStringLiteral("the file holds only blanks");
    const QString suffix = info.suffix().toLower();
    // Either clue picks the JSON path, so a file named .json that starts with plain words still
    // gets a JSON parse error.
    if (start.startsWith(QLatin1Char('{')) || start.startsWith(QLatin1Char('[')) || suffix == QLatin1String("json"))
        return JsonReason(bytes);
    if (start.startsWith(QLatin1Char('<')) || suffix == QLatin1String("xml"))
        return XmlReason(bytes);
    QString firstLine = halvex::datafile::SplitLines(start).value(0).trimmed();
    // Long first lines are cut to 40 characters plus an ellipsis; a 55-character line shows its
    // first 40.
    if (firstLine.size() > 40)
        firstLine = firstLine.left(40) + QStringLiteral("\u2026");
    return QStringLiteral("its first line, \u201C%1\u201D, begins no camera, light meter or logbook file Halvex reads")
        .arg(firstLine);
}
