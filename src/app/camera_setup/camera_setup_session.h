#pragma once

#include "cameras/camera_base.h"
#include "csm/csm_preset.h"

#include <QString>
#include <functional>
#include <memory>

class TCSMCatalogue;

// A catalogue row and the driver's value disagree; the message is the user's text.
HALVEX_DECLARE_ERROR(ECameraSetup);
class TSerialPortBase;
class TUserPrompts;

// What the camera setup window does without widgets: the camera object being
// edited, import and export, applying a chosen value, the unsaved-changes
// flag and the presets. Messages go through the prompts. UI thread only; the
// camera conversations block it while they run.
class TCameraSetupSession {
public:
    static const QString kAdapterMissing;
    static const QString kLoadFailed;
    static const QString kSaveFailed;
    static const QString kAbandonChanges;
    static const QString kNoConnection;
    static const QString kFilmDataHeld;
    static const QString kFilmReeled;
    static const QString kBadIntText;
    static const QString kNoCustomFunctions;
    static const QString kPresetCorrupted;
    static const QString kPresetIncompatible;
    static const QString kPresetOtherCamera;

    // ProbePort(SuppressErrors) finds the adapter and opens Port.
    TCameraSetupSession(TCSMCatalogue &Catalogue, TSerialPortBase *Port, TUserPrompts &Prompts,
                        std::function<bool(bool SuppressErrors)> ProbePort);
    ~TCameraSetupSession();

    TCSMCatalogue &Catalogue() const { return FCatalogue; }
    TUserPrompts &Prompts() const { return FPrompts; }

    // Takes the camera (none allowed) and resets its block to the catalogue's
    // defaults; the previous object is freed.
    void SetCamera(std::unique_ptr<TCameraBase> Camera);
    TCameraBase *Camera() const { return FCamera.get(); }
    QString CameraTypeTag() const;
    // A new driver of the registered class on the application's port.
    std::unique_ptr<TCameraBase> CreateCamera(const TCameraClass &Class) const;

    bool UnsavedChanges() const { return FUnsavedChanges; }
    void SetUnsavedChanges(bool Value) { FUnsavedChanges = Value; }
    // With unsaved changes asks whether to abandon them; true keeps them (the
    // action stops).
    bool KeepUnsavedChanges();

    // Probes the port when asked or when the camera has none, then reads the
    // camera's settings. No message.
    bool LoadCSMFromCamera(bool RescanPorts);
    // "Import from Camera" (asks first with unsaved changes) and "Export to
    // Camera", with their messages. An export whose shooting-data change
    // the camera refuses writes the rest, says why, and returns false.
    bool ImportFromCamera();
    bool ExportToCamera();
    // Why the adapter could not be used: the port's own reason when it has
    // one the user can fix (no permission), else the adapter message.
    QString AdapterFailureText() const;

    // How a chosen list value ended.
    enum class TApplyResult {
        Written,  // in the driver's block
        Reverted, // refused with a message: show the driver's value again
        Described // no value list: nothing written
    };
    // A list entry's value for a function (film-data and bank settings ask
    // the camera first).
    TApplyResult ApplyListValue(TCSMFunction &Function, int Value, bool UseValueList);
    // Film-data settings are checked with the camera first by all of these.
    // A value typed into an integer or text field; false when it was not
    // written (message shown for a text that is no integer).
    bool ApplyTextValue(TCSMFunction &Function, const QString &Text);
    // A drop-down choice or a date and time: the function as given is
    // written; false when the driver refuses it (Function then keeps its
    // previous value).
    bool ApplyValue(TCSMFunction &Function, const TCSMFunction &Changed);
    // A switch: 1 when on, 0 when off; false when the driver refuses.
    bool ApplySwitch(TCSMFunction &Function, bool On);

    // Presets of the current camera type.
    QString PresetDir() const; // created when missing; empty when that fails
    // The built-in "Default" (empty path) or a preset file into the block.
    bool LoadPreset(const QString &Path);
    // The block into an existing preset file (its other lines kept).
    bool SavePresetInto(const QString &Path);
    // The encoded block, or empty (message shown) when there is none.
    QString EncodedBlock();
    // Writes a new preset file for Name; returns its path. Data is the
    // encoded block. Replace, when set, is another preset the user agreed to
    // overwrite: it goes only once the new file is complete.
    QString AddPreset(const QString &Name, const QString &Description, const QString &Data,
                      const QString &Replace = QString());
    // Renames an existing preset in place (its data is kept); Replace as above.
    void EditPreset(const QString &Path, const QString &Name, const QString &Description,
                    const QString &Replace = QString());
    // The path of the listed preset named Name (case ignored) that exists.
    static QString FindPresetFile(const QList<TCSMPresetEntry> &Presets, const QString &Name);

private:
    bool CheckFilmDataSetting(const TCSMFunction &Function);
    // Shows why the camera refuses a film-data change; false for CanWrite.
    bool ShowFilmDataRefusal(TFilmDataWriteCheckResult Check);
    bool WriteChecked(TCSMFunction &Function, const TCSMFunction &Changed);

    TCSMCatalogue &FCatalogue;
    TSerialPortBase *FPort;
    TUserPrompts &FPrompts;
    std::function<bool(bool)> FProbePort;
    std::unique_ptr<TCameraBase> FCamera;
    bool FUnsavedChanges = false;
    bool FFilmDataChanged = false; // a film-data setting waits for the export
};
