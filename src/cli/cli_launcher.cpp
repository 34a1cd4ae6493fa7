// halvex-cli's program. Listing the films is the one command scripts run over
// a large library, so it runs here without Qt, whose libraries alone take
// three times the memory of the whole listing. Every other command, and a listing
// this program cannot start on its own (no library yet, one to upgrade, an
// option given), runs in the commands module (main.cpp), loaded on demand.

#include "app/library/film_database.h"
#include "cli/cli_exit_codes.h"
#include "cli/films_listing.h"
#include "common/app_paths.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Environment(const char *Name)
{
    const char *value = std::getenv(Name);
    return value ? std::string(value) : std::string();
}

// The library file as halvex::userDataDir() finds it, or nothing when only
// Qt's rules can tell (a relative path, or one through "..").
std::optional<std::string> LibraryPath()
{
    std::string folder = Environment("HALVEX_DATA_DIR");
    if (folder.empty()) {
        std::string base = Environment("XDG_DATA_HOME");
        if (base.empty()) {
            const std::string home = Environment("HOME");
            if (home.empty())
                return std::nullopt;
            base = home + "/.local/share";
        }
        folder = base + '/' + halvex::kAppFolderName;
    }
    if (folder.front() != '/' || ("/" + folder + "/").find("/../") != std::string::npos)
        return std::nullopt;
    return folder + '/' + halvex::kFilmDbFileName;
}

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    const std::string program(path, size_t(n));
    return program.substr(0, program.rfind('/'));
}

// The commands module: beside this program in the build tree, in the
// library folder of an installed one.
void *CommandsModule()
{
    static void *module = nullptr;
    if (module)
        return module;
    const std::string folder = ProgramFolder();
    std::string error;
    for (const std::string &path : {folder + "/" HALVEX_CLI_MODULE, folder + "/" HALVEX_CLI_MODULE_INSTALLED}) {
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module)
            return module;
        error = dlerror();
    }
    std::fprintf(stderr, "halvex-cli: %s\n", error.c_str());
    std::exit(kExitError);
}

template <typename T> T CommandsFunction(const char *Name)
{
    void *function = dlsym(CommandsModule(), Name);
    if (!function) {
        std::fprintf(stderr, "halvex-cli: %s\n", dlerror());
        std::exit(kExitError);
    }
    return reinterpret_cast<T>(function);
}

struct TDatabaseCloser {
    void operator()(sqlite3 *Db) const { sqlite3_close(Db); }
};

// Lines read through the module's Qt side, for rows with an odd field; what
// it opened for them is closed before this program's end.
class TModuleLines {
public:
    TModuleLines() = default;
    TModuleLines(const TModuleLines &) = delete;
    TModuleLines &operator=(const TModuleLines &) = delete;
    ~TModuleLines()
    {
        if (FRead)
            CommandsFunction<void (*)()>("halvex_cli_film_lines_end")();
    }

    bool Read(const std::string &LibraryPath, long long Id, std::string &Line)
    {
        if (!FRead)
            FRead = CommandsFunction<int (*)(const char *, long long, char **)>("halvex_cli_film_line");
        char *text = nullptr;
        const bool ok = FRead(LibraryPath.c_str(), Id, &text) != 0;
        Line = text ? text : "";
        std::free(text);
        return ok;
    }

private:
    int (*FRead)(const char *, long long, char **) = nullptr;
};

// halvex-cli films on an existing, current library; nothing when the
// module must run it (nothing has been written then).
std::optional<int> ListFilms()
{
    const std::optional<std::string> path = LibraryPath();
    struct stat info {};
    if (!path || stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    sqlite3 *raw = nullptr;
    // One thread: no lock around every call for a column.
    const int opened = sqlite3_open_v2(path->c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::unique_ptr<sqlite3, TDatabaseCloser> db(raw);
    if (opened != SQLITE_OK)
        return std::nullopt;
    sqlite3_busy_timeout(raw, 10000); // as the library's own connections wait
    // The module turns an older library to write-ahead journaling.
    bool wal = false;
    sqlite3_stmt *mode = nullptr;
    if (sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK
        && sqlite3_step(mode) == SQLITE_ROW)
        wal = sqlite3_stricmp(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)), "wal") == 0;
    sqlite3_finalize(mode);
    if (!wal)
        return std::nullopt;
    std::string error;
    TModuleLines moduleLines;
    const halvex::TFilmListResult result = halvex::WriteFilmList(
        raw, STDOUT_FILENO, [&](long long Id, std::string &Line) { return moduleLines.Read(*path, Id, Line); }, error);
    switch (result) {
    case halvex::TFilmListResult::Done:
        return kExitOk;
    case halvex::TFilmListResult::NotStarted:
        return std::nullopt; // a column the upgrade adds, a locked or unreadable file
    case halvex::TFilmListResult::Failed:
        break;
    }
    std::fprintf(stderr, "Error: %s\n", error.c_str());
    return kExitError;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "films") == 0)
        if (const std::optional<int> done = ListFilms())
            return *done;
    using TMain = int (*)(int, char **);
    return CommandsFunction<TMain>("halvex_cli_main")(argc, argv);
}
