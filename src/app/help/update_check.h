#pragma once

#include "common/app_version.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class TAppSettings;
class TUserPrompts;

// What the update file names: its text, and the build after the last ".".
struct TLatestVersion {
    QString Version;
    int BuildNumber = 0;
};

// The update file's text with characters below 33 (blanks, line ends)
// trimmed from both ends. It must then be one well-formed version line: four
// numbers of up to nine digits separated by dots, as "1.4.0.212"; the build
// is the last of them. False for anything else.
bool ParseLatestVersion(const QString &Body, TLatestVersion &Latest);

// The update file: $HALVEX_UPDATE_URL when set, otherwise the built-in address.
QUrl UpdateFileUrl();
// What "Download Now" opens: the installer beside the update file on
// Windows, the download page elsewhere (there is no installer to run).
QUrl UpdateDownloadUrl();

// Settings keys of the update check, and how often the automatic one runs.
inline constexpr double kAutomaticUpdateCheckIntervalDays = 7.0;
inline constexpr const char *kLastUpdateCheckDateKey = "last_update_check_date";
inline constexpr const char *kDisableAutoUpdateCheckKey = "disable_auto_update_check";

// The automatic check runs when it is enabled and the last reached server is
// more than a week before Now (day counts of the settings store).
bool IsAutomaticUpdateCheckEnabled(const TAppSettings &Settings);
bool IsAutomaticUpdateCheckDue(const TAppSettings &Settings, double Now);

// One GET of the update file, asynchronous. Only a 2xx answer counts (an
// error page or a portal's page would otherwise read as a version); the body
// is capped and the whole transfer has a time limit. Finished comes exactly
// once per request, on the thread that owns the client.
class TUpdateClient : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxBodyBytes = 1024;
    static constexpr int kDefaultTimeLimitMsec = 15000;

    explicit TUpdateClient(QObject *Parent = nullptr);
    ~TUpdateClient() override;

    void SetUrl(const QUrl &Url) { FUrl = Url; }
    QUrl Url() const { return FUrl; }
    void SetTimeLimitMsec(int Msec) { FTimeLimitMsec = Msec; }
    bool IsBusy() const { return FReply != nullptr; }

    // Starts the request; false (and no signal) while one is running.
    bool GetLatestVersionNumber();

signals:
    void Finished(bool Ok, const TLatestVersion &Latest);

private:
    void ReadBody();
    void ReplyFinished();
    void Finish(bool Ok, const TLatestVersion &Latest = {});

    QNetworkAccessManager *FNetwork;
    QNetworkReply *FReply = nullptr;
    QUrl FUrl;
    QByteArray FBody;
    QTimer FTimeLimit;
    int FTimeLimitMsec = kDefaultTimeLimitMsec;
};

// The check and its talk with the user, run on the UI thread without
// blocking it. Lives as a child of the window that lends the settings and
// prompts, so a reply after the window is gone reaches nobody.
class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    using TPromptsGetter = std::function<TUserPrompts &()>;
    using TUrlOpener = std::function<void(const QUrl &)>;

    // Own is the running program's version: its build is compared, and the
    // download question names it beside the published one.
    TUpdateCheck(TAppSettings &Settings, TPromptsGetter Prompts, TUrlOpener OpenUrl, const TAppVersion &Own,
                 QObject *Parent);

    TUpdateClient &Client() { return *FClient; }
    bool IsRunning() const { return FClient->IsBusy(); }

    // Starts a check; a request while one runs is ignored (false). The
    // automatic check is silent unless a newer build exists, and only it
    // offers "Do not show again".
    bool CheckForUpdates(bool Automatic);

signals:
    // After the check and its dialogs are over.
    void Finished();

private:
    void ClientFinished(bool Ok, const TLatestVersion &Latest);

    TAppSettings &FSettings;
    TPromptsGetter FPrompts;
    TUrlOpener FOpenUrl;
    TAppVersion FOwn;
    bool FAutomatic = false;
    TUpdateClient *FClient;
};
