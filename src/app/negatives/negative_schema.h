#pragma once

#include <QSqlDatabase>

namespace halvex {

// The upgrade step that adds a roll's negative-conversion settings:
// table negative_settings, one row per film. Run inside the updater's
// transaction; raises EDBUpdater with SQLite's text.
void EnsureNegativeSettingsTable(const QSqlDatabase &DB);

} // namespace halvex
