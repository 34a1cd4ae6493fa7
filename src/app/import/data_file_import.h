#pragma once

#include "app/metadata/default_rights.h"
#include "cameras/camera_base.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TCameraClassList;
class TSerialPortBase;

// A recognised data file a driver refused; the message is the user's text.
HALVEX_DECLARE_ERROR(EDataFileRejected);
// A file no driver recognised; the message names it and says why.
HALVEX_DECLARE_ERROR(ENotFilmData);

// How one data file fared.
enum class TFileImportOutcome {
    Imported,     // a driver stored new films from it
    NotNew,       // a driver recognised it but stored nothing new
    NotADataFile, // no file-import driver recognised it
    Rejected,     // a driver recognised it but refused it (Message says why)
};

struct TFileImportResult {
    TFileImportOutcome Outcome = TFileImportOutcome::NotADataFile;
    QString CameraTypeTag; // the driver that imported it (Imported only)
    QString CameraFullName;
    // The driver's LastErrorMessage: why it was rejected, or what an
    // imported film lacks (an incomplete file); for a file no driver
    // recognised, why it is none (WhyNoFilmData).
    QString Message;
};

// Offers data files to the registered file-import drivers in registry order
// (the "Choose a File..." and "Choose a Folder..." imports and the command
// line). Driver errors (EFilmDBError and others) propagate; films committed
// before them stay.
class TDataFileImport {
public:
    TDataFileImport(const TCameraClassList &Classes, const QSqlDatabase &FilmDB, TSerialPortBase *Port = nullptr);

    // Given to every driver that imports a file.
    TAfterAddFilmEvent AfterAddFilm;
    // Written into each new film inside its own transaction.
    std::optional<TDefaultRights> DefaultRights;
    TFilmAlreadyExistsEvent OnFilmAlreadyExists;

    // True when a driver imported the file; CameraTypeTag is its tag then,
    // empty otherwise, and Note (when given) what the user must know about
    // the films stored (an incomplete file). A rejected file raises
    // EDataFileRejected, a file no driver recognised ENotFilmData.
    bool ImportDataFile(const QString &FileName, QString &CameraTypeTag, QString *Note = nullptr);
    // The same with the difference between "nothing new" and "not a data file".
    TFileImportResult Import(const QString &FileName);

    // The names data files may have: "*.txt", "*.json", "*.xml".
    static QStringList DataFileNameFilters();
    // The data files (by DataFileNameFilters) directly in Folder, leaving out
    // names that start with "."; sorted by name so repeated runs go in the
    // same order.
    static QStringList DataFilesInFolder(const QString &Folder);

private:
    const TCameraClassList &FClasses;
    QSqlDatabase FFilmDB;
    TSerialPortBase *FPort;
};
