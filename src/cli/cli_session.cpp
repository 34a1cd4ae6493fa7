/*
 * Implements the state shared by one command run: the parser helpers, the choice of adapter port,
 * settings loaded on first use and a film database connection opened on first use and kept for the
 * session's life. Settings are read-only and never saved back, and each preference call loads the
 * preferences from them again. The destructor flushes both streams, so buffered QTextStream output
 * reaches the terminal on every return.
 */
#include "cli/cli_session.h"

#include "app/app_settings.h"
#include "app/metadata/default_rights.h"
#include "app/preferences.h"
#include "app/library/film_database.h"
#include "cli/cli_exit_codes.h"
#include "common/app_paths.h"

#include <QFileInfo>

TCliSession::TCliSession() = default;

TCliSession::~TCliSession()
{
    Out.flush();
    Err.flush();
}

void TCliSession::AddPortOptions(QCommandLineParser &Parser)
{
    Parser.addOption({QStringLiteral("port"),
                      QStringLiteral("Adapter port to use instead of searching (a device, or sim:TAG for an emulated camera)."),
                      QStringLiteral("DEVICE")});
    Parser.addOption({QStringLiteral("verbose"), QStringLiteral("Print each driver tried.")});
}

std::optional<int> TCliSession::ParseOrHelp(QCommandLineParser &Parser, const QStringList &Args)
{
    Parser.addHelpOption();
    // The parser expects a program name first, so one is prepended. parse() is used rather than
    // process(), so a bad option returns kExitUsage to the caller instead of ending the process.
    if (!Parser.parse(QStringList{QStringLiteral("halvex-cli")} + Args)) {
        Err << "halvex-cli: " << Parser.errorText() << "\n";
        return kExitUsage;
    }
    if (Parser.isSet(QStringLiteral("help"))) {
        Out << Parser.helpText();
        return kExitOk;
    }
    return std::nullopt;
}

std::optional<qint64> TCliSession::FilmIdArgument(const QStringList &Positional)
{
    bool ok = false;
    // With no positional argument, value(0) is an empty string and toLongLong fails. "0", "-3" and
    // "12abc" are rejected as well.
    const qint64 id = Positional.value(0).toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

void TCliSession::ApplyPortOptions(const QCommandLineParser &Parser)
{
    Verbose = Parser.isSet(QStringLiteral("verbose"));
    if (Parser.isSet(QStringLiteral("port"))) {
        // --port is passed on through the environment variable that TAdapterPort names, so port
        // lookups later in this process use it. The settings file is then not read for the port at
        // all.
        qputenv(TAdapterPort::EnvironmentVariable(), Parser.value(QStringLiteral("port")).toUtf8());
        return;
    }
    // Only read the settings file when it is there: a command run must not
    // create the user's folder just to look for a setting.
    Port.SetConfiguredPort(Settings().ReadValue(QString::fromLatin1(TAdapterPort::SettingsKey()), QString()));
}

TAppSettings &TCliSession::Settings()
{
    if (!FSettings) {
        FSettings = std::make_unique<TAppSettings>();
        // Saving on destruction is turned off, so the session never writes the settings file back.
        FSettings->SetSaveOnDestroy(false);
        // Only read the settings file when it is there: a command run must
        // not create the user's folder just to look for a setting.
        const QString settingsFile = halvex::userDataDir() + QStringLiteral("/settings.txt");
        if (QFileInfo::exists(settingsFile))
            FSettings->SetAppName(QString::fromLatin1(halvex::kAppFolderName));
    }
    return *FSettings;
}

bool TCliSession::BackupImagesOnEmbed()
{
    return TPreferences::Load(Settings()).BackupImagesBeforeEmbedding;
}

bool TCliSession::StockKeywordOnEmbed()
{
    return TPreferences::Load(Settings()).EmbedFilmStockKeyword;
}

halvex::TSidecarNaming TCliSession::SidecarNamingOnEmbed()
{
    return TPreferences::Load(Settings()).RawSidecarNaming;
}

TDefaultRights TCliSession::DefaultRights()
{
    return TDefaultRights::FromSettings(Settings());
}

QSqlDatabase TCliSession::FilmDB()
{
    if (!FFilmDB) {
        QString upgradeCopy;
        FFilmDB = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("halvex_cli")), &upgradeCopy));
        if (!upgradeCopy.isEmpty())
            Err << halvex::UpgradeCopyText(upgradeCopy) << Qt::endl;
    }
    return FFilmDB->db();
}
