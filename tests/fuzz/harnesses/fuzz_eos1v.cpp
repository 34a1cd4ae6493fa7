// Canon EOS-1V: a whole download answered from the input, or fetched rolls
// stored directly (past the answers' sums). Byte 0: bit 0 picks the direct
// storing; then per roll a header of the camera's size, a frame count, each
// frame as a length byte and its bytes, and a byte whose bit 0 marks the
// roll complete.

#include "fuzz_support.h"

#include "cameras/drivers/eos1v/camera_1v.h"
#include "cameras/drivers/eos1v/eos1v_protocol.h"
#include "cameras/film_writer.h"

using namespace halvex::fuzz;

namespace {

class TFuzz1V : public TCamera_1V {
public:
    using TCamera_1V::StoreFilm;

    // Rolls whose headers name the same film in a row are its parts, as the
    // download hands them over.
    void StoreRolls(const QList<T1VFetchedRoll> &Rolls, int &Downloaded, int &Accepted)
    {
        TFilmWriter writer(*this);
        QList<T1VFetchedRoll> parts;
        for (const T1VFetchedRoll &roll : Rolls) {
            if (!parts.isEmpty() && parts.last().Header.mid(5, 3) != roll.Header.mid(5, 3)) {
                StoreFilm(parts, writer, Downloaded, Accepted);
                parts.clear();
            }
            parts << roll;
        }
        if (!parts.isEmpty())
            StoreFilm(parts, writer, Downloaded, Accepted);
    }
};

QList<T1VFetchedRoll> ReadRolls(const QByteArray &Bytes)
{
    QList<T1VFetchedRoll> rolls;
    qsizetype pos = 0;
    const auto take = [&](qsizetype count) {
        const QByteArray part = Bytes.mid(pos, count);
        pos += part.size();
        return part;
    };
    const auto takeByte = [&] { return pos < Bytes.size() ? uint8_t(Bytes[pos++]) : uint8_t(0); };
    while (pos + eos1v::kRollHeaderSize <= Bytes.size()) {
        T1VFetchedRoll roll;
        roll.Header = take(eos1v::kRollHeaderSize);
        const int frames = takeByte();
        for (int i = 0; i < frames && pos < Bytes.size(); ++i)
            roll.Frames << take(qMin<int>(takeByte(), eos1v::kMaxFrameSize));
        roll.Complete = takeByte() & 1;
        rolls << roll;
    }
    return rolls;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size < 1)
        return 0;
    InitOnce();
    ResetLibrary();
    const QByteArray rest(reinterpret_cast<const char *>(Data + 1), qsizetype(Size - 1));
    if (Data[0] & 1) {
        TFuzz1V camera;
        camera.SetFilmDB(Library());
        int downloaded = 0, accepted = 0;
        bool raised = false;
        GuardDriverErrors(
            [&] {
                camera.StoreRolls(ReadRolls(rest), downloaded, accepted);
                return true;
            },
            raised);
        camera.TakeLastErrorMessage();
        CheckLibrary();
        ShowStoredFrames(camera);
    } else {
        ReplayDownload(QStringLiteral("1V"), rest);
    }
    return 0;
}
