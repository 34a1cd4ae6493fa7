#include "app/library/film_database.h"

#include "app/library/db_updater.h"
#include "common/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <atomic>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace halvex {

namespace {

const QString kCannotCopyTemplate =
    QStringLiteral("Cannot copy template film database. Please reinstall the program.");

void dropConnection(QSqlDatabase &db)
{
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

void exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw EFilmDBError(QStringLiteral("Film database error: %1").arg(query.lastError().text()));
}

// Copies the template to target without ever replacing an existing file and
// without leaving a partial copy behind: the bytes go to a temporary file in
// the same folder, which is then linked under the final name.
void copyTemplate(const QString &templatePath, const QString &target)
{
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        throw EFilmDBError(kCannotCopyTemplate);
    QTemporaryFile temp(target + QStringLiteral(".XXXXXX.part"));
    if (!temp.open())
        throw EFilmDBError(kCannotCopyTemplate);
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError || temp.write(bytes) != bytes.size() || !temp.flush())
        throw EFilmDBError(kCannotCopyTemplate);
#ifdef Q_OS_UNIX
    ::fsync(temp.handle());
#endif
    if (!temp.rename(target)) // fails when target exists: never overwrite
        throw EFilmDBError(kCannotCopyTemplate);
    temp.setAutoRemove(false);
}

void setJournalModeWal(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next())
        throw EFilmDBError(QStringLiteral("Film database error: %1").arg(query.lastError().text()));
    // SQLite answers with the mode it kept (e.g. "delete" where the file
    // system cannot share memory): a library that would lock its own window out.
    const QString mode = query.value(0).toString();
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw EFilmDBError(QStringLiteral("Film database error: write-ahead journal not available (journal mode %1).")
                               .arg(mode));
}

} // namespace

QSqlDatabase openFilmDatabase(const QString &path, const QString &connectionName)
{
    if (QSqlDatabase::contains(connectionName))
        throw EFilmDBError(QStringLiteral("Film database connection \"%1\" is already open.").arg(connectionName));
    // SQLite would create a missing file; a missing library is an error here.
    if (!QFileInfo(path).isFile())
        throw EFilmDBError(QStringLiteral("Film database not found: %1").arg(QDir::toNativeSeparators(path)));

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    // A worker thread's connection may meet the other's write lock; wait for it.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    try {
        if (!db.open())
            throw EFilmDBError(QStringLiteral("Cannot open the film database: %1").arg(db.lastError().text()));
        // synchronous=FULL: a power loss during a write must not corrupt the library.
        exec(db, QStringLiteral("PRAGMA locking_mode=NORMAL"));
        exec(db, QStringLiteral("PRAGMA foreign_keys=ON"));
        exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
        // WAL: the grids read lazily and keep a statement open; under a rollback
        // journal that read lock makes another connection's COMMIT (the import
        // task, halvex-cli) fail with "database is locked". In WAL readers never
        // block the writer.
        setJournalModeWal(db);
        exec(db, QStringLiteral("PRAGMA cache_size=10000"));
        // Reading the schema is what rejects a file that is not a database.
        exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (...) {
        dropConnection(db);
        throw;
    }
    return db;
}

QSqlDatabase openFilmDatabaseForThread(const QSqlDatabase &main, const QString &connectionName)
{
    return openFilmDatabase(main.databaseName(), connectionName);
}

QString UpgradeCopyName(const QDateTime &When)
{
    return QStringLiteral("filmdata before upgrade %1.db").arg(When.toString(QStringLiteral("yyyy-MM-dd HHmmss")));
}

QString UpgradeCopyText(const QString &Path)
{
    return QStringLiteral("The film library was upgraded to this version of Halvex. The library as it was before "
                          "is kept in \"%1\".")
        .arg(QDir::toNativeSeparators(Path));
}

QSqlDatabase openUserFilmDatabase(const QString &connectionName, QString *UpgradeCopy)
{
    const QString folder = userDataDir();
    if (!QDir().mkpath(folder))
        throw EFilmDBError(kCannotCopyTemplate);
    const QString dbPath = QDir(folder).filePath(QLatin1String(kFilmDbFileName));
    // A library made from the template just now holds nothing to keep.
    const bool existed = QFileInfo::exists(dbPath);
    if (!existed)
        copyTemplate(resourceDir() + QLatin1String(kFilmDbTemplateRelPath), dbPath);

    QSqlDatabase db = openFilmDatabase(dbPath, connectionName);
    try {
        const QString copy = existed ? QDir(folder).filePath(UpgradeCopyName(QDateTime::currentDateTime())) : QString();
        if (TDBUpdater(db).UpdateDB(copy) && UpgradeCopy)
            *UpgradeCopy = copy;
    } catch (const EHalvexError &e) {
        dropConnection(db);
        throw EFilmDBError(e.message());
    } catch (...) {
        dropConnection(db);
        throw;
    }
    return db;
}

QString uniqueConnectionName(const QString &prefix)
{
    static std::atomic<int> counter{0};
    return prefix + QLatin1Char('_') + QString::number(++counter);
}

} // namespace halvex

TScopedDbConnection::TScopedDbConnection(QSqlDatabase db)
    : FName(db.connectionName()), FDb(std::move(db))
{
}

TScopedDbConnection::~TScopedDbConnection()
{
    if (FName.isEmpty())
        return;
    FDb.close();
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FName);
}
