#pragma once

#include <QStringList>

#include <string>

// Each command takes its own arguments (after the command name) and returns
// the process exit code (cli_exit_codes.h).
int RunDetectCommand(const QStringList &Args);
int RunDownloadCommand(const QStringList &Args);
int RunImportCommand(const QStringList &Args);
int RunFilmsCommand(const QStringList &Args);
int RunFilmCommand(const QStringList &Args);
int RunNewRollCommand(const QStringList &Args);
int RunFrameCommand(const QStringList &Args);
int RunEmbedCommand(const QStringList &Args);
int RunGeotagCommand(const QStringList &Args);
int RunContactSheetCommand(const QStringList &Args);
int RunExportCommand(const QStringList &Args);
int RunConvertCommand(const QStringList &Args);

// The line of film Id of the library file LibraryPath exactly as films shows
// it, read through Qt's driver; false with the user's error text.
bool ReadFilmLineOf(const char *LibraryPath, long long Id, std::string &LineOrError);
// Closes what ReadFilmLineOf opened.
void EndFilmLineReading();
