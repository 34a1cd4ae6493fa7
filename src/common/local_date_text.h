#pragma once

// Plain C++ (no Qt): halvex-cli films links it without Qt.
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace halvex {

// Stored date-time texts as local "yyyy-MM-dd HH:mm:ss", row after row: the
// same text as dbTextToDateTime(Text).toString("yyyy-MM-dd HH:mm:ss"), or the
// stored text itself when that date-time is invalid (a time inside a
// daylight-saving gap). Asking the system's zone for every row costs more
// than the rest of a listing, so the zone's offset changes are found once per
// year met, and only texts on the days around a change are looked up. Texts
// written with a zone, outside 1971-2036 or in any other form are declined:
// only the full conversion can tell for them.
class TLocalDateText {
public:
    TLocalDateText();
    // Appends the shown text to Out and returns true, or returns false and
    // leaves Out alone when the text needs the full conversion.
    bool Append(std::string_view Text, std::string &Out);

private:
    // True when Julian day Day may be touched by a change of the local offset.
    bool NearTransition(long Day, int Year);

    std::unordered_map<int, std::set<long>> FTransitionDays; // per year: Julian days around changes
};

} // namespace halvex
