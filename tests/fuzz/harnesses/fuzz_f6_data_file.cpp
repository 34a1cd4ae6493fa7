// The Nikon F6 data file, as "Choose a File..." imports it.

#include "fuzz_support.h"

#include "cameras/drivers/f6/camera_f6.h"

using namespace halvex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    InitOnce();
    ResetLibrary();
    ImportDataFile<TCamera_F6>(Data, Size, QStringLiteral("N0012.TXT"));
    return 0;
}
