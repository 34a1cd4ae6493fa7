// Nikon F6: a whole download answered from the input, or one frame record
// decoded directly. Byte 0: bit 0 picks the direct decoding, bit 1 the long
// record form; the rest is the record.

#include "fuzz_support.h"

#include "cameras/drivers/f6/camera_f6.h"

using namespace halvex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size < 1)
        return 0;
    InitOnce();
    ResetLibrary();
    const QByteArray rest(reinterpret_cast<const char *>(Data + 1), qsizetype(Size - 1));
    if (Data[0] & 1) {
        const bool isLong = Data[0] & 2;
        const int size = isLong ? TCamera_F6::kLongRecordSize : TCamera_F6::kShortRecordSize;
        if (rest.size() != size)
            return 0;
        TCamera_F6 camera;
        QDateTime date;
        try {
            camera.DecodeFrame(isLong, isLong ? rest : TCamera_F6::ExpandShortRecord(rest), date);
        } catch (const ECamera_F6 &) {
            // An impossible date: the driver's own refusal.
        }
    } else {
        ReplayDownload(QStringLiteral("F6"), rest);
    }
    return 0;
}
