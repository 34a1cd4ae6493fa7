#pragma once

#include "app/library/roll_export.h"

#include <QObject>
#include <QSqlDatabase>

class QAction;
class QFileDialog;
class QWidget;
class TFilmSelection;

// "Export Selected Roll": the selected film and its frames as a text table.
class TRollExportController : public QObject {
    Q_OBJECT
public:
    TRollExportController(QAction *actExportSelectedRoll, QSqlDatabase FilmDB, TFilmSelection &Selection,
                          QWidget *DialogParent);

    // The save dialog (tests fill it in).
    QFileDialog *FilmExportSaveDialog = nullptr;

    void actExportSelectedRollExecute();
    // Steps after the dialog: writes the selected film's table to FileName
    // (extension completed from the format's file type) and tells the user
    // where it went.
    void ExportSelectedRollTo(const QString &FileName, halvex::TRollExportFormat Format);

private:
    QSqlDatabase FFilmDB;
    TFilmSelection &FSelection;
};
