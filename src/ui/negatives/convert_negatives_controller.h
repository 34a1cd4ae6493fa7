#pragma once

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>

#include <functional>

class QAction;
class QWidget;
class TFilmSelection;
class TUserPrompts;
class TConvertNegativesDialog;

// "Convert Negatives..." on the image roll: opens the conversion window for
// the selected film's roll.
class TConvertNegativesController : public QObject {
    Q_OBJECT
public:
    TConvertNegativesController(QAction *actConvertNegatives, QSqlDatabase FilmDB, TFilmSelection &Selection,
                                QWidget *DialogParent);
    // Closes an open window first (it holds a copy of the connection).
    ~TConvertNegativesController() override;

    std::function<TUserPrompts &()> Prompts;
    // After the roll switched to its positives (the window reloads the roll).
    std::function<void()> OnRollSwitched;

    void actConvertNegativesExecute();
    // The open window, for tests.
    TConvertNegativesDialog *Dialog() const;

private:
    QSqlDatabase FFilmDB;
    TFilmSelection &FSelection;
    QWidget *FDialogParent;
    QPointer<TConvertNegativesDialog> FDialog;
};
