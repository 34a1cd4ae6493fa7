#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <functional>

class QAction;
class QWidget;
class TFilmListSide;
class TNewRollDialog;
class TUserPrompts;

// "New Roll...": a roll typed by the user, stored as a film of the logged
// camera type and selected in the film list afterwards.
class TNewRollController : public QObject {
    Q_OBJECT
public:
    TNewRollController(QAction *actNewRoll, QSqlDatabase FilmDB, TFilmListSide &Films,
                       std::function<TUserPrompts &()> Prompts, QWidget *DialogParent);

    // Shows the dialog and returns its result; unset, it runs modally.
    std::function<int(TNewRollDialog &)> RunDialog;

    void actNewRollExecute();

private:
    QSqlDatabase FFilmDB;
    TFilmListSide &FFilms;
    std::function<TUserPrompts &()> FPrompts;
    QWidget *FDialogParent;
};
