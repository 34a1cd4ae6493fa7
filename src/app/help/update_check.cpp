/*
 * Checks a remote text file for the latest published build and talks to the user about it.
 * TUpdateClient sends one GET and gathers at most kMaxBodyBytes + 1 body bytes as they arrive.
 * Finish ends the request and can be reached from a finished reply, an oversized body or the
 * single-shot time limit. It clears FReply, so only the first ending emits Finished. TUpdateCheck
 * starts the client, and on an answer it records the check date, compares build numbers and asks
 * about a download. A manual check also reports failure or being up to date; an automatic one
 * stays silent then.
 */
#include "app/help/update_check.h"

#include "app/app_settings.h"
#include "app/user_prompts.h"
#include "common/delphi_datetime.h"
#include "halvex_version.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// Read when no check date is stored, so the check is due for any Now more than seven days above
// it.
constexpr double kNeverChecked = 0.01;

const char *const kServerUnreachable =
    "Software update server could not be reached at the moment. Please try again later.";
const char *const kNewerVersion = "A newer version of Halvex software is available.\r\n\r\n"
                                  "Available: %1\r\nInstalled: %2\r\n\r\n"
                                  "Would you like to download it now?";
const char *const kUpToDate = "Your Halvex software is up to date.";

// The character set named by the answer's Content-Type, UTF-8 when none or unknown.
QString DecodeBody(const QByteArray &body, const QString &contentType)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Each charset= parameter replaces the decoder when its name is known. Content-Type
    // 'text/plain; charset="ISO-8859-1"' loses its quotes and gives a Latin-1 decoder.
    for (const QString &part : contentType.split(QLatin1Char(';'))) {
        const QString item = part.trimmed();
        if (!item.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
            continue;
        QString name = item.mid(8).trimmed();
        name.remove(QLatin1Char('"'));
        QStringDecoder named(name.toLatin1().constData());
        if (named.isValid())
            decoder = std::move(named);
    }
    return decoder.decode(body);
}

} // namespace

bool ParseLatestVersion(const QString &Body, TLatestVersion &Latest)
{
    Latest = {};
    qsizetype begin = 0;
    qsizetype end = Body.size();
    // Characters below 33 are spaces and control characters, including CR and LF.
    while (begin < end && Body.at(begin).unicode() < 33)
        ++begin;
    while (end > begin && Body.at(end - 1).unicode() < 33)
        --end;
    const QString line = Body.mid(begin, end - begin);
    // Anything else (a portal's page, binary garbage, a half-written file)
    // is a failed check, so it neither counts as checked nor offers a download.
    static const QRegularExpression wellFormed(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){3}$"));
    if (!wellFormed.match(line).hasMatch())
        return false;
    Latest.Version = line;
    Latest.BuildNumber = line.mid(line.lastIndexOf(QLatin1Char('.')) + 1).toInt();
    return true;
}

QUrl UpdateFileUrl()
{
    const QString override = qEnvironmentVariable("HALVEX_UPDATE_URL");
    return QUrl(override.isEmpty() ? QString::fromLatin1(halvex::kUpdateFileUrl) : override);
}

QUrl UpdateDownloadUrl()
{
#ifdef Q_OS_WIN
    // Resolving replaces the last path segment of the update file's address with the installer's
    // name.
    return UpdateFileUrl().resolved(QUrl(QStringLiteral("halvex_setup.exe")));
#else
    return QUrl(QString::fromLatin1(halvex::kDownloadPageUrl));
#endif
}

bool IsAutomaticUpdateCheckEnabled(const TAppSettings &Settings)
{
    return !Settings.ReadValue(QString::fromLatin1(kDisableAutoUpdateCheckKey), false);
}

bool IsAutomaticUpdateCheckDue(const TAppSettings &Settings, double Now)
{
    const double lastCheck = Settings.ReadValue(QString::fromLatin1(kLastUpdateCheckDateKey), kNeverChecked);
    // With a last check at 100.0, Now 107.5 is due (7.5 > 7), and Now 107.0 is not.
    return IsAutomaticUpdateCheckEnabled(Settings) && Now - lastCheck > kAutomaticUpdateCheckIntervalDays;
}

// ---- TUpdateClient -----------------------------------------------------------

TUpdateClient::TUpdateClient(QObject *Parent)
    : QObject(Parent)
    , FNetwork(new QNetworkAccessManager(this))
    , FUrl(UpdateFileUrl())
{
    FTimeLimit.setSingleShot(true);
    // An expired timer fails the request. If the reply already ended, Finish finds no reply and
    // does nothing.
    connect(&FTimeLimit, &QTimer::timeout, this, [this] { Finish(false); });
}

TUpdateClient::~TUpdateClient()
{
    if (FReply) {
        // Disconnected before abort, so the abort's finished signal cannot call back into an
        // object being destroyed.
        FReply->disconnect(this);
        FReply->abort();
    }
}

bool TUpdateClient::GetLatestVersionNumber()
{
    if (FReply)
        return false;
    FBody.clear();
    QNetworkRequest request(FUrl);
    // Always the network, so a cached copy of an old update file is not read.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    FReply = FNetwork->get(request);
    connect(FReply, &QNetworkReply::readyRead, this, &TUpdateClient::ReadBody);
    connect(FReply, &QNetworkReply::finished, this, &TUpdateClient::ReplyFinished);
    FTimeLimit.start(FTimeLimitMsec);
    return true;
}

void TUpdateClient::ReadBody()
{
    if (!FReply)
        return;
    // Reads no more than is left to reach kMaxBodyBytes + 1. With 1000 bytes held, at most 25 more
    // are read, and 1025 > 1024 ends the request.
    FBody += FReply->read(kMaxBodyBytes + 1 - FBody.size());
    if (FBody.size() > kMaxBodyBytes)
        Finish(false); // not an update file; do not take in more
}

void TUpdateClient::ReplyFinished()
{
    if (!FReply)
        return;
    // Takes in the last data before judging. ReadBody may finish on an oversized body and clear
    // FReply, hence the second check.
    ReadBody();
    if (!FReply)
        return;
    const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (FReply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        Finish(false);
        return;
    }
    TLatestVersion latest;
    const QString body = DecodeBody(FBody, FReply->header(QNetworkRequest::ContentTypeHeader).toString());
    const bool ok = ParseLatestVersion(body, latest);
    Finish(ok, latest);
}

void TUpdateClient::Finish(bool Ok, const TLatestVersion &Latest)
{
    // Taking and clearing FReply first makes Finish run once: every later call finds null and
    // returns.
    QNetworkReply *reply = std::exchange(FReply, nullptr);
    if (!reply)
        return;
    FTimeLimit.stop();
    // Disconnected before abort so the abort's signals do not re-enter ReplyFinished. deleteLater
    // is used because this may run inside the reply's own signal.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    FBody.clear();
    emit Finished(Ok, Latest);
}

// ---- TUpdateCheck ------------------------------------------------------------

TUpdateCheck::TUpdateCheck(TAppSettings &Settings, TPromptsGetter Prompts, TUrlOpener OpenUrl,
                           const TAppVersion &Own, QObject *Parent)
    : QObject(Parent)
    , FSettings(Settings)
    , FPrompts(std::move(Prompts))
    , FOpenUrl(std::move(OpenUrl))
    , FOwn(Own)
    , FClient(new TUpdateClient(this))
{
    connect(FClient, &TUpdateClient::Finished, this, &TUpdateCheck::ClientFinished);
}

bool TUpdateCheck::CheckForUpdates(bool Automatic)
{
    if (FClient->IsBusy())
        return false;
    // Kept for ClientFinished, which learns of the result only through the signal.
    FAutomatic = Automatic;
    return FClient->GetLatestVersionNumber();
}

void TUpdateCheck::ClientFinished(bool Ok, const TLatestVersion &Latest)
{
    // Taken into a local, so the rest uses the finished check's mode even if a new check starts
    // while a dialog is open.
    const bool automatic = FAutomatic;
    if (!Ok) {
        if (!automatic)
            FPrompts().ShowMessage(TUserPrompts::Kind::Information, QString::fromLatin1(kServerUnreachable));
        emit Finished();
        return;
    }
    // The date is written only when the server answered, so a failed automatic check stays due.
    FSettings.WriteValue(QString::fromLatin1(kLastUpdateCheckDateKey),
                         halvex::toDelphiDateTime(QDateTime::currentDateTime()));
    // Only build numbers are compared; an equal or older published build counts as up to date.
    if (FOwn.BuildNumber() < Latest.BuildNumber) {
        bool doNotShowAgain = false;
        // The dialog can outlive this object; the guarded pointer turns null if it is destroyed
        // meanwhile.
        QPointer<TUpdateCheck> self(this);
        const int answer = FPrompts().AskWithButtons(
            TUserPrompts::Kind::Information,
            QString::fromLatin1(kNewerVersion).arg(Latest.Version, FOwn.VersionText()),
            {QStringLiteral("Download Now"), QStringLiteral("Later")}, 0, automatic ? &doNotShowAgain : nullptr);
        if (!self)
            return; // the window went away while the dialog was open
        // Button 0 is "Download Now".
        if (answer == 0)
            FOpenUrl(UpdateDownloadUrl());
        if (automatic && doNotShowAgain)
            FSettings.WriteValue(QString::fromLatin1(kDisableAutoUpdateCheckKey), true);
    } else if (!automatic) {
        FPrompts().ShowMessage(TUserPrompts::Kind::Information, QString::fromLatin1(kUpToDate));
    }
    emit Finished();
}
