#pragma once

#include <QString>
#include <QtGlobal>

// The film list as the flows that add films see it (camera and file import,
// "New Roll..."): it holds no selection while an import writes the films table and
// follows what was stored afterwards. The film list implements it; those
// flows get only this, so each can be built without the list.
class TFilmListSide {
public:
    virtual ~TFilmListSide() = default;

    // While a camera import runs nothing may reopen, re-sort or change the list.
    virtual void SetImportRunning(bool Running) = 0;
    virtual bool ImportRunning() const = 0;
    // Leaves no film selected and publishes that; the rows stay shown.
    virtual void ClearFilmSelection() = 0;
    // Rebuilds the film query from the filters.
    virtual void UpdateFilms() = 0;
    // Unchecks the camera and date filters and refreshes.
    virtual void ResetFilmFilters() = 0;
    // The filters let the imported camera's films of today in (empty tag: only the refresh).
    virtual void AdjustFilmFiltersForImport(const QString &CameraTypeTag) = 0;
    // Selects a stored film when the list shows it (none otherwise).
    virtual void SelectFilm(qint64 FilmID) = 0;
};
