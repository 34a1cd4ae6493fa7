#pragma once

// Plain C++ on SQLite's own interface (no Qt): halvex-cli lists films
// without loading Qt, and the Qt side of the program calls it with its own
// connection's handle.
#include <functional>
#include <string>

struct sqlite3;

namespace halvex {

// One line's fields, in output order: id, camera type tag, film number,
// frame count, download date, embedded date (empty when the film is not
// embedded), film stock (empty when unset).
inline constexpr const char *kFilmListColumns =
    "id, camera_type_tag, film_number, frame_count, download_date, sync_date, film_stock";

// The header line of `films --header`: the fields' names in the lines' order
// and separator.
inline constexpr const char *kFilmListHeader = "id\tcamera\tfilm_number\tframes\tdownloaded\tembedded\tfilm_stock\n";

// The whole line of film Id (with its line break) as Qt's driver reads and
// shows it, for a row with a field the stream does not write itself (a
// number stored in a text column, a text that is not UTF-8, a date near a
// daylight-saving change or written with a zone). False with the error text
// in LineOrError.
using TFilmLineReader = std::function<bool(long long Id, std::string &LineOrError)>;

enum class TFilmListResult {
    Done,
    NotStarted, // nothing written: the statement failed before its first row
    Failed,     // stopped after writing some lines
};

// Writes every film's line of Db, ordered by id, to the file descriptor Fd
// through a buffer. Error receives the user's text for NotStarted and Failed.
TFilmListResult WriteFilmList(sqlite3 *Db, int Fd, const TFilmLineReader &ReadLine, std::string &Error);

} // namespace halvex
