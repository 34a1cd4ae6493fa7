#pragma once

#include "images/image_roll_files.h"

#include <QString>

#include <optional>

class TAppSettings;

// What happens to the shooting data in the camera after a download.
enum class TFilmDataDeletion { Prompt, Never, Always };

// The word the settings file and the import summary use: "prompt", "never", "always".
QString FilmDataDeletionWord(TFilmDataDeletion Choice);
// None for any other word.
std::optional<TFilmDataDeletion> FilmDataDeletionFromWord(const QString &Word);

// The user's preferences as the Preferences window edits them. Every key of
// "settings.txt" behind them and its default is written here alone; the
// members' initial values are the defaults.
struct TPreferences {
    // A film already in the library is skipped without a question.
    bool SkipExistingFilms = true;
    TFilmDataDeletion FilmDataDeletion = TFilmDataDeletion::Prompt;
    // The cable warning when the window closes.
    bool WarnAboutCameraConnectionOnExit = true;
    // A copy of every scan in "Halvex Backup" before embedding.
    bool BackupImagesBeforeEmbedding = true;
    // The film stock's name as a keyword when embedding.
    bool EmbedFilmStockKeyword = true;
    // The name of a raw file's XMP sidecar.
    halvex::TSidecarNaming RawSidecarNaming = halvex::TSidecarNaming::NameExtXmp;
    // The camera adapter's port ("adapter_port"): a port name, a device path
    // or "sim:TAG"; empty to find the adapter among the machine's ports.
    // HALVEX_ADAPTER_PORT in the environment still wins over it.
    QString AdapterPort;

    // Missing or malformed values give the defaults.
    static TPreferences Load(const TAppSettings &Settings);
    void Save(TAppSettings &Settings) const;

    bool operator==(const TPreferences &) const = default;
};
