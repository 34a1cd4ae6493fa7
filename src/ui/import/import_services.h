#pragma once

#include "app/metadata/default_rights.h"
#include "app/preferences.h"

#include <QSqlDatabase>
#include <functional>
#include <optional>

class QWidget;
class TAppSettings;
class TCameraClassList;
class TFilmListSide;
class TSerialPortBase;
class TUserPrompts;
struct TFilmInfo;

// What the main window lends the import controllers. Nothing is owned.
struct TImportServices {
    QSqlDatabase FilmDB;
    const TCameraClassList *Classes = nullptr;
    TSerialPortBase *Port = nullptr;
    TAppSettings *Settings = nullptr;
    // The window's preferences as the user last set them; defaults without.
    const TPreferences *Preferences = nullptr;
    std::function<TUserPrompts &()> Prompts;
    TFilmListSide *Films = nullptr;
    QWidget *DialogParent = nullptr;

    TPreferences CurrentPreferences() const { return Preferences ? *Preferences : TPreferences(); }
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
