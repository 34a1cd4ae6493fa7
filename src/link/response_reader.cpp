#include "link/response_reader.h"

#include "link/serial_port_base.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace halvex {

TBinData CollectResponse(int TimeoutMsec, int ExpectedLength, const TReadSome &ReadSome)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kMaxRead = 8192;
    constexpr int kIdleStepMsec = 2;
    // Within a step the line is looked at this often, so an answer is taken
    // as it arrives rather than at the end of the step.
    constexpr auto kLookEvery = std::chrono::microseconds(250);
    QByteArray result;
    int idleMsec = 0;
    const auto request = [&] {
        return ExpectedLength > 0 ? std::min(ExpectedLength - int(result.size()), kMaxRead) : kMaxRead;
    };
    QByteArray chunk;
    if (!ReadSome(request(), chunk))
        return TBinData();
    for (;;) {
        if (!chunk.isEmpty()) {
            result.append(chunk);
            if ((ExpectedLength > 0 && result.size() >= ExpectedLength) || TimeoutMsec == 0)
                break;
            idleMsec = 0;
        } else if (TimeoutMsec == 0 || idleMsec >= TimeoutMsec) {
            break;
        }
        // One step of waiting, ended early by the first bytes that come.
        const auto stepEnd = Clock::now() + std::chrono::milliseconds(kIdleStepMsec);
        chunk.clear();
        bool failed = false;
        while (chunk.isEmpty() && Clock::now() < stepEnd) {
            std::this_thread::sleep_for(std::min<Clock::duration>(kLookEvery, stepEnd - Clock::now()));
            if (!ReadSome(request(), chunk)) {
                failed = true;
                break;
            }
        }
        if (failed)
            break;
        if (chunk.isEmpty())
            idleMsec += kIdleStepMsec;
    }
    return TBinData::Init(result);
}

} // namespace halvex
