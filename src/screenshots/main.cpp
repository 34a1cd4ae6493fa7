// halvex-screenshots [OUTPUT_FOLDER]: pictures of the main window with a demo
// library, for documentation and for checking the look. Runs on the
// offscreen platform unless told otherwise, in a per-user folder of its own
// that is removed at the end; the user's library is never touched.
#include "app/library/sql_grid_model.h"
#include "app/user_prompts.h"
#include "cameras/camera_base.h"
#include "common/sql_text.h"
#include "screenshots/demo_library.h"
#include "common/app_version.h"
#include "ui/help/about_form.h"
#include "ui/shell/app_session.h"
#include "ui/app_style.h"
#include "ui/import/film_overwrite_prompt_form.h"
#include "ui/library/frame_grid_controller.h"
#include "ui/scans/frame_mismatch_form.h"
#include "ui/scans/image_roll_controller.h"
#include "ui/shell/main_window.h"
#include "ui/controls/grid_ex.h"
#include "ui/controls/scroll_list_box.h"
#include "ui/shell/settings_form.h"
#include "ui/import/camera_import_controller.h"
#include "ui/camera_setup/camera_setup_controller.h"
#include "ui/camera_setup/camera_setup_form.h"
#include "ui/scans/contact_sheet_controller.h"
#include "app/adapter_port.h"
#include "app/embedding/embed_run.h"
#include "app/embedding/embed_summary.h"
#include "ui/prompts/message_dialog_ex.h"
#include "ui/library/film_list_controller.h"
#include "ui/help/walkthrough.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

namespace {

// Every question takes its default; nothing is shown.
class TQuietPrompts : public TUserPrompts {
public:
    void ShowMessage(Kind, const QString &, const QString &) override {}
    bool AskYesNo(Kind, const QString &) override { return false; }
    int AskWithButtons(Kind, const QString &, const QStringList &, int defaultButton, bool *, int) override
    {
        return defaultButton;
    }
};

void Settle(int Msec)
{
    QDeadlineTimer deadline(Msec);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool Save(QWidget *Widget, const QString &Folder, const QString &Name)
{
    const QString path = QDir(Folder).filePath(Name);
    const bool saved = Widget->grab().save(path, "PNG");
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "Wrote" : "Cannot write", qPrintable(path));
    return saved;
}

bool WriteSettings(const QString &Folder)
{
    QDir().mkpath(Folder);
    QFile file(Folder + QStringLiteral("/settings.txt"));
    return file.open(QIODevice::WriteOnly)
        && file.write("skip_walkthrough=1\r\ndisable_auto_update_check=1\r\nauto_delete_film_data=never\r\n"
                      "skip_csm_walkthrough=1\r\nallow_camera_disconnection_prompt=0\r\nexif_author=Alex Morgan\r\n"
                      "exif_copyright=(c) Alex Morgan\r\n") > 0;
}

// A stored film as the duplicate search would report it.
TFilmInfo StoredFilm(const QSqlDatabase &DB)
{
    TFilmInfo info;
    QSqlQuery q(DB);
    if (q.exec(QStringLiteral("SELECT id, camera_name, camera_number, film_number, download_date, sync_date FROM "
                              "films WHERE sync_date IS NOT NULL ORDER BY id LIMIT 1"))
        && q.next()) {
        info.FilmID = q.value(0).toInt();
        info.CameraName = q.value(1).toString();
        info.CameraNumber = q.value(2).toString();
        info.FilmNumber = q.value(3).toString();
        info.DownloadDate = halvex::dbTextToDateTime(q.value(4).toString());
        info.SyncDate = halvex::dbTextToDateTime(q.value(5).toString());
    }
    return info;
}

// A folder of scan-like pictures (sky, hills, a sun that moves from frame to
// frame), one per included frame of the film shown.
bool WriteDemoScans(const QString &Folder, int Count)
{
    QDir().mkpath(Folder);
    for (int i = 0; i < Count; ++i) {
        QImage scan(1500, 1000, QImage::Format_RGB32);
        QPainter painter(&scan);
        QLinearGradient sky(0, 0, 0, 700);
        sky.setColorAt(0, QColor(40 + 5 * i, 90, 160));
        sky.setColorAt(1, QColor(235, 190 - 3 * i, 140));
        painter.fillRect(scan.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(255, 230, 170));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(200 + 80 * (i % 14), 520 - 25 * (i % 7)), 70, 70);
        QPainterPath hills;
        hills.moveTo(0, 1000);
        hills.lineTo(0, 700);
        hills.cubicTo(400, 560 + 10 * (i % 5), 900, 820, 1500, 640);
        hills.lineTo(1500, 1000);
        painter.setBrush(QColor(45, 70 + 4 * (i % 9), 50));
        painter.drawPath(hills);
        painter.end();
        if (!scan.save(QDir(Folder).filePath(QStringLiteral("SCAN%1.JPG").arg(i + 1, 2, 10, QLatin1Char('0'))),
                       "JPG", 85))
            return false;
    }
    return true;
}

int Run(const QString &OutputFolder, const QString &WorkFolder)
{
    ApplyHalvexStyle();
    if (!WriteSettings(qEnvironmentVariable("HALVEX_DATA_DIR"))) {
        std::fputs("Cannot write the demo settings.\n", stderr);
        return 1;
    }
    THalvexSession session;
    if (session.StartupFailed())
        return 1;
    THalvexMainForm *window = session.MainForm();
    window->SetPrompts(std::make_unique<TQuietPrompts>());
    window->CameraImport()->ImportRetryPauseMsec = 0;
    session.ShowMainWindow();
    Settle(300);
    // A first start: the empty film list says how films come in.
    bool ok = Save(window, OutputFolder, QStringLiteral("main_window_empty.png"));

    QString error;
    if (!BuildDemoLibrary(*window, WorkFolder + QStringLiteral("/cards"), error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    window->Films()->ResetFilmFilters();
    // The demo's first roll (the list shows the newest first).
    qint64 demoFilm = 0;
    {
        QSqlQuery first(window->dbConnFilmData);
        if (first.exec(QStringLiteral("SELECT min(id) FROM films")) && first.next())
            demoFilm = first.value(0).toLongLong();
    }
    window->Films()->SelectFilm(demoFilm);
    window->findChild<TGridEx *>(QStringLiteral("sgFrames"))->SelectRow(2);
    Settle(300);

    ok = Save(window, OutputFolder, QStringLiteral("main_window.png")) && ok;

    // The same film with its scans loaded: tiles beside the frames, the preview.
    const QString scans = WorkFolder + QStringLiteral("/scans");
    ok = WriteDemoScans(scans, int(window->Frames()->IncludedFrameIDs().size())) && ok;
    window->ImageRoll()->FolderChooser = [scans](const QString &) { return scans; };
    window->findChild<QAction *>(QStringLiteral("actLoadImages"))->trigger();
    window->ImageRoll()->FolderChooser = nullptr;
    Settle(2500);
    window->findChild<TGridEx *>(QStringLiteral("sgFrames"))->SelectRow(2);
    Settle(1500);
    ok = Save(window, OutputFolder, QStringLiteral("main_window_roll.png")) && ok;

    // The same roll's contact sheet through "Contact Sheet..."; the script
    // renders its first page to a picture.
    const QString sheet = QDir(OutputFolder).filePath(QStringLiteral("contact_sheet.pdf"));
    QFile::remove(sheet);
    window->ContactSheet()->RequestChooser = [sheet](const TContactSheetRequest &) {
        return std::optional(TContactSheetRequest{{}, sheet});
    };
    window->findChild<QAction *>(QStringLiteral("actContactSheet"))->trigger();
    const bool sheetWritten = QFile::exists(sheet);
    std::fprintf(sheetWritten ? stdout : stderr, "%s %s\n", sheetWritten ? "Wrote" : "Cannot write", qPrintable(sheet));
    ok = sheetWritten && ok;
    // And its sleeve index, the one page filed with the negatives.
    const QString sleeve = QDir(OutputFolder).filePath(QStringLiteral("sleeve.pdf"));
    QFile::remove(sleeve);
    window->ContactSheet()->RequestChooser = [sleeve](const TContactSheetRequest &) {
        TContactSheetRequest request{{}, sleeve};
        request.Options.Sleeve = true;
        return std::optional(request);
    };
    window->findChild<QAction *>(QStringLiteral("actContactSheet"))->trigger();
    window->ContactSheet()->RequestChooser = nullptr;
    const bool sleeveWritten = QFile::exists(sleeve);
    std::fprintf(sleeveWritten ? stdout : stderr, "%s %s\n", sleeveWritten ? "Wrote" : "Cannot write", qPrintable(sleeve));
    ok = sleeveWritten && ok;

    // The pairing made visible: frame 3 excluded leaves a gap, the last scan
    // gets no frame, and the bar above the roll says so.
    const qint32 third = window->Frames()->FrameIDAt(2);
    window->ImageRoll()->SetFrameIncluded(third, false, 2);
    window->findChild<TScrollListBox *>(QStringLiteral("lbFrameRoll"))->clearSelection();
    window->findChild<TScrollListBox *>(QStringLiteral("lbFrameRoll"))->item(3)->setSelected(true);
    Settle(1500);
    ok = Save(window, OutputFolder, QStringLiteral("main_window_pairing.png")) && ok;
    window->ImageRoll()->SetFrameIncluded(third, true, 2);
    Settle(300);

    // A folder with one scan too many, one of them random bytes: loaded, the
    // bar above the roll says what will happen (no window asks); the
    // unreadable scan's tile is marked and the preview says why.
    {
        const QString spoilt = WorkFolder + QStringLiteral("/scans_spoilt");
        const int included = int(window->Frames()->IncludedFrameIDs().size());
        ok = WriteDemoScans(spoilt, included + 1) && ok;
        QFile garbage(QDir(spoilt).filePath(QStringLiteral("SCAN08.JPG")));
        ok = garbage.open(QIODevice::WriteOnly | QIODevice::Truncate) && ok;
        for (int i = 0; i < 8192; ++i)
            garbage.putChar(char((i * 7919 + 13) % 251));
        garbage.close();
        window->ImageRoll()->FolderChooser = [spoilt](const QString &) { return spoilt; };
        window->findChild<QAction *>(QStringLiteral("actLoadImages"))->trigger();
        window->ImageRoll()->FolderChooser = nullptr;
        Settle(2500);
        ok = Save(window, OutputFolder, QStringLiteral("mismatch_bar_on_load.png")) && ok;
        auto *roll = window->findChild<TScrollListBox *>(QStringLiteral("lbFrameRoll"));
        roll->clearSelection();
        roll->item(7)->setSelected(true);
        roll->scrollToItem(roll->item(7));
        Settle(1500);
        ok = Save(window, OutputFolder, QStringLiteral("unreadable_scan.png")) && ok;
        // The demo roll's own scans again.
        window->ImageRoll()->FolderChooser = [scans](const QString &) { return scans; };
        window->findChild<QAction *>(QStringLiteral("actLoadImages"))->trigger();
        window->ImageRoll()->FolderChooser = nullptr;
        Settle(1000);
    }

    // Archiving asks nothing; the bar over the list offers to undo it.
    window->findChild<QAction *>(QStringLiteral("actArchiveSelectedFilm"))->trigger();
    Settle(300);
    ok = Save(window, OutputFolder, QStringLiteral("archive_bar.png")) && ok;
    window->findChild<QAbstractButton *>(QStringLiteral("bbUndoArchive"))->click();
    Settle(300);

    // The filter callout, limited to one camera.
    window->findChild<QCheckBox *>(QStringLiteral("cbFilmFilterLimitByCamera"))->setChecked(true);
    window->findChild<QComboBox *>(QStringLiteral("cbFilmFilterCameraType"))
        ->setCurrentText(QStringLiteral("Nikon F100"));
    window->findChild<QToolButton *>(QStringLiteral("bbShowFilmFilters"))->click();
    Settle(700);
    ok = Save(window, OutputFolder, QStringLiteral("filter_callout.png")) && ok;
    window->findChild<QToolButton *>(QStringLiteral("bbShowFilmFilters"))->click();
    window->Films()->ResetFilmFilters();
    window->Films()->SelectFilm(demoFilm);
    Settle(700);

    // The guided tour as a first-time user meets it: beside "Import Data",
    // then at the film list, and its last step with "Finish".
    window->ShowWalkthrough();
    Settle(900);
    ok = Save(window, OutputFolder, QStringLiteral("walkthrough.png")) && ok;
    window->Walkthrough()->bbNextWalkthroughStep->click();
    Settle(900);
    ok = Save(window, OutputFolder, QStringLiteral("walkthrough_film_list.png")) && ok;
    window->Walkthrough()->ShowWalkthroughStep(int(window->Walkthrough()->Steps().size()) - 1);
    Settle(900);
    ok = Save(window, OutputFolder, QStringLiteral("walkthrough_last_step.png")) && ok;
    window->HideWalkthrough();
    Settle(1300);
    // Replayed from the Help menu: the first step again.
    window->findChild<QAction *>(QStringLiteral("actShowWalkthrough"))->trigger();
    Settle(900);
    ok = Save(window, OutputFolder, QStringLiteral("walkthrough_replay.png")) && ok;
    window->HideWalkthrough();
    Settle(1300);

    // The duplicate-film prompt over the window.
    TFilmOverwritePromptForm prompt(window);
    prompt.SetFilm(StoredFilm(window->dbConnFilmData));
    prompt.show();
    Settle(300);
    ok = Save(&prompt, OutputFolder, QStringLiteral("duplicate_prompt.png")) && ok;
    prompt.hide();

    // The window that explains a folder of 37 scans for 36 frames.
    TFrameMismatchForm mismatch(window);
    mismatch.SetCounts(36, 37);
    mismatch.show();
    Settle(300);
    ok = Save(&mismatch, OutputFolder, QStringLiteral("frame_mismatch.png")) && ok;
    mismatch.hide();

    // The preferences, as the demo settings left them.
    TSettingsForm preferences;
    preferences.SetPreferences(window->Preferences());
    preferences.show();
    Settle(300);
    ok = Save(&preferences, OutputFolder, QStringLiteral("preferences.png")) && ok;
    preferences.hide();

    // The about window with the running version.
    TAboutForm about(TAppVersion::Current(), {}, window);
    about.show();
    Settle(300);
    ok = Save(&about, OutputFolder, QStringLiteral("about.png")) && ok;
    about.hide();

    // "Embed Data" asks first: the question as the user sees it.
    {
        QHash<QAbstractButton *, int> results;
        std::unique_ptr<QMessageBox> question = TMessageDialogEx::Build(
            halvex::EmbedQuestionText(int(window->Frames()->IncludedFrameIDs().size()), scans),
            TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
            {QStringLiteral("Embed"), QStringLiteral("Cancel")}, TMsgDlgBtn::mbYes, false, results);
        question->show();
        Settle(300);
        ok = Save(question.get(), OutputFolder, QStringLiteral("embed_confirmation.png")) && ok;
    }

    // "Embed Data" into a read-only folder: one message with the cause,
    // before any backup or per-scan question.
    {
        const QString locked = WorkFolder + QStringLiteral("/scans_read_only");
        ok = WriteDemoScans(locked, 2) && ok;
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QHash<QAbstractButton *, int> results;
        std::unique_ptr<QMessageBox> message =
            TMessageDialogEx::Build(TEmbedRun::FolderWriteProblem(locked), TMsgDlgType::mtError,
                                    {TMsgDlgBtn::mbClose}, {}, TMsgDlgBtn::mbClose, false, results);
        message->show();
        Settle(300);
        ok = Save(message.get(), OutputFolder, QStringLiteral("embed_read_only.png")) && ok;
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A camera import half-way: the EOS-1V's films counted over the film list.
    {
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:1V");
        bool progressShot = false;
        const QMetaObject::Connection watch = QObject::connect(
            window->CameraImport(), &TCameraImportController::ProgressShown, window, [&](const QString &Text) {
                if (progressShot || !Text.startsWith(QLatin1String("Reading film 2 of")))
                    return;
                progressShot = true;
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                ok = Save(window, OutputFolder, QStringLiteral("import_progress.png")) && ok;
            });
        window->findChild<QAction *>(QStringLiteral("actImportData"))->trigger();
        for (QDeadlineTimer deadline(120000); window->IsTaskRunning() && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QObject::disconnect(watch);
        qunsetenv(TAdapterPort::EnvironmentVariable());
        if (!progressShot)
            std::fputs("The EOS-1V import showed no film count.\n", stderr);
        ok = progressShot && ok;
    }

    // The EOS-1V roll just imported: its frame dates, film numbers and DX speeds read in full.
    window->Films()->ResetFilmFilters();
    {
        TSqlGridModel *films = window->Films()->Model();
        films->FetchAll();
        int row = -1;
        for (int i = 0; i < films->rowCount() && row < 0; ++i)
            if (films->Value(i, QStringLiteral("camera_type_tag")).toString() == QLatin1String("1V"))
                row = i;
        const bool imported = row >= 0;
        std::fprintf(imported ? stdout : stderr, "%s\n", imported ? "EOS-1V roll imported" : "No EOS-1V roll");
        ok = imported && ok;
        window->Films()->SelectFilmRow(row);
        window->findChild<TGridEx *>(QStringLiteral("sgFrames"))->SelectRow(1);
        Settle(700);
        ok = Save(window, OutputFolder, QStringLiteral("main_window_eos1v.png")) && ok;
    }

    // Camera setup with the N90s's settings loaded and the preset callout open.
    qputenv(TAdapterPort::EnvironmentVariable(), "sim:N90s");
    bool shown = false, setupDone = false;
    window->CameraSetup()->ShowForm = [&](TCameraSetupForm &Form) {
        setupDone = true;
        Form.show();
        Settle(300);
        Form.lbGroups->setCurrentRow(1);
        Form.OpenPresets(TPresetUse::Load);
        Settle(700);
        shown = Save(&Form, OutputFolder, QStringLiteral("camera_setup.png"));
        Form.hide();
    };
    window->findChild<QAction *>(QStringLiteral("actCameraSetup"))->trigger();
    for (QDeadlineTimer deadline(120000); !setupDone && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    qunsetenv(TAdapterPort::EnvironmentVariable());
    ok = shown && ok;
    window->close();
    return ok ? 0 : 1;
}

// The offscreen platform warns about every fixed-size window; nothing to act on.
void QuietMessages(QtMsgType Type, const QMessageLogContext &, const QString &Message)
{
    if (Message.contains(QLatin1String("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(Message));
    if (Type == QtFatalMsg)
        std::abort();
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(QuietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A library of its own: never the user's.
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fputs("Cannot create a temporary folder.\n", stderr);
        return 1;
    }
    qputenv("HALVEX_DATA_DIR", QFile::encodeName(work.path() + QStringLiteral("/data")));
    qputenv("HALVEX_SIM_WIRE_TIMING", "0");
    // An unexpected message answers its default on standard error instead of waiting.
    qputenv("HALVEX_NONINTERACTIVE", "1");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvex"));
    // The same pictures whatever the machine's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString output = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"))
                               .absolutePath();
    if (!QDir().mkpath(output)) {
        std::fprintf(stderr, "Cannot create %s\n", qPrintable(output));
        return 1;
    }
    return Run(output, work.path());
}
