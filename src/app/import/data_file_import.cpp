/*
 * Matches a data file to a file-import driver. Import asks each class, in list order, whether it
 * recognises the file, creates a driver for each class that does, wires in the public callbacks
 * and the default rights, and lets it import. ImportDataFile turns that result into a bool or one
 * of two exceptions. The two static helpers choose which files a folder import offers.
 */
#include "app/import/data_file_import.h"

#include "app/import/not_film_data.h"

#include "cameras/camera_class_list.h"

#include <QDir>

TDataFileImport::TDataFileImport(const TCameraClassList &Classes, const QSqlDatabase &FilmDB, TSerialPortBase *Port)
    : FClasses(Classes), FFilmDB(FilmDB), FPort(Port)
{
}

bool TDataFileImport::ImportDataFile(const QString &FileName, QString &CameraTypeTag, QString *Note)
{
    const TFileImportResult result = Import(FileName);
    CameraTypeTag = result.CameraTypeTag;
    // The note is passed on only for an imported file and is cleared for every other outcome; the
    // message of a refused or unknown file goes into the exception instead.
    if (Note)
        *Note = result.Outcome == TFileImportOutcome::Imported ? result.Message : QString();
    if (result.Outcome == TFileImportOutcome::Rejected)
        throw EDataFileRejected(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(FileName), result.Message));
    if (result.Outcome == TFileImportOutcome::NotADataFile)
        throw ENotFilmData(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(FileName), result.Message));
    return result.Outcome == TFileImportOutcome::Imported;
}

TFileImportResult TDataFileImport::Import(const QString &FileName)
{
    TFileImportResult result;
    for (const TCameraClass *cls : FClasses) {
        if (!cls->SupportsFileImport())
            continue;
        // Each class gets a fresh copy of the name, so a correction made by one class is not seen
        // by the next.
        QString path = FileName; // the class may correct it
        if (!cls->IsFilmDataFile(path))
            continue;
        // Once any class recognises the file, the outcome is at least NotNew, so it is no longer
        // reported as not a data file.
        result.Outcome = TFileImportOutcome::NotNew;
        std::unique_ptr<TCameraBase> camera = cls->Create(FPort);
        camera->SetFilmDB(FFilmDB);
        camera->AfterAddFilm = AfterAddFilm;
        if (DefaultRights)
            camera->BeforeCommitFilm = [rights = *DefaultRights](const QSqlDatabase &DB, int FilmID) {
                ApplyDefaultRightsToFilm(DB, rights, FilmID);
            };
        camera->OnFilmAlreadyExists = OnFilmAlreadyExists;
        const bool imported = camera->ImportDataFromFile(path);
        result.Message = camera->TakeLastErrorMessage();
        if (imported) {
            result.Outcome = TFileImportOutcome::Imported;
            result.CameraTypeTag = cls->GetCameraTypeTag();
            result.CameraFullName = cls->GetCameraFullName();
            break;
        }
        // A driver that imports nothing and leaves no message lets the search move on to the next
        // class; the outcome stays NotNew unless a later class imports or refuses the file.
        if (!result.Message.isEmpty()) {
            // Refused, not "nothing new": the user must learn why.
            result.Outcome = TFileImportOutcome::Rejected;
            result.CameraFullName = cls->GetCameraFullName();
            break;
        }
    }
    // The reason is looked up only when no class recognised the file.
    if (result.Outcome == TFileImportOutcome::NotADataFile)
        result.Message = WhyNoFilmData(FileName);
    return result;
}

QStringList TDataFileImport::DataFileNameFilters()
{
    // Camera and light-meter files are text; logbook apps export JSON and XML.
    return {QStringLiteral("*.txt"), QStringLiteral("*.json"), QStringLiteral("*.xml")};
}

QStringList TDataFileImport::DataFilesInFolder(const QString &Folder)
{
    QStringList files;
    const QDir dir(Folder);
    // Hidden and system entries are listed, and only names starting with "." are dropped
    // afterwards, so a file hidden by attribute rather than by name is kept.
    const QFileInfoList entries =
        dir.entryInfoList(DataFileNameFilters(), QDir::Files | QDir::Hidden | QDir::System,
                          QDir::Name);
    for (const QFileInfo &entry : entries)
        if (!entry.fileName().startsWith(QLatin1Char('.')))
            files << entry.filePath();
    return files;
}
