// Rolls exported by the Lumu light meter's app, as a file import reads them.

#include "fuzz_support.h"

#include "cameras/drivers/lumu/camera_lumu.h"

using namespace halvex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    InitOnce();
    ResetLibrary();
    ImportDataFile<TCamera_Lumu>(Data, Size, QStringLiteral("roll.txt"));
    return 0;
}
