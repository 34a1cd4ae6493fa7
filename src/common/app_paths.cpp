/*
 * Finds the per-user data folder and the read-only resource folder. Each one comes from an
 * environment variable when that variable is set and non-empty; otherwise the data folder comes
 * from the platform location and the resource folder from the executable's folder. resourceDir
 * hands the search to resourceDirFor, which looks for "Database" beside the executable and then in
 * the installed share folder.
 */
#include "common/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace halvex {

QString userDataDirFor(const QString &appName)
{
    const QString override = qEnvironmentVariable("HALVEX_DATA_DIR");
    if (!override.isEmpty())
        return QDir::cleanPath(override);
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // cleanPath removes any doubled or trailing separator, so the result is the same whether or
    // not base ends in "/".
    return QDir::cleanPath(base + QLatin1Char('/') + appName);
}

QString userDataDir()
{
    return userDataDirFor(QString::fromLatin1(kAppFolderName));
}

QString resourceDir()
{
    const QString override = qEnvironmentVariable("HALVEX_RESOURCE_DIR");
    if (!override.isEmpty())
        return QDir::cleanPath(override);
    const QString exeDir = QCoreApplication::applicationDirPath();
    return resourceDirFor(exeDir);
}

QString resourceDirFor(const QString &exeDir)
{
    // The build tree (and a Windows install) keeps them beside the executable.
    if (QFileInfo::exists(exeDir + QStringLiteral("/Database")))
        return exeDir;
    // An install on a desktop: <prefix>/bin/halvex reads <prefix>/share/halvex.
    const QString shared = QDir::cleanPath(exeDir + QStringLiteral("/../") + QLatin1String(kInstalledResourceSubdir));
    if (QFileInfo::exists(shared + QStringLiteral("/Database")))
        return shared;
    // If neither folder holds "Database", the executable's folder is still returned, so a missing
    // resource only shows up when something opens it.
    return exeDir;
}

} // namespace halvex
