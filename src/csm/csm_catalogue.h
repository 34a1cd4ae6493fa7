#pragma once

#include "common/halvex_error.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The catalogue could not be opened; the application stops with this text.
HALVEX_DECLARE_ERROR(ECSMCatalogue);

// The read-only custom-settings catalogue "csm.db" and the statements the
// camera setup window runs on it. The same connection is handed to the
// driver of the setup window (TCameraBase::SetCSMDB), which runs the
// statements of cameras/csm_statements.h on it.
class TCSMCatalogue {
public:
    static QString DefaultPath(); // <resources>/Database/csm.db

    // Opens the file read-only as its own connection; ECSMCatalogue
    // "Cannot open CSM information database. Please reinstall the program."
    // when it is missing, unreadable or not a catalogue.
    explicit TCSMCatalogue(const QString &Path = DefaultPath());
    ~TCSMCatalogue();
    TCSMCatalogue(const TCSMCatalogue &) = delete;
    TCSMCatalogue &operator=(const TCSMCatalogue &) = delete;

    QSqlDatabase Database() const { return FDB; }

    // Statement texts (also for tests and the window's own queries).
    static QString GroupsSQL();
    static QString FunctionsSQL();
    static QString ValuesSQL();
    static QString SubFunctionsSQL();

    // Each returns an active query before its first row. Database errors
    // raise ECSMCatalogue with the database's text.
    // "All Functions" (id 0) first, then the camera type's groups.
    QSqlQuery Groups(const QString &CameraTypeTag) const;
    // Top-level functions of a group, or of the whole camera for GroupID 0;
    // columns sub_cnt, functions.*, display_name, parent_data_int (NULL).
    QSqlQuery Functions(const QString &CameraTypeTag, int GroupID) const;
    QSqlQuery Values(int FunctionID) const;
    QSqlQuery SubFunctions(int ParentFunctionID) const;

private:
    QSqlQuery Run(const QString &SQL, const QList<QPair<QString, QVariant>> &Params) const;

    QString FConnectionName;
    QSqlDatabase FDB;
};
