/*
 * Entry point of the Qt side of halvex-cli, exported as C functions for the launcher.
 * halvex_cli_main renames argv[0] and creates a QGuiApplication for contact-sheet or a
 * QCoreApplication otherwise. It answers version and help itself and hands the arguments after the
 * command name to the matching Run*Command, whose result is the exit code. halvex_cli_film_line
 * lets the launcher ask for single film lines through ReadFilmLineOf, returned as malloc'd C
 * strings, and halvex_cli_film_lines_end ends that reading.
 */
#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "common/app_version.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstring>
#include <memory>

namespace {

// The same text serves help on standard output and usage errors on standard error, so the stream
// is passed in.
void printUsage(QTextStream &out)
{
    out << "Usage: halvex-cli <command> [options]\n"
           "\n"
           "Commands:\n"
           "  detect [--port DEVICE]                      name the connected camera\n"
           "  download [--port DEVICE] [--replace] [--delete]\n"
           "                                              store the camera's films in the library\n"
           "  import PATH... [--replace]                  import data files and folders of them\n"
           "  films [--header]                            list the films of the library\n"
           "  film FILM_ID [--set KEY=VALUE]...           show or change a film's stock, EI, process, lab...\n"
           "  new-roll --camera \"MAKER MODEL\" [--lens L] [--stock S] [--speed ISO] [--ei ISO]\n"
           "           [--frames N] [--date DATE]         add a hand-logged roll; prints its film id\n"
           "  frame FILM_ID N [--set KEY=VALUE]...        show or change a frame's shutter, aperture, lens...\n"
           "  embed FILM_ID [--folder DIR] [--no-backup]  write a film's data into its scans\n"
           "  geotag FILM_ID FILE.gpx... [--tz ZONE] [--offset SECONDS] [--max-gap SECONDS]\n"
           "         [--replace] [--dry-run]             frame positions from GPX track logs\n"
           "  contact-sheet FILM_ID OUT.pdf [--paper a4|letter] [--columns N] [--sleeve]\n"
           "                                              a film's contact sheet or sleeve index as PDF\n"
           "  export FILM_ID [FILE] [--format csv|tsv]    a film and its frames as a table (standard output\n"
           "                                              without FILE)\n"
           "  convert FILM_ID [--folder DIR] [--out DIR] [--format tiff|jpeg]\n"
           "          [--space srgb|adobergb|prophoto|linear] [--bw] [--base FRAME:X,Y,W,H]\n"
           "          [--neutral FRAME:X,Y,W,H]... [--exposure FRAME=EV]... [--overwrite] [--switch]\n"
           "                                              a roll's negatives as positives\n"
           "  version                                     print the program version\n"
           "  help                                        print this text\n"
           "\n"
           "Run 'halvex-cli <command> --help' for a command's options.\n";
}

// Drawing a PDF needs fonts, which need the GUI application object; a
// command-line run has no screen, so it draws off-screen.
std::unique_ptr<QCoreApplication> MakeApplication(int &argc, char *argv[])
{
    // argv[1] is checked before Qt sees the arguments, because the application type must be chosen
    // first; only contact-sheet gets a GUI application.
    if (argc > 1 && std::strcmp(argv[1], "contact-sheet") == 0) {
        // The offscreen platform is set only when QT_QPA_PLATFORM is empty, so a platform the user
        // chose is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

// The program's name in every command's usage line (Qt's help takes it from
// the first argument), not the path it was started by.
char kProgramName[] = "halvex-cli";

} // namespace

// halvex-cli itself is a small program without Qt (cli_launcher.cpp): it
// lists films on its own and loads this module for every other command.
extern "C" __attribute__((visibility("default"))) int halvex_cli_main(int argc, char *argv[])
{
    // argv[0] is replaced before the application object takes the arguments, so every parser's
    // help prints this name; when argc is 0, argv is left alone.
    if (argc > 0)
        argv[0] = kProgramName;
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
    QTextStream out(stdout);
    // mid(1) drops the program name. args.value(0) is empty when no command was given, which the
    // empty check below catches.
    const QStringList args = app->arguments().mid(1);
    const QString command = args.value(0);
    const QStringList rest = args.mid(1);
    // Version and help are answered without a parser. Help goes to standard output with kExitOk,
    // while a run with no command prints the same text to standard error with kExitUsage.
    if (command == QLatin1String("version") || command == QLatin1String("--version")) {
        out << "Halvex " << TAppVersion::Current().VersionText() << "\n";
        return kExitOk;
    }
    if (command.isEmpty()) {
        QTextStream err(stderr);
        printUsage(err);
        return kExitUsage;
    }
    if (command == QLatin1String("help") || command == QLatin1String("--help")) {
        printUsage(out);
        return kExitOk;
    }
    // Commands match exactly and case-sensitively, so "film" and "films" reach different handlers;
    // each Run function parses its own options from rest.
    if (command == QLatin1String("detect"))
        return RunDetectCommand(rest);
    if (command == QLatin1String("download"))
        return RunDownloadCommand(rest);
    if (command == QLatin1String("import"))
        return RunImportCommand(rest);
    if (command == QLatin1String("films"))
        return RunFilmsCommand(rest);
    if (command == QLatin1String("film"))
        return RunFilmCommand(rest);
    if (command == QLatin1String("new-roll"))
        return RunNewRollCommand(rest);
    if (command == QLatin1String("frame"))
        return RunFrameCommand(rest);
    if (command == QLatin1String("embed"))
        return RunEmbedCommand(rest);
    if (command == QLatin1String("geotag"))
        return RunGeotagCommand(rest);
    if (command == QLatin1String("contact-sheet"))
        return RunContactSheetCommand(rest);
    if (command == QLatin1String("export"))
        return RunExportCommand(rest);
    if (command == QLatin1String("convert"))
        return RunConvertCommand(rest);
    // An unknown command gets the full usage after its error line, both on standard error.
    QTextStream err(stderr);
    err << "halvex-cli: unknown command '" << command << "'\n";
    printUsage(err);
    return kExitUsage;
}

// A film's line for the launcher's listing, when a field needs Qt's reading.
// Text receives a malloc'd text (the line, or the error): the caller frees it
// and calls halvex_cli_film_lines_end after the last.
extern "C" __attribute__((visibility("default"))) int halvex_cli_film_line(const char *LibraryPath, long long Id,
                                                                           char **Text)
{
    std::string text;
    // ReadFilmLineOf fills text with either the line or the error text. strdup copies it into
    // malloc'd memory for the C caller, and the result maps true to 1.
    const bool ok = ReadFilmLineOf(LibraryPath, Id, text);
    *Text = strdup(text.c_str());
    return ok ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) void halvex_cli_film_lines_end()
{
    // Forwarded to EndFilmLineReading once the launcher has asked for its last line.
    EndFilmLineReading();
}
