#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QTimeZone>

namespace halvex {

// Stored date-time texts as local "yyyy-MM-dd HH:mm:ss", row after row: the
// same text as dbTextToDateTime(Text).toString("yyyy-MM-dd HH:mm:ss"), or the
// stored text itself when that date-time is invalid (a time inside a
// daylight-saving gap). Asking the system's zone for every row costs more
// than the rest of a listing, so the zone's transitions are read once per
// year met, and only texts on the days around a transition, or written with
// a zone, take the full conversion.
class TLocalDateText {
public:
    TLocalDateText();
    QString Format(const QString &Text);

private:
    // True when Julian day Day may be touched by a change of the zone's offset.
    bool NearTransition(qint64 Day, int Year);

    QTimeZone FZone;
    QHash<int, QSet<qint64>> FTransitionDays; // per year: Julian days around transitions
};

} // namespace halvex
