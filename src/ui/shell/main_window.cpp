#include "ui/shell/main_window.h"
#include "ui/shell/main_window_widgets.h"
#include "ui/scans/embed_controller.h"

#include "app/app_settings.h"
#include "app/adapter_port.h"
#include "app/library/film_database.h"
#include "images/image_manager.h"
#include "app/adapter_port.h"
#include "cameras/camera_base.h"
#include "cameras/camera_class_list.h"
#include "common/app_paths.h"
#include "common/halvex_error.h"
#include "ui/controls/ani_callout.h"
#include "ui/controls/ani_rectangle.h"
#include "ui/controls/grid_ex.h"
#include "ui/app_style.h"
#include "ui/shell/control_states.h"
#include "ui/import/camera_import_controller.h"
#include "ui/camera_setup/camera_setup_controller.h"
#include "ui/scans/contact_sheet_controller.h"
#include "ui/negatives/convert_negatives_controller.h"
#include "ui/prompts/error_display.h"
#include "ui/import/file_import_controller.h"
#include "ui/library/film_list_controller.h"
#include "ui/shell/film_selection.h"
#include "ui/library/frame_grid_controller.h"
#include "ui/scans/image_roll_controller.h"
#include "ui/metadata/metadata_controller.h"
#include "ui/geotag/geotag_controller.h"
#include "ui/metadata/film_data_controller.h"
#include "ui/metadata/frame_edit_controller.h"
#include "ui/logged_rolls/new_roll_controller.h"
#include "ui/help/help_menu_controller.h"
#include "ui/library/roll_export_controller.h"
#include "ui/prompts/message_dialog_ex.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLayout>
#include <QResizeEvent>
#include <QTabWidget>

namespace {

constexpr int kDesignClientWidth = 1355;
constexpr int kDesignClientHeight = 735;

} // namespace

void LayoutHiddenWindow(QWidget *window)
{
    window->ensurePolished();
    const std::function<void(QWidget *)> pass = [&pass](QWidget *widget) {
        if (QLayout *layout = widget->layout()) {
            layout->invalidate();
            layout->activate();
        }
        // Splitters and layouts of hidden widgets place their children on a resize event.
        QResizeEvent resize(widget->size(), widget->size());
        QCoreApplication::sendEvent(widget, &resize);
        const QObjectList children = widget->children();
        for (QObject *child : children) {
            auto *childWidget = qobject_cast<QWidget *>(child);
            if (childWidget && !childWidget->isWindow() && !childWidget->isHidden())
                pass(childWidget);
        }
    };
    pass(window);
}

THalvexMainForm::THalvexMainForm(QWidget *parent) : QMainWindow(parent), FW(std::make_unique<TMainWindowWidgets>())
{
    setObjectName(QStringLiteral("HalvexMainForm"));
    setWindowTitle(QStringLiteral("Halvex"));
    TMessageDialogEx::SetOwnerWindow(this);

    // 1. Controls and state fields (the splitter minimum is set with the layout).
    CreateActions();
    BuildLayout();
    CreateMenus();
    CreatePopupMenus();
    AssignShortcuts();

    // 3. The preview's width as laid out at the design size decides when the
    // image-info strip fits.
    ApplyHalvexStyle();
    resize(kDesignClientWidth, kDesignClientHeight);
    LayoutHiddenWindow(this);
    FMinImageInfoStripWidth = FW->ImageRoll.imgPreview->width();
    FW->Embed.AniRectLoader->hide();
    FW->CameraImport.aniFilmImport->hide();

    // 4. Film database. Nothing else starts without it.
    const QString openFailure = OpenFilmDatabase();
    if (!openFailure.isEmpty()) {
        FStartupFailed = true;
        ShowNotice(TMsgDlgType::mtError,
                   QString::fromLatin1(halvex::kFilmDbOpenFailedMessage) + QStringLiteral("\r\n\r\n") + openFailure);
        return;
    }
    if (!FUpgradeCopy.isEmpty())
        ShowNotice(TMsgDlgType::mtInformation, halvex::UpgradeCopyText(FUpgradeCopy));

    // 5. Driver registry, the settings store (it creates the per-user folder
    // and loads "settings.txt") and the port to the adapter; a configured
    // port replaces discovery.
    CameraClasses = std::make_unique<TCameraClassList>();
    FAppSettings = new TAppSettings(this);
    FAppSettings->SetAppName(QString::fromLatin1(halvex::kAppFolderName));
    FPreferences = TPreferences::Load(*FAppSettings);
    auto port = std::make_unique<TAdapterPort>();
    port->SetConfiguredPort(FPreferences.AdapterPort);
    FSerialPort = std::move(port);

    // 6. The flows, and the camera filter filled from the registry.
    CreateControllers();
    FFilms->BeginFilterRestore();
    FW->Shell.crFilmFilter->PopOut(false);

    // 7. Film filter controls persist in this order, then the frame grid's column choice.
    FPersistentControls = {FW->Films.cbFilmFilterLimitByCamera,   FW->Films.cbFilmFilterCameraType,     FW->Films.cbFilmFilterImportedAfter,
                           FW->Films.deFilmFilterImportDateAfter, FW->Films.cbFilmFilterImportedBefore, FW->Films.deFilmFilterImportDateBefore,
                           FW->Frames.sgFrames};
    LoadControlStates(*FAppSettings, FPersistentControls);
    FFilms->RestoreSort(FAppSettings->ReadValue(QStringLiteral("films_sort"), QString()));
    FFilms->EndFilterRestore();

    FW->Metadata.MetadataTabControl->setCurrentIndex(0);

    // 8. The film grid filled, the frame grid empty.
    Guarded([this] {
        FFilms->UpdateFilms();
        FFrames->UpdateFrameDetails();
    });

    // 12. The guided tour's steps.
    SetupWalkthrough();

    // 13. The size and dividers the user left.
    RestoreGeometry();
}

THalvexMainForm::~THalvexMainForm()
{
    // The import and the detection of "Camera Setup" borrow the port, the
    // registry and the dialogs.
    if (FCameraImport)
        FCameraImport->WaitForImportTask();
    if (FCameraSetup)
        FCameraSetup->StopDetection();
    // The widgets go first: controllers watch their events. Then the
    // controllers, views and models, which may hold queries on the connection,
    // go before it closes. The settings store stays until the window goes.
    SaveWindowSettings();
    delete takeCentralWidget();
    FormDestroy();
    const QList<QAbstractItemModel *> models = findChildren<QAbstractItemModel *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(models);
    CloseFilmDatabase();
    if (TMessageDialogEx::OwnerWindow() == this)
        TMessageDialogEx::SetOwnerWindow(nullptr);
}

namespace {

template <class T>
void Release(T *&Controller)
{
    delete Controller;
    Controller = nullptr;
}

} // namespace

void THalvexMainForm::FormDestroy()
{
    // Every controller goes before what it borrows: first those that borrow
    // other controllers, then the film list and frame grid, then the port and
    // the registry (the connection closes after this).
    Release(FEmbed); // waits for a run, which borrows the roll's and the grids' state
    Release(FContactSheet);
    Release(FConvertNegatives);
    Release(FImageRoll);
    Release(FImageManager); // waits for the thumbnails it is building
    Release(FGeotag);
    Release(FRollExport);
    Release(FFilmData);
    Release(FFrameEdit);
    Release(FNewRoll);
    Release(FMetadata);
    Release(FCameraSetup); // stops a detection, which borrows the port and the registry
    Release(FCameraImport);
    Release(FFileImport);
    FImportServices.FilmDB = QSqlDatabase(); // lent to the import controllers, gone now
    Release(FHelp);
    Release(FSelection);
    Release(FFilms);
    Release(FFrames);
    if (FSerialPort) {
        FSerialPort->Close();
        FSerialPort.reset();
    }
    CameraClasses.reset();
}

QString THalvexMainForm::OpenFilmDatabase()
{
    try {
        dbConnFilmData =
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("filmdata")), &FUpgradeCopy);
        return {};
    } catch (const std::exception &error) {
        return UserErrorText(error);
    }
}

void THalvexMainForm::CloseFilmDatabase()
{
    const QString name = dbConnFilmData.connectionName();
    if (name.isEmpty())
        return;
    dbConnFilmData.close();
    dbConnFilmData = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}
