#pragma once

#include <QByteArray>
#include <deque>

// One direction of a serial line: each byte becomes available one byte time
// after the previous one finished (or after it was put on the line, whichever
// is later). A byte time of 0 makes the line instant. Times in microseconds.
class TWireQueue {
public:
    void SetByteTimeUsec(double Usec) { FByteUsec = Usec; }
    double ByteTimeUsec() const { return FByteUsec; }

    void Push(const QByteArray &Bytes, qint64 StartUsec);
    // Bytes that have fully arrived by NowUsec, at most MaxBytes (< 0: all);
    // LastArrivalUsec (when given) gets the arrival time of the last one.
    QByteArray TakeArrived(qint64 NowUsec, int MaxBytes = -1, qint64 *LastArrivalUsec = nullptr);
    // Arrival time of the next byte; -1 when the line is empty.
    qint64 NextArrivalUsec() const;
    bool IsEmpty() const { return FBytes.empty(); }
    void Clear();

private:
    struct TByte {
        qint64 ArrivalUsec;
        char Value;
    };
    std::deque<TByte> FBytes;
    double FByteUsec = 0;
    double FLineFreeUsec = 0;
};

// Bits a byte takes on the line: start, 8 data, stop, and a parity bit.
int BitsPerByte(bool WithParity);
