// Minolta Maxxum 7 and 9 memory-card film files, as a card or file import
// reads them. The first byte picks the model; the rest is the file.

#include "fuzz_support.h"

#include "cameras/drivers/maxxum/camera_maxxum_7.h"
#include "cameras/drivers/maxxum/camera_maxxum_9.h"

using namespace halvex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size < 1)
        return 0;
    InitOnce();
    ResetLibrary();
    if (Data[0] & 1)
        ImportDataFile<TCamera_Maxxum_9>(Data + 1, Size - 1, QStringLiteral("FILM0001.TXT"));
    else
        ImportDataFile<TCamera_Maxxum_7>(Data + 1, Size - 1, QStringLiteral("FILM0001.TXT"));
    return 0;
}
