/*
 * Holds a preset as an ordered list of key/value pairs and moves it between that list and
 * key=value file text; it also wraps the settings block as Base64 with a check byte. Value and
 * SetValue look keys up without regard to case, and FromBytes and ToBytes convert the text.
 * LoadFromFile and SaveToFile add size checks and error messages. ListPresets loads every preset
 * file of a directory and keeps one camera type's, and ChoosePresetFileName numbers file names
 * built by PresetFileStem.
 */
#include "csm/csm_preset.h"

#include "common/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLocale>
#include <QStringConverter>
#include <QStringDecoder>

QString TCSMPresetData::Value(const QString &Key) const
{
    for (const auto &line : FLines)
        if (line.first.compare(Key, Qt::CaseInsensitive) == 0)
            return line.second;
    return QString();
}

void TCSMPresetData::SetValue(const QString &Key, const QString &Value)
{
    // Only the first matching line changes; FromBytes and SetValue never store one key twice, so
    // no other match exists.
    for (int i = 0; i < FLines.size(); ++i) {
        if (FLines[i].first.compare(Key, Qt::CaseInsensitive) != 0)
            continue;
        if (Value.isEmpty())
            FLines.removeAt(i);
        else
            FLines[i].second = Value;
        return;
    }
    if (!Value.isEmpty())
        FLines.append({Key, Value});
}

QStringList TCSMPresetData::Keys() const
{
    QStringList keys;
    for (const auto &line : FLines)
        keys << line.first;
    return keys;
}

QByteArray TCSMPresetData::ToBytes() const
{
    QString text;
    for (const auto &line : FLines) {
        // A line break typed into a value would start a new key.
        QString value = line.second;
        value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        text += line.first + QLatin1Char('=') + value + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void TCSMPresetData::FromBytes(const QByteArray &Bytes)
{
    FLines.clear();
    QString text;
    if (const auto encoding = QStringConverter::encodingForData(Bytes)) {
        // The mark stays in the text and is dropped once below: a key of the
        // first line that itself starts with U+FEFF keeps it.
        QStringDecoder decoder(*encoding, QStringConverter::Flag::ConvertInitialBom);
        text = decoder.decode(Bytes);
    } else {
        text = QString::fromUtf8(Bytes);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // SkipEmptyParts drops blank lines; a line without '=' is skipped, and 'a=b=c' gives key 'a'
    // and value 'b=c'.
    for (const QString &line : text.split(lineBreak, Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        // A line with an empty value is ignored, since an empty value means no line in SetValue.
        if (Value(key).isEmpty() && !line.mid(eq + 1).isEmpty())
            FLines.append({key, line.mid(eq + 1)}); // the first line of a key wins
    }
}

void TCSMPresetData::LoadFromFile(const QString &Path)
{
    FLines.clear();
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        throw ECSMPreset(QStringLiteral("Cannot read the preset file %1: %2").arg(Path, file.errorString()));
    // The size is checked before reading and again on the bytes read, in case the file grew
    // meanwhile; reading one byte past the limit is enough to tell.
    if (file.size() > kMaxFileSize)
        throw ECSMPreset(QStringLiteral("The preset file %1 is too large.").arg(Path));
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw ECSMPreset(QStringLiteral("Cannot read the preset file %1: %2").arg(Path, file.errorString()));
    if (bytes.size() > kMaxFileSize)
        throw ECSMPreset(QStringLiteral("The preset file %1 is too large.").arg(Path));
    FromBytes(bytes);
}

void TCSMPresetData::SaveToFile(const QString &Path) const
{
    const QString failure = halvex::SaveFileBytes(Path, ToBytes());
    if (!failure.isEmpty())
        throw ECSMPreset(QStringLiteral("Cannot write the preset file %1: %2").arg(Path, failure));
}

namespace {

uint8_t checkByte(const QByteArray &Block)
{
    uint8_t x = 0;
    for (char c : Block)
        x ^= uint8_t(c);
    // The check byte negates the XOR modulo 256: for the bytes 1 and 2 the XOR is 3 and the check
    // byte is 253; an empty block gives 0.
    return uint8_t((256 - x) % 256);
}

} // namespace

QString EncodePresetData(const QByteArray &Block)
{
    if (Block.isEmpty())
        return QString();
    QByteArray bytes = Block;
    bytes.append(char(checkByte(Block)));
    return QString::fromLatin1(bytes.toBase64());
}

bool DecodePresetData(const QString &Text, QByteArray &Block)
{
    Block.clear();
    // Any character outside Base64 fails the decoding instead of being skipped; surrounding
    // whitespace is trimmed first.
    const auto decoded = QByteArray::fromBase64Encoding(Text.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || decoded.decoded.isEmpty())
        return false;
    // The last byte is the check byte; a text of one decoded byte leaves an empty body, which is
    // accepted when that byte is 0.
    const QByteArray body = decoded.decoded.left(decoded.decoded.size() - 1);
    if (uint8_t(decoded.decoded.back()) != checkByte(body))
        return false;
    Block = body;
    return true;
}

QString PresetFileStem(const QString &Name)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9\\-\\_]+"));
    // Lower-casing follows the current locale before the replacement: 'My Preset!' becomes
    // 'my_preset_', and accented letters are replaced as well.
    QString stem = QLocale().toLower(Name);
    stem.replace(others, QStringLiteral("_"));
    return stem.left(kMaxPresetStem);
}

QString ChoosePresetFileName(const QString &Dir, const QString &Name, const QString &FreePath)
{
    const QString free = FreePath.isEmpty() ? QString() : QFileInfo(FreePath).absoluteFilePath();
    const QString base = QDir(Dir).filePath(PresetFileStem(Name));
    // The number is always added, so the first candidate for 'A' is a0.hvxpreset; FreePath
    // compares by absolute path, letting a preset saved again keep its own file.
    for (qint64 n = 0;; ++n) {
        const QString path = base + QString::number(n) + QLatin1String(TCSMPresetData::kExtension);
        if (!QFileInfo::exists(path) || QFileInfo(path).absoluteFilePath() == free)
            return path;
    }
}

QList<TCSMPresetEntry> ListPresets(const QString &Dir, const QString &CameraTypeTag)
{
    QList<TCSMPresetEntry> presets;
    const QDir dir(Dir);
    const QStringList files = dir.entryList({QStringLiteral("*") + QLatin1String(TCSMPresetData::kExtension)},
                                            QDir::Files, QDir::Name);
    for (const QString &name : files) {
        TCSMPresetData data;
        const QString path = dir.filePath(name);
        try {
            data.LoadFromFile(path);
        } catch (const ECSMPreset &) {
            continue; // an unreadable file is no preset of this camera to offer
        }
        // Both values compare exactly: a camera tag that differs only in case counts as another
        // camera.
        if (data.Value(QStringLiteral("filetype")) != QLatin1String(TCSMPresetData::kFileType)
            || data.Value(QStringLiteral("camera")) != CameraTypeTag)
            continue;
        presets.append({data.Value(QStringLiteral("name")), data.Value(QStringLiteral("description")), path});
    }
    return presets;
}
