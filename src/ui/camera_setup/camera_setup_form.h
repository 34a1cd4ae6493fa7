#pragma once

#include "app/camera_setup/camera_setup_session.h"
#include "csm/csm_preset.h"

#include <QDialog>
#include <QSqlRecord>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QTimer;
class TAniCallout;
class TAniRectangle;
class TAppSettings;
class TCameraClassList;
class TCSMCatalogue;
class TCSMEdit;
class TCSMListBoxItem;
class TCSMPresetForm;
class TImageButton;
class TScrollListBox;
class TSerialPortBase;
class TUserPrompts;
class TWalkthrough;

enum class TPresetUse { Load, Save };

// "Camera Setup": the custom settings of one camera type in three lists
// (groups, functions, the chosen function's value controls), import from and
// export to the camera, presets, and the camera-type choice when no camera
// answered. Every edit goes into the driver's in-memory block at once.
class TCameraSetupForm : public QDialog {
    Q_OBJECT
public:
    TCameraSetupForm(TCSMCatalogue &Catalogue, const TCameraClassList &Classes, TSerialPortBase *Port,
                     TUserPrompts &Prompts, std::function<bool(bool)> ProbePort, TAppSettings *Settings,
                     QWidget *parent = nullptr);
    ~TCameraSetupForm() override;

    TCameraSetupSession &Session() { return FSession; }
    TCameraBase *Camera() const { return FSession.Camera(); }
    void SetCamera(std::unique_ptr<TCameraBase> Camera);
    bool LoadCSMFromCamera(bool RescanPorts);

    // Captions and buttons for a showing: with a loaded camera, or preset
    // management (CameraAnswered tells "not connected" from "unreadable").
    void PrepareForShowing(bool CameraAnswered);

    void ShowWalkThrough();
    void HideWalkthrough();
    TWalkthrough *Walkthrough() const { return FWalkthrough; }

    QString FindPresetFileByPresetName(const QString &PresetName) const;

    // Parts reached by tests and the screenshots.
    void RefreshCameraView();
    void RenderSelectedFunction();
    void ApplySelectedListValue(); // what the 200 ms apply timer runs
    void OpenPresets(TPresetUse Use);
    void PresetSelectionChanged();
    void UsePreset();
    void AddEditPreset(bool IsNew);
    void DeletePreset();
    void ChooseCameraType(const QString &Tag);
    void ImportFromCamera();
    void ExportToCamera();
    TPresetUse PresetUse() const { return FPresetUse; }
    QTimer *ApplySettingsTimer() const { return FApplyTimer; }
    // Runs the preset dialog; tests replace it (returns the dialog's result).
    std::function<int(TCSMPresetForm &)> ExecPresetForm;

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing (Close, Escape, the title bar) comes here.
    void reject() override;

private:
    void BuildLayout();
    void BuildCameraTypeButtons();
    void RegisterWalkthroughSteps();
    void CheckShowCameraTypeChoice();
    void GroupChanged();
    void FunctionChanged();
    void ToggleCameraChooser();
    void LoadPresetList();
    void UpdateValueDescription();
    void ClearValues();
    // Cuts the value controls off the window, so that losing the focus while
    // they are removed or hidden writes nothing.
    void DetachValueControls();
    // A typed value still in its field and a list choice still waiting for
    // the apply timer go into the block (before anything reads or replaces it).
    void CommitPendingChanges();
    void CommitEdit(TCSMEdit *Edit);

    // Rendering of one function row and its sub-functions.
    void RenderCSMFunction(const QSqlRecord &Row, const TCSMFunction &ParentFunction);
    TCSMListBoxItem *AddFunctionListValue(const QString &Text, int ValueInt, bool ListEntry,
                                          const TCSMFunction &Function, bool Select, bool IsDefault);
    void AddFunctionListPrompt(const QString &Text);
    TCSMListBoxItem *AddControlRow(const QString &Text, const TCSMFunction &Function,
                                   const TCSMFunction &ParentFunction);
    void RenderText(const QSqlRecord &Row, const TCSMFunction &Function, const TCSMFunction &Parent);
    void RenderDropdown(const QSqlRecord &Row, const TCSMFunction &Function, const TCSMFunction &Parent);
    void RenderTime(const QSqlRecord &Row, const TCSMFunction &Function);
    void RenderSwitch(const QSqlRecord &Row, const TCSMFunction &Function, bool IsParent);
    void SetEntryEnabled(QListWidgetItem *Item, bool Enabled);
    // Runs a user action; an error of ours is shown and the window stays usable.
    void Guarded(const std::function<void()> &Action);

    TCSMCatalogue &FCatalogue;
    const TCameraClassList &FClasses;
    TAppSettings *FSettings;
    TCameraSetupSession FSession;

    bool FUseValueList = false;
    qint64 FMinDay = 0, FMaxDay = 0;
    TPresetUse FPresetUse = TPresetUse::Load;
    QObject *FPresetOpener = nullptr;
    TCSMPresetData PresetData;
    QString PresetDir;
    QListWidgetItem *FDefaultPresetItem = nullptr;
    QList<TCSMPresetEntry> FPresets;
    QList<QSqlRecord> FGroupRows;
    QList<QSqlRecord> FFunctionRows;
    QList<QSqlRecord> FValueRows; // value rows of the rendered "value_list"

public:
    // Controls (names as the window's components).
    TImageButton *bbLoadFromCamera, *bbSaveToCamera, *bbLoadPreset, *bbSavePreset, *bbChooseCamera,
        *bbShowWalkthrough, *bbClose;
    TScrollListBox *lbGroups, *lbFunctions, *lbPresets;
    QListWidget *lbValues;
    QPlainTextEdit *moFunctionDescription, *moValueDescription;
    TAniCallout *crChooseCamera, *crPresets;
    QLabel *lbChooseCameraHeader;
    QWidget *Layout_CameraTypes;
    QList<TImageButton *> CameraTypeButtons; // the first is "Auto-detect" (hidden)
    TImageButton *bbAddPreset, *bbDeletePreset, *bbEditPreset, *bbUsePreset;
    QWidget *rectBackground;
    // Data arriving (import, preset load) and leaving (export, preset save).
    TAniRectangle *AniRectLoader, *AniRectSaveToCamera;

private:
    QTimer *FApplyTimer;
    int FPendingRow = -1; // the list entry the apply timer waits to apply
    TWalkthrough *FWalkthrough = nullptr;
};
