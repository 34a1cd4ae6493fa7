/*
 * Models one direction of a serial line. Push stamps each byte one byte time after the line is
 * free, and DeliveryUsec groups those times into adapter bursts. TakeArrived hands bytes out in
 * order once their time has passed.
 */
#include "emulators/wire_queue.h"

#include <algorithm>
#include <cmath>

int BitsPerByte(bool WithParity)
{
    return WithParity ? 11 : 10;
}

void TWireQueue::Push(const QByteArray &Bytes, qint64 StartUsec)
{
    // New bytes queue behind ones still on the wire. With a byte time of 1000 µs, the line free at
    // 5000 and a push at 3000, the arrivals are 6000 and 7000.
    double t = std::max(double(StartUsec), FLineFreeUsec);
    for (char c : Bytes) {
        t += FByteUsec;
        FBytes.push_back({DeliveryUsec(qint64(std::ceil(t))), c});
    }
    FLineFreeUsec = t;
}

QByteArray TWireQueue::TakeArrived(qint64 NowUsec, int MaxBytes, qint64 *LastArrivalUsec)
{
    QByteArray out;
    while (!FBytes.empty() && FBytes.front().ArrivalUsec <= NowUsec
           && (MaxBytes < 0 || out.size() < MaxBytes)) {
        out.append(FBytes.front().Value);
        if (LastArrivalUsec)
            *LastArrivalUsec = FBytes.front().ArrivalUsec;
        FBytes.pop_front();
    }
    return out;
}

qint64 TWireQueue::NextArrivalUsec() const
{
    return FBytes.empty() ? -1 : FBytes.front().ArrivalUsec;
}

void TWireQueue::Clear()
{
    FBytes.clear();
    FLineFreeUsec = 0;
    FBurstTickUsec = -1;
    FBurstDeliveryUsec = 0;
}

void TWireQueue::SetAdapterTiming(const TAdapterTiming &Timing)
{
    FAdapter = Timing;
    FRandom.seed(Timing.Seed);
    FBurstTickUsec = -1;
}

qint64 TWireQueue::DeliveryUsec(qint64 ArrivalUsec)
{
    if (FAdapter.LatencyMsec <= 0 && FAdapter.JitterMsec <= 0)
        return ArrivalUsec;
    qint64 tick = ArrivalUsec;
    if (FAdapter.LatencyMsec > 0) {
        const qint64 period = qint64(FAdapter.LatencyMsec) * 1000;
        // Rounds up to the next latency tick: with a latency of 16 ms, an arrival at 20000 µs
        // gives a tick of 32000.
        tick = (ArrivalUsec + period - 1) / period * period;
    }
    if (tick != FBurstTickUsec) {
        // A new burst; bursts never overtake one another.
        const qint64 jitter = FAdapter.JitterMsec > 0 ? qint64(FRandom.bounded(FAdapter.JitterMsec * 1000 + 1)) : 0;
        FBurstDeliveryUsec = std::max(tick + jitter, FBurstDeliveryUsec);
        FBurstTickUsec = tick;
    }
    return FBurstDeliveryUsec;
}
