#pragma once

#include "cameras/adapter_port.h"
#include "cameras/camera_class_list.h"
#include "cli/cli_prompts.h"

#include <QCommandLineParser>
#include <QSqlDatabase>
#include <QTextStream>
#include <memory>

class TScopedDbConnection;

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
    // Parses Args (the command's own, without program and command names);
    // prints the error and returns false for bad options.
    bool Parse(QCommandLineParser &Parser, const QStringList &Args);

    // Opens the per-user film library (creating it from the template when
    // missing). Raises EFilmDBError.
    QSqlDatabase FilmDB();

    QTextStream Out{stdout};
    QTextStream Err{stderr};
    TCameraClassList Classes;
    TCliPrompts Prompts;
    TAdapterPort Port;
    bool Verbose = false;

private:
    std::unique_ptr<TScopedDbConnection> FFilmDB;
};
