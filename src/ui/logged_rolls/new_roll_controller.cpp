/*
 * Runs the "New Roll..." action, which is enabled at once and calls actNewRollExecute through
 * Guarded. It builds a TNewRollDialog whose create callback stores the roll with CreateNewRoll and
 * whose error callback shows the text as an error prompt. After an accepted dialog that stored a
 * film, the film filters are widened for the logged camera type and the new film is selected.
 */
#include "ui/logged_rolls/new_roll_controller.h"

#include "app/logged_rolls/new_roll.h"
#include "app/user_prompts.h"
#include "ui/prompts/error_display.h"
#include "ui/library/film_list_side.h"
#include "ui/logged_rolls/new_roll_dialog.h"

#include <QAction>

TNewRollController::TNewRollController(QAction *actNewRoll, QSqlDatabase FilmDB, TFilmListSide &Films,
                                       std::function<TUserPrompts &()> Prompts, QWidget *DialogParent)
    : QObject(DialogParent), FFilmDB(std::move(FilmDB)), FFilms(Films), FPrompts(std::move(Prompts)),
      FDialogParent(DialogParent)
{
    actNewRoll->setEnabled(true);
    connect(actNewRoll, &QAction::triggered, this, [this] { Guarded([this] { actNewRollExecute(); }); });
}

void TNewRollController::actNewRollExecute()
{
    // A camera import keeps the film list closed until it ends.
    if (FFilms.ImportRunning())
        return;
    TNewRollDialog dialog(
        FFilmDB, [this](const halvex::TNewRoll &Roll) { return halvex::CreateNewRoll(FFilmDB, Roll); },
        [this](const QString &Text) { FPrompts().ShowMessage(TUserPrompts::Kind::Error, Text); }, FDialogParent);
    // RunDialog, when set, replaces the modal exec and supplies the result.
    const int result = RunDialog ? RunDialog(dialog) : dialog.exec();
    // An id of 0 means no film was stored, so the list is left alone.
    if (result != QDialog::Accepted || dialog.CreatedFilmID() == 0)
        return;
    // The filters let the new film in, as after an import.
    FFilms.AdjustFilmFiltersForImport(halvex::LoggedCameraTypeTag());
    // The filters are adjusted before selecting, so that the new film's row is in the list.
    FFilms.SelectFilm(dialog.CreatedFilmID());
}
