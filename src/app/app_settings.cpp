#include "app/app_settings.h"

#include "common/app_paths.h"
#include "common/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace {

const QLatin1StringView kFileName("settings.txt");

// Text of a settings file: honours UTF-8 and UTF-16 byte-order marks; without
// one the text is taken as UTF-8 when valid, otherwise as Latin-1 (files from
// older versions were written in an 8-bit code page).
QString decodeSettingsFile(const QByteArray &bytes)
{
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

// A value containing a line break would split into extra lines (and could
// pose as another key) when the file is read back.
QString singleLine(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

// Floating values carry the current locale's decimal separator and nothing
// else of the locale (no grouping, plain digits).
QString floatToText(double value)
{
    QString text = QString::number(value, 'g', 15);
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

bool textToFloat(QString text, double &value)
{
    text = text.trimmed();
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String(".")) {
        if (text.contains(QLatin1Char('.')))
            return false;
        text.replace(point, QLatin1String("."));
    }
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace

TAppSettings::TAppSettings(QObject *owner)
    : QObject(owner)
{
}

TAppSettings::~TAppSettings()
{
    if (!FSaveOnDestroy)
        return;
    try {
        Save();
    } catch (const std::exception &e) {
        qWarning("Settings not saved: %s", e.what());
    }
}

void TAppSettings::SetAppName(const QString &name)
{
    FAppName = name;
    try {
        const QString folder = halvex::userDataDirFor(name);
        if (!QDir().mkpath(folder))
            return;
        FConfigFilePath = QDir(folder).filePath(kFileName);
        Load();
    } catch (...) {
        // A missing or unusable folder leaves the store empty; reads give defaults.
    }
}

QString TAppSettings::AppName() const
{
    return FAppName;
}

QString TAppSettings::ConfigFilePath() const
{
    return FConfigFilePath;
}

void TAppSettings::Load()
{
    if (FConfigFilePath.isEmpty())
        return;
    QFile file(FConfigFilePath);
    if (!QFileInfo(FConfigFilePath).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    const QString text = decodeSettingsFile(file.readAll());
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    lines.removeAll(QString());
    FSettings = lines;
}

void TAppSettings::Save()
{
    if (FConfigFilePath.isEmpty())
        throw EAppSettings(QStringLiteral("Config file not specified (possibly missing app name)."));

    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : std::as_const(FSettings)) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    // Written beside the file and renamed over it, so that a crash or a full
    // disk never leaves a truncated settings file.
    const QString failure = halvex::SaveFileBytes(FConfigFilePath, bytes);
    if (!failure.isEmpty())
        throw EAppSettings(QStringLiteral("Cannot write the settings file \"%1\": %2")
                               .arg(QDir::toNativeSeparators(FConfigFilePath), failure));
}

int TAppSettings::IndexOf(const QString &name) const
{
    for (int i = 0; i < FSettings.size(); ++i) {
        const QString &line = FSettings.at(i);
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TAppSettings::ReadValue(const QString &name, const QString &def) const
{
    const int i = IndexOf(name);
    if (i < 0)
        return def;
    const QString &line = FSettings.at(i);
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

QString TAppSettings::ReadValue(const QString &name, const char *def) const
{
    return ReadValue(name, QString::fromUtf8(def));
}

int TAppSettings::ReadValue(const QString &name, int def) const
{
    bool ok = false;
    const int value = ReadValue(name, QString()).trimmed().toInt(&ok, 10);
    return ok ? value : def;
}

bool TAppSettings::ReadValue(const QString &name, bool def) const
{
    return (ReadValue(name, int(def)) & 0xFF) != 0;
}

double TAppSettings::ReadValue(const QString &name, double def) const
{
    double value = def;
    return textToFloat(ReadValue(name, QString()), value) ? value : def;
}

void TAppSettings::WriteValue(const QString &name, const QString &value)
{
    const int i = IndexOf(name);
    if (value.isEmpty()) {
        if (i >= 0)
            FSettings.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + singleLine(value);
    if (i >= 0)
        FSettings[i] = line;
    else
        FSettings.append(line);
}

void TAppSettings::WriteValue(const QString &name, const char *value)
{
    WriteValue(name, QString::fromUtf8(value));
}

void TAppSettings::WriteValue(const QString &name, int value)
{
    WriteValue(name, QString::number(value));
}

void TAppSettings::WriteValue(const QString &name, bool value)
{
    WriteValue(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TAppSettings::WriteValue(const QString &name, double value)
{
    WriteValue(name, floatToText(value));
}
