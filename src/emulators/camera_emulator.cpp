/*
 * Drives a camera emulator from its host. Input from Feed or LineConfigured reaches Receive or
 * Configure with FInputUsec set to its arrival time. Answers pass through AnswerAfter and Queue,
 * where the faults cut, pause or end the stream, and the host drains them with TakeDue. The queue
 * holds chunks sorted by due time, and SetFaults resets the fault counters and flags. All times
 * are microseconds on the clock started in the constructor.
 */
#include "emulators/camera_emulator.h"

#include <algorithm>

TCameraEmulator::TCameraEmulator()
{
    FClock.start();
}

TCameraEmulator::~TCameraEmulator() = default;

qint64 TCameraEmulator::ClockUsec() const
{
    return FClock.nsecsElapsed() / 1000;
}

qint64 TCameraEmulator::NowMsec() const
{
    // During input handling this is the arrival time, so answer delays do not grow with handling
    // time.
    return (FInputUsec >= 0 ? FInputUsec : ClockUsec()) / 1000;
}

void TCameraEmulator::LineConfigured(const TPortConfig &Config)
{
    FLine = Config;
    FInputUsec = ClockUsec();
    Configure(Config);
    // Reset so that answers queued outside input handling count from the clock.
    FInputUsec = -1;
}

void TCameraEmulator::Feed(const QByteArray &Bytes, qint64 AtUsec)
{
    if (FDisconnected || Bytes.isEmpty())
        return;
    FInputUsec = AtUsec >= 0 ? AtUsec : ClockUsec();
    Receive(Bytes);
    FInputUsec = -1;
}

void TCameraEmulator::Answer(const QByteArray &Bytes)
{
    AnswerAfter(0, Bytes);
}

void TCameraEmulator::AnswerAfter(int DelayMsec, const QByteArray &Bytes)
{
    const qint64 base = FInputUsec >= 0 ? FInputUsec : ClockUsec();
    QByteArray answer = Bytes;
    if (FFaults.CorruptChecksum && !answer.isEmpty())
        CorruptAnswer(answer);
    Queue(base + qint64(std::max(DelayMsec, 0)) * 1000, answer);
}

void TCameraEmulator::CorruptAnswer(QByteArray &Answer)
{
    Answer[Answer.size() - 1] = char(~Answer.at(Answer.size() - 1));
}

void TCameraEmulator::Queue(qint64 DueUsec, QByteArray Bytes)
{
    if (FDisconnected || FDisconnectQueued || FFaults.Silence || Bytes.isEmpty())
        return;
    const qint64 before = FAnswered;
    FAnswered += Bytes.size();
    // Example: with CutAfterBytes 5, 3 bytes answered before and a 4-byte answer, FAnswered would
    // reach 7, so 2 bytes are kept and FAnswered becomes 5.
    if (FFaults.CutAfterBytes >= 0 && !FCutDone && FAnswered > FFaults.CutAfterBytes) {
        Bytes.truncate(int(FFaults.CutAfterBytes - before));
        FAnswered = FFaults.CutAfterBytes;
        FCutDone = true;
    }
    bool disconnectAfter = false;
    if (FFaults.DisconnectAfterBytes >= 0 && FAnswered >= FFaults.DisconnectAfterBytes) {
        // Reaching the point exactly counts; the chunk marked DisconnectAfter is queued even when
        // it is truncated to nothing.
        Bytes.truncate(int(FFaults.DisconnectAfterBytes - before));
        FAnswered = FFaults.DisconnectAfterBytes;
        disconnectAfter = true;
        FDisconnectQueued = true;
    }
    if (Bytes.isEmpty() && !disconnectAfter)
        return;
    // Nothing may be due before the paused rest of an earlier answer.
    DueUsec = std::max(DueUsec, FPausedUntilUsec);
    // With PauseAfterBytes 2 and nothing answered before, a 5-byte answer sends 2 bytes at DueUsec
    // and the other 3 bytes PauseMsec later.
    if (FFaults.PauseAfterBytes >= 0 && !FPauseDone && before <= FFaults.PauseAfterBytes
        && FFaults.PauseAfterBytes < before + Bytes.size()) {
        const int head = int(FFaults.PauseAfterBytes - before);
        FPauseDone = true;
        if (head > 0)
            QueueChunk(DueUsec, Bytes.left(head), false);
        FPausedUntilUsec = DueUsec + qint64(std::max(FFaults.PauseMsec, 0)) * 1000;
        DueUsec = FPausedUntilUsec;
        Bytes.remove(0, head);
    }
    QueueChunk(DueUsec, Bytes, disconnectAfter);
}

void TCameraEmulator::QueueChunk(qint64 DueUsec, const QByteArray &Bytes, bool DisconnectAfter)
{
    // Ordered by due time; equal times keep the order they were queued in.
    auto at = std::upper_bound(FQueue.begin(), FQueue.end(), DueUsec,
                               [](qint64 due, const TChunk &c) { return due < c.DueUsec; });
    FQueue.insert(at, TChunk{DueUsec, Bytes, DisconnectAfter});
}

QByteArray TCameraEmulator::TakeDue(qint64 NowUsec, int MaxBytes)
{
    QByteArray out;
    while (!FQueue.empty() && FQueue.front().DueUsec <= NowUsec) {
        TChunk &chunk = FQueue.front();
        // When MaxBytes leaves too little room, the front chunk is split; its rest stays queued
        // with the same due time.
        const int room = MaxBytes < 0 ? int(chunk.Bytes.size()) : MaxBytes - int(out.size());
        if (room < chunk.Bytes.size()) {
            out.append(chunk.Bytes.left(room));
            chunk.Bytes.remove(0, room);
            break;
        }
        out.append(chunk.Bytes);
        const bool disconnect = chunk.DisconnectAfter;
        FQueue.pop_front();
        if (disconnect) {
            FDisconnected = true;
            FQueue.clear();
        }
    }
    return out;
}

qint64 TCameraEmulator::NextDueUsec() const
{
    return FQueue.empty() ? -1 : FQueue.front().DueUsec;
}

void TCameraEmulator::ClearPending()
{
    // A purge on the computer's side cannot take back what the camera is
    // about to say, but bytes already due are in the port's buffer: drop them.
    const qint64 now = ClockUsec();
    // Chunks carrying a disconnect stay, so the purge cancels no hang-up.
    while (!FQueue.empty() && FQueue.front().DueUsec <= now && !FQueue.front().DisconnectAfter)
        FQueue.pop_front();
}

void TCameraEmulator::SetFaults(const TEmulatorFaults &Faults)
{
    FFaults = Faults;
    FAnswered = 0;
    FCutDone = false;
    FPauseDone = false;
    FPausedUntilUsec = -1;
    FDisconnectQueued = false;
    // A disconnect count of 0 leaves the line dead from the start.
    FDisconnected = Faults.DisconnectAfterBytes == 0;
    if (FDisconnected)
        FQueue.clear();
}

void TCameraEmulator::HangUp()
{
    FDisconnectQueued = true;
    if (FQueue.empty()) {
        FDisconnected = true;
        return;
    }
    // The last chunk in due order carries the hang-up, so queued answers are delivered first.
    FQueue.back().DisconnectAfter = true;
}
