/*
 * Supplies the N90's own identity answer, its protocol version byte and the levels at which it
 * records, and reads its shooting-data ring, which is kept as word indexes plus a wrap flag.
 * ReadRingPointers fills the pointers that RingIsEmpty and ReadRing use during the base class's
 * download. DeleteFilmData and VerifyCanWriteFilmDataSetting each open their own high-rate session
 * and read the same pointers.
 */
#include "cameras/drivers/n90/camera_n90.h"

#include "cameras/drivers/n90/n90_protocol.h"

#include <algorithm>

void TCamera_N90::GetProbeResponse(TBinData &Response)
{
    Response = TBinData::Init(n90::N90Identification());
}

uint8_t TCamera_N90::GetProtocolVersion()
{
    return n90::kN90Version;
}

bool TCamera_N90::RecordsAtLevel(uint8_t Level) const
{
    // Only the bits under the level mask count, so other bits in the register do not stop a
    // recording level from being recognised.
    const uint8_t level = Level & n90::kLevelMask;
    return level == n90::kLevelE || level == n90::kLevelN || level == n90::kLevelFull;
}

bool TCamera_N90::ReadRingPointers(TN90RingPointers &Ring)
{
    TBinData pointers;
    TBinData wrap;
    if (!ReadReg(n90::kRegN90Ring, 3, pointers) || !ReadReg(n90::kRegN90Wrap, 1, wrap))
        return false;
    // The three bytes read from the ring register are used from byte 1 on: byte 1 is the start
    // word and byte 2 is the end word.
    Ring.Start = pointers.GetByte(1);
    Ring.End = pointers.GetByte(2);
    Ring.Wrapped = (wrap.GetByte(0) & n90::kN90WrapBit) != 0;
    return true;
}

bool TCamera_N90::RingIsEmpty(const TN90RingPointers &Ring) const
{
    // Equal pointers mean an empty ring only while the wrap flag is clear. With the flag set,
    // start == end means the ring has gone all the way round.
    return Ring.Start == Ring.End && !Ring.Wrapped;
}

bool TCamera_N90::ReadRing(const TN90RingPointers &Ring, TBinData &Image)
{
    int word = Ring.Start;
    // Without the wrap flag the read runs from Start straight up to End. With it, the read first
    // runs to the last word, then goes on from the first used word up to End.
    bool beforeWrap = Ring.Wrapped; // still on the stretch up to word 255
    while (true) {
        // Example without wrap: Start 40 and End 100 give (100 − 40) mod 256 = 60 words, which are
        // then cut to the chunk size. The double modulo keeps the count non-negative.
        int chunk = beforeWrap ? n90::kN90RingWords - word
                               : ((Ring.End - word) % n90::kN90RingWords + n90::kN90RingWords) % n90::kN90RingWords;
        chunk = std::min(chunk, n90::kN90ChunkWords);
        // No words left means the read has reached End.
        if (chunk == 0)
            return true;
        // A chunk that would pass the last word ends the read with false. Image keeps the chunks
        // appended before it.
        if (word + chunk > n90::kN90RingWords)
            return false;
        TBinData data;
        // Each word is two bytes, so word N starts at byte offset 2N from the data memory base,
        // and a chunk of C words is 2C bytes.
        if (!ReadReg(n90::kDataMemory + uint32_t(2 * word), 2 * chunk, data))
            return false;
        Image.Append(data);
        word += chunk;
        if (beforeWrap && word == n90::kN90RingWords) {
            word = n90::kN90RingFirstWord;
            beforeWrap = false;
        }
    }
}

bool TCamera_N90::DeleteFilmData()
{
    if (!OpenHighRateSession())
        return false;
    TN90RingPointers ring;
    bool written = false;
    if (ReadRingPointers(ring)) {
        // Writing the end index into the start byte (one past the ring register) empties the ring
        // without touching its contents.
        written = WriteReg8(n90::kRegN90Ring + 1, uint8_t(ring.End)); // start := end
        // If the wrap flag stayed set, the now equal pointers would read as a full ring, so the
        // flag is cleared as well.
        if (written && ring.Wrapped)
            written = WriteReg8(n90::kRegN90Wrap, n90::kN90WrapCleared);
    }
    // The line goes back to 1200 baud whatever the writes returned, so the next detection finds
    // the camera.
    SwitchToLowBaudRate();
    return written;
}

TFilmDataWriteCheckResult TCamera_N90::VerifyCanWriteFilmDataSetting()
{
    TN90RingPointers ring;
    if (!OpenHighRateSession() || !ReadRingPointers(ring))
        return TFilmDataWriteCheckResult::NoConnection;
    // Only an empty ring allows the film-data setting to be written. Pointers that cannot be read
    // are reported as no connection.
    return RingIsEmpty(ring) ? TFilmDataWriteCheckResult::CanWrite : TFilmDataWriteCheckResult::CannotWriteWithFilmData;
}
