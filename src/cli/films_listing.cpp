/*
 * Streams the film list from SQLite straight to a file descriptor as tab-separated lines, one per
 * film in id order, without Qt. WriteFilmList steps one prepared statement, formats each row
 * through the Append helpers into TLineWriter's line and commits it to a buffer written out with
 * write(2). A row the helpers cannot render as Qt's driver would show it is rebuilt whole by the
 * ReadLine callback. An error before any row is read gives NotStarted; any later error gives
 * Failed.
 */
#include "cli/films_listing.h"

#include "common/local_date_text.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace halvex {

namespace {

// Commit writes once the buffer reaches this size; the 4096 bytes reserved beyond it leave room
// for the line that crosses the mark.
constexpr size_t kBufferSize = 64 * 1024;

// Qt's SQLite driver words its errors so: SQLite's message, then its own.
std::string DriverError(sqlite3 *Db, const char *What)
{
    return std::string(sqlite3_errmsg(Db)) + ' ' + What;
}

// Strict UTF-8: what Qt's driver reads back unchanged (no overlong forms,
// surrogates or code points past U+10FFFF).
bool IsUtf8(const unsigned char *Text, int Size)
{
    // The lead byte gives the number of continuation bytes and the smallest code point allowed.
    // For C3 A9, code becomes (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80 and passes; C0 80
    // decodes to 0 and is refused as overlong.
    for (int i = 0; i < Size;) {
        const unsigned char c = Text[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned int code = 0;
        unsigned int least = 0;
        if ((c & 0xE0) == 0xC0) {
            more = 1, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, code = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, code = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // The last continuation byte sits at i + more, so that index must be below Size; a
        // sequence cut off by the end of the text fails.
        if (i + more >= Size)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((Text[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (Text[i + k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

class TLineWriter {
public:
    explicit TLineWriter(int Fd) : FFd(Fd) { FBuffer.reserve(kBufferSize + 4096); }

    std::string &Line() { return FLine; }

    // Adds the line built in Line(); false with errno on a failed write.
    bool Commit()
    {
        FBuffer += FLine;
        // Nothing is written until the buffer holds kBufferSize bytes, so a short listing reaches
        // the descriptor only in the final Flush.
        return FBuffer.size() < kBufferSize || Flush();
    }

    bool Flush()
    {
        size_t done = 0;
        // write may take only part of the buffer, so the loop resumes at done. EINTR is retried,
        // and a result of -1 or 0 returns false with the buffer kept.
        while (done < FBuffer.size()) {
            const ssize_t n = ::write(FFd, FBuffer.data() + done, FBuffer.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        FBuffer.clear();
        return true;
    }

private:
    int FFd;
    std::string FBuffer;
    std::string FLine;
};

// Each returns false when the field's value is not one it can write as Qt's
// driver would show it.
bool AppendText(sqlite3_stmt *Row, int Column, std::string &Out)
{
    // NULL becomes an empty field and an integer its decimal form; real and blob values fall to
    // default and send the row to the reader.
    switch (sqlite3_column_type(Row, Column)) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        Out += std::to_string(sqlite3_column_int64(Row, Column));
        return true;
    case SQLITE_TEXT: {
        const unsigned char *text = sqlite3_column_text(Row, Column);
        const int size = sqlite3_column_bytes(Row, Column);
        if (!IsUtf8(text, size))
            return false;
        Out.append(reinterpret_cast<const char *>(text), size_t(size));
        return true;
    }
    default:
        return false;
    }
}

bool AppendCount(sqlite3_stmt *Row, int Column, std::string &Out)
{
    switch (sqlite3_column_type(Row, Column)) {
    case SQLITE_NULL:
        Out += '0';
        return true;
    case SQLITE_INTEGER: {
        const sqlite3_int64 value = sqlite3_column_int64(Row, Column);
        // The count must fit a 32-bit int; 3000000000 returns false and the whole row goes to the
        // reader instead.
        if (value < -2147483647 - 1 || value > 2147483647)
            return false;
        Out += std::to_string(value);
        return true;
    }
    default:
        return false;
    }
}

bool AppendDate(sqlite3_stmt *Row, int Column, TLocalDateText &Dates, std::string &Out)
{
    switch (sqlite3_column_type(Row, Column)) {
    case SQLITE_NULL:
        return true;
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(Row, Column));
        // TLocalDateText turns the stored text into the shown date and may itself refuse it, which
        // also sends the row to the reader.
        return Dates.Append(std::string_view(text, size_t(sqlite3_column_bytes(Row, Column))), Out);
    }
    default:
        return false;
    }
}

bool AppendLine(sqlite3_stmt *Row, TLocalDateText &Dates, std::string &Out)
{
    // The id must be a stored integer. The fields then follow kFilmListColumns' order with a tab
    // between each pair, and a false return leaves a partial line that the caller clears.
    if (sqlite3_column_type(Row, 0) != SQLITE_INTEGER)
        return false;
    Out += std::to_string(sqlite3_column_int64(Row, 0));
    Out += '\t';
    if (!AppendText(Row, 1, Out))
        return false;
    Out += '\t';
    if (!AppendText(Row, 2, Out))
        return false;
    Out += '\t';
    if (!AppendCount(Row, 3, Out))
        return false;
    Out += '\t';
    if (!AppendDate(Row, 4, Dates, Out))
        return false;
    Out += '\t';
    if (!AppendDate(Row, 5, Dates, Out))
        return false;
    Out += '\t';
    if (!AppendText(Row, 6, Out))
        return false;
    Out += '\n';
    return true;
}

struct TStatementFinalizer {
    void operator()(sqlite3_stmt *Statement) const { sqlite3_finalize(Statement); }
};

} // namespace

TFilmListResult WriteFilmList(sqlite3 *Db, int Fd, const TFilmLineReader &ReadLine, std::string &Error)
{
    const std::string sql = std::string("SELECT ") + kFilmListColumns + " FROM films ORDER BY id";
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        Error = DriverError(Db, "Unable to execute statement");
        // sqlite3_finalize on a null pointer does nothing, so this covers prepare leaving raw
        // either null or set.
        sqlite3_finalize(raw);
        return TFilmListResult::NotStarted;
    }
    const std::unique_ptr<sqlite3_stmt, TStatementFinalizer> statement(raw);
    TLocalDateText dates;
    TLineWriter out(Fd);
    for (bool first = true;; first = false) {
        const int step = sqlite3_step(raw);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW) {
            Error = DriverError(Db, "Unable to fetch row");
            // A failure on the first step has written nothing, so it reports NotStarted. Later
            // failures flush the lines already formatted and report Failed.
            if (first)
                return TFilmListResult::NotStarted;
            out.Flush();
            return TFilmListResult::Failed;
        }
        std::string &line = out.Line();
        line.clear();
        if (!AppendLine(raw, dates, line)) {
            line.clear();
            // The fallback replaces the whole line, id included, so ReadLine's line must carry its
            // own line break. When ReadLine returns false, the same string holds the error text.
            if (!ReadLine(sqlite3_column_int64(raw, 0), line)) {
                Error = line;
                out.Flush();
                return TFilmListResult::Failed;
            }
        }
        if (!out.Commit()) {
            Error = std::strerror(errno);
            return TFilmListResult::Failed;
        }
    }
    if (!out.Flush()) {
        Error = std::strerror(errno);
        return TFilmListResult::Failed;
    }
    return TFilmListResult::Done;
}

} // namespace halvex
