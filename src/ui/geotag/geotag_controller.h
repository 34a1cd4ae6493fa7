#pragma once

#include "app/geotag/film_geotag.h"

#include <QObject>
#include <QSqlDatabase>
#include <functional>
#include <optional>

class QAction;
class QWidget;
class TFilmSelection;
class TGeotagForm;
class TUserPrompts;

// "Geotag from GPX Log...": positions of the selected film's frames from the
// user's GPX logs, previewed, then written when the user confirms.
class TGeotagController : public QObject {
    Q_OBJECT
public:
    TGeotagController(QAction *actGeotagFromGpx, QSqlDatabase FilmDB, TFilmSelection &Selection,
                      QWidget *DialogParent);

    // The dialog (tests fill it in).
    TGeotagForm *Form = nullptr;

    void actGeotagFromGpxExecute();
    // The steps of the dialog: prepare it for the selected film (false when
    // none is selected), match the form's input, write what was matched.
    bool BeginForSelectedFilm();
    void UpdatePreview();
    // Writes the last preview's positions and refreshes the film list and
    // the frames; false when there was nothing to write.
    bool WritePositions();
    // Called after positions were written (the film then needs embedding).
    std::function<void()> OnFilmChanged;
    // Where the summary after writing goes; none, no summary.
    std::function<TUserPrompts &()> Prompts;

private:
    QSqlDatabase FFilmDB;
    TFilmSelection &FSelection;
    qint64 FFilmID = 0;
    std::optional<TGeotagPlan> FPlan;
};
