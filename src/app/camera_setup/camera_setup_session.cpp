/*
 * Drives camera setup editing without widgets. It owns the camera driver and opens the adapter
 * through the injected probe callback before any talk with the camera, and it reports each failure
 * through the prompts. A value edit first gets a film-data check with the camera, is then written
 * into the driver's block and sets the unsaved flag; a film-data edit also sets a second flag so
 * that the export verifies it again. A successful import or export clears both flags, while
 * loading or saving a preset clears only the unsaved flag. Presets live in one folder per camera
 * type tag under the user data folder.
 */
#include "app/camera_setup/camera_setup_session.h"

#include "app/user_prompts.h"
#include "common/app_paths.h"
#include "csm/csm_catalogue.h"
#include "csm/csm_value_text.h"
#include "link/serial_port_base.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using Kind = TUserPrompts::Kind;

// Texts the session hands to the prompts, kept as public static members so each message has one
// definition.
const QString TCameraSetupSession::kAdapterMissing = QStringLiteral(
    "Halvex camera adapter is not connected. Please connect Halvex adapter and your camera, and try again.");
const QString TCameraSetupSession::kLoadFailed = QStringLiteral(
    "Could not load custom settings from your camera. Please make sure it is connected and powered on.");
const QString TCameraSetupSession::kSaveFailed = QStringLiteral(
    "Could not save custom settings into your camera. Please make sure it is connected and powered on.");
const QString TCameraSetupSession::kAbandonChanges = QStringLiteral(
    "You have made changes to the Camera Setup that have not been saved. Do you want to abandon your changes?");
const QString TCameraSetupSession::kNoConnection = QStringLiteral(
    "Modifying this setting requires connection to the camera. Please connect your camera and try again.\r\n\r\n"
    "Note: this setting cannot be saved as part of a preset.");
const QString TCameraSetupSession::kFilmDataHeld = QStringLiteral(
    "This setting cannot be modified while there is film data in the camera. Please import film data, delete it "
    "in the camera, then try modifying this setting again.");
const QString TCameraSetupSession::kFilmReeled = QStringLiteral(
    "This setting cannot be modified while your camera has film in it. Please remove the film, import film data "
    "(if there is any), delete it in the camera, then try modifying this setting again.");
const QString TCameraSetupSession::kBadIntText =
    QStringLiteral("Could not save the function value - please enter a correct value.");
const QString TCameraSetupSession::kNoCustomFunctions = QStringLiteral("This camera does not support custom functions.");
const QString TCameraSetupSession::kPresetCorrupted =
    QStringLiteral("This preset data is corrupted and cannot be loaded.");
const QString TCameraSetupSession::kPresetIncompatible =
    QStringLiteral("This preset is not compatible with the selected camera.");
const QString TCameraSetupSession::kPresetOtherCamera = QStringLiteral("This preset cannot be applied to this camera.");

TCameraSetupSession::TCameraSetupSession(TCSMCatalogue &Catalogue, TSerialPortBase *Port, TUserPrompts &Prompts,
                                         std::function<bool(bool)> ProbePort)
    : FCatalogue(Catalogue), FPort(Port), FPrompts(Prompts), FProbePort(std::move(ProbePort))
{
}

TCameraSetupSession::~TCameraSetupSession() = default;

void TCameraSetupSession::SetCamera(std::unique_ptr<TCameraBase> Camera)
{
    // The old camera object is freed here, so a pending film-data change belonged to it and its
    // flag is cleared; the unsaved flag is left to the caller.
    FCamera = std::move(Camera);
    FFilmDataChanged = false;
    if (FCamera)
        FCamera->SetCSMDB(FCatalogue.Database());
}

QString TCameraSetupSession::CameraTypeTag() const
{
    // Empty without a camera; PresetDir, AddPreset and the preset camera check all build on this
    // tag.
    return FCamera ? FCamera->CameraClass().GetCameraTypeTag() : QString();
}

std::unique_ptr<TCameraBase> TCameraSetupSession::CreateCamera(const TCameraClass &Class) const
{
    return Class.Create(FPort);
}

bool TCameraSetupSession::KeepUnsavedChanges()
{
    // Without unsaved changes nothing is asked and the action goes on; a yes to abandon also
    // returns false, so only a no keeps the changes and stops the caller.
    if (!FUnsavedChanges)
        return false;
    return !FPrompts.AskYesNo(Kind::Warning, kAbandonChanges);
}

bool TCameraSetupSession::LoadCSMFromCamera(bool RescanPorts)
{
    if (!FCamera)
        return false;
    // Probes with errors shown (false means not suppressed) and attaches the port only after the
    // probe succeeds; with a port already set and no rescan it reads straight away.
    if (RescanPorts || !FCamera->GetPort()) {
        if (!FProbePort(false))
            return false;
        FCamera->SetPort(FPort);
    }
    return FCamera->LoadCSMFromCamera();
}

QString TCameraSetupSession::AdapterFailureText() const
{
    // With no port the reason is empty, so the generic adapter message is used.
    const QString reason = FPort ? FPort->OpenFailureMessage() : QString();
    return reason.isEmpty() ? kAdapterMissing : reason;
}

bool TCameraSetupSession::ImportFromCamera()
{
    // The abandon question comes before any probing, so declining it leaves the port untouched.
    if (!FCamera || KeepUnsavedChanges())
        return false;
    if (!FProbePort(false)) {
        FPrompts.ShowMessage(Kind::Error, AdapterFailureText());
        return false;
    }
    FCamera->SetPort(FPort);
    // Passing true probes the port once more before the read.
    if (!LoadCSMFromCamera(true)) {
        FPrompts.ShowMessage(Kind::Error, kLoadFailed);
        return false;
    }
    // The block now matches the camera, so neither flag has anything left to save.
    FUnsavedChanges = false;
    FFilmDataChanged = false;
    return true;
}

bool TCameraSetupSession::ExportToCamera()
{
    if (!FCamera)
        return false;
    if (!FProbePort(false)) {
        FPrompts.ShowMessage(Kind::Error, AdapterFailureText());
        return false;
    }
    FCamera->SetPort(FPort);
    // The driver leaves a film-data change out without a word while the
    // camera holds film data; ask first so that the user learns it.
    const TFilmDataWriteCheckResult filmData =
        FFilmDataChanged ? FCamera->VerifyCanWriteFilmDataSetting() : TFilmDataWriteCheckResult::CanWrite;
    // On a failed save the driver's own error text is shown as information when it has one;
    // otherwise the generic save message is shown as an error.
    if (!FCamera->SaveCSMToCamera()) {
        const QString reason = FCamera->TakeLastErrorMessage();
        if (!reason.isEmpty())
            FPrompts.ShowMessage(Kind::Information, reason);
        else
            FPrompts.ShowMessage(Kind::Error, kSaveFailed);
        return false;
    }
    // The rest of the block was saved; both flags stay set so that the next export tries the
    // film-data change again.
    if (ShowFilmDataRefusal(filmData))
        return false; // the change stays unsaved in the block
    FUnsavedChanges = false;
    FFilmDataChanged = false;
    return true;
}

bool TCameraSetupSession::ShowFilmDataRefusal(TFilmDataWriteCheckResult Check)
{
    // Returns true for each refusal after showing its message; only CanWrite returns false with no
    // message.
    switch (Check) {
    case TFilmDataWriteCheckResult::CanWrite:
        return false;
    case TFilmDataWriteCheckResult::NoConnection:
        FPrompts.ShowMessage(Kind::Information, kNoConnection);
        break;
    case TFilmDataWriteCheckResult::CannotWriteWithFilmData:
        FPrompts.ShowMessage(Kind::Information, kFilmDataHeld);
        break;
    case TFilmDataWriteCheckResult::CannotWriteWithReeledFilm:
        FPrompts.ShowMessage(Kind::Information, kFilmReeled);
        break;
    }
    return true;
}

// Needs a camera; callers check FCamera first. Settings that are not film-data pass without
// touching the port.
bool TCameraSetupSession::CheckFilmDataSetting(const TCSMFunction &Function)
{
    if (!FCamera->IsFilmDataSetting(Function))
        return true;
    TFilmDataWriteCheckResult check = TFilmDataWriteCheckResult::NoConnection;
    // Probes with errors suppressed, so a missing adapter ends as NoConnection and the user sees
    // the connection message instead of an adapter error.
    if (FProbePort(true)) {
        FCamera->SetPort(FPort);
        check = FCamera->VerifyCanWriteFilmDataSetting();
    }
    return !ShowFilmDataRefusal(check);
}

// Writes a copy, so Function keeps its old value when the driver refuses; on success Function
// takes the copy as the driver left it.
bool TCameraSetupSession::WriteChecked(TCSMFunction &Function, const TCSMFunction &Changed)
{
    if (!CheckFilmDataSetting(Function))
        return false;
    TCSMFunction changed = Changed;
    if (!FCamera->WriteCSMFunction(changed))
        return false;
    Function = changed;
    FUnsavedChanges = true;
    if (FCamera->IsFilmDataSetting(Function))
        FFilmDataChanged = true;
    return true;
}

// Order: camera, film-data check, then the value list; Described returns before anything is
// written.
TCameraSetupSession::TApplyResult TCameraSetupSession::ApplyListValue(TCSMFunction &Function, int Value,
                                                                      bool UseValueList)
{
    if (!FCamera)
        return TApplyResult::Reverted;
    if (!CheckFilmDataSetting(Function))
        return TApplyResult::Reverted;
    if (!UseValueList)
        return TApplyResult::Described;
    const bool bank = FCamera->IsBankSetting(Function);
    // Reloading the other bank replaces every value in the block.
    if (bank && KeepUnsavedChanges())
        return TApplyResult::Reverted;
    TCSMFunction previous = Function;
    Function.SetAsInteger(Value);
    if (!FCamera->WriteCSMFunction(Function)) {
        Function = previous;
        return TApplyResult::Reverted;
    }
    if (!bank) {
        FUnsavedChanges = true;
        if (FCamera->IsFilmDataSetting(Function))
            FFilmDataChanged = true;
        return TApplyResult::Written;
    }
    // A bank change reloads the whole block from the camera; on success the block matches the
    // camera, so it is not unsaved.
    if (LoadCSMFromCamera(true)) {
        FUnsavedChanges = false;
        return TApplyResult::Written;
    }
    // The reload failed: the previous value is restored in Function and written back into the
    // driver, and the result is Reverted.
    FPrompts.ShowMessage(Kind::Information, kNoConnection);
    Function = previous;
    FCamera->WriteCSMFunction(Function);
    return TApplyResult::Reverted;
}

bool TCameraSetupSession::ApplyTextValue(TCSMFunction &Function, const QString &Text)
{
    if (!FCamera)
        return false;
    TCSMFunction changed = Function;
    switch (Function.FValueType) {
    case TCSMValueType::Int: {
        // A text that does not parse yields no value: the message is shown and nothing is written.
        const auto value = CSMTextToInt(Text);
        if (!value) {
            FPrompts.ShowMessage(Kind::Information, kBadIntText);
            return false;
        }
        changed.SetAsInteger(*value);
        break;
    }
    case TCSMValueType::Text:
        changed.SetAsText(Text.trimmed());
        break;
    default:
        // Only integer and text functions take typed text; any other type raises ECameraSetup
        // carrying the numeric type.
        throw ECameraSetup(QStringLiteral("Text value cannot be converted into type %1").arg(int(Function.FValueType)));
    }
    return WriteChecked(Function, changed);
}

bool TCameraSetupSession::ApplyValue(TCSMFunction &Function, const TCSMFunction &Changed)
{
    if (!FCamera)
        return false;
    return WriteChecked(Function, Changed);
}

bool TCameraSetupSession::ApplySwitch(TCSMFunction &Function, bool On)
{
    TCSMFunction changed = Function;
    // Goes through ApplyValue so that a switch gets the same camera and film-data checks as other
    // values.
    changed.SetAsInteger(On ? 1 : 0);
    return ApplyValue(Function, changed);
}

QString TCameraSetupSession::PresetDir() const
{
    if (!FCamera)
        return QString();
    // A tag "X" gives userDataDir + "/Presets/X/"; the trailing slash lets callers append a file
    // name. mkpath also succeeds when the folder exists.
    const QString dir = halvex::userDataDir() + QStringLiteral("/Presets/") + CameraTypeTag() + QLatin1Char('/');
    if (!QDir().mkpath(dir))
        return QString();
    return dir;
}

bool TCameraSetupSession::LoadPreset(const QString &Path)
{
    if (!FCamera)
        return false;
    // Support is checked before the unsaved question, so the user is not asked to abandon changes
    // for a camera with no custom functions.
    if (!FCamera->CameraClass().SupportsCSM()) {
        FPrompts.ShowMessage(Kind::Information, kNoCustomFunctions);
        return false;
    }
    if (KeepUnsavedChanges())
        return false;
    // An empty path is the built-in default, which resets the driver's block.
    if (Path.isEmpty()) {
        if (!FCamera->ResetCSMBlock()) {
            FPrompts.ShowMessage(Kind::Error, kPresetIncompatible);
            return false;
        }
    } else {
        TCSMPresetData data;
        data.LoadFromFile(Path);
        // The preset's camera tag must equal this camera's tag exactly; every failure below
        // returns before the unsaved flag is cleared.
        if (data.Value(QStringLiteral("camera")) != CameraTypeTag()) {
            FPrompts.ShowMessage(Kind::Information, kPresetOtherCamera);
            return false;
        }
        QByteArray block;
        if (!DecodePresetData(data.Value(QStringLiteral("data")), block)) {
            FPrompts.ShowMessage(Kind::Error, kPresetCorrupted);
            return false;
        }
        if (!FCamera->SetCSMBlock(TBinData::Init(block))) {
            FPrompts.ShowMessage(Kind::Error, kPresetIncompatible);
            return false;
        }
    }
    FUnsavedChanges = false;
    return true;
}

QString TCameraSetupSession::EncodedBlock()
{
    QString data;
    TBinData block;
    // Short-circuits: without a camera, CSM support or a block, data stays empty and the message
    // below is shown; it is also shown when the encoding comes out empty.
    if (FCamera && FCamera->CameraClass().SupportsCSM() && FCamera->GetCSMBlock(block))
        data = EncodePresetData(block.toByteArray());
    if (data.isEmpty())
        FPrompts.ShowMessage(Kind::Information, kNoCustomFunctions);
    return data;
}

bool TCameraSetupSession::SavePresetInto(const QString &Path)
{
    TBinData block;
    if (!FCamera || !FCamera->GetCSMBlock(block)) {
        FPrompts.ShowMessage(Kind::Error, kPresetIncompatible);
        return false;
    }
    TCSMPresetData data;
    // The existing file is read first, so its name, description and camera lines survive and only
    // "data" is replaced; the block now lives in the preset, so it counts as saved.
    data.LoadFromFile(Path);
    data.SetValue(QStringLiteral("data"), EncodePresetData(block.toByteArray()));
    data.SaveToFile(Path);
    FUnsavedChanges = false;
    return true;
}

namespace {

void removeReplaced(const QString &Replace, const QString &Written)
{
    // Nothing to do without a replaced preset, or when it resolves to the same absolute path as
    // the written file; deleting it then would remove the new preset.
    if (Replace.isEmpty() || QFileInfo(Replace).absoluteFilePath() == QFileInfo(Written).absoluteFilePath())
        return;
    QFile file(Replace);
    // A file already gone is fine; a removal that fails raises ECSMPreset with the system's
    // reason.
    if (file.exists() && !file.remove())
        throw ECSMPreset(QStringLiteral("Cannot delete the preset file %1: %2").arg(Replace, file.errorString()));
}

} // namespace

QString TCameraSetupSession::AddPreset(const QString &Name, const QString &Description, const QString &Data,
                                       const QString &Replace)
{
    // A new file is built from scratch; the trimmed name is both stored and used to choose the
    // file name.
    TCSMPresetData data;
    data.SetValue(QStringLiteral("name"), Name.trimmed());
    data.SetValue(QStringLiteral("description"), Description.trimmed());
    data.SetValue(QStringLiteral("camera"), CameraTypeTag());
    data.SetValue(QStringLiteral("filetype"), QLatin1String(TCSMPresetData::kFileType));
    data.SetValue(QStringLiteral("data"), Data);
    const QString dir = PresetDir();
    if (dir.isEmpty())
        throw ECSMPreset(QStringLiteral("Cannot create the preset folder."));
    const QString path = ChoosePresetFileName(dir, Name.trimmed(), Replace);
    // Saved before the replaced file is removed, so if the save throws the old preset is still
    // there.
    data.SaveToFile(path);
    removeReplaced(Replace, path);
    return path;
}

void TCameraSetupSession::EditPreset(const QString &Path, const QString &Name, const QString &Description,
                                     const QString &Replace)
{
    TCSMPresetData data;
    data.LoadFromFile(Path); // a failed read stops before anything is written
    data.SetValue(QStringLiteral("name"), Name.trimmed());
    data.SetValue(QStringLiteral("description"), Description.trimmed());
    data.SaveToFile(Path);
    removeReplaced(Replace, Path);
}

QString TCameraSetupSession::FindPresetFile(const QList<TCSMPresetEntry> &Presets, const QString &Name)
{
    // Entries are compared case-insensitively on the trimmed name; those with an empty path or a
    // missing file are skipped, the first match wins, and the result is empty when none match.
    const QString name = Name.trimmed();
    for (const TCSMPresetEntry &preset : Presets)
        if (preset.Name.compare(name, Qt::CaseInsensitive) == 0 && !preset.Path.isEmpty()
            && QFileInfo::exists(preset.Path))
            return preset.Path;
    return QString();
}
