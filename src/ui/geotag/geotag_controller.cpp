/*
 * Wires the geotag action and its dialog to the film selection. The action is enabled while a film
 * is selected, running it prepares the form for that film and shows it modally, and each input
 * change rebuilds the preview. The plan from the last preview is kept in FPlan and is what gets
 * written on acceptance. Every new run or change clears it first. Handlers run under Guarded, so
 * their exceptions end as an error notice.
 */
#include "ui/geotag/geotag_controller.h"

#include "app/user_prompts.h"
#include "ui/prompts/error_display.h"
#include "ui/shell/film_selection.h"
#include "ui/geotag/geotag_form.h"

#include <QAction>
#include <QSqlRecord>

TGeotagController::TGeotagController(QAction *actGeotagFromGpx, QSqlDatabase FilmDB, TFilmSelection &Selection,
                                     QWidget *DialogParent)
    : QObject(DialogParent), FFilmDB(std::move(FilmDB)), FSelection(Selection)
{
    Form = new TGeotagForm(DialogParent);
    // Stays disabled until the first FilmSelected signal carries a non-empty film.
    actGeotagFromGpx->setEnabled(false);
    connect(&Selection, &TFilmSelection::FilmSelected, actGeotagFromGpx,
            [actGeotagFromGpx](const QSqlRecord &Film) { actGeotagFromGpx->setEnabled(!Film.isEmpty()); });
    connect(actGeotagFromGpx, &QAction::triggered, this, [this] { Guarded([this] { actGeotagFromGpxExecute(); }); });
    connect(Form, &TGeotagForm::InputChanged, this, [this] { Guarded([this] { UpdatePreview(); }); });
}

void TGeotagController::actGeotagFromGpxExecute()
{
    if (!BeginForSelectedFilm())
        return;
    if (Form->exec() == QDialog::Accepted)
        WritePositions();
}

bool TGeotagController::BeginForSelectedFilm()
{
    const QSqlRecord film = FSelection.SelectedFilm();
    if (film.isEmpty())
        return false;
    FFilmID = film.value(QStringLiteral("id")).toLongLong();
    // Clearing here keeps a plan made for an earlier film from being written.
    FPlan.reset();
    Form->Reset(QStringLiteral("%1, film %2").arg(film.value(QStringLiteral("camera_name")).toString(),
                                                   film.value(QStringLiteral("film_number")).toString()));
    return true;
}

void TGeotagController::UpdatePreview()
{
    FPlan.reset();
    const QStringList files = Form->Files();
    if (files.isEmpty()) {
        Form->ShowPreview(QStringLiteral("Add the GPX files of the days the film was shot."), false);
        return;
    }
    TGeotagOptions options;
    options.Zone = Form->Zone();
    options.ClockCorrectionSec = Form->ClockCorrectionSec();
    options.Replace = Form->ReplacePositions();
    // Only GPX errors are shown in the dialog; any other exception reaches Guarded.
    try {
        FPlan = halvex::PlanFilmGeotag(FFilmDB, FFilmID, files, options);
    } catch (const EGpxError &e) {
        // A log that cannot be read is the user's to fix in the dialog.
        Form->ShowPreview(e.message(), false);
        return;
    }
    // Write is enabled only when at least one frame got a position.
    Form->ShowPreview(halvex::GeotagSummaryText(*FPlan), FPlan->Positioned() > 0);
}

bool TGeotagController::WritePositions()
{
    if (!FPlan || FPlan->Positioned() == 0)
        return false;
    // Copied and cleared before writing, so a plan is written at most once.
    const TGeotagPlan plan = *FPlan;
    FPlan.reset();
    const int written = halvex::WriteFilmGeotag(FFilmDB, plan);
    // The embedded date is gone; the frames hold new positions.
    const int frameRow = FSelection.SelectedFrameRow();
    FSelection.RefreshSelectedFilm();
    FSelection.ReloadFrames(frameRow);
    if (OnFilmChanged)
        OnFilmChanged();
    if (Prompts)
        Prompts().ShowMessage(TUserPrompts::Kind::Information, halvex::GeotagWrittenText(plan, written));
    return true;
}
