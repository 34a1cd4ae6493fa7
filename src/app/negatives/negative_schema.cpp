#include "app/negatives/negative_schema.h"

#include "app/library/film_database.h"
#include "common/film_db_query.h"

namespace halvex {

void EnsureNegativeSettingsTable(const QSqlDatabase &DB)
{
    QSqlQuery query(DB);
    // settings: the user's choices (JSON); roll_base and roll_balance: what
    // the last analysis found for the whole roll (JSON), so every later
    // conversion and preview of the roll starts from the same base.
    ExecSqlOrRaise<EDBUpdater>(query, QStringLiteral(
        "CREATE TABLE IF NOT EXISTS negative_settings ("
        "film_id INTEGER PRIMARY KEY REFERENCES films(id) ON DELETE CASCADE, "
        "settings TEXT NOT NULL, "
        "roll_base TEXT, "
        "roll_balance TEXT, "
        "converted_date DATETIME)"));
}

} // namespace halvex
