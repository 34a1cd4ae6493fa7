// Builds exiv2 command files and runs exiv2 on one image at a time.
#include "images/exif_embedder.h"

#include "common/sql_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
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
    {"exif_title", "Xmp.dc.title", "XmpText"},
    {"exif_title", "Iptc.Application2.Headline", "String"},
    {"exif_title", "Iptc.Application2.ObjectName", "String"},
    {"exif_description", "Exif.Image.ImageDescription", "Ascii"},
    {"exif_description", "Xmp.dc.description", "XmpText"},
    {"exif_description", "Iptc.Application2.Caption", "String"},
    {"exif_author_name", "Xmp.dc.creator", "XmpText"},
    {"exif_author_name", "Iptc.Application2.Byline", "String"},
    {"exif_sublocation", "Iptc.Application2.SubLocation", "String"},
    {"exif_city", "Iptc.Application2.City", "String"},
    {"exif_state", "Iptc.Application2.ProvinceState", "String"},
    {"exif_country", "Iptc.Application2.CountryName", "String"},
    {"exif_copyright_notice", "Exif.Image.Copyright", "Ascii"},
    {"exif_copyright_notice", "Xmp.dc.rights", "XmpText"},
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

void TEXIFEmbedder::AddSetCommand(const QString &Key, const QString &Type, const QString &Value)
{
    NoteIptc(Key);
    FCommands += QStringLiteral("set ") + Key + QLatin1Char(' ') + Type + QStringLiteral(" \"") + EscapeValue(Value)
                 + QLatin1Char('"') + FNewLine;
}

void TEXIFEmbedder::AddAddCommand(const QString &Key, const QString &Type, const QString &Value)
{
    NoteIptc(Key);
    FCommands += QStringLiteral("add ") + Key + QLatin1Char(' ') + Type + QStringLiteral(" \"") + EscapeValue(Value)
                 + QLatin1Char('"') + FNewLine;
}

void TEXIFEmbedder::AddDelCommand(const QString &Key)
{
    FCommands += QStringLiteral("del ") + Key + FNewLine;
}

QString TEXIFEmbedder::ComposeCommands(const TEmbedSource &Source)
{
    FCommands.clear();
    FIptcWritten = false;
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
    if (!date.isValid())
        date = DateOf(film, "shoot_start_date");
    if (date.isValid()) {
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
    if (FIptcWritten)
        AddSetCommand(QStringLiteral("Iptc.Envelope.CharacterSet"), QStringLiteral("String"), QStringLiteral("\x1b%G"));
    return FCommands;
}

bool TEXIFEmbedder::EmbedData(const TEmbedSource &Source, const QString &Filename)
{
    FLastErrorMessage.clear();
    FLastExiv2Output.clear();
    const QByteArray commands = ComposeCommands(Source).toUtf8();
    QTemporaryFile commandFile(QDir::tempPath() + QStringLiteral("/tmpXXXXXX.txt"));
    if (!commandFile.open() || commandFile.write(commands) != commands.size() || !commandFile.flush()) {
        FLastErrorMessage = QStringLiteral("Cannot write the exiv2 command file: %1").arg(commandFile.errorString());
        return false;
    }
    commandFile.close();
    return RunExiv2(commandFile.fileName(), Filename);
}

bool TEXIFEmbedder::RunExiv2(const QString &CommandFile, const QString &ImageFile)
{
    if (!QFileInfo(ImageFile).isFile()) {
        FLastErrorMessage = QStringLiteral("The image file is missing.");
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(FExiv2Path, {QStringLiteral("-m"), CommandFile, ImageFile});
    if (!process.waitForStarted()) {
        FLastErrorMessage = QStringLiteral("exiv2 could not be started: %1").arg(process.errorString());
        return false;
    }
    if (!process.waitForFinished(FTimeLimitMsec)) {
        process.kill();
        process.waitForFinished();
        FLastExiv2Output = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        FLastErrorMessage = QStringLiteral("exiv2 did not finish within %1 seconds.").arg(FTimeLimitMsec / 1000.0);
        return false;
    }
    FLastExiv2Output = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit) {
        FLastErrorMessage = QStringLiteral("exiv2 crashed.");
        return false;
    }
    if (process.exitCode() != 0) {
        FLastErrorMessage = FLastExiv2Output.isEmpty()
                                ? QStringLiteral("exiv2 failed with exit code %1.").arg(process.exitCode())
                                : FLastExiv2Output;
        return false;
    }
    return true;
}

} // namespace halvex
