#pragma once

#include <QString>
#include <QtGlobal>

// The film list as the flows that add films see it (camera and file import,
// "New Roll..."): it lets go of the films table while an import writes it and
// follows what was stored afterwards. The film list implements it; those
// flows get only this, so each can be built without the list.
class TFilmListSide {
public:
    virtual ~TFilmListSide() = default;

    // While a camera import runs nothing may reopen, re-sort or change the list.
    virtual void SetImportRunning(bool Running) = 0;
    virtual bool ImportRunning() const = 0;
    // Closes the film and frame queries and publishes the empty selection.
    virtual void CloseForImport() = 0;
    // Rebuilds the film query from the filters.
    virtual void UpdateFilms() = 0;
    // Unchecks the camera and date filters and refreshes.
    virtual void ResetFilmFilters() = 0;
    // The filters let the imported camera's films of today in (empty tag: only the refresh).
    virtual void AdjustFilmFiltersForImport(const QString &CameraTypeTag) = 0;
    // Selects a stored film when the list shows it (none otherwise).
    virtual void SelectFilm(qint64 FilmID) = 0;
};
