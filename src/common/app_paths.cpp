#include "common/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace halvex {

QString userDataDirFor(const QString &appName)
{
    const QString override = qEnvironmentVariable("HALVEX_DATA_DIR");
    if (!override.isEmpty())
        return QDir::cleanPath(override);
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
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
    return QCoreApplication::applicationDirPath();
}

} // namespace halvex
