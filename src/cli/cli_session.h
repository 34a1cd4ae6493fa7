#pragma once

#include "app/adapter_port.h"
#include "app/metadata/default_rights.h"
#include "cameras/camera_class_list.h"
#include "cli/cli_prompts.h"
#include "images/image_roll_files.h"

#include <QCommandLineParser>
#include <QSqlDatabase>
#include <QTextStream>
#include <memory>
#include <optional>

class TScopedDbConnection;
class TAppSettings;

// What every command shares: output streams, the driver registry, the
// prompts, the adapter port and, on demand, the per-user film library.
class TCliSession {
public:
    TCliSession();
    ~TCliSession();

    // Options every camera command takes: --port DEVICE and --verbose.
    static void AddPortOptions(QCommandLineParser &Parser);
    // Applies them: --port overrides the adapter port for this run, the
    // settings' adapter_port is used otherwise.
    void ApplyPortOptions(const QCommandLineParser &Parser);
    // Parses Args (the command's own, without program and command names)
    // and answers --help. Returns the exit code when the command ends here
    // (help printed, or a bad option named), nothing when it goes on.
    std::optional<int> ParseOrHelp(QCommandLineParser &Parser, const QStringList &Args);
    // The first positional argument as a film id: a positive whole number.
    static std::optional<qint64> FilmIdArgument(const QStringList &Positional);

    // Opens the per-user film library (creating it from the template when
    // missing). Raises EFilmDBError.
    QSqlDatabase FilmDB();

    // The user's default rights, written into every stored film as after
    // any import.
    TDefaultRights DefaultRights();

    // The enable_image_backup_on_sync preference (on unless the user turned it off).
    bool BackupImagesOnEmbed();
    // The embed_film_stock_keyword preference (on unless the user turned it off).
    bool StockKeywordOnEmbed();
    halvex::TSidecarNaming SidecarNamingOnEmbed();

    QTextStream Out{stdout};
    QTextStream Err{stderr};
    TCameraClassList Classes;
    TCliPrompts Prompts;
    TAdapterPort Port;
    bool Verbose = false;

private:
    // The user's settings, read only; loaded when the file exists.
    TAppSettings &Settings();

    std::unique_ptr<TScopedDbConnection> FFilmDB;
    std::unique_ptr<TAppSettings> FSettings;
};
