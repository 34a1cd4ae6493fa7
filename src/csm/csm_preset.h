#pragma once

#include "common/halvex_error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A preset file that cannot be read or written; the message is the user's text.
HALVEX_DECLARE_ERROR(ECSMPreset);

// One preset file: key=value lines. Keys match without regard to case, the
// first "=" of a line separates key and value, and an empty value removes the
// line. Files are written as UTF-8 with a byte-order mark and CR LF line ends;
// a UTF-8 or UTF-16 byte-order mark is honoured when reading, text without
// one is read as UTF-8.
class TCSMPresetData {
public:
    static constexpr const char *kExtension = ".hvxpreset";
    static constexpr const char *kFileType = "csm_preset";
    // Larger files are no presets of ours (a block is a few kilobytes).
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    void Clear() { FLines.clear(); }
    bool IsEmpty() const { return FLines.isEmpty(); }
    QString Value(const QString &Key) const;
    void SetValue(const QString &Key, const QString &Value);
    QStringList Keys() const;

    // Clears first, so a failed read leaves nothing of an earlier preset;
    // ECSMPreset when the file cannot be read or is too large.
    void LoadFromFile(const QString &Path);
    // Through a temporary file renamed over Path once complete; ECSMPreset
    // when that fails (an existing file then stays as it was).
    void SaveToFile(const QString &Path) const;

    QByteArray ToBytes() const;
    void FromBytes(const QByteArray &Bytes);

private:
    QList<QPair<QString, QString>> FLines;
};

// The settings block as a preset's "data" value: Base64 of the block plus a
// check byte that makes the XOR of all bytes 0. An empty block is "".
QString EncodePresetData(const QByteArray &Block);
// False for an empty result or a wrong check byte; Block is every byte but
// the check byte.
bool DecodePresetData(const QString &Text, QByteArray &Block);

// A preset name as a file-name stem: lower case, every run of characters
// other than a-z, 0-9, "-" and "_" replaced by one "_", at most kMaxStem
// characters.
QString PresetFileStem(const QString &Name);
inline constexpr int kMaxPresetStem = 64;
// Dir/<stem><n>.hvxpreset with the smallest n from 0 whose file does not
// exist; FreePath counts as free (a file about to be replaced).
QString ChoosePresetFileName(const QString &Dir, const QString &Name, const QString &FreePath = QString());

struct TCSMPresetEntry {
    QString Name;
    QString Description;
    QString Path;
};
// The presets of a camera type in Dir, in file-name order: files ending in
// ".hvxpreset" whose "filetype" is "csm_preset" and whose "camera" equals
// CameraTypeTag exactly. Files that cannot be read are left out.
QList<TCSMPresetEntry> ListPresets(const QString &Dir, const QString &CameraTypeTag);
