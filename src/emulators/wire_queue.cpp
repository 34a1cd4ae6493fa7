#include "emulators/wire_queue.h"

#include <algorithm>
#include <cmath>

int BitsPerByte(bool WithParity)
{
    return WithParity ? 11 : 10;
}

void TWireQueue::Push(const QByteArray &Bytes, qint64 StartUsec)
{
    double t = std::max(double(StartUsec), FLineFreeUsec);
    for (char c : Bytes) {
        t += FByteUsec;
        FBytes.push_back({qint64(std::ceil(t)), c});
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
}
