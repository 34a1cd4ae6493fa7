#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <deque>

// How a USB serial adapter hands received bytes to the computer: held in the
// chip until its latency timer fires (every LatencyMsec), then passed on as
// one burst, each burst late by a random 0..JitterMsec. All zero: each byte
// as it arrives (a plain serial port).
struct TAdapterTiming {
    int LatencyMsec = 0;
    int JitterMsec = 0;
    quint32 Seed = 1;
};

// One direction of a serial line: each byte becomes available one byte time
// after the previous one finished (or after it was put on the line, whichever
// is later), then as the adapter passes it on. A byte time of 0 makes the
// line instant. Times in microseconds.
class TWireQueue {
public:
    void SetByteTimeUsec(double Usec) { FByteUsec = Usec; }
    double ByteTimeUsec() const { return FByteUsec; }
    // Applies to bytes pushed from now on.
    void SetAdapterTiming(const TAdapterTiming &Timing);

    void Push(const QByteArray &Bytes, qint64 StartUsec);
    // Bytes that have fully arrived by NowUsec, at most MaxBytes (< 0: all);
    // LastArrivalUsec (when given) gets the arrival time of the last one.
    QByteArray TakeArrived(qint64 NowUsec, int MaxBytes = -1, qint64 *LastArrivalUsec = nullptr);
    // Arrival time of the next byte; -1 when the line is empty.
    qint64 NextArrivalUsec() const;
    bool IsEmpty() const { return FBytes.empty(); }
    void Clear();

private:
    // When a byte that is on the wire at ArrivalUsec becomes readable.
    qint64 DeliveryUsec(qint64 ArrivalUsec);

    struct TByte {
        qint64 ArrivalUsec;
        char Value;
    };
    std::deque<TByte> FBytes;
    double FByteUsec = 0;
    double FLineFreeUsec = 0;
    TAdapterTiming FAdapter;
    QRandomGenerator FRandom;
    qint64 FBurstTickUsec = -1;
    qint64 FBurstDeliveryUsec = 0;
};

// Bits a byte takes on the line: start, 8 data, stop, and a parity bit.
int BitsPerByte(bool WithParity);
