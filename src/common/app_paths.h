#pragma once

#include <QString>

namespace halvex {

// Name of the per-user folder and of the settings store's application.
inline constexpr const char *kAppFolderName = "Tessaro Halvex";

// The per-user folder: $HALVEX_DATA_DIR when set, otherwise the platform's
// application-data location plus "Tessaro Halvex". Not created here.
QString userDataDir();

// Parent folder in which the settings store creates its application folder;
// with HALVEX_DATA_DIR set, the per-user folder is exactly that variable.
QString userDataDirFor(const QString &appName);

// Where an install on a desktop puts the read-only resources, below the prefix.
inline constexpr const char *kInstalledResourceSubdir = "share/halvex";

// Folder of the read-only resources ("Database", "legal.txt"):
// $HALVEX_RESOURCE_DIR when set, otherwise resourceDirFor the running
// executable's folder.
QString resourceDir();
// exeDir when it holds "Database" (the build tree), else
// exeDir/../share/halvex when that does (an installed tree), else exeDir.
QString resourceDirFor(const QString &exeDir);

} // namespace halvex
