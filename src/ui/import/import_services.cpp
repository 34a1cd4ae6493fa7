/*
 * Gives the services' default rights and makes the duplicate decision of one import from the
 * current preferences, a kept answer or the prompt window.
 */
#include "ui/import/import_services.h"

#include "app/app_settings.h"
#include "app/metadata/default_rights.h"
#include "ui/import/film_overwrite_prompt_form.h"

std::optional<TDefaultRights> TImportServices::DefaultRights() const
{
    if (!Settings)
        return std::nullopt;
    return TDefaultRights::FromSettings(*Settings);
}

// The skip preference is checked on every call and wins without touching the kept answer. A kept
// answer is used only after the box was ticked; otherwise each duplicate asks again.
bool TFilmOverwriteChoice::Decide(const TFilmInfo &FilmInfo)
{
    if (FServices.CurrentPreferences().SkipExistingFilms)
        return false;
    if (FPersist)
        return FAllow;
    bool applyToAll = false;
    FAllow = TFilmOverwritePromptForm::Ask(FServices.DialogParent, FilmInfo, applyToAll);
    FPersist = applyToAll;
    return FAllow;
}
