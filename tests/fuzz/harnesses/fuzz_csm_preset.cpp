// Custom-settings preset files, as "Load Preset" reads them: the key=value
// lines, the settings block in "data", and the block handed to every driver
// with custom settings.

#include "fuzz_support.h"

#include "cameras/camera_class_list.h"
#include "csm/csm_preset.h"

using namespace halvex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    InitOnce();
    const QString path = WriteInputFile(Data, Size, QStringLiteral("preset.hvxpreset"));
    TCSMPresetData preset;
    try {
        preset.LoadFromFile(path);
    } catch (const ECSMPreset &) {
        return 0;
    }
    for (const QString &key : preset.Keys())
        preset.Value(key);
    // What is read must write back and read again as the same lines.
    TCSMPresetData again;
    again.FromBytes(preset.ToBytes());
    if (again.Keys() != preset.Keys())
        __builtin_trap();

    QByteArray block;
    if (!DecodePresetData(preset.Value(QStringLiteral("data")), block))
        return 0;
    static const TCameraClassList classes;
    for (const TCameraClass *cls : classes.Classes()) {
        if (!cls->SupportsCSM())
            continue;
        std::unique_ptr<TCameraBase> camera = cls->Create(nullptr);
        TBinData back;
        if (camera->SetCSMBlock(TBinData::Init(block)))
            camera->GetCSMBlock(back);
    }
    return 0;
}
