#include "link/response_reader.h"

#include "link/serial_port_base.h"

#include <algorithm>

namespace halvex {

TBinData CollectResponse(int TimeoutMsec, int ExpectedLength, const TReadSome &ReadSome)
{
    constexpr int kMaxRead = 8192;
    constexpr int kIdleStepMsec = 2;
    QByteArray result;
    int idleMsec = 0;
    do {
        const int request = ExpectedLength > 0 ? std::min(ExpectedLength - int(result.size()), kMaxRead) : kMaxRead;
        QByteArray chunk;
        if (!ReadSome(request, chunk))
            break;
        if (!chunk.isEmpty()) {
            result.append(chunk);
            if (ExpectedLength > 0 && result.size() >= ExpectedLength)
                break;
            idleMsec = 0;
        } else {
            if (TimeoutMsec == 0)
                break;
            DelayMsec(kIdleStepMsec);
            idleMsec += kIdleStepMsec;
        }
    } while (idleMsec < TimeoutMsec);
    return TBinData::Init(result);
}

} // namespace halvex
