// Nikon N90 and N90s: a whole download answered from the input, or a memory
// image decoded directly (past the checksums a mutated answer rarely gets
// through). Byte 0: bit 0 picks the N90s, bit 1 the direct decoding; for
// that, byte 1 is the recording level and the rest the memory image.

#include "fuzz_support.h"

#include "cameras/drivers/n90/camera_n90.h"
#include "cameras/drivers/n90/camera_n90s.h"

using namespace halvex::fuzz;

namespace {

template <class TCamera>
void Decode(const uint8_t *Data, size_t Size, bool IsN90s)
{
    TCamera camera;
    camera.SetFilmDB(Library());
    int accepted = 0, downloaded = 0;
    const TBinData image = TBinData::Init(QByteArray(reinterpret_cast<const char *>(Data + 1), qsizetype(Size - 1)));
    bool raised = false;
    GuardDriverErrors([&] { return camera.ParseFilmData(Data[0], image, accepted, downloaded, IsN90s); }, raised);
    camera.TakeLastErrorMessage();
    CheckLibrary();
    ShowStoredFrames(camera);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size < 2)
        return 0;
    InitOnce();
    ResetLibrary();
    const bool n90s = Data[0] & 1;
    if (Data[0] & 2) {
        if (n90s)
            Decode<TCamera_N90s>(Data + 1, Size - 1, true);
        else
            Decode<TCamera_N90>(Data + 1, Size - 1, false);
    } else {
        ReplayDownload(n90s ? QStringLiteral("N90s") : QStringLiteral("N90"),
                       QByteArray(reinterpret_cast<const char *>(Data + 1), qsizetype(Size - 1)));
    }
    return 0;
}
