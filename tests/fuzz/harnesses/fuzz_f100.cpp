// Nikon F100: a whole download answered from the input. Its answers carry
// no checksum, so mutations reach the film memory decoding directly.

#include "fuzz_support.h"

using namespace halvex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    InitOnce();
    ResetLibrary();
    ReplayDownload(QStringLiteral("F100"), QByteArray(reinterpret_cast<const char *>(Data), qsizetype(Size)));
    return 0;
}
