// Nikon F5: a whole download answered from the input, or the film data of
// the read answer decoded directly (past the checksums). Byte 0: bit 0
// picks the direct decoding of the rest.

#include "fuzz_support.h"

#include "cameras/drivers/f5/camera_f5.h"
#include "cameras/film_writer.h"

using namespace halvex::fuzz;

namespace {

class TFuzzF5 : public TCamera_F5 {
public:
    using TCamera_F5::StoreFilms;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size < 1)
        return 0;
    InitOnce();
    ResetLibrary();
    const QByteArray rest(reinterpret_cast<const char *>(Data + 1), qsizetype(Size - 1));
    if (Data[0] & 1) {
        TFuzzF5 camera;
        camera.SetFilmDB(Library());
        int downloaded = 0;
        bool raised = false;
        GuardDriverErrors(
            [&] {
                TFilmWriter writer(camera);
                camera.StoreFilms(rest, writer, downloaded);
                return true;
            },
            raised);
        camera.TakeLastErrorMessage();
        CheckLibrary();
        ShowStoredFrames(camera);
    } else {
        ReplayDownload(QStringLiteral("F5"), rest);
    }
    return 0;
}
