// Rolls exported by the Lumu light meter's app, as a file import reads them.

#include "fuzz_support.h"

#include "cameras/drivers/lumu/camera_lumu.h"

using namespace halvex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    InitOnce();
    ResetLibrary();
    QString path = WriteInputFile(Data, Size, QStringLiteral("roll.txt"));
    if (!TCamera_Lumu::IsFilmDataFile(path))
        return 0;
    TCamera_Lumu camera;
    camera.SetFilmDB(Library());
    camera.ImportDataFromFile(path);
    camera.TakeLastErrorMessage();
    CheckLibrary();
    ShowStoredFrames(camera);
    return 0;
}
