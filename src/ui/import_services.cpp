/*
 * Reads the import preferences from the preferences window while there is one, otherwise from the
 * stored settings, and makes the duplicate decision from them.
 */
#include "ui/import_services.h"

#include "app/app_settings.h"
#include "app/default_rights.h"
#include "ui/film_overwrite_prompt_form.h"
#include "ui/settings_form.h"

#include <QRadioButton>

// An open preferences window wins over stored settings. With neither, films already stored are
// skipped, since true is the default in both fallbacks.
bool TImportServices::SkipExistingFilms() const
{
    if (TSettingsForm *preferences = Preferences ? Preferences() : nullptr)
        return preferences->rbSkipExistingFilmDownload->isChecked();
    return Settings ? Settings->ReadValue(QStringLiteral("skip_existing_films"), true) : true;
}

// Same order as above; with neither window nor settings the word is "prompt".
QString TImportServices::FilmDataDeletionWord() const
{
    if (TSettingsForm *preferences = Preferences ? Preferences() : nullptr)
        return preferences->FilmDataDeleteWord();
    return Settings ? Settings->ReadValue(QStringLiteral("auto_delete_film_data"), "prompt")
                    : QStringLiteral("prompt");
}

std::optional<TDefaultRights> TImportServices::DefaultRights() const
{
    if (!Settings)
        return std::nullopt;
    return TDefaultRights::FromSettings(*Settings);
}

// The skip preference wins on each call; next a kept "Apply to all" answer; otherwise the prompt
// window is asked, and its answer is kept only when the box was ticked.
bool TFilmOverwriteChoice::Decide(const TFilmInfo &FilmInfo)
{
    if (FServices.SkipExistingFilms())
        return false;
    if (FPersist)
        return FAllow;
    bool applyToAll = false;
    FAllow = TFilmOverwritePromptForm::Ask(FServices.DialogParent, FilmInfo, applyToAll);
    FPersist = applyToAll;
    return FAllow;
}
