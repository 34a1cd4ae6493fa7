/*
 * Runs the camera setup dialog, which shows a camera's custom settings from the CSM catalogue
 * database and writes user changes through the session object. Three lists are linked: choosing a
 * group loads its functions, and choosing a function renders its value rows, which
 * RenderCSMFunction builds recursively for sub-functions. A list selection is applied only after a
 * 200 ms single-shot timer. Text, drop-down, date/time and switch controls write through their own
 * signal handlers. Two callouts handle picking a camera type when no camera is attached, and
 * loading, saving, adding, editing or deleting preset files. Most handlers run inside Guarded,
 * which shows an EHalvexError as an error message instead of letting it leave the event loop.
 */
#include "ui/camera_setup_form.h"

#include "app/app_settings.h"
#include "app/user_prompts.h"
#include "cameras/camera_class_list.h"
#include "csm/csm_catalogue.h"
#include "csm/csm_value_text.h"
#include "ui/ani_callout.h"
#include "ui/csm_preset_form.h"
#include "ui/csm_value_controls.h"
#include "ui/image_button.h"
#include "ui/scroll_list_box.h"
#include "ui/ui_icons.h"
#include "ui/ux_ani.h"
#include "ui/walkthrough.h"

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

// The timer restarts on every change of the current value, so moving quickly through the list with
// the arrow keys applies only the entry where the user stops, 200 ms after the last change.
constexpr int kApplyDelayMsec = 200;
// Opacity used for disabled rows, for the label of a switched-off switch and for the Default
// preset while saving.
constexpr qreal kDimmed = 0.4;
// Set to true once the walkthrough has been closed. From then on showEvent skips the walkthrough
// and goes straight to the camera-type check.
const char *const kSkipWalkthroughKey = "skip_csm_walkthrough";

// Builds a large toolbar button with its caption under a 32x32 icon. Its height is always 89.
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

// Builds a 33x33 icon-only button for the presets callout. Its caption appears only as a tooltip.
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

// Returns true when the column is absent from the record (indexOf gives -1) as well as when its
// value is SQL NULL, so callers treat both cases the same.
bool isNull(const QSqlRecord &Row, const char *Column)
{
    const int i = Row.indexOf(QLatin1String(Column));
    return i < 0 || Row.isNull(i);
}

// For a column the record lacks, QSqlRecord::value returns an invalid QVariant, which converts to
// 0 or an empty string.
QVariant field(const QSqlRecord &Row, const char *Column)
{
    return Row.value(QLatin1String(Column));
}

// Collects the rows of an executed query, in result order, so list-widget row numbers can index
// them. An empty result gives an empty list.
QList<QSqlRecord> rowsOf(QSqlQuery Query)
{
    QList<QSqlRecord> rows;
    while (Query.next())
        rows.append(Query.record());
    return rows;
}

QDateTime combine(const QDate &Date, const QTime &Time)
{
    return QDateTime(Date, Time);
}

} // namespace

// The order of steps matters. The timer must exist before BuildLayout, because the value list's
// handler starts it. The type buttons need Layout_CameraTypes from BuildLayout. RefreshCameraView
// then fills the lists if the session already has a camera.
TCameraSetupForm::TCameraSetupForm(TCSMCatalogue &Catalogue, const TCameraClassList &Classes,
                                   TSerialPortBase *Port, TUserPrompts &Prompts,
                                   std::function<bool(bool)> ProbePort, TAppSettings *Settings, QWidget *parent)
    : QDialog(parent), FCatalogue(Catalogue), FClasses(Classes), FSettings(Settings),
      FSession(Catalogue, Port, Prompts, std::move(ProbePort))
{
    setObjectName(QStringLiteral("CameraSetupForm"));
    setWindowTitle(QStringLiteral("Camera Setup"));
    setFixedSize(970, 569);
    // AddEditPreset runs the preset dialog through this replaceable function. By default it shows
    // the dialog modally.
    ExecPresetForm = [](TCSMPresetForm &Form) { return Form.exec(); };
    FApplyTimer = new QTimer(this);
    FApplyTimer->setObjectName(QStringLiteral("ApplySettingsTimer"));
    FApplyTimer->setSingleShot(true);
    FApplyTimer->setInterval(kApplyDelayMsec);
    // The timer fires once per start, and the apply runs through Guarded so a camera error becomes
    // a message.
    connect(FApplyTimer, &QTimer::timeout, this, [this] { Guarded([this] { ApplySelectedListValue(); }); });

    BuildLayout();
    BuildCameraTypeButtons();
    crChooseCamera->PopOut(false);
    crPresets->PopOut(false);
    RefreshCameraView();
    RegisterWalkthroughSteps();
}

TCameraSetupForm::~TCameraSetupForm() = default;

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
    // These start disabled. RefreshCameraView enables the preset buttons and PrepareForShowing
    // enables export once there is a camera.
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
    // Single selection: the current item is the one value that gets applied.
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
    // These stay hidden until PresetSelectionChanged finds a selection that allows them.
    for (TImageButton *b : {bbDeletePreset, bbUsePreset, bbEditPreset})
        b->hide();

    for (TAniCallout *callout : {crChooseCamera, crPresets}) {
        callout->SetGroupName(QStringLiteral("Highlander"));
        callout->SetEnableLock(true);
        callout->SetLockedControl(rectBackground);
        callout->SetLockOpacity(0.3);
        callout->SetAnimationTime(0.2);
    }

    // Handlers that reach the camera, the catalogue or preset files go through Guarded. The
    // chooser toggle, the walkthrough and Close are connected directly.
    connect(bbLoadFromCamera, &QAbstractButton::clicked, this, [this] { Guarded([this] { ImportFromCamera(); }); });
    connect(bbSaveToCamera, &QAbstractButton::clicked, this, [this] { Guarded([this] { ExportToCamera(); }); });
    connect(bbLoadPreset, &QAbstractButton::clicked, this, [this] { Guarded([this] { OpenPresets(TPresetUse::Load); }); });
    connect(bbSavePreset, &QAbstractButton::clicked, this, [this] { Guarded([this] { OpenPresets(TPresetUse::Save); }); });
    connect(bbChooseCamera, &QAbstractButton::clicked, this, &TCameraSetupForm::ToggleCameraChooser);
    connect(bbShowWalkthrough, &QAbstractButton::clicked, this, &TCameraSetupForm::ShowWalkThrough);
    connect(bbClose, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(lbGroups, &QListWidget::currentRowChanged, this, [this] { Guarded([this] { GroupChanged(); }); });
    connect(lbFunctions, &QListWidget::currentRowChanged, this, [this] { Guarded([this] { FunctionChanged(); }); });
    // Nothing is applied here. The handler only clears the description and restarts the timer, and
    // it starts nothing without a camera. Rendering blocks this list's signals, so filling the
    // list never starts the timer.
    connect(lbValues, &QListWidget::currentItemChanged, this, [this] {
        moValueDescription->clear();
        if (Camera())
            FApplyTimer->start();
    });
    connect(lbPresets, &QListWidget::itemSelectionChanged, this, [this] { Guarded([this] { PresetSelectionChanged(); }); });
    connect(lbPresets, &QListWidget::itemDoubleClicked, this, [this] { Guarded([this] { UsePreset(); }); });
    connect(bbAddPreset, &QAbstractButton::clicked, this, [this] { Guarded([this] { AddEditPreset(true); }); });
    connect(bbEditPreset, &QAbstractButton::clicked, this, [this] { Guarded([this] { AddEditPreset(false); }); });
    connect(bbDeletePreset, &QAbstractButton::clicked, this, [this] { Guarded([this] { DeletePreset(); }); });
    connect(bbUsePreset, &QAbstractButton::clicked, this, [this] { Guarded([this] { UsePreset(); }); });
}

void TCameraSetupForm::BuildCameraTypeButtons()
{
    // The layout was created in BuildLayout.
    auto *layout = static_cast<QHBoxLayout *>(Layout_CameraTypes->layout());
    auto add = [&](const QString &Text, const QString &Tag) {
        auto *button = toolButton(Layout_CameraTypes, "bbCameraType", Text, QStringLiteral("camera"));
        button->setCheckable(true);
        button->setProperty("tagString", Tag);
        connect(button, &QAbstractButton::clicked, this, [this, Tag] { Guarded([this, Tag] { ChooseCameraType(Tag); }); });
        layout->addWidget(button);
        CameraTypeButtons.append(button);
        return button;
    };
    // The hidden Auto-detect button has an empty tag. RefreshCameraView checks it when there is no
    // camera, and clicking an empty tag goes to SetCamera(nullptr).
    add(QStringLiteral("Auto-detect"), QString())->hide();
    int shown = 0;
    for (int i = 0; i < FClasses.Count(); ++i) {
        const TCameraClass &cls = FClasses.At(i);
        if (!cls.ShownInCameraSetup())
            continue;
        add(cls.GetCameraFullName(), cls.GetCameraTypeTag());
        ++shown;
    }
    // Sized for 93 px per shown button plus 10 + 10 + 20 px, and for the 89 px button plus 60 px
    // of height. With four shown classes the callout is 412 x 149. The hidden Auto-detect button
    // is not counted.
    crChooseCamera->resize(93 * shown + 10 + 10 + 20, 89 + 60);
}

void TCameraSetupForm::RegisterWalkthroughSteps()
{
    FWalkthrough = new TWalkthrough(this);
    // Closing the walkthrough records that it was seen, when there are settings, and then offers
    // the camera chooser if no camera is set.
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
    // The steps are registered hidden. showEvent shows them one second after the dialog appears,
    // or the Guide button shows them at any time.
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

void TCameraSetupForm::SetCamera(std::unique_ptr<TCameraBase> Camera)
{
    // A pending list apply must not run against the new camera.
    FApplyTimer->stop();
    ClearValues(); // the controls hold functions of the old camera
    FSession.SetCamera(std::move(Camera));
    RefreshCameraView();
}

bool TCameraSetupForm::LoadCSMFromCamera(bool RescanPorts)
{
    if (!FSession.LoadCSMFromCamera(RescanPorts))
        return false;
    // With no functions listed yet, the whole view is rebuilt. Otherwise only the current function
    // is re-rendered, so the user's group and function stay selected. When the session load fails,
    // the view is left as it was.
    if (FFunctionRows.isEmpty())
        RefreshCameraView();
    else
        RenderSelectedFunction();
    return true;
}

void TCameraSetupForm::PrepareForShowing(bool CameraAnswered)
{
    // With a camera, import and export are enabled and the chooser is disabled. Without one, it is
    // the other way round, and the header gets "Camera not connected. " in front unless the camera
    // answered.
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

void TCameraSetupForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The walkthrough is delayed one second and shown only if the dialog is still visible by then.
    if (FSettings && FSettings->ReadValue(QString::fromLatin1(kSkipWalkthroughKey), false))
        CheckShowCameraTypeChoice();
    else
        QTimer::singleShot(1000, this, [this] {
            if (isVisible())
                ShowWalkThrough();
        });
}

void TCameraSetupForm::CheckShowCameraTypeChoice()
{
    // Only without a camera: all type buttons are unchecked, the unsaved flag is cleared and the
    // chooser opens under the Select button.
    if (Camera())
        return;
    for (TImageButton *button : std::as_const(CameraTypeButtons))
        button->setChecked(false);
    FSession.SetUnsavedChanges(false);
    crChooseCamera->PlaceBelow(bbChooseCamera);
    crChooseCamera->PopIn(false);
}

void TCameraSetupForm::reject()
{
    // Escape and the Close button take the same road as the title bar.
    if (FSession.KeepUnsavedChanges())
        return;
    FSession.SetUnsavedChanges(false);
    // Stops a pending apply and closes both callouts and the walkthrough. Queued events are
    // processed before the dialog closes.
    FApplyTimer->stop();
    crChooseCamera->PopOut(false);
    crPresets->PopOut(false);
    FWalkthrough->HideWalkthrough();
    QCoreApplication::processEvents();
    QDialog::reject();
}

// Only EHalvexError is caught. Any other exception passes through.
void TCameraSetupForm::Guarded(const std::function<void()> &Action)
{
    try {
        Action();
    } catch (const EHalvexError &e) {
        FSession.Prompts().ShowMessage(Kind::Error, e.message());
    }
}

void TCameraSetupForm::ClearValues()
{
    // Blocked so that clearing does not fire currentItemChanged and restart the apply timer.
    const QSignalBlocker blocker(lbValues);
    lbValues->clear();
    FValueRows.clear();
    moValueDescription->clear();
}

void TCameraSetupForm::RefreshCameraView()
{
    {
        // Signals are blocked only while clearing and filling. setCurrentRow(0) runs unblocked on
        // purpose, so GroupChanged runs once and cascades to the functions and values.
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
        // Group rows are stored in list order, so a list row number indexes FGroupRows.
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
        for (TImageButton *button : std::as_const(CameraTypeButtons))
            button->setChecked(button->property("tagString").toString().isEmpty());
    }
}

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
    // The range check keeps the list row and FGroupRows in step. The group's "id" column selects
    // its functions.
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
    FApplyTimer->stop();
    ClearValues();
    const int row = lbFunctions->currentRow();
    if (!Camera() || row < 0 || row >= FFunctionRows.size()) {
        moFunctionDescription->clear();
        return;
    }
    // The function description is set here and not in RenderSelectedFunction, so a re-render after
    // an import or preset load leaves it in place.
    moFunctionDescription->setPlainText(field(FFunctionRows[row], "details").toString());
    RenderSelectedFunction();
}

void TCameraSetupForm::RenderSelectedFunction()
{
    const int row = lbFunctions->currentRow();
    if (!Camera() || row < 0 || row >= FFunctionRows.size())
        return;
    FApplyTimer->stop();
    ClearValues();
    // Only int_list and value_list rendering set this back to true. The session uses it to tell a
    // list value from other rows.
    FUseValueList = false;
    // Showing a value must never count as an edit.
    const QSignalBlocker blocker(lbValues);
    // A top-level function gets the Empty parent, so none of its control rows are dimmed by a
    // parent.
    RenderCSMFunction(FFunctionRows[row], TCSMFunction::Empty());
    UpdateValueDescription();
}

// Depth-first: the function's own rows come first, then each sub-function is rendered with this
// function as its parent, so sub-function rows follow their parent in lbValues. The camera's
// current value is read into the function before any row is built.
void TCameraSetupForm::RenderCSMFunction(const QSqlRecord &Row, const TCSMFunction &ParentFunction)
{
    TCSMFunction function = TCSMFunction::Init(Row);
    Camera()->ReadCSMFunction(function);
    const QString kind = field(Row, "display_as").toString();
    const QString prompt = field(Row, "prompt").toString();
    const int type = int(function.FValueType);

    // An int_list is rendered only when both min and max are set. Otherwise it adds nothing, not
    // even its prompt.
    if (kind == QLatin1String("int_list")) {
        if (!isNull(Row, "value_int_min") && !isNull(Row, "value_int_max")) {
            if (!prompt.isEmpty())
                AddFunctionListPrompt(prompt);
            if (function.FValueType != TCSMValueType::Int)
                throw ECameraSetup(QStringLiteral("Cannot render %1 type with min/max range").arg(type));
            const qint64 min = field(Row, "value_int_min").toLongLong();
            const qint64 max = field(Row, "value_int_max").toLongLong();
            // A missing or NULL display format falls back to "%d".
            const QString format =
                isNull(Row, "value_display_format") ? QStringLiteral("%d") : field(Row, "value_display_format").toString();
            const bool hasDefault = !isNull(Row, "value_int_default");
            const qint64 def = field(Row, "value_int_default").toLongLong();
            // Updates are paused during the bulk insert and resumed after it.
            lbValues->setUpdatesEnabled(false);
            const qint64 count = CSMIntListCount(min, max);
            for (qint64 n = 0; n < count; ++n) {
                // Entries run min, min+1, and so on, for as many entries as CSMIntListCount gives.
                // An entry is selected when it equals the camera value and marked Default when it
                // equals a non-NULL default.
                const qint64 v = min + n;
                AddFunctionListValue(FormatCSMInt(format, v), int(v), true, function, v == function.FAsInteger,
                                     hasDefault && v == def);
            }
            lbValues->setUpdatesEnabled(true);
            FUseValueList = true;
        }
    } else if (kind == QLatin1String("value_list")) {
        if (!prompt.isEmpty())
            AddFunctionListPrompt(prompt);
        if (function.FValueType != TCSMValueType::Int)
            throw ECameraSetup(QStringLiteral("Cannot render %1 type in a list").arg(type));
        // Kept for UpdateValueDescription. Only value_list sets it, and ClearValues empties it, so
        // only value_list rows get value descriptions.
        FValueRows = rowsOf(FCatalogue.Values(field(Row, "id").toInt()));
        lbValues->setUpdatesEnabled(false);
        for (const QSqlRecord &value : std::as_const(FValueRows)) {
            // A NULL data_int is never selected, even when the camera value is 0, though its entry
            // still gets ValueInt 0.
            const bool select = !isNull(value, "data_int") && field(value, "data_int").toInt() == function.FAsInteger;
            AddFunctionListValue(field(value, "name").toString(), field(value, "data_int").toInt(), true, function,
                                 select, field(value, "is_default").toInt() != 0);
        }
        lbValues->setUpdatesEnabled(true);
        FUseValueList = true;
    } else if (kind == QLatin1String("text")) {
        RenderText(Row, function, ParentFunction);
    } else if (kind == QLatin1String("dropdown") || kind == QLatin1String("dropdown_def")
               || kind == QLatin1String("dropdown_wide")) {
        RenderDropdown(Row, function, ParentFunction);
    } else if (kind == QLatin1String("time")) {
        if (!prompt.isEmpty())
            AddFunctionListPrompt(prompt);
        if (function.FValueType != TCSMValueType::DateTime)
            throw ECameraSetup(QStringLiteral("Cannot render %1 CSM as date/time").arg(type));
        RenderTime(Row, function);
    } else if (kind == QLatin1String("checkbox") || kind == QLatin1String("checkbox_parent")) {
        // A checkbox_parent switch enables or disables the other rows in the list.
        RenderSwitch(Row, function, kind == QLatin1String("checkbox_parent"));
    }

    if (field(Row, "sub_cnt").toInt() > 0) {
        // Sub-functions are queried only when sub_cnt is positive.
        const QList<QSqlRecord> subs = rowsOf(FCatalogue.SubFunctions(field(Row, "id").toInt()));
        for (const QSqlRecord &sub : subs)
            RenderCSMFunction(sub, function);
    }
}

TCSMListBoxItem *TCameraSetupForm::AddFunctionListValue(const QString &Text, int ValueInt, bool ListEntry,
                                                        const TCSMFunction &Function, bool Select, bool IsDefault)
{
    // A non-list row gets only the enabled flag. Because it cannot become the current item, it
    // never starts the apply timer. Select sets the current item while signals are blocked during
    // rendering, so selecting writes nothing.
    auto *entry = new TCSMListBoxItem;
    entry->Label()->setText(ShortenCSMLabel(Text));
    entry->Function = Function;
    entry->ValueInt = ValueInt;
    entry->HasValue = ListEntry;
    if (IsDefault)
        entry->AddDefaultMark();
    auto *item = new QListWidgetItem(lbValues);
    item->setSizeHint(QSize(0, 35));
    if (!ListEntry)
        item->setFlags(Qt::ItemIsEnabled);
    lbValues->setItemWidget(item, entry);
    if (Select)
        lbValues->setCurrentItem(item);
    return entry;
}

void TCameraSetupForm::AddFunctionListPrompt(const QString &Text)
{
    auto *label = new QLabel(ShortenCSMLabel(Text));
    label->setObjectName(QStringLiteral("lbPrompt"));
    label->setContentsMargins(4, 0, 0, 0);
    label->setStyleSheet(QStringLiteral("background: #F4F4F4;"));
    auto *item = new QListWidgetItem(lbValues);
    item->setSizeHint(QSize(0, 35));
    // Prompt rows carry no flags, so they can never be selected or made current.
    item->setFlags(Qt::NoItemFlags);
    lbValues->setItemWidget(item, label);
}

TCSMListBoxItem *TCameraSetupForm::AddControlRow(const QString &Text, const TCSMFunction &Function,
                                                 const TCSMFunction &ParentFunction)
{
    TCSMListBoxItem *entry = AddFunctionListValue(Text, 0, false, Function, false, false);
    // Control rows under an int parent are disabled and dimmed while the parent's value is 0.
    // Non-int parents, including Empty, leave them enabled.
    if (ParentFunction.FValueType == TCSMValueType::Int)
        SetEntryEnabled(lbValues->item(lbValues->count() - 1), ParentFunction.FAsInteger != 0);
    return entry;
}

void TCameraSetupForm::SetEntryEnabled(QListWidgetItem *Item, bool Enabled)
{
    QWidget *widget = lbValues->itemWidget(Item);
    // An item without a widget is skipped. Any other row, prompt labels included, is disabled and
    // dimmed.
    if (!widget)
        return;
    widget->setEnabled(Enabled);
    TUXAni::AnimatorOf(widget)->SetOpacity(Enabled ? 1.0 : kDimmed);
}

void TCameraSetupForm::RenderText(const QSqlRecord &Row, const TCSMFunction &Function, const TCSMFunction &Parent)
{
    TCSMListBoxItem *entry = AddControlRow(field(Row, "prompt").toString(), Function, Parent);
    auto *edit = new TCSMEdit(entry);
    edit->setObjectName(QStringLiteral("edValue"));
    edit->setFixedWidth(60);
    edit->Function = Function;
    if (!isNull(Row, "value_text_maxlen"))
        edit->setMaxLength(qBound(1, field(Row, "value_text_maxlen").toInt(), 32767));
    QString format = field(Row, "value_display_format").toString();
    if (Function.FValueType == TCSMValueType::Int)
        edit->setText(FormatCSMInt(format.isEmpty() ? QStringLiteral("%d") : format, Function.FAsInteger));
    else if (Function.FValueType == TCSMValueType::Text)
        edit->setText(FormatCSMText(format.isEmpty() ? QStringLiteral("%s") : format, Function.FAsText));
    else
        throw ECameraSetup(QStringLiteral("Type %1 cannot be rendered as text").arg(int(Function.FValueType)));
    // The pattern is always set, and is empty when the column is NULL. Int bounds apply only when
    // both min and max are present.
    edit->Check.CheckPattern = field(Row, "value_check_regexp").toString();
    if (!isNull(Row, "value_int_min") && !isNull(Row, "value_int_max")) {
        edit->Check.CheckIntBounds = true;
        edit->Check.IntMin = field(Row, "value_int_min").toLongLong();
        edit->Check.IntMax = field(Row, "value_int_max").toLongLong();
    }
    entry->layout()->addWidget(edit);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        // editingFinished fires on Enter and on focus loss. The modified flag keeps an untouched
        // field from writing, and clearing it before the check keeps Enter followed by focus loss
        // from writing twice.
        if (!edit->isModified())
            return;
        edit->setModified(false);
        const bool valid = edit->ValidateEditValue();
        edit->Track();
        if (valid)
            Guarded([this, edit] { FSession.ApplyTextValue(edit->Function, edit->text()); });
    });
}

void TCameraSetupForm::RenderDropdown(const QSqlRecord &Row, const TCSMFunction &Function,
                                      const TCSMFunction &Parent)
{
    const QString kind = field(Row, "display_as").toString();
    TCSMListBoxItem *entry = AddControlRow(field(Row, "prompt").toString(), Function, Parent);
    auto *dropdown = new TCSMDropdown(entry);
    dropdown->setObjectName(QStringLiteral("cbValue"));
    // dropdown_wide gives 120 px and the other dropdown kinds give 80 px. dropdown_def adds " *"
    // to default entries.
    dropdown->setFixedWidth(kind == QLatin1String("dropdown_wide") ? 120 : 80);
    dropdown->Function = Function;
    const QList<QSqlRecord> values = rowsOf(FCatalogue.Values(field(Row, "id").toInt()));
    int selected = -1;
    for (const QSqlRecord &value : values) {
        QString name = field(value, "name").toString();
        if (kind == QLatin1String("dropdown_def") && field(value, "is_default").toInt() != 0)
            name += QStringLiteral(" *");
        dropdown->AddItem(name, field(value, "data_int").toInt());
        // The last entry whose data_int matches the camera value is selected. With no match the
        // index stays -1 and nothing is shown.
        if (!isNull(value, "data_int") && field(value, "data_int").toInt() == Function.FAsInteger)
            selected = dropdown->count() - 1;
    }
    dropdown->setCurrentIndex(selected);
    entry->layout()->addWidget(dropdown);
    // Connected after setCurrentIndex, so the initial selection writes nothing. The session gets
    // both the old and the changed function.
    connect(dropdown, &QComboBox::currentIndexChanged, this, [this, dropdown] {
        const auto value = dropdown->GetIntValue();
        if (!value)
            return;
        TCSMFunction changed = dropdown->Function;
        changed.SetAsInteger(*value);
        FSession.ApplyValue(dropdown->Function, changed);
    });
}

void TCameraSetupForm::RenderTime(const QSqlRecord &Row, const TCSMFunction &Function)
{
    TCSMListBoxItem *entry = AddFunctionListValue(QString(), 0, false, Function, false, false);
    // A time row shows only the date, time and Now controls. Its label is hidden.
    entry->Label()->hide();
    auto *date = new QDateEdit(entry);
    date->setObjectName(QStringLiteral("deValue"));
    date->setFixedWidth(90);
    date->setCalendarPopup(true);
    auto *time = new QTimeEdit(entry);
    time->setObjectName(QStringLiteral("teValue"));
    time->setFixedWidth(80);
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto *now = new QPushButton(QStringLiteral("Now"), entry);
    now->setObjectName(QStringLiteral("bbNow"));
    entry->layout()->addWidget(date);
    entry->layout()->addWidget(time);
    entry->layout()->addWidget(now);
    // Members are reused for each time row. The write lambda captures copies of the bounds, so
    // each row keeps its own.
    FMinDay = FMaxDay = 0;
    date->setMinimumDate(QDate(100, 1, 1));
    date->setDate(Function.FAsDateTime.date());
    time->setTime(Function.FAsDateTime.time());
    const bool bounded = !isNull(Row, "value_int_min") || !isNull(Row, "value_int_max");
    if (!isNull(Row, "value_int_min")) {
        FMinDay = field(Row, "value_int_min").toLongLong();
        // The shown date starts at the min day when the camera value is invalid or falls on day 0.
        if (!Function.FAsDateTime.isValid() || Function.FAsDateTime.date() == CSMDayToDate(0))
            date->setDate(CSMDayToDate(FMinDay));
    }
    if (!isNull(Row, "value_int_max"))
        FMaxDay = field(Row, "value_int_max").toLongLong();
    // Now sets both editors. In a bounded row each change that differs fires its own write, one
    // for the date and one for the time.
    connect(now, &QPushButton::clicked, this, [date, time] {
        const QDateTime current = QDateTime::currentDateTime();
        date->setDate(current.date());
        time->setTime(current.time());
    });
    if (!bounded)
        return; // as shipped: unbounded time functions are shown, not written
    const qint64 minDay = FMinDay, maxDay = FMaxDay;
    auto write = [this, entry, date, time, minDay, maxDay] {
        // The clamped date is put back with the editor's signals blocked, so this write does not
        // run itself again. The clamped date is the one written.
        const QDate clamped = ClampCSMDate(date->date(), minDay, maxDay);
        if (clamped != date->date()) {
            const QSignalBlocker blocker(date);
            date->setDate(clamped);
        }
        TCSMFunction changed = entry->Function;
        changed.SetAsDateTime(combine(clamped, time->time()));
        FSession.ApplyValue(entry->Function, changed);
    };
    connect(date, &QDateEdit::dateChanged, this, write);
    connect(time, &QTimeEdit::timeChanged, this, write);
}

void TCameraSetupForm::RenderSwitch(const QSqlRecord &Row, const TCSMFunction &Function, bool IsParent)
{
    TCSMListBoxItem *entry = AddFunctionListValue(field(Row, "prompt").toString(), 0, false, Function, false, false);
    // This row's own item is remembered so a parent switch leaves itself enabled.
    QListWidgetItem *ownItem = lbValues->item(lbValues->count() - 1);
    auto *toggle = new QCheckBox(entry);
    toggle->setObjectName(QStringLiteral("swValue"));
    toggle->setFixedWidth(60);
    toggle->setChecked(Function.FAsInteger != 0);
    entry->layout()->addWidget(toggle);
    TUXAni::AnimatorOf(entry->Label())->SetOpacity(toggle->isChecked() ? 1.0 : kDimmed);
    // Clicking the label flips the switch, which runs the toggled handler below.
    entry->OnLabelClicked = [toggle] { toggle->toggle(); };
    connect(toggle, &QCheckBox::toggled, this, [this, entry, toggle, ownItem, IsParent](bool On) {
        // A parent switch enables or disables every other row in the list, not only its
        // sub-functions.
        if (IsParent) {
            for (int i = 0; i < lbValues->count(); ++i)
                if (lbValues->item(i) != ownItem)
                    SetEntryEnabled(lbValues->item(i), On);
        }
        TUXAni::AnimatorOf(entry->Label())->SetOpacity(On ? 1.0 : kDimmed);
        // When turning off is not applied, the switch is checked again. That runs this handler
        // once more with On true, which re-enables the rows and applies the on state.
        if (!FSession.ApplySwitch(entry->Function, On) && !On)
            toggle->setChecked(true);
    });
}

void TCameraSetupForm::ApplySelectedListValue()
{
    // Stopped here too, in case the apply is called directly.
    FApplyTimer->stop();
    QListWidgetItem *item = lbValues->currentItem();
    if (!item || !Camera())
        return;
    auto *entry = qobject_cast<TCSMListBoxItem *>(lbValues->itemWidget(item));
    // Only list entries can be current, since prompt and control rows are not selectable.
    if (!entry)
        throw ECameraSetup(QStringLiteral("Invalid list box item"));
    TCSMFunction function = entry->Function;
    const auto result = FSession.ApplyListValue(function, entry->ValueInt, FUseValueList);
    switch (result) {
    case TCameraSetupSession::TApplyResult::Reverted:
        // Reverted re-renders the function to show its value again. Described only refreshes the
        // text.
        RenderSelectedFunction();
        return;
    case TCameraSetupSession::TApplyResult::Described:
        UpdateValueDescription();
        return;
    case TCameraSetupSession::TApplyResult::Written:
        if (Camera()->IsBankSetting(function)) {
            RenderSelectedFunction(); // the other bank's values
            return;
        }
        // Every entry of the list holds the function as now written.
        for (int i = 0; i < lbValues->count(); ++i)
            if (auto *other = qobject_cast<TCSMListBoxItem *>(lbValues->itemWidget(lbValues->item(i))))
                if (other->HasValue && other->Function.FFnDataInt == function.FFnDataInt)
                    other->Function = function;
        UpdateValueDescription();
        return;
    }
}

void TCameraSetupForm::UpdateValueDescription()
{
    moValueDescription->clear();
    QListWidgetItem *item = lbValues->currentItem();
    // Descriptions come only from value_list rows. The first row whose data_int equals the entry's
    // ValueInt supplies the text. With no match the text stays empty.
    if (!item || FValueRows.isEmpty())
        return;
    auto *entry = qobject_cast<TCSMListBoxItem *>(lbValues->itemWidget(item));
    if (!entry || !entry->HasValue)
        return;
    for (const QSqlRecord &value : std::as_const(FValueRows))
        if (!isNull(value, "data_int") && field(value, "data_int").toInt() == entry->ValueInt) {
            moValueDescription->setPlainText(field(value, "details").toString());
            return;
        }
}

void TCameraSetupForm::ImportFromCamera()
{
    crChooseCamera->PopOut(false);
    crPresets->PopOut(false);
    if (!Camera())
        return;
    // The button is disabled while the import runs. It is enabled again after a failed import as
    // well. The view refresh matches LoadCSMFromCamera.
    bbLoadFromCamera->setEnabled(false);
    if (FSession.ImportFromCamera()) {
        if (FFunctionRows.isEmpty())
            RefreshCameraView();
        else
            RenderSelectedFunction();
    }
    bbLoadFromCamera->setEnabled(true);
}

void TCameraSetupForm::ExportToCamera()
{
    crPresets->PopOut(false);
    if (!Camera())
        return;
    bbSaveToCamera->setEnabled(false);
    FSession.ExportToCamera();
    bbSaveToCamera->setEnabled(true);
}

void TCameraSetupForm::ToggleCameraChooser()
{
    // An open chooser is closed. When opening, only the button for the session's current type is
    // checked.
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

void TCameraSetupForm::ChooseCameraType(const QString &Tag)
{
    // The clicked button is the last one with the tag.
    TImageButton *clicked = nullptr;
    for (TImageButton *button : std::as_const(CameraTypeButtons))
        if (button->property("tagString").toString() == Tag)
            clicked = button;
    if (Tag.isEmpty()) {
        SetCamera(nullptr);
    } else {
        const TCameraClass *cls = nullptr;
        // An unknown tag returns with nothing changed and the chooser still open.
        if (!FClasses.GetClassByTag(Tag, cls) || !cls)
            return;
        // A class without CSM support unchecks its button and shows a message, and the chooser
        // stays open.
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
        // Choosing the current type again creates no new camera, so the edits already made are
        // kept.
        if (FSession.CameraTypeTag() != cls->GetCameraTypeTag())
            SetCamera(FSession.CreateCamera(*cls));
    }
    for (TImageButton *button : std::as_const(CameraTypeButtons))
        button->setChecked(button == clicked);
    crChooseCamera->PopOut();
}

// ---------------------------------------------------------------------------
// Presets

void TCameraSetupForm::LoadPresetList()
{
    // Signals stay blocked for the whole rebuild. Callers run PresetSelectionChanged themselves.
    // FDefaultPresetItem stays null when there is no camera or no preset directory.
    const QSignalBlocker blocker(lbPresets);
    lbPresets->clear();
    FDefaultPresetItem = nullptr;
    FPresets.clear();
    if (!Camera())
        return;
    PresetDir = FSession.PresetDir();
    if (PresetDir.isEmpty())
        return;
    auto add = [this](const QString &Name, const QString &Description, const QString &Path, bool Bold) {
        auto *entry = new QWidget;
        auto *layout = new QVBoxLayout(entry);
        layout->setContentsMargins(8, 6, 8, 7);
        auto *name = new QLabel(Name, entry);
        name->setObjectName(QStringLiteral("name"));
        QFont font = name->font();
        font.setBold(Bold);
        name->setFont(font);
        auto *description = new QLabel(Description, entry);
        description->setObjectName(QStringLiteral("description"));
        QFont small = description->font();
        small.setPointSize(11);
        description->setFont(small);
        description->setStyleSheet(QStringLiteral("color: rgba(0,0,0,40%);"));
        layout->addWidget(name);
        layout->addWidget(description);
        auto *item = new QListWidgetItem(lbPresets);
        item->setSizeHint(QSize(0, 50));
        item->setData(Qt::UserRole, Path);
        lbPresets->setItemWidget(item, entry);
        return item;
    };
    // The Default row carries an empty path. Delete, Edit, Save and the file check all use an
    // empty path to recognise it.
    FDefaultPresetItem = add(QStringLiteral("Default"), QStringLiteral("Factory default settings"), QString(), true);
    FPresets = ListPresets(PresetDir, FSession.CameraTypeTag());
    for (const TCSMPresetEntry &preset : std::as_const(FPresets))
        add(preset.Name, preset.Description, preset.Path, false);
}

void TCameraSetupForm::OpenPresets(TPresetUse Use)
{
    QObject *opener = Use == TPresetUse::Load ? static_cast<QObject *>(bbLoadPreset) : bbSavePreset;
    // Pressing the same button while the callout is open closes it. Pressing the other button
    // switches the mode in place.
    if (crPresets->IsChecked() && FPresetOpener == opener) {
        crPresets->PopOut();
        return;
    }
    FPresetOpener = opener;
    FPresetUse = Use;
    LoadPresetList();
    if (FDefaultPresetItem) {
        const bool load = Use == TPresetUse::Load;
        // Default can be selected only for loading, and it is dimmed while saving.
        FDefaultPresetItem->setFlags(load ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::ItemIsEnabled);
        if (QWidget *w = lbPresets->itemWidget(FDefaultPresetItem))
            TUXAni::AnimatorOf(w)->SetOpacity(load ? 1.0 : kDimmed);
    }
    PresetSelectionChanged();
    bbAddPreset->setVisible(Use == TPresetUse::Save);
    crPresets->PlaceBelow(static_cast<QWidget *>(opener));
    if (!crPresets->IsChecked())
        crPresets->PopIn();
}

void TCameraSetupForm::PresetSelectionChanged()
{
    if (!Camera())
        return;
    // Delete and Edit need a preset file. Use is shown for any file, and for Default only when
    // loading. Choosing a file loads it and warns when its "camera" value differs from the
    // session's camera type.
    QListWidgetItem *item = lbPresets->selectedItems().value(0);
    const QString path = item ? item->data(Qt::UserRole).toString() : QString();
    bbDeletePreset->setVisible(!path.isEmpty());
    bbEditPreset->setVisible(!path.isEmpty());
    bbUsePreset->setVisible(item && (item != FDefaultPresetItem || FPresetUse == TPresetUse::Load));
    PresetData.Clear();
    if (path.isEmpty())
        return;
    PresetData.LoadFromFile(path);
    if (PresetData.Value(QStringLiteral("camera")) != FSession.CameraTypeTag())
        FSession.Prompts().ShowMessage(Kind::Information, TCameraSetupSession::kPresetOtherCamera);
}

void TCameraSetupForm::UsePreset()
{
    QListWidgetItem *item = lbPresets->selectedItems().value(0);
    if (!item || !Camera())
        return;
    const QString path = item->data(Qt::UserRole).toString();
    if (FPresetUse == TPresetUse::Load) {
        // On a failed load the callout stays open. On success the view refreshes as it does after
        // an import.
        if (!FSession.LoadPreset(path))
            return;
        if (FFunctionRows.isEmpty())
            RefreshCameraView();
        else
            RenderSelectedFunction();
        crPresets->PopOut();
        return;
    }
    // Saving over Default is ignored. Otherwise the selected preset file is overwritten, and the
    // callout closes only on success.
    if (path.isEmpty())
        return;
    if (FSession.SavePresetInto(path))
        crPresets->PopOut();
}

QString TCameraSetupForm::FindPresetFileByPresetName(const QString &PresetName) const
{
    // Searches FPresets, the list from the last LoadPresetList.
    return TCameraSetupSession::FindPresetFile(FPresets, PresetName);
}

void TCameraSetupForm::AddEditPreset(bool IsNew)
{
    if (!Camera())
        return;
    QListWidgetItem *item = lbPresets->selectedItems().value(0);
    const QString selectedPath = item ? item->data(Qt::UserRole).toString() : QString();
    // Edit needs a selected preset file, while Add does not.
    if (!IsNew && selectedPath.isEmpty())
        return;
    const QString data = FSession.EncodedBlock();
    // An empty encoded block ends both Add and Edit before the dialog opens. The block is taken
    // before the dialog, so Add saves the state at the moment of the click.
    if (data.isEmpty())
        return;
    // The dialog uses this lookup to find a preset with the same name and ask whether to overwrite
    // it.
    TCSMPresetForm form(FSession.Prompts(), [this](const QString &Name) { return FindPresetFileByPresetName(Name); },
                        this);
    if (IsNew) {
        form.setWindowTitle(QStringLiteral("Add Preset"));
    } else {
        // Read again: what the dialog shows is what is on disk now.
        PresetData.LoadFromFile(selectedPath);
        form.ebPresetName->setText(PresetData.Value(QStringLiteral("name")));
        form.ebPresetDescription->setText(PresetData.Value(QStringLiteral("description")));
        form.setWindowTitle(QStringLiteral("Edit Preset"));
        form.PresetFile = selectedPath;
    }
    form.ebPresetName->setFocus();
    if (ExecPresetForm(form) != QDialog::Accepted)
        return;
    QString written;
    if (IsNew) {
        // The form's DeletePresetFile holds the file the user agreed to overwrite, if any, and
        // goes to the session along with the new name.
        written = FSession.AddPreset(form.ebPresetName->text(), form.ebPresetDescription->text(), data,
                                     form.DeletePresetFile);
        FSession.SetUnsavedChanges(false);
    } else {
        FSession.EditPreset(selectedPath, form.ebPresetName->text(), form.ebPresetDescription->text(),
                            form.DeletePresetFile);
        written = selectedPath;
    }
    // The list is rebuilt and the written file is selected again.
    LoadPresetList();
    for (int i = 0; i < lbPresets->count(); ++i)
        if (lbPresets->item(i)->data(Qt::UserRole).toString() == written)
            lbPresets->setCurrentRow(i);
}

void TCameraSetupForm::DeletePreset()
{
    QListWidgetItem *item = lbPresets->selectedItems().value(0);
    const QString path = item ? item->data(Qt::UserRole).toString() : QString();
    // The Default row has an empty path, so it cannot be deleted.
    if (path.isEmpty())
        return;
    if (!FSession.Prompts().AskYesNo(Kind::Confirmation, QStringLiteral("Are you sure you want to delete selected preset?")))
        return;
    QFile file(path);
    // On failure an ECSMPreset is thrown with the path and Qt's error text, and Guarded shows it.
    if (!file.remove())
        throw ECSMPreset(QStringLiteral("Cannot delete the preset file %1: %2").arg(path, file.errorString()));
    LoadPresetList();
    // Rerun because LoadPresetList blocks selection signals, so the buttons match the now-empty
    // selection.
    PresetSelectionChanged();
}
