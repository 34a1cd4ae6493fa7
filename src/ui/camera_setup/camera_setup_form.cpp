/*
 * Builds and drives the camera setup dialog. It holds a toolbar, three linked lists of groups,
 * functions and values filled from the CSM catalogue for the session's camera type, a camera-type
 * chooser callout and a presets callout. Selecting a group fills the functions, and selecting a
 * function renders its value controls. Moving onto a value row schedules ApplySelectedListValue
 * through a single-shot timer. Before toolbar actions, closing or a camera change, typed values
 * and a scheduled choice are committed or the timer stopped, and the value controls are
 * disconnected, so no handler reaches a function of a replaced camera.
 */
#include "ui/camera_setup/camera_setup_form.h"
#include "ui/camera_setup/camera_setup_rows.h"

#include "app/app_settings.h"
#include "app/user_prompts.h"
#include "cameras/camera_class_list.h"
#include "csm/csm_catalogue.h"
#include "csm/csm_value_text.h"
#include "ui/controls/ani_callout.h"
#include "ui/controls/ani_rectangle.h"
#include "ui/camera_setup/csm_preset_form.h"
#include "ui/camera_setup/csm_value_controls.h"
#include "ui/controls/image_button.h"
#include "ui/controls/scroll_list_box.h"
#include "ui/ui_icons.h"
#include "ui/controls/ux_ani.h"
#include "ui/help/walkthrough.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

using Kind = TUserPrompts::Kind;

namespace {

// Each new row restarts the timer, so stepping quickly through several rows applies only the last
// one.
constexpr int kApplyDelayMsec = 200;
// Written as true when the guide is closed; once set, showEvent skips the guide and goes straight
// to the camera chooser.
const char *const kSkipWalkthroughKey = "skip_csm_walkthrough";

// The camera-type buttons use this same size, which BuildCameraTypeButtons relies on when it sizes
// the chooser callout.
TImageButton *toolButton(QWidget *parent, const char *name, const QString &text, const QString &icon)
{
    auto *button = new TImageButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setIcon(HalvexIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setIconSize(QSize(32, 32));
    button->SetImageMargin(14);
    // 93 wide unless the caption needs more: a clipped caption says nothing.
    button->setFixedSize(qMax(93, button->fontMetrics().horizontalAdvance(text) + 16), 89);
    return button;
}

// Icon-only button for the presets callout; the tooltip is its only label.
TImageButton *smallButton(QWidget *parent, const char *name, const QString &icon, const QString &tip)
{
    auto *button = new TImageButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(HalvexIcon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->SetImageMargin(5);
    button->setFixedSize(33, 33);
    return button;
}

} // namespace

using namespace csm_rows;

TCameraSetupForm::TCameraSetupForm(TCSMCatalogue &Catalogue, const TCameraClassList &Classes,
                                   TSerialPortBase *Port, TUserPrompts &Prompts,
                                   std::function<bool(bool)> ProbePort, TAppSettings *Settings, QWidget *parent)
    : QDialog(parent), FCatalogue(Catalogue), FClasses(Classes), FSettings(Settings),
      FSession(Catalogue, Port, Prompts, std::move(ProbePort))
{
    setObjectName(QStringLiteral("CameraSetupForm"));
    setWindowTitle(QStringLiteral("Camera Setup"));
    setFixedSize(970, 569);
    // Default runs the preset dialog modally; it is kept as a function so the call can be
    // replaced.
    ExecPresetForm = [](TCSMPresetForm &Form) { return Form.exec(); };
    FApplyTimer = new QTimer(this);
    FApplyTimer->setObjectName(QStringLiteral("ApplySettingsTimer"));
    FApplyTimer->setSingleShot(true);
    FApplyTimer->setInterval(kApplyDelayMsec);
    // Applies the row stored in FPendingRow; an error from the apply is shown as a message, not
    // thrown out of the timer slot.
    connect(FApplyTimer, &QTimer::timeout, this, [this] { Guarded([this] { ApplySelectedListValue(); }); });

    // The layout must exist before the type buttons go into Layout_CameraTypes and before
    // RefreshCameraView reads the lists and buttons.
    BuildLayout();
    BuildCameraTypeButtons();
    // Both callouts start closed.
    crChooseCamera->PopOut(false);
    crPresets->PopOut(false);
    RefreshCameraView();
    // Registered last, since every step points at a widget made above.
    RegisterWalkthroughSteps();
}

TCameraSetupForm::~TCameraSetupForm()
{
    // The base class hides the window after the session is gone, and hiding
    // takes the focus from a value field, whose handler would reach it.
    FApplyTimer->stop();
    DetachValueControls();
}

// Export and both preset buttons start disabled. RefreshCameraView enables the preset buttons for
// a camera, and PrepareForShowing enables export.
void TCameraSetupForm::BuildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rectBackground = new QWidget(this);
    rectBackground->setObjectName(QStringLiteral("rectBackground"));
    rectBackground->setStyleSheet(QStringLiteral("#rectBackground { background: white; border: 1px solid #C3C3C3; }"));
    outer->addWidget(rectBackground);
    auto *main = new QVBoxLayout(rectBackground);

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(0);
    bbLoadFromCamera = toolButton(this, "bbLoadFromCamera", QStringLiteral("Import from Camera"), QStringLiteral("import"));
    bbSaveToCamera = toolButton(this, "bbSaveToCamera", QStringLiteral("Export to Camera"), QStringLiteral("embed"));
    bbLoadPreset = toolButton(this, "bbLoadPreset", QStringLiteral("Load Preset"), QStringLiteral("down"));
    bbSavePreset = toolButton(this, "bbSavePreset", QStringLiteral("Save Preset"), QStringLiteral("up"));
    bbChooseCamera = toolButton(this, "bbChooseCamera", QStringLiteral("Select"), QStringLiteral("camera"));
    bbShowWalkthrough = toolButton(this, "bbShowWalkthrough", QStringLiteral("Guide"), QStringLiteral("app"));
    bbClose = toolButton(this, "bbClose", QStringLiteral("Close"), QStringLiteral("revert"));
    bbSaveToCamera->setEnabled(false);
    bbLoadPreset->setEnabled(false);
    bbSavePreset->setEnabled(false);
    toolbar->addWidget(bbLoadFromCamera);
    toolbar->addWidget(bbSaveToCamera);
    toolbar->addSpacing(12);
    toolbar->addWidget(bbLoadPreset);
    toolbar->addWidget(bbSavePreset);
    toolbar->addSpacing(12);
    toolbar->addWidget(bbChooseCamera);
    toolbar->addStretch(1);
    toolbar->addWidget(bbShowWalkthrough);
    toolbar->addWidget(bbClose);
    main->addLayout(toolbar);

    auto *lists = new QHBoxLayout;
    lbGroups = new TScrollListBox(this);
    lbGroups->setObjectName(QStringLiteral("lbGroups"));
    lbGroups->setFixedWidth(200);
    lbFunctions = new TScrollListBox(this);
    lbFunctions->setObjectName(QStringLiteral("lbFunctions"));
    lbValues = new QListWidget(this);
    lbValues->setObjectName(QStringLiteral("lbValues"));
    lbValues->setSelectionMode(QAbstractItemView::SingleSelection);
    moFunctionDescription = new QPlainTextEdit(this);
    moFunctionDescription->setObjectName(QStringLiteral("moFunctionDescription"));
    moValueDescription = new QPlainTextEdit(this);
    moValueDescription->setObjectName(QStringLiteral("moValueDescription"));
    for (QPlainTextEdit *memo : {moFunctionDescription, moValueDescription}) {
        memo->setReadOnly(true);
        memo->setFixedHeight(110);
    }
    auto *middle = new QVBoxLayout;
    middle->addWidget(lbFunctions, 1);
    middle->addWidget(moFunctionDescription);
    auto *right = new QVBoxLayout;
    right->addWidget(lbValues, 1);
    right->addWidget(moValueDescription);
    lists->addWidget(lbGroups);
    lists->addLayout(middle, 1);
    lists->addLayout(right, 1);
    main->addLayout(lists, 1);

    // The camera-type chooser.
    crChooseCamera = new TAniCallout(this);
    crChooseCamera->setObjectName(QStringLiteral("crChooseCamera"));
    auto *chooser = new QVBoxLayout(crChooseCamera);
    lbChooseCameraHeader = new QLabel(QStringLiteral("Select an icon to manage camera presets:"), crChooseCamera);
    lbChooseCameraHeader->setObjectName(QStringLiteral("lbChooseCameraHeader"));
    chooser->addWidget(lbChooseCameraHeader);
    Layout_CameraTypes = new QWidget(crChooseCamera);
    Layout_CameraTypes->setObjectName(QStringLiteral("Layout_CameraTypes"));
    auto *types = new QHBoxLayout(Layout_CameraTypes);
    types->setContentsMargins(10, 0, 10, 0);
    chooser->addWidget(Layout_CameraTypes);

    // The presets.
    crPresets = new TAniCallout(this);
    crPresets->setObjectName(QStringLiteral("crPresets"));
    crPresets->resize(300, 360);
    auto *presets = new QVBoxLayout(crPresets);
    lbPresets = new TScrollListBox(crPresets);
    lbPresets->setObjectName(QStringLiteral("lbPresets"));
    presets->addWidget(lbPresets, 1);
    auto *presetButtons = new QHBoxLayout;
    bbAddPreset = smallButton(crPresets, "bbAddPreset", QStringLiteral("up"), QStringLiteral("Add"));
    bbDeletePreset = smallButton(crPresets, "bbDeletePreset", QStringLiteral("revert"), QStringLiteral("Delete"));
    bbEditPreset = smallButton(crPresets, "bbEditPreset", QStringLiteral("filter"), QStringLiteral("Edit"));
    bbUsePreset = smallButton(crPresets, "bbUsePreset", QStringLiteral("apply"), QStringLiteral("Use"));
    presetButtons->addWidget(bbAddPreset);
    presetButtons->addWidget(bbDeletePreset);
    presetButtons->addWidget(bbEditPreset);
    presetButtons->addStretch(1);
    presetButtons->addWidget(bbUsePreset);
    presets->addLayout(presetButtons);
    // Only Add shows at first.
    for (TImageButton *b : {bbDeletePreset, bbUsePreset, bbEditPreset})
        b->hide();

    AniRectLoader = new TAniRectangle(this);
    AniRectLoader->setObjectName(QStringLiteral("AniRectLoader"));
    AniRectSaveToCamera = new TAniRectangle(this);
    AniRectSaveToCamera->setObjectName(QStringLiteral("AniRectSaveToCamera"));
    for (TAniRectangle *overlay : {AniRectLoader, AniRectSaveToCamera})
        overlay->FadeOutDelay = 0.05;

    for (TAniCallout *callout : {crChooseCamera, crPresets}) {
        callout->SetGroupName(QStringLiteral("Highlander"));
        callout->SetEnableLock(true);
        callout->SetLockedControl(rectBackground);
        callout->SetLockOpacity(0.3);
        callout->SetAnimationTime(0.2);
    }

    // Each action runs through Guarded, which passes it to RunShowingError with the session's
    // prompts.
    connect(bbLoadFromCamera, &QAbstractButton::clicked, this, [this] { Guarded([this] { ImportFromCamera(); }); });
    connect(bbSaveToCamera, &QAbstractButton::clicked, this, [this] { Guarded([this] { ExportToCamera(); }); });
    connect(bbLoadPreset, &QAbstractButton::clicked, this, [this] { Guarded([this] { OpenPresets(TPresetUse::Load); }); });
    connect(bbSavePreset, &QAbstractButton::clicked, this, [this] { Guarded([this] { OpenPresets(TPresetUse::Save); }); });
    connect(bbChooseCamera, &QAbstractButton::clicked, this, &TCameraSetupForm::ToggleCameraChooser);
    connect(bbShowWalkthrough, &QAbstractButton::clicked, this, &TCameraSetupForm::ShowWalkThrough);
    // Connected through the virtual reject, so Close runs the override below and asks about
    // unsaved changes.
    connect(bbClose, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(lbGroups, &QListWidget::currentRowChanged, this, [this] { Guarded([this] { GroupChanged(); }); });
    connect(lbFunctions, &QListWidget::currentRowChanged, this, [this] { Guarded([this] { FunctionChanged(); }); });
    // Only rows holding a choice set FPendingRow and restart the timer; without a camera nothing
    // is scheduled.
    connect(lbValues, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *Current) {
        // Rows holding a text field, drop-down, date or switch are no choices:
        // moving onto one leaves a pending choice as it was.
        auto *entry = Current ? qobject_cast<TCSMListBoxItem *>(lbValues->itemWidget(Current)) : nullptr;
        if (!entry || !entry->HasValue)
            return;
        moValueDescription->clear();
        if (Camera()) {
            FPendingRow = lbValues->row(Current);
            FApplyTimer->start();
        }
    });
    connect(lbPresets, &QListWidget::itemSelectionChanged, this, [this] { Guarded([this] { PresetSelectionChanged(); }); });
    connect(lbPresets, &QListWidget::itemDoubleClicked, this, [this] { Guarded([this] { UsePreset(); }); });
    connect(bbAddPreset, &QAbstractButton::clicked, this, [this] { Guarded([this] { AddEditPreset(true); }); });
    connect(bbEditPreset, &QAbstractButton::clicked, this, [this] { Guarded([this] { AddEditPreset(false); }); });
    connect(bbDeletePreset, &QAbstractButton::clicked, this, [this] { Guarded([this] { DeletePreset(); }); });
    connect(bbUsePreset, &QAbstractButton::clicked, this, [this] { Guarded([this] { UsePreset(); }); });
}

// The first button, with an empty tag, is hidden. It stands for no camera: RefreshCameraView
// checks it when the session has none.
void TCameraSetupForm::BuildCameraTypeButtons()
{
    auto *layout = static_cast<QHBoxLayout *>(Layout_CameraTypes->layout());
    auto add = [&](const QString &Text, const QString &Tag) {
        auto *button = toolButton(Layout_CameraTypes, "bbCameraType", Text, QStringLiteral("camera"));
        button->setCheckable(true);
        // The tag is stored as a property so the checking loops can match buttons to the session's
        // camera type.
        button->setProperty("tagString", Tag);
        // Tag is captured by value, so each button reports its own class.
        connect(button, &QAbstractButton::clicked, this, [this, Tag] { Guarded([this, Tag] { ChooseCameraType(Tag); }); });
        layout->addWidget(button);
        CameraTypeButtons.append(button);
        return button;
    };
    add(QStringLiteral("Auto-detect"), QString())->hide();
    int shown = 0;
    for (int i = 0; i < FClasses.Count(); ++i) {
        const TCameraClass &cls = FClasses.At(i);
        if (!cls.ShownInCameraSetup())
            continue;
        add(cls.GetCameraFullName(), cls.GetCameraTypeTag());
        ++shown;
    }
    // Sized for the shown buttons at 93 each plus margins: three shown classes give 93*3+40 = 319
    // wide. The hidden button is not counted. The height is one button, 89, plus 60.
    crChooseCamera->resize(93 * shown + 10 + 10 + 20, 89 + 60);
}

void TCameraSetupForm::RegisterWalkthroughSteps()
{
    FWalkthrough = new TWalkthrough(this);
    // Closing the guide records the skip flag, then opens the camera chooser if there is no
    // camera.
    FWalkthrough->OnClosed = [this] {
        if (FSettings)
            FSettings->WriteValue(QString::fromLatin1(kSkipWalkthroughKey), true);
        CheckShowCameraTypeChoice();
    };
    const QList<QPair<QWidget *, const char *>> steps = {
        {bbLoadFromCamera, "If your camera is connected, your current settings will load and display automatically."},
        {lbGroups, "Choose a setting group here..."},
        {lbFunctions, "Then select a setting to modify..."},
        {lbValues, "Change the selected setting as desired..."},
        {bbSaveToCamera, "When all settings are set, click here to export your settings to your camera."},
        {bbSavePreset, "Use Load/Save preset buttons to generate presets for your common shooting conditions."},
        {bbLoadPreset, "You can also click here to load default settings for your camera."},
        {bbChooseCamera, "If camera is not connected, click here to select a camera type to work on its presets."},
    };
    for (const auto &step : steps)
        FWalkthrough->AddWalkthroughStep(step.first, QString::fromLatin1(step.second));
    // Starts hidden; showEvent or the Guide button opens it.
    FWalkthrough->HideWalkthrough();
}

void TCameraSetupForm::ShowWalkThrough()
{
    FWalkthrough->ShowWalkthrough();
}

void TCameraSetupForm::HideWalkthrough()
{
    FWalkthrough->HideWalkthrough();
}

// The timer stops before anything else, so a scheduled apply cannot hit the old camera.
// RefreshCameraView then rebuilds the groups for the new type, or shows the no-camera state.
void TCameraSetupForm::SetCamera(std::unique_ptr<TCameraBase> Camera)
{
    FApplyTimer->stop();
    ClearValues(); // the controls hold functions of the old camera
    FSession.SetCamera(std::move(Camera));
    RefreshCameraView();
}

// With no function rows yet the whole view is rebuilt; otherwise only the current function's
// values are redrawn, keeping the user's place. The loader animation plays only when the window is
// visible, so a load before showing stays silent.
bool TCameraSetupForm::LoadCSMFromCamera(bool RescanPorts)
{
    if (!FSession.LoadCSMFromCamera(RescanPorts))
        return false;
    if (FFunctionRows.isEmpty())
        RefreshCameraView();
    else
        RenderSelectedFunction();
    if (isVisible())
        AniRectLoader->AnimateInControls(bbLoadFromCamera, rectBackground);
    return true;
}

// A camera enables import and export and locks the type chooser. Without one the window is for
// presets only. The header adds "not connected" only when no camera answered at all.
void TCameraSetupForm::PrepareForShowing(bool CameraAnswered)
{
    if (Camera()) {
        bbLoadFromCamera->setEnabled(true);
        bbSaveToCamera->setEnabled(true);
        bbChooseCamera->setEnabled(false);
        setWindowTitle(Camera()->CameraClass().GetCameraFullName() + QStringLiteral(": Camera Setup"));
        return;
    }
    bbLoadFromCamera->setEnabled(false);
    bbSaveToCamera->setEnabled(false);
    bbChooseCamera->setEnabled(true);
    setWindowTitle(QStringLiteral("Camera Preset Management"));
    lbChooseCameraHeader->setText((CameraAnswered ? QString() : QStringLiteral("Camera not connected. "))
                                  + QStringLiteral("Select an icon to manage camera presets:"));
}

// With the skip flag set, the chooser opens at once. Otherwise the guide appears after one second
// if the window is still open, and its OnClosed opens the chooser later.
void TCameraSetupForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FSettings && FSettings->ReadValue(QString::fromLatin1(kSkipWalkthroughKey), false))
        CheckShowCameraTypeChoice();
    else
        QTimer::singleShot(1000, this, [this] {
            if (isVisible())
                ShowWalkThrough();
        });
}

// Runs only without a camera. It unchecks every type button, including the hidden one, and marks
// the session clean before popping the chooser under the Select button.
void TCameraSetupForm::CheckShowCameraTypeChoice()
{
    if (Camera())
        return;
    for (TImageButton *button : std::as_const(CameraTypeButtons))
        button->setChecked(false);
    FSession.SetUnsavedChanges(false);
    crChooseCamera->PlaceBelow(bbChooseCamera);
    crChooseCamera->PopIn(false);
}

// CommitPendingChanges runs first so a typed value counts as unsaved; KeepUnsavedChanges returning
// true cancels the close. processEvents lets pending hide events of the callouts and guide run
// before the dialog closes.
void TCameraSetupForm::reject()
{
    // Escape and the Close button take the same road as the title bar.
    CommitPendingChanges();
    if (FSession.KeepUnsavedChanges())
        return;
    FSession.SetUnsavedChanges(false);
    FApplyTimer->stop();
    crChooseCamera->PopOut(false);
    crPresets->PopOut(false);
    FWalkthrough->HideWalkthrough();
    QCoreApplication::processEvents();
    QDialog::reject();
}

void TCameraSetupForm::Guarded(const std::function<void()> &Action)
{
    RunShowingError(FSession.Prompts(), Action);
}

// Disconnects every signal from the controls in the values viewport to this form, so their
// handlers stop reaching a session or camera that is about to change.
void TCameraSetupForm::DetachValueControls()
{
    const QList<QWidget *> controls = lbValues->viewport()->findChildren<QWidget *>();
    for (QWidget *control : controls)
        disconnect(control, nullptr, this, nullptr);
}

void TCameraSetupForm::CommitPendingChanges()
{
    // Toolbar buttons take no focus, so a typed value would otherwise wait
    // for its field to lose it: after the action that needed it.
    QList<TCSMEdit *> edits;
    for (int i = 0; i < lbValues->count(); ++i)
        if (QWidget *entry = lbValues->itemWidget(lbValues->item(i)))
            edits += entry->findChildren<TCSMEdit *>();
    // Only modified edits are committed, and a scheduled list choice is applied now instead of
    // after the delay.
    for (TCSMEdit *edit : std::as_const(edits))
        if (edit->isModified())
            CommitEdit(edit);
    if (FApplyTimer->isActive())
        Guarded([this] { ApplySelectedListValue(); });
}

void TCameraSetupForm::ClearValues()
{
    // -1 means no choice is pending; the blocker below stops the clearing from firing
    // currentItemChanged and scheduling a new one.
    FPendingRow = -1;
    // Removing the controls takes the focus from a field; that commits nothing.
    DetachValueControls();
    const QSignalBlocker blocker(lbValues);
    lbValues->clear();
    FValueRows.clear();
    moValueDescription->clear();
}

// Lists are cleared with signals blocked, so GroupChanged and FunctionChanged don't run on
// half-emptied lists. Selecting the first group afterwards, with signals on, cascades through
// GroupChanged and FunctionChanged to fill functions and values.
void TCameraSetupForm::RefreshCameraView()
{
    {
        const QSignalBlocker groups(lbGroups);
        const QSignalBlocker functions(lbFunctions);
        lbGroups->clear();
        lbFunctions->clear();
    }
    FGroupRows.clear();
    FFunctionRows.clear();
    ClearValues();
    moFunctionDescription->clear();
    if (Camera()) {
        bbChooseCamera->setText(Camera()->CameraClass().GetCameraFullName());
        bbLoadPreset->setEnabled(true);
        bbSavePreset->setEnabled(true);
        // Groups come from the catalogue for the session's camera type tag.
        FGroupRows = rowsOf(FCatalogue.Groups(FSession.CameraTypeTag()));
        {
            const QSignalBlocker groups(lbGroups);
            for (const QSqlRecord &row : std::as_const(FGroupRows))
                lbGroups->addItem(field(row, "name").toString());
        }
        if (!FGroupRows.isEmpty())
            lbGroups->setCurrentRow(0);
    } else {
        bbChooseCamera->setText(QStringLiteral("Select"));
        bbLoadPreset->setEnabled(false);
        bbSavePreset->setEnabled(false);
        // Without a camera only the hidden button, whose tag is empty, ends up checked.
        for (TImageButton *button : std::as_const(CameraTypeButtons))
            button->setChecked(button->property("tagString").toString().isEmpty());
    }
}

// Drops the functions and values of the old group. Selecting the first function afterwards, with
// signals on, runs FunctionChanged.
void TCameraSetupForm::GroupChanged()
{
    {
        const QSignalBlocker functions(lbFunctions);
        lbFunctions->clear();
    }
    FFunctionRows.clear();
    ClearValues();
    moFunctionDescription->clear();
    const int row = lbGroups->currentRow();
    // The bounds check also covers row -1 from an emptied list.
    if (!Camera() || row < 0 || row >= FGroupRows.size())
        return;
    FFunctionRows = rowsOf(FCatalogue.Functions(FSession.CameraTypeTag(), field(FGroupRows[row], "id").toInt()));
    {
        const QSignalBlocker functions(lbFunctions);
        for (const QSqlRecord &function : std::as_const(FFunctionRows))
            lbFunctions->addItem(field(function, "display_name").toString());
    }
    if (!FFunctionRows.isEmpty())
        lbFunctions->setCurrentRow(0);
}

void TCameraSetupForm::FunctionChanged()
{
    // Stopped before clearing, so the timer cannot apply a row of the previous function.
    FApplyTimer->stop();
    ClearValues();
    const int row = lbFunctions->currentRow();
    if (!Camera() || row < 0 || row >= FFunctionRows.size()) {
        moFunctionDescription->clear();
        return;
    }
    moFunctionDescription->setPlainText(field(FFunctionRows[row], "details").toString());
    RenderSelectedFunction();
}

// Redraws the values of the current function but leaves its description alone. FUseValueList
// starts false for each render, and the blocker keeps rendering from scheduling an apply.
void TCameraSetupForm::RenderSelectedFunction()
{
    const int row = lbFunctions->currentRow();
    if (!Camera() || row < 0 || row >= FFunctionRows.size())
        return;
    FApplyTimer->stop();
    ClearValues();
    FUseValueList = false;
    // Showing a value must never count as an edit.
    const QSignalBlocker blocker(lbValues);
    RenderCSMFunction(FFunctionRows[row], TCSMFunction::Empty());
    UpdateValueDescription();
}

// The load button is off during the import so a second click cannot start another. The view is
// redrawn only when the import succeeds.
void TCameraSetupForm::ImportFromCamera()
{
    CommitPendingChanges(); // so that abandoning it is asked
    crChooseCamera->PopOut(false);
    crPresets->PopOut(false);
    if (!Camera())
        return;
    bbLoadFromCamera->setEnabled(false);
    if (FSession.ImportFromCamera()) {
        if (FFunctionRows.isEmpty())
            RefreshCameraView();
        else
            RenderSelectedFunction();
        AniRectLoader->AnimateInControls(bbLoadFromCamera, rectBackground);
    }
    bbLoadFromCamera->setEnabled(true);
}

// Closes only the presets callout, then keeps the export button off while the session exports; the
// animation plays only on success.
void TCameraSetupForm::ExportToCamera()
{
    CommitPendingChanges();
    crPresets->PopOut(false);
    if (!Camera())
        return;
    bbSaveToCamera->setEnabled(false);
    if (FSession.ExportToCamera())
        AniRectSaveToCamera->AnimateOutControls(rectBackground, bbSaveToCamera);
    bbSaveToCamera->setEnabled(true);
}

// Opening the chooser checks only the button whose tag equals the session's camera type tag.
void TCameraSetupForm::ToggleCameraChooser()
{
    if (crChooseCamera->IsChecked()) {
        crChooseCamera->PopOut();
        return;
    }
    const QString tag = FSession.CameraTypeTag();
    for (TImageButton *button : std::as_const(CameraTypeButtons))
        button->setChecked(button->property("tagString").toString() == tag);
    crChooseCamera->PlaceBelow(bbChooseCamera);
    crChooseCamera->PopIn();
}

// An empty tag clears the camera, and an unknown tag returns with nothing changed. A class without
// CSM unchecks its button and shows a message, leaving the camera as it was. Choosing the current
// type again keeps the existing camera and its loaded values.
void TCameraSetupForm::ChooseCameraType(const QString &Tag)
{
    TImageButton *clicked = nullptr;
    for (TImageButton *button : std::as_const(CameraTypeButtons))
        if (button->property("tagString").toString() == Tag)
            clicked = button;
    if (Tag.isEmpty()) {
        SetCamera(nullptr);
    } else {
        const TCameraClass *cls = nullptr;
        if (!FClasses.GetClassByTag(Tag, cls) || !cls)
            return;
        if (!cls->SupportsCSM()) {
            if (clicked)
                clicked->setChecked(false);
            FSession.Prompts().ShowMessage(Kind::Information,
                                           cls->GetCameraFullName()
                                               + QStringLiteral(" custom functions can only be set on the camera "
                                                                "itself. Please see your camera user manual for "
                                                                "details."));
            return;
        }
        if (FSession.CameraTypeTag() != cls->GetCameraTypeTag())
            SetCamera(FSession.CreateCamera(*cls));
    }
    // Only the clicked button stays checked; if no button matched the tag, none is.
    for (TImageButton *button : std::as_const(CameraTypeButtons))
        button->setChecked(button == clicked);
    crChooseCamera->PopOut();
}
