#pragma once

#include "ui/import/import_services.h"

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QProgressBar;

// The widgets the data-file imports drive; owned by the main window.
struct TFileImportWidgets {
    QAction *actImportDataFromFile = nullptr;
    QAction *actImportDataFromFolder = nullptr;
    QProgressBar *pbFilmImport = nullptr;
};

// "Choose a File..." and "Choose a Folder...": data files of the file-import
// drivers, on the UI thread; the film list follows what was imported.
class TFileImportController : public QObject {
    Q_OBJECT
public:
    TFileImportController(const TFileImportWidgets &Widgets, const TImportServices &Services, QObject *Parent);

    // Where the path comes from (empty: cancelled); unset, the file dialogs ask.
    std::function<QString()> DataFileChooser;
    std::function<QString()> DataFolderChooser;

    void actImportDataFromFileExecute();
    void actImportDataFromFolderExecute();
    // Offers a data file to the file-import drivers; true when one stored
    // films. Note: what the driver says about them (an incomplete file).
    bool ImportDataFile(const QString &FileName, QString &CameraTypeTag, QString *Note = nullptr);

private:
    TFileImportWidgets W;
    const TImportServices &FServices;
    TFilmOverwriteChoice FOverwrite;
};
