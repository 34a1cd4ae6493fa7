// The preset callout of the camera setup window.
#include "ui/camera_setup/camera_setup_form.h"
#include "ui/camera_setup/camera_setup_rows.h"

#include "app/user_prompts.h"
#include "ui/controls/ani_callout.h"
#include "ui/controls/ani_rectangle.h"
#include "ui/camera_setup/csm_preset_form.h"
#include "ui/controls/image_button.h"
#include "ui/controls/scroll_list_box.h"
#include "ui/controls/ux_ani.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

using Kind = TUserPrompts::Kind;
using namespace csm_rows;

// Rebuilds the preset callout list from scratch and leaves it empty when there is no camera or the
// session gives no preset directory. Each row keeps its file path in Qt::UserRole, and the
// "Default" row keeps an empty path; the other preset methods use that empty path to tell Default
// apart from a file-backed preset.
void TCameraSetupForm::LoadPresetList()
{
    // Clearing and refilling the list would otherwise emit selection signals while rows are half
    // built.
    const QSignalBlocker blocker(lbPresets);
    lbPresets->clear();
    // clear() has already deleted the old Default row, so the pointer is dropped before either
    // early return can leave it pointing at nothing.
    FDefaultPresetItem = nullptr;
    FPresets.clear();
    if (!Camera())
        return;
    PresetDir = FSession.PresetDir();
    if (PresetDir.isEmpty())
        return;
    // Each row is a widget with a name label and a smaller, faded description label. Bold is set
    // only for the Default row.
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
    // Default always comes first, at row 0, with an empty path.
    FDefaultPresetItem = add(QStringLiteral("Default"), QStringLiteral("Factory default settings"), QString(), true);
    // The presets from ListPresets for this directory and camera type tag follow Default, in the
    // order ListPresets returns them. FPresets is also what FindPresetFileByPresetName searches.
    FPresets = ListPresets(PresetDir, FSession.CameraTypeTag());
    for (const TCSMPresetEntry &preset : std::as_const(FPresets))
        add(preset.Name, preset.Description, preset.Path, false);
}

// Acts as a toggle per button. Pressing the same button while the callout is open closes it.
// Pressing the other button switches between Load and Save, reloads the list and moves the callout
// without closing it.
void TCameraSetupForm::OpenPresets(TPresetUse Use)
{
    // Pending typed or list changes are written into the block before the callout can read it.
    CommitPendingChanges(); // a preset saved now holds what the user sees
    QObject *opener = Use == TPresetUse::Load ? static_cast<QObject *>(bbLoadPreset) : bbSavePreset;
    // FPresetOpener records which button opened the callout, so a press on the other button
    // reopens it instead of closing it.
    if (crPresets->IsChecked() && FPresetOpener == opener) {
        crPresets->PopOut();
        return;
    }
    FPresetOpener = opener;
    FPresetUse = Use;
    LoadPresetList();
    if (FDefaultPresetItem) {
        const bool load = Use == TPresetUse::Load;
        // In Save mode Default is only enabled, so it cannot be selected, and it is dimmed to
        // kDimmed, because there is no file to save into. In Load mode it is selectable and fully
        // opaque.
        FDefaultPresetItem->setFlags(load ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::ItemIsEnabled);
        if (QWidget *w = lbPresets->itemWidget(FDefaultPresetItem))
            TUXAni::AnimatorOf(w)->SetOpacity(load ? 1.0 : kDimmed);
    }
    // The reload left nothing selected, so this hides Delete, Edit and Use until the user picks a
    // row.
    PresetSelectionChanged();
    bbAddPreset->setVisible(Use == TPresetUse::Save);
    crPresets->PlaceBelow(static_cast<QWidget *>(opener));
    // The callout is popped in only when it is closed; a switch from Load to Save while it is open
    // just places it again.
    if (!crPresets->IsChecked())
        crPresets->PopIn();
}

// Sets the buttons for the selection and loads the selected file into PresetData. For Default in
// Load mode the path is empty, so Delete and Edit hide and Use shows. For Default in Save mode Use
// hides too. PresetData is cleared first, so nothing stale stays when Default or nothing is
// selected.
void TCameraSetupForm::PresetSelectionChanged()
{
    if (!Camera())
        return;
    // value(0) gives null when nothing is selected.
    QListWidgetItem *item = lbPresets->selectedItems().value(0);
    const QString path = item ? item->data(Qt::UserRole).toString() : QString();
    bbDeletePreset->setVisible(!path.isEmpty());
    bbEditPreset->setVisible(!path.isEmpty());
    bbUsePreset->setVisible(item && (item != FDefaultPresetItem || FPresetUse == TPresetUse::Load));
    PresetData.Clear();
    if (path.isEmpty())
        return;
    PresetData.LoadFromFile(path);
    // A preset whose "camera" value differs from the current type tag only raises a notice; it
    // stays selectable.
    if (PresetData.Value(QStringLiteral("camera")) != FSession.CameraTypeTag())
        FSession.Prompts().ShowMessage(Kind::Information, TCameraSetupSession::kPresetOtherCamera);
}

// In Load mode the selected path, which is empty for Default, goes to FSession.LoadPreset. On
// failure the callout stays open. In Save mode Default has no file and is ignored, and the callout
// closes only after a successful save.
void TCameraSetupForm::UsePreset()
{
    CommitPendingChanges();
    QListWidgetItem *item = lbPresets->selectedItems().value(0);
    if (!item || !Camera())
        return;
    const QString path = item->data(Qt::UserRole).toString();
    if (FPresetUse == TPresetUse::Load) {
        if (!FSession.LoadPreset(path))
            return;
        // With no function rows shown yet the whole view is built; otherwise only the selected
        // function's controls are redrawn from the new block.
        if (FFunctionRows.isEmpty())
            RefreshCameraView();
        else
            RenderSelectedFunction();
        AniRectLoader->AnimateInControls(crPresets, rectBackground);
        crPresets->PopOut();
        return;
    }
    if (path.isEmpty())
        return;
    if (FSession.SavePresetInto(path)) {
        AniRectLoader->AnimateOutControls(rectBackground, bbSavePreset);
        crPresets->PopOut();
    }
}

// Searches FPresets, so the answer reflects the list as it was at the last LoadPresetList.
QString TCameraSetupForm::FindPresetFileByPresetName(const QString &PresetName) const
{
    return TCameraSetupSession::FindPresetFile(FPresets, PresetName);
}

// IsNew adds a preset from the current block. Otherwise the call edits the selected file-backed
// preset; Default or no selection returns at once.
void TCameraSetupForm::AddEditPreset(bool IsNew)
{
    CommitPendingChanges();
    if (!Camera())
        return;
    QListWidgetItem *item = lbPresets->selectedItems().value(0);
    const QString selectedPath = item ? item->data(Qt::UserRole).toString() : QString();
    if (!IsNew && selectedPath.isEmpty())
        return;
    // An empty encoding stops both adding and editing, although only adding writes the data.
    const QString data = FSession.EncodedBlock();
    if (data.isEmpty())
        return;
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
        // PresetFile lets the dialog accept the edited preset's own name without calling it a
        // clash.
        form.PresetFile = selectedPath;
    }
    form.ebPresetName->setFocus();
    if (ExecPresetForm(form) != QDialog::Accepted)
        return;
    QString written;
    if (IsNew) {
        written = FSession.AddPreset(form.ebPresetName->text(), form.ebPresetDescription->text(), data,
                                     form.DeletePresetFile);
        // The block now matches a saved preset, so it no longer counts as having unsaved changes.
        FSession.SetUnsavedChanges(false);
    } else {
        FSession.EditPreset(selectedPath, form.ebPresetName->text(), form.ebPresetDescription->text(),
                            form.DeletePresetFile);
        written = selectedPath;
    }
    // The reload drops the selection. The loop below selects the row whose path equals the written
    // one; an empty written path matches the Default row.
    LoadPresetList();
    for (int i = 0; i < lbPresets->count(); ++i)
        if (lbPresets->item(i)->data(Qt::UserRole).toString() == written)
            lbPresets->setCurrentRow(i);
}

// Default and an empty selection have no file and do nothing. A failed removal throws ECSMPreset
// carrying the path and the system error text.
void TCameraSetupForm::DeletePreset()
{
    QListWidgetItem *item = lbPresets->selectedItems().value(0);
    const QString path = item ? item->data(Qt::UserRole).toString() : QString();
    if (path.isEmpty())
        return;
    if (!FSession.Prompts().AskYesNo(Kind::Confirmation, QStringLiteral("Are you sure you want to delete selected preset?")))
        return;
    QFile file(path);
    if (!file.remove())
        throw ECSMPreset(QStringLiteral("Cannot delete the preset file %1: %2").arg(path, file.errorString()));
    LoadPresetList();
    // After the reload nothing is selected, so this hides Delete, Edit and Use again.
    PresetSelectionChanged();
}
