/*
 * Opens the custom-settings SQLite catalogue read-only under a connection name unique to each
 * instance, and supplies the statements the setup window runs on it. The constructor tests the
 * file with a real query and, on failure, removes the connection before throwing. Groups,
 * Functions, Values and SubFunctions each pair a statement text with its named parameters and pass
 * through Run. Run prepares, binds and executes, and turns any database error into ECSMCatalogue.
 */
#include "csm/csm_catalogue.h"

#include "common/app_paths.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>

namespace {

const char *kCannotOpen = "Cannot open CSM information database. Please reinstall the program.";

// Names run halvex_csm_1, halvex_csm_2 and so on; the atomic counter keeps them distinct across
// threads, as QSqlDatabase registers connections by name.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("halvex_csm_%1").arg(counter.fetchAndAddOrdered(1) + 1);
}

} // namespace

QString TCSMCatalogue::DefaultPath()
{
    return halvex::resourceDir() + QStringLiteral("/Database/csm.db");
}

TCSMCatalogue::TCSMCatalogue(const QString &Path)
    : FConnectionName(nextConnectionName())
{
    bool ok = QFileInfo(Path).isFile();
    if (ok) {
        FDB = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnectionName);
        FDB.setDatabaseName(Path);
        FDB.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ok = FDB.open();
        if (ok) {
            // Opening is lazy: only a statement shows a file that is no
            // catalogue at all.
            QSqlQuery probe(FDB);
            ok = probe.exec(QStringLiteral("SELECT count(*) FROM camera_types"));
        }
    }
    if (!ok) {
        // Only a connection that was added is removed; the handle is emptied first because
        // removeDatabase warns about a connection still in use.
        if (FDB.isValid()) {
            FDB.close();
            FDB = QSqlDatabase();
            QSqlDatabase::removeDatabase(FConnectionName);
        }
        throw ECSMCatalogue(QString::fromLatin1(kCannotOpen));
    }
}

TCSMCatalogue::~TCSMCatalogue()
{
    FDB.close();
    FDB = QSqlDatabase();
    QSqlDatabase::removeDatabase(FConnectionName);
}

QString TCSMCatalogue::GroupsSQL()
{
    // The first branch supplies the fixed 'All Functions' row with id 0 and sort order 0.
    return QStringLiteral(
        "select 0 as id,'All Functions' as name, 0 as sort_order union select fgroups.id,fgroups.name,"
        "fgroups.sort_order from fgroups join camera_types on fgroups.camera_type_id=camera_types.id where "
        "camera_types.type_tag=:CTAG order by fgroups.sort_order asc");
}

QString TCSMCatalogue::FunctionsSQL()
{
    // With BYGROUP NULL the second alternative holds for every row, so all groups of the camera
    // type pass; otherwise only functions of GROUPID do. The self left join with group by counts
    // each top-level function's children into sub_cnt, which is 0 when it has none.
    return QStringList{
        QStringLiteral("select count(sub_fn.id) as sub_cnt,functions.*,functions.code || ': ' || "
                       "functions.description as display_name,NULL as parent_data_int"),
        QStringLiteral("from functions "),
        QStringLiteral("join fgroups on fgroups.id=functions.fgroup_id "),
        QStringLiteral("join camera_types on camera_types.id=fgroups.camera_type_id "),
        QStringLiteral("left join functions as sub_fn on functions.id=sub_fn.parent_function_id"),
        QStringLiteral("where "),
        QStringLiteral("(camera_types.type_tag=:CTAG) AND "),
        QStringLiteral("("),
        QStringLiteral("(functions.fgroup_id=:GROUPID AND :BYGROUP is not null)"),
        QStringLiteral("OR"),
        QStringLiteral("(:BYGROUP is null)"),
        QStringLiteral(")"),
        QStringLiteral("AND functions.data_int IS NOT NULL"),
        QStringLiteral("AND functions.parent_function_id IS NULL"),
        QStringLiteral("group by functions.id"),
        QStringLiteral("order by functions.sort_order asc,functions.code asc"),
    }.join(QLatin1Char('\n'));
}

QString TCSMCatalogue::ValuesSQL()
{
    return QStringLiteral("select * from fvalues where function_id=:FNID");
}

QString TCSMCatalogue::SubFunctionsSQL()
{
    // sub_cnt and parent_data_int repeat extra columns of FunctionsSQL; the parent id alone
    // selects the rows, with no camera-type filter.
    return QStringList{
        QStringLiteral("select 0 as sub_cnt,functions.*, parent_fn.data_int as parent_data_int"),
        QStringLiteral("from functions "),
        QStringLiteral("left join functions as parent_fn on functions.parent_function_id=parent_fn.id"),
        QStringLiteral("where "),
        QStringLiteral("functions.parent_function_id=:PARENT_ID"),
        QStringLiteral("order by functions.sort_order asc,functions.code asc"),
    }.join(QLatin1Char('\n'));
}

QSqlQuery TCSMCatalogue::Run(const QString &SQL, const QList<QPair<QString, QVariant>> &Params) const
{
    QSqlQuery query(FDB);
    if (!query.prepare(SQL))
        throw ECSMCatalogue(query.lastError().text());
    for (const auto &param : Params)
        query.bindValue(QLatin1Char(':') + param.first, param.second);
    if (!query.exec())
        throw ECSMCatalogue(query.lastError().text());
    return query;
}

QSqlQuery TCSMCatalogue::Groups(const QString &CameraTypeTag) const
{
    return Run(GroupsSQL(), {{QStringLiteral("CTAG"), CameraTypeTag}});
}

QSqlQuery TCSMCatalogue::Functions(const QString &CameraTypeTag, int GroupID) const
{
    // "All Functions" lists every top-level function: BYGROUP is NULL.
    const QVariant byGroup = GroupID == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(1);
    // GROUPID is bound even for group 0, where the NULL BYGROUP leaves it unused; group 5 gives
    // BYGROUP 1 and keeps only rows with fgroup_id 5.
    return Run(FunctionsSQL(), {{QStringLiteral("CTAG"), CameraTypeTag},
                                {QStringLiteral("GROUPID"), GroupID},
                                {QStringLiteral("BYGROUP"), byGroup}});
}

QSqlQuery TCSMCatalogue::Values(int FunctionID) const
{
    return Run(ValuesSQL(), {{QStringLiteral("FNID"), FunctionID}});
}

QSqlQuery TCSMCatalogue::SubFunctions(int ParentFunctionID) const
{
    return Run(SubFunctionsSQL(), {{QStringLiteral("PARENT_ID"), ParentFunctionID}});
}
