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

// Folder of the read-only resources ("Database", "legal.txt"): beside the
// running executable, or $HALVEX_RESOURCE_DIR when set.
QString resourceDir();

} // namespace halvex
