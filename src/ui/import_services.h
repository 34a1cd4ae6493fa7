#pragma once

#include "app/default_rights.h"

#include <QSqlDatabase>
#include <functional>
#include <optional>

class QWidget;
class TAppSettings;
class TCameraClassList;
class TFilmListController;
class TSerialPortBase;
class TSettingsForm;
class TUserPrompts;
struct TFilmInfo;

// What the main window lends the import controllers. Nothing is owned.
struct TImportServices {
    QSqlDatabase FilmDB;
    const TCameraClassList *Classes = nullptr;
    TSerialPortBase *Port = nullptr;
    TAppSettings *Settings = nullptr;
    // The preferences window when there is one: it holds the preferences as
    // the user last set them.
    std::function<TSettingsForm *()> Preferences;
    std::function<TUserPrompts &()> Prompts;
    TFilmListController *Films = nullptr;
    QWidget *DialogParent = nullptr;

    // skip_existing_films: a film already in the library is skipped silently.
    bool SkipExistingFilms() const;
    // auto_delete_film_data: "prompt", "never" or "always".
    QString FilmDataDeletionWord() const;
    // The user's default rights for newly stored films; none without settings.
    std::optional<TDefaultRights> DefaultRights() const;
};

// The duplicate decision of one import: the preference, the answer kept with
// "Apply to all future conflicts on this import", or the prompt window.
class TFilmOverwriteChoice {
public:
    explicit TFilmOverwriteChoice(const TImportServices &Services) : FServices(Services) {}

    // A new import asks again.
    void Reset()
    {
        FAllow = false;
        FPersist = false;
    }
    bool Decide(const TFilmInfo &FilmInfo);

private:
    const TImportServices &FServices;
    bool FAllow = false;
    bool FPersist = false;
};
