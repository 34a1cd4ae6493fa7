// Builds exiv2 command files and runs exiv2 on one image at a time.
#include "images/exif_embedder.h"

#include "common/sql_text.h"
#include "images/exiv2_process.h"
#include "images/scan_files.h"
#include "images/written_scan_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cmath>

namespace halvex {

namespace {

const TEXIFField kFieldMappings[] = {
    {"lens", "Exif.Photo.LensModel", "Ascii"},
    {"focal_length_exif", "Exif.Photo.FocalLength", "Rational"},
    {"shutter_speed_exif", "Exif.Image.ExposureTime", "Rational"},
    {"shutter_speed_exif", "Xmp.exif.ExposureTime", "XmpText"},
    {"aperture_exif", "Exif.Image.FNumber", "Rational"},
    {"aperture_exif", "Xmp.exif.FNumber", "XmpText"},
    {"metering_mode_exif", "Exif.Image.MeteringMode", "Short"},
    {"metering_mode_exif", "Xmp.exif.MeteringMode", "XmpText"},
    {"exposure_mode_exif", "Exif.Image.ExposureProgram", "Short"},
    {"exposure_mode_exif", "Xmp.exif.ExposureProgram", "XmpText"},
    {"flash_exif", "Exif.Image.Flash", "Short"},
    {"flash_exif", "Xmp.exif.Flash", "XmpText"},
    {"exp_comp_exif", "Exif.Image.ExposureBiasValue", "SRational"},
    {"exp_comp_exif", "Xmp.exif.ExposureBiasValue", "XmpText"},
    {"exif_title", "Xmp.dc.title", "LangAlt"},
    {"exif_title", "Iptc.Application2.Headline", "String"},
    {"exif_title", "Iptc.Application2.ObjectName", "String"},
    {"exif_description", "Exif.Image.ImageDescription", "Ascii"},
    {"exif_description", "Xmp.dc.description", "LangAlt"},
    {"exif_description", "Iptc.Application2.Caption", "String"},
    {"exif_author_name", "Xmp.dc.creator", "XmpSeq"},
    {"exif_author_name", "Iptc.Application2.Byline", "String"},
    {"exif_sublocation", "Iptc.Application2.SubLocation", "String"},
    {"exif_city", "Iptc.Application2.City", "String"},
    {"exif_state", "Iptc.Application2.ProvinceState", "String"},
    {"exif_country", "Iptc.Application2.CountryName", "String"},
    {"exif_copyright_notice", "Exif.Image.Copyright", "Ascii"},
    {"exif_copyright_notice", "Xmp.dc.rights", "LangAlt"},
    {"exif_copyright_notice", "Iptc.Application2.Copyright", "String"},
    {"exif_credit_line", "Iptc.Application2.Credit", "String"},
    {"exif_contact", "Iptc.Application2.Contact", "String"},
    {"exif_contact", "Iptc.Application2.BylineTitle", "String"},
};

const QString kSoftware = QStringLiteral("Tessaro Halvex");

bool IsNull(const QVariantMap &Row, const char *Column)
{
    const QVariant value = Row.value(QLatin1String(Column));
    return !value.isValid() || value.isNull();
}

// A stored date-time (text or value); invalid when NULL or unreadable.
QDateTime DateOf(const QVariantMap &Row, const char *Column)
{
    if (IsNull(Row, Column))
        return {};
    const QVariant value = Row.value(QLatin1String(Column));
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    return dbTextToDateTime(value.toString());
}

// 30.12.1899 00:00, what an empty date edit holds: no date at all.
bool IsEmptyDate(const QDateTime &Date)
{
    return Date.date() == QDate(1899, 12, 30) && Date.time() == QTime(0, 0);
}

int IntOf(const QVariantMap &Row, const char *Column)
{
    if (IsNull(Row, Column))
        return 0;
    return Row.value(QLatin1String(Column)).toInt();
}

} // namespace

QString TEXIFEmbedder::LocateExiv2()
{
    const QString configured = qEnvironmentVariable(kExiv2Variable);
    if (!configured.isEmpty())
        return QFileInfo(configured).isFile() ? QFileInfo(configured).absoluteFilePath() : QString();
#ifdef Q_OS_WIN
    const QString bundled = QCoreApplication::applicationDirPath() + QStringLiteral("/Utilities/exiv2/exiv2.exe");
    return QFileInfo(bundled).isFile() ? QDir::toNativeSeparators(bundled) : QString();
#else
    return QStandardPaths::findExecutable(QStringLiteral("exiv2"));
#endif
}

TEXIFEmbedder::TEXIFEmbedder() : TEXIFEmbedder(LocateExiv2()) {}

TEXIFEmbedder::TEXIFEmbedder(const QString &Exiv2Path) : FExiv2Path(Exiv2Path)
{
#ifdef Q_OS_WIN
    FNewLine = QStringLiteral("\r\n");
#else
    // exiv2 keeps a CR in each value on these systems.
    FNewLine = QStringLiteral("\n");
#endif
    if (FExiv2Path.isEmpty() || !QFileInfo(FExiv2Path).isFile())
        throw EEXIFEmbedder(QString::fromLatin1(kMissingExiv2Message));
}

QList<TEXIFField> TEXIFEmbedder::FieldMappings()
{
    return QList<TEXIFField>(std::begin(kFieldMappings), std::end(kFieldMappings));
}

void TEXIFEmbedder::AddKeyword(const QString &Keyword)
{
    const QString keyword = Keyword.trimmed();
    if (keyword.isEmpty())
        return;
    const auto at = std::lower_bound(FKeywords.begin(), FKeywords.end(), keyword, [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    if (at != FKeywords.end() && QString::compare(*at, keyword, Qt::CaseInsensitive) == 0)
        return;
    FKeywords.insert(at, keyword);
}

void TEXIFEmbedder::AddKeywords(const QStringList &Keywords)
{
    for (const QString &keyword : Keywords)
        AddKeyword(keyword);
}

void TEXIFEmbedder::AddKeywords(const QString &Keywords)
{
    const QString text = Keywords.trimmed();
    if (text.isEmpty())
        return;
    const QChar separator = text.count(QLatin1Char(';')) > text.count(QLatin1Char(',')) ? QLatin1Char(';')
                                                                                        : QLatin1Char(',');
    AddKeywords(text.split(separator));
}

QString TEXIFEmbedder::EscapeValue(const QString &Value)
{
    // exiv2 reads one command per line and unescapes \\, \n, \r, \t and
    // \uXXXX in values: a raw line break would end the command and let the
    // rest of the value run as further commands.
    QString out;
    out.reserve(Value.size());
    for (const QChar c : Value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString TEXIFEmbedder::FixRationalValue(const QString &Type, const QString &Value)
{
    if (Type.compare(QLatin1String("Rational"), Qt::CaseInsensitive) == 0 && !Value.contains(QLatin1Char('/')))
        return Value + QStringLiteral("/1");
    return Value;
}

bool TEXIFEmbedder::DegreesToGPSRational(double Value, QString &Text)
{
    const double a = std::fabs(Value);
    if (!(a <= 180.0))
        return false;
    const int deg = int(std::trunc(a));
    const double m = (a - deg) * 60.0;
    const int min = int(std::trunc(m));
    const long long tenths = std::llround((m - min) * 60.0 * 10.0);
    Text = QStringLiteral("%1/1 %2/1 %3/10").arg(deg).arg(min).arg(tenths);
    return true;
}

bool TEXIFEmbedder::LatitudeToGPS(double Value, QString &Ref, QString &Text)
{
    if (!(std::fabs(Value) <= 90.0))
        return false;
    Ref = Value <= 0 ? QStringLiteral("S") : QStringLiteral("N");
    return DegreesToGPSRational(Value, Text);
}

bool TEXIFEmbedder::LongitudeToGPS(double Value, QString &Ref, QString &Text)
{
    if (!(std::fabs(Value) <= 180.0))
        return false;
    Ref = Value <= 0 ? QStringLiteral("W") : QStringLiteral("E");
    return DegreesToGPSRational(Value, Text);
}

void TEXIFEmbedder::NoteIptc(const QString &Key)
{
    if (Key.startsWith(QLatin1String("Iptc.")))
        FIptcWritten = true;
}

QString TEXIFEmbedder::CommandValue(const QString &Type, const QString &Value)
{
    // exiv2 reads a leading "lang=" or "type=" as a qualifier of the text;
    // an explicit language keeps the whole text as the value.
    if (Type == QLatin1String("LangAlt"))
        return QStringLiteral("lang=\"x-default\" ") + EscapeValue(Value);
    return EscapeValue(Value);
}

void TEXIFEmbedder::AddCommand(const QString &Command, const QString &Key, const QString &Type,
                               const QString &Value)
{
    NoteIptc(Key);
    FWrittenKeys.insert(Key);
    FExpected.append({Key, Type, Value});
    FCommands += Command + QLatin1Char(' ') + Key + QLatin1Char(' ') + Type + QStringLiteral(" \"")
                 + CommandValue(Type, Value) + QLatin1Char('"') + FNewLine;
}

void TEXIFEmbedder::AddSetCommand(const QString &Key, const QString &Type, const QString &Value)
{
    AddCommand(QStringLiteral("set"), Key, Type, Value);
}

void TEXIFEmbedder::AddAddCommand(const QString &Key, const QString &Type, const QString &Value)
{
    AddCommand(QStringLiteral("add"), Key, Type, Value);
}

void TEXIFEmbedder::AddDelCommand(const QString &Key)
{
    FWrittenKeys.insert(Key);
    FCommands += QStringLiteral("del ") + Key + FNewLine;
}

QString TEXIFEmbedder::ComposeCommands(const TEmbedSource &Source)
{
    FCommands.clear();
    FIptcWritten = false;
    FExpected.clear();
    FWrittenKeys.clear();
    const QVariantMap &frame = Source.Frame;
    const QVariantMap &film = Source.Film;
    const QString ascii = QStringLiteral("Ascii");

    QString make = Source.FallbackMake;
    QString model = Source.FallbackModel;
    if (!IsNull(film, "camera_name"))
        make = model = film.value(QStringLiteral("camera_name")).toString();
    // A camera type no driver knows leaves the scanner's own values alone.
    if (!make.isEmpty())
        AddSetCommand(QStringLiteral("Exif.Image.Make"), ascii, make);
    if (!model.isEmpty())
        AddSetCommand(QStringLiteral("Exif.Image.Model"), ascii, model);
    AddSetCommand(QStringLiteral("Exif.Image.ProcessingSoftware"), ascii, kSoftware);
    AddSetCommand(QStringLiteral("Exif.Image.Software"), ascii, kSoftware);

    for (const TEXIFField &field : kFieldMappings) {
        if (IsNull(frame, field.Column))
            continue;
        const QString value = frame.value(QLatin1String(field.Column)).toString();
        if (value.isEmpty())
            continue;
        const QString type = QLatin1String(field.FieldType);
        AddSetCommand(QLatin1String(field.FieldName), type, FixRationalValue(type, value));
    }

    if (!IsNull(frame, "latitude") && !IsNull(frame, "longitude")) {
        bool latOk = false;
        bool lonOk = false;
        const double latitude = frame.value(QStringLiteral("latitude")).toDouble(&latOk);
        const double longitude = frame.value(QStringLiteral("longitude")).toDouble(&lonOk);
        QString latRef, latText, lonRef, lonText;
        if (latOk && lonOk && LatitudeToGPS(latitude, latRef, latText)
            && LongitudeToGPS(longitude, lonRef, lonText)) {
            AddSetCommand(QStringLiteral("Exif.GPSInfo.GPSVersionID"), QStringLiteral("Byte"), QStringLiteral("2"));
            AddSetCommand(QStringLiteral("Exif.GPSInfo.GPSLatitudeRef"), ascii, latRef);
            AddSetCommand(QStringLiteral("Exif.GPSInfo.GPSLatitude"), QStringLiteral("Rational"), latText);
            AddSetCommand(QStringLiteral("Exif.GPSInfo.GPSLongitudeRef"), ascii, lonRef);
            AddSetCommand(QStringLiteral("Exif.GPSInfo.GPSLongitude"), QStringLiteral("Rational"), lonText);
        }
    }

    if (!IsNull(frame, "exif_keywords"))
        AddKeywords(frame.value(QStringLiteral("exif_keywords")).toString());
    AddDelCommand(QStringLiteral("Xmp.dc.subject"));
    AddDelCommand(QStringLiteral("Iptc.Application2.Keywords"));
    for (const QString &keyword : std::as_const(FKeywords)) {
        AddSetCommand(QStringLiteral("Xmp.dc.subject"), QStringLiteral("XmpBag"), keyword);
        AddAddCommand(QStringLiteral("Iptc.Application2.Keywords"), QStringLiteral("String"), keyword);
    }

    QDateTime date = DateOf(frame, "frame_date");
    if (!date.isValid() || IsEmptyDate(date))
        date = DateOf(film, "shoot_start_date");
    if (date.isValid() && !IsEmptyDate(date)) {
        const QString text = date.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        AddSetCommand(QStringLiteral("Exif.Image.DateTime"), ascii, text);
        AddSetCommand(QStringLiteral("Exif.Image.DateTimeOriginal"), ascii, text);
        AddSetCommand(QStringLiteral("Exif.Photo.DateTimeOriginal"), ascii, text);
    }

    int iso = IntOf(frame, "iso");
    if (iso == 0)
        iso = IntOf(film, "iso");
    if (iso != 0) {
        AddSetCommand(QStringLiteral("Exif.Image.ISOSpeedRatings"), QStringLiteral("Short"), QString::number(iso));
        AddSetCommand(QStringLiteral("Exif.Photo.ISOSpeedRatings"), QStringLiteral("Short"), QString::number(iso));
    }

    // IPTC text is read as Latin-1 unless the envelope declares UTF-8 (ESC % G).
    if (FIptcWritten) {
        // Once UTF-8 is declared, every IPTC text of the file is read as
        // UTF-8: other programs' Latin-1 texts are rewritten to read the same.
        if (!Source.IptcDeclaredUtf8) {
            for (const TIptcTexts &texts : Source.Latin1Iptc) {
                if (FWrittenKeys.contains(texts.Key))
                    continue;
                AddDelCommand(texts.Key);
                for (const QString &text : texts.Values)
                    AddAddCommand(texts.Key, QStringLiteral("String"), text);
            }
        }
        AddSetCommand(QStringLiteral("Iptc.Envelope.CharacterSet"), QStringLiteral("String"), QStringLiteral("\x1b%G"));
    }
    return FCommands;
}

bool TEXIFEmbedder::Fail(const QString &Message)
{
    FLastErrorMessage = Message;
    return false;
}

bool TEXIFEmbedder::EmbedData(const TEmbedSource &Source, const QString &Filename)
{
    FLastErrorMessage.clear();
    FLastExiv2Output.clear();
    const QFileInfo info(Filename);
    if (!info.isFile())
        return Fail(QStringLiteral("The image file is missing."));
    // A rename would replace a protected file: the user's protection holds.
    if (!info.isWritable())
        return Fail(QStringLiteral("The image file is read-only."));

    const QByteArray commands = ComposeCommands(Source).toUtf8();
    QTemporaryFile commandFile(CommandFileTemplate());
    if (!commandFile.open() || commandFile.write(commands) != commands.size() || !commandFile.flush())
        return Fail(QStringLiteral("Cannot write the exiv2 command file: %1").arg(commandFile.errorString()));
    commandFile.close();

    // exiv2 rewrites the file it is given in place: it gets a copy, and the
    // scan is replaced only by a finished and checked copy.
    TScanWorkCopy work(Filename);
    QString error;
    if (!work.Create(error))
        return Fail(QStringLiteral("Cannot copy the image: %1").arg(error));
    if (!RunExiv2(commandFile.fileName(), work.Path()))
        return false;
    const QString damage = CheckWrittenScan(Filename, work.Path(), FExpected);
    if (!damage.isEmpty())
        return Fail(QStringLiteral("exiv2 did not write the image completely: %1.").arg(damage));
    if (!work.Replace(error))
        return Fail(QStringLiteral("Cannot replace the image: %1").arg(error));
    return true;
}

bool TEXIFEmbedder::RunExiv2(const QString &CommandFile, const QString &ImageFile)
{
    const TToolRun run = RunToolInOwnGroup(FExiv2Path, {QStringLiteral("-m"), CommandFile, ImageFile}, FTimeLimitMsec);
    FLastExiv2Output = run.Errors;
    if (!run.Started)
        return Fail(QStringLiteral("exiv2 could not be started: %1").arg(run.StartError));
    if (run.TimedOut)
        return Fail(QStringLiteral("exiv2 did not finish within %1 seconds.").arg(FTimeLimitMsec / 1000.0));
    if (run.Crashed)
        return Fail(QStringLiteral("exiv2 crashed."));
    if (run.ExitCode != 0)
        return Fail(run.Errors.isEmpty() ? QStringLiteral("exiv2 failed with exit code %1.").arg(run.ExitCode)
                                         : run.Errors);
    const QStringList failures = Exiv2FailureLines(run.Errors);
    if (!failures.isEmpty())
        return Fail(failures.join(QLatin1Char(' ')));
    return true;
}

} // namespace halvex
