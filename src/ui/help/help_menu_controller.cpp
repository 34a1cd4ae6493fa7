/*
 * Wires the Help menu's actions to web pages, the legal file, the about window and the update
 * check. Every URL goes through OpenFileOrURL, including those opened by the about window's links
 * and by the update check. OpenFileOrURL calls the opener set at that moment: the desktop's
 * handler by default, or one installed later with SetUrlOpener, which then sees all of them.
 */
#include "ui/help/help_menu_controller.h"

#include "app/help/update_check.h"
#include "common/app_paths.h"
#include "common/app_version.h"
#include "halvex_version.h"
#include "ui/help/about_form.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QPointer>

THelpMenuController::THelpMenuController(const THelpMenuWidgets &Widgets, TAppSettings &Settings,
                                         std::function<TUserPrompts &()> Prompts,
                                         std::function<void(bool)> CheckForUpdates, QWidget *Window)
    : QObject(Window)
    , FWindow(Window)
    , FOpener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    // Parented to this controller, so Qt frees it along with the controller. The lambda reaches
    // FOpener through OpenFileOrURL when it is called, so it does not capture the opener as it is
    // now.
    FUpdateCheck = new TUpdateCheck(
        Settings, std::move(Prompts), [this](const QUrl &url) { OpenFileOrURL(url); },
        TAppVersion::Current(), this);

    // Enables each page action and binds it to its URL, which the connection captures by value.
    auto page = [this](QAction *action, const QUrl &url) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [this, url] { OpenFileOrURL(url); });
    };
    page(Widgets.actWatchVideoTutorials, QUrl(QString::fromLatin1(halvex::kTutorialsUrl)));
    // This action and the next both open the website's root, because Path defaults to empty.
    page(Widgets.actGetMoreInformation, WebsiteUrl());
    page(Widgets.actBuyAdapter, WebsiteUrl());
    page(Widgets.actTroubleshooting, WebsiteUrl(QStringLiteral("/support")));
    page(Widgets.actSuggestImprovement, WebsiteUrl(QStringLiteral("/suggestions")));

    Widgets.actLegalInformation->setEnabled(true);
    // The file URL is built again at each trigger, so the resource directory is read then rather
    // than at construction.
    connect(Widgets.actLegalInformation, &QAction::triggered, this, [this] { OpenFileOrURL(LegalInformationUrl()); });

    Widgets.actCheckForUpdates->setEnabled(true);
    connect(Widgets.actCheckForUpdates, &QAction::triggered, this,
            [CheckForUpdates = std::move(CheckForUpdates)] { CheckForUpdates(false); });

    Widgets.actAbout->setEnabled(true);
    connect(Widgets.actAbout, &QAction::triggered, this, &THelpMenuController::ShowAbout);
}

void THelpMenuController::OpenFileOrURL(const QUrl &Url)
{
    // With an empty opener, every open does nothing.
    if (FOpener)
        FOpener(Url);
}

void THelpMenuController::ShowAbout()
{
    QPointer<TAboutForm> about = new TAboutForm(
        TAppVersion::Current(), [this](const QUrl &url) { OpenFileOrURL(url); }, FWindow);
    about->exec();
    delete about; // gone already when the window went during the dialog
}

QUrl THelpMenuController::WebsiteUrl(const QString &Path)
{
    // Plain concatenation, so Path supplies its own leading slash: "/support" is appended directly
    // after the base.
    return QUrl(QString::fromLatin1(halvex::kWebsiteUrl) + Path);
}

QUrl THelpMenuController::LegalInformationUrl()
{
    // A missing file is handed over all the same; the desktop says what it says.
    return QUrl::fromLocalFile(QDir(halvex::resourceDir()).filePath(QStringLiteral("legal.txt")));
}
