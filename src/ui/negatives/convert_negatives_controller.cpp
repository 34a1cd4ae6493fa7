/*
 * Opens one conversion window at a time for the selected film. It reads the film's negative roll
 * first, and any error goes through Prompts and stops there. Then it shows a dialog that deletes
 * itself on close, loads its preview and forwards the dialog's roll switch to OnRollSwitched.
 */
#include "ui/negatives/convert_negatives_controller.h"

#include "app/negatives/negative_conversion.h"
#include "app/user_prompts.h"
#include "ui/negatives/convert_negatives_dialog.h"
#include "ui/shell/film_selection.h"

#include <QAction>

TConvertNegativesController::TConvertNegativesController(QAction *actConvertNegatives, QSqlDatabase FilmDB,
                                                         TFilmSelection &Selection, QWidget *DialogParent)
    : QObject(actConvertNegatives), FFilmDB(std::move(FilmDB)), FSelection(Selection), FDialogParent(DialogParent)
{
    connect(actConvertNegatives, &QAction::triggered, this, &TConvertNegativesController::actConvertNegativesExecute);
}

TConvertNegativesController::~TConvertNegativesController()
{
    // FDialog is a QPointer, so it is already null once the window has closed and deleted itself;
    // deleting null does nothing.
    delete FDialog.data();
}

void TConvertNegativesController::actConvertNegativesExecute()
{
    const qint64 film = FSelection.SelectedFilmID();
    // A film ID of 0 or less means no film; an open window makes a second trigger do nothing.
    if (film <= 0 || FDialog)
        return;
    halvex::TNegativeRoll roll;
    if (!RunShowingError(Prompts(), [&] { roll = halvex::ReadNegativeRoll(FFilmDB, film); }))
        return;
    FDialog = new TConvertNegativesDialog(FFilmDB, roll, FDialogParent);
    FDialog->setAttribute(Qt::WA_DeleteOnClose);
    FDialog->OnRollSwitched = [this] {
        if (OnRollSwitched)
            OnRollSwitched();
    };
    FDialog->show();
    FDialog->LoadRoll();
}

TConvertNegativesDialog *TConvertNegativesController::Dialog() const
{
    return FDialog;
}
