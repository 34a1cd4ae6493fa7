/*
 * Maps TPreferences to the keys of TAppSettings and back. Defaults come from a default-constructed
 * TPreferences, so the members' initializers are the only place a default is set. The deletion
 * choice is stored as a word through FilmDataDeletionWord and read back through
 * FilmDataDeletionFromWord.
 */
#include "app/preferences.h"

#include "app/adapter_port.h"
#include "app/app_settings.h"

namespace {

// These are the key names in the settings file; renaming one leaves an existing value unread and
// the default used.
const QLatin1StringView kSkipExistingFilmsKey("skip_existing_films");
const QLatin1StringView kFilmDataDeletionKey("auto_delete_film_data");
const QLatin1StringView kCableWarningKey("allow_camera_disconnection_prompt");
const QLatin1StringView kBackupKey("enable_image_backup_on_sync");
const QLatin1StringView kStockKeywordKey("embed_film_stock_keyword");
const QLatin1StringView kRawSidecarNameKey("raw_sidecar_name");

} // namespace

// Prompt breaks to the final return, which also names any value outside the enum "prompt".
QString FilmDataDeletionWord(TFilmDataDeletion Choice)
{
    switch (Choice) {
    case TFilmDataDeletion::Never:
        return QStringLiteral("never");
    case TFilmDataDeletion::Always:
        return QStringLiteral("always");
    case TFilmDataDeletion::Prompt:
        break;
    }
    return QStringLiteral("prompt");
}

// Reverses FilmDataDeletionWord by running each choice through it, so the two never disagree; the
// comparison is case-sensitive, so "Never" gives none.
std::optional<TFilmDataDeletion> FilmDataDeletionFromWord(const QString &Word)
{
    for (TFilmDataDeletion choice : {TFilmDataDeletion::Prompt, TFilmDataDeletion::Never, TFilmDataDeletion::Always})
        if (Word == FilmDataDeletionWord(choice))
            return choice;
    return std::nullopt;
}

TPreferences TPreferences::Load(const TAppSettings &Settings)
{
    const TPreferences defaults;
    TPreferences loaded;
    loaded.SkipExistingFilms = Settings.ReadValue(kSkipExistingFilmsKey, defaults.SkipExistingFilms);
    // The empty fallback matches no word, so a missing or unknown value gives the default choice.
    loaded.FilmDataDeletion =
        FilmDataDeletionFromWord(Settings.ReadValue(kFilmDataDeletionKey, QString())).value_or(defaults.FilmDataDeletion);
    loaded.WarnAboutCameraConnectionOnExit = Settings.ReadValue(kCableWarningKey, defaults.WarnAboutCameraConnectionOnExit);
    loaded.BackupImagesBeforeEmbedding = Settings.ReadValue(kBackupKey, defaults.BackupImagesBeforeEmbedding);
    loaded.EmbedFilmStockKeyword = Settings.ReadValue(kStockKeywordKey, defaults.EmbedFilmStockKeyword);
    loaded.RawSidecarNaming = halvex::SidecarNamingFromWord(
        Settings.ReadValue(kRawSidecarNameKey, halvex::SidecarNamingWord(defaults.RawSidecarNaming)));
    // The port is trimmed on load and on save, so " COM3 " is kept as "COM3".
    loaded.AdapterPort = Settings.ReadValue(QLatin1StringView(TAdapterPort::SettingsKey()), defaults.AdapterPort).trimmed();
    return loaded;
}

void TPreferences::Save(TAppSettings &Settings) const
{
    Settings.WriteValue(kSkipExistingFilmsKey, SkipExistingFilms);
    Settings.WriteValue(kFilmDataDeletionKey, FilmDataDeletionWord(FilmDataDeletion));
    Settings.WriteValue(kCableWarningKey, WarnAboutCameraConnectionOnExit);
    Settings.WriteValue(kBackupKey, BackupImagesBeforeEmbedding);
    Settings.WriteValue(kStockKeywordKey, EmbedFilmStockKeyword);
    Settings.WriteValue(kRawSidecarNameKey, halvex::SidecarNamingWord(RawSidecarNaming));
    Settings.WriteValue(QLatin1StringView(TAdapterPort::SettingsKey()), AdapterPort.trimmed());
}
