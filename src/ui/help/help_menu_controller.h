#pragma once

#include <QObject>
#include <QUrl>
#include <functional>

class QAction;
class QWidget;
class TAppSettings;
class TUpdateCheck;
class TUserPrompts;

// The "Help" menu's pages, the legal notice, the about window and the update
// check. "Show walkthrough" stays with the walkthrough.
struct THelpMenuWidgets {
    QAction *actWatchVideoTutorials = nullptr;
    QAction *actGetMoreInformation = nullptr;
    QAction *actBuyAdapter = nullptr;
    QAction *actTroubleshooting = nullptr;
    QAction *actSuggestImprovement = nullptr;
    QAction *actLegalInformation = nullptr;
    QAction *actCheckForUpdates = nullptr;
    QAction *actAbout = nullptr;
};

class THelpMenuController : public QObject {
    Q_OBJECT
public:
    using TUrlOpener = std::function<void(const QUrl &)>;

    // CheckForUpdates is what "Check for Updates" runs (the window's entry
    // point, so a test window can replace it). Settings and prompts are
    // borrowed from the window, which owns this controller.
    THelpMenuController(const THelpMenuWidgets &Widgets, TAppSettings &Settings,
                        std::function<TUserPrompts &()> Prompts, std::function<void(bool)> CheckForUpdates,
                        QWidget *Window);

    // Hands a page or file to the desktop; a failure is not reported.
    void OpenFileOrURL(const QUrl &Url);
    // Tests catch what would be opened.
    void SetUrlOpener(TUrlOpener Opener) { FOpener = std::move(Opener); }

    // The check behind "Check for Updates" and the automatic check.
    TUpdateCheck &UpdateCheck() { return *FUpdateCheck; }

    // A new about window, modal, freed when closed.
    void ShowAbout();

    static QUrl WebsiteUrl(const QString &Path = {});
    // "legal.txt" among the program's resources.
    static QUrl LegalInformationUrl();

private:
    QWidget *FWindow;
    TUrlOpener FOpener;
    TUpdateCheck *FUpdateCheck;
};
