/*
 * Serves the N90s driver's side of the shared N90 link. The probe answer and protocol version come
 * from the n90 protocol tables. Film data sits in a byte ring whose start and end offsets share
 * one four-byte register. ReadRingPointers fetches those offsets, RingIsEmpty and ReadRing use
 * them, and DeleteFilmData and VerifyCanWriteFilmDataSetting each open a high-rate session before
 * touching the registers.
 */
#include "cameras/drivers/n90/camera_n90s.h"

#include "cameras/drivers/n90/n90_protocol.h"

#include <algorithm>

void TCamera_N90s::GetProbeResponse(TBinData &Response)
{
    Response = TBinData::Init(n90::N90sIdentification());
}

uint8_t TCamera_N90s::GetProtocolVersion()
{
    return n90::kN90sVersion;
}

bool TCamera_N90s::ReadRingPointers(TN90RingPointers &Ring)
{
    TBinData data;
    // The four bytes hold the start offset and then the end offset, each read as one 16-bit value.
    if (!ReadReg(n90::kRegN90sRing, 4, data))
        return false;
    Ring.Start = data.ReadU16();
    Ring.End = data.ReadU16();
    // An end below the start means the unread bytes run to the ring's last offset and resume at
    // its first.
    Ring.Wrapped = Ring.End < Ring.Start;
    return true;
}

bool TCamera_N90s::RingIsEmpty(const TN90RingPointers &Ring) const
{
    // Equal offsets mean nothing is stored.
    return Ring.Start == Ring.End;
}

bool TCamera_N90s::ReadRing(const TN90RingPointers &Ring, TBinData &Image)
{
    int offset = Ring.Start;
    bool wrapping = Ring.End < Ring.Start;
    // A wrapped ring takes two passes: Start up to kN90sRingEnd, then kN90sRingFirst up to End. An
    // unwrapped ring takes a single pass from Start to End.
    int limit = wrapping ? n90::kN90sRingEnd : Ring.End;
    while (true) {
        while (offset < limit) {
            // Each read is at most kN90sChunk bytes, and the last piece of a pass may be shorter.
            const int chunk = std::min(limit - offset, n90::kN90sChunk);
            // Offsets past the ring's end abort the whole read. For example, an unwrapped Start
            // above kN90sRingEnd fails on the first chunk.
            if (offset + chunk > n90::kN90sRingEnd)
                return false;
            TBinData data;
            if (!ReadReg(n90::kDataMemory + uint32_t(offset), chunk, data))
                return false;
            // Image collects both passes; on a failed chunk, whatever was already appended stays
            // in Image.
            Image.Append(data);
            offset += chunk;
        }
        if (!wrapping)
            return true;
        wrapping = false;
        offset = n90::kN90sRingFirst;
        limit = Ring.End;
    }
}

bool TCamera_N90s::DeleteFilmData()
{
    if (!OpenHighRateSession())
        return false;
    TN90RingPointers ring;
    bool written = false;
    if (ReadRingPointers(ring))
        written = WriteReg16(n90::kRegN90sRing, uint16_t(ring.End)); // start := end
    // Returns to the low rate whether or not the pointer read or the write succeeded.
    SwitchToLowBaudRate();
    return written;
}

TFilmDataWriteCheckResult TCamera_N90s::VerifyCanWriteFilmDataSetting()
{
    TN90RingPointers ring;
    // A failed session and a failed pointer read are both reported as no connection.
    if (!OpenHighRateSession() || !ReadRingPointers(ring))
        return TFilmDataWriteCheckResult::NoConnection;
    if (!RingIsEmpty(ring))
        return TFilmDataWriteCheckResult::CannotWriteWithFilmData;
    TBinData filmLoaded;
    // A failed read of the film-loaded flag is reported as reeled film, not as no connection.
    if (!ReadReg(n90::kRegFilmLoaded, 1, filmLoaded) || filmLoaded.GetByte(0) != 0)
        return TFilmDataWriteCheckResult::CannotWriteWithReeledFilm;
    return TFilmDataWriteCheckResult::CanWrite;
}
