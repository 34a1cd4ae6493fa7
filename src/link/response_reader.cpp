/*
 * Alternates ReadSome and WaitForBytes until the answer is complete, the idle time runs out or
 * Stop is raised. The idle timer restarts on each chunk that brings bytes.
 */
#include "link/response_reader.h"

#include <QElapsedTimer>

#include <algorithm>

namespace halvex {

namespace {

// With a stop flag, no single wait is longer than this, so a cancelled
// import ends within a second even during a long answer.
constexpr int kStopLookMsec = 200;

} // namespace

TBinData CollectResponse(int TimeoutMsec, int ExpectedLength, const TReadSome &ReadSome,
                         const TWaitForBytes &WaitForBytes, const std::atomic<bool> *Stop, bool *LineLost)
{
    constexpr int kMaxRead = 8192;
    QByteArray result;
    const auto request = [&] {
        // With an expected length, only the missing bytes are asked for, capped at 8192: expecting
        // 10000 with 9000 in asks for 1000.
        return ExpectedLength > 0 ? std::min(ExpectedLength - int(result.size()), kMaxRead) : kMaxRead;
    };
    const auto lost = [&] {
        if (LineLost)
            *LineLost = true;
        return TBinData::Init(result);
    };
    QElapsedTimer idle;
    idle.start();
    QByteArray chunk;
    for (;;) {
        const bool alive = ReadSome(request(), chunk);
        if (!chunk.isEmpty()) {
            result.append(chunk);
            if ((ExpectedLength > 0 && result.size() >= ExpectedLength) || TimeoutMsec == 0)
                break;
        }
        // Bytes from the failing call are appended first, so a lost line still returns what came.
        if (!alive)
            return lost();
        if (!chunk.isEmpty())
            idle.restart();
        const qint64 left = TimeoutMsec - idle.elapsed();
        if (left <= 0 || (Stop && Stop->load()))
            break;
        // With a Stop flag, a 1000 ms wait becomes five waits of 200 ms, with a look at the flag
        // between them.
        const int wait = int(Stop ? std::min<qint64>(left, kStopLookMsec) : left);
        if (!WaitForBytes(wait))
            return lost();
    }
    return TBinData::Init(result);
}

} // namespace halvex
