#pragma once

#include "common/halvex_error.h"

#include <QObject>
#include <QString>
#include <QStringList>

HALVEX_DECLARE_ERROR(EAppSettings);

// The per-user "settings.txt": ordered key=value lines, keys compared without
// regard to letter case (first match wins). Reads return the default for a
// missing or malformed value. The file is written at destruction and on Save.
//
// File form: UTF-8 with a byte-order mark, CR LF line ends, replaced as a
// whole (written to a temporary file beside it, then renamed over it).
class TAppSettings : public QObject {
    Q_OBJECT
public:
    explicit TAppSettings(QObject *owner = nullptr);
    // Writes the file; errors are logged, never thrown.
    ~TAppSettings() override;

    // Sets the application name, creates its per-user folder when missing,
    // points ConfigFilePath at "settings.txt" inside it and loads the file.
    // Never throws.
    void SetAppName(const QString &name);
    QString AppName() const;
    QString ConfigFilePath() const;

    // Replaces the entries with the file's lines when the file exists.
    void Load();
    // Writes all entries; EAppSettings when no file is set, EAppSettings with
    // the file error when writing fails.
    void Save();
    // For programs that only read the user's settings (the command line):
    // the file is then left as it is when the store goes away.
    void SetSaveOnDestroy(bool save) { FSaveOnDestroy = save; }

    QString ReadValue(const QString &name, const QString &def) const;
    QString ReadValue(const QString &name, const char *def) const;
    int ReadValue(const QString &name, int def) const;
    bool ReadValue(const QString &name, bool def) const;
    double ReadValue(const QString &name, double def) const;

    // Writing an empty text removes the key.
    void WriteValue(const QString &name, const QString &value);
    void WriteValue(const QString &name, const char *value);
    void WriteValue(const QString &name, int value);
    void WriteValue(const QString &name, bool value);
    void WriteValue(const QString &name, double value);

private:
    int IndexOf(const QString &name) const;

    QString FAppName;
    QString FConfigFilePath;
    QStringList FSettings;
    bool FSaveOnDestroy = true;
};
