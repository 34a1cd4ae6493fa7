#pragma once

#include <QDateTime>

namespace halvex {

// Date-times kept as floating day counts since 1899-12-30 00:00 (local time),
// with the time of day as the fraction. The settings file stores date edits and
// `last_update_check_date` this way.
double toDelphiDateTime(const QDateTime &dt);
QDateTime fromDelphiDateTime(double days);

} // namespace halvex
