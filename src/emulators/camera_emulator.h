#pragma once

#include "link/serial_port_base.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <deque>

// Faults an emulator can be asked to show. Byte counts run over the stream
// of answer bytes the emulator has produced since the faults were set; a
// negative count turns the fault off.
struct TEmulatorFaults {
    // Consumes everything, never answers.
    bool Silence = false;
    // Every answer passes through CorruptAnswer (a wrong checksum).
    bool CorruptChecksum = false;
    // The answer in which the N-th byte falls ends after that byte; the rest
    // of it is lost. Fires once; later answers arrive whole.
    int CutAfterBytes = -1;
    // After N answer bytes have been delivered the line goes dead: the
    // emulator drops everything and its host fails reads and writes.
    int DisconnectAfterBytes = -1;
    // The answer in which the N-th byte falls pauses after that byte for
    // PauseMsec, then goes on; answers after it wait behind it. Fires once.
    int PauseAfterBytes = -1;
    int PauseMsec = 0;
};

// A camera (or adapter) as a state machine on the far end of a serial line:
// it consumes the bytes a driver sends and queues the answers the camera
// would give. A host (the virtual port, the pseudo-terminal server) moves the
// bytes and applies the line timing; faults are applied here, so every
// emulator gets them for free.
//
// Writing an emulator: override Receive (and Configure when the camera
// listens at one baud rate only), parse the bytes and call Answer or
// AnswerAfter. Compare the baud rate only: a pseudo-terminal cannot carry
// parity, so its host always reports Parity None. Not thread-safe: one host
// thread drives it.
class TCameraEmulator {
public:
    TCameraEmulator();
    virtual ~TCameraEmulator();
    TCameraEmulator(const TCameraEmulator &) = delete;
    TCameraEmulator &operator=(const TCameraEmulator &) = delete;

    // --- host side -------------------------------------------------------
    // The driver reconfigured the line. Remembered, then passed to Configure.
    void LineConfigured(const TPortConfig &Config);
    // Bytes from the driver that reached the camera at AtUsec on this
    // emulator's clock (-1: now). Dropped once disconnected.
    void Feed(const QByteArray &Bytes, qint64 AtUsec = -1);
    // Answer bytes due at or before NowUsec, in order, at most MaxBytes
    // (< 0: all). Reaching the disconnect point here marks the line dead.
    QByteArray TakeDue(qint64 NowUsec, int MaxBytes = -1);
    // Due time of the first queued answer byte; -1 when nothing is queued.
    qint64 NextDueUsec() const;
    bool HasPendingAnswer() const { return !FQueue.empty(); }
    // The line is dead (disconnect fault reached, or the emulator hung up).
    bool IsDisconnected() const { return FDisconnected; }
    // Drops answers already due (a purge of the port's buffers on open).
    void ClearPending();

    void SetFaults(const TEmulatorFaults &Faults);
    const TEmulatorFaults &Faults() const { return FFaults; }
    // Answer bytes delivered since the faults were last set (a fault sweep
    // sizes itself by a clean run).
    qint64 AnsweredBytes() const { return FAnswered; }

    // Microseconds since the emulator was made; all hosts share this clock.
    qint64 ClockUsec() const;
    const TPortConfig &LineConfig() const { return FLine; }

protected:
    // --- emulator side ---------------------------------------------------
    virtual void Configure(const TPortConfig &Config) {}
    virtual void Receive(const QByteArray &Bytes) = 0;
    // Makes an answer's checksum wrong; the default flips the last byte.
    virtual void CorruptAnswer(QByteArray &Answer);

    // Queues an answer now (behind whatever is queued) or after a delay
    // counted from the moment the current input arrived (camera thinking).
    void Answer(const QByteArray &Bytes);
    void AnswerAfter(int DelayMsec, const QByteArray &Bytes);
    // The camera drops the line (cable pulled, power off).
    void HangUp();
    // Time of the input being handled (or the clock when none), in ms.
    qint64 NowMsec() const;

private:
    struct TChunk {
        qint64 DueUsec;
        QByteArray Bytes;
        bool DisconnectAfter;
    };
    void Queue(qint64 DueUsec, QByteArray Bytes);
    void QueueChunk(qint64 DueUsec, const QByteArray &Bytes, bool DisconnectAfter);

    QElapsedTimer FClock;
    TPortConfig FLine;
    TEmulatorFaults FFaults;
    qint64 FAnswered = 0;       // answer bytes queued since SetFaults
    bool FCutDone = false;
    bool FPauseDone = false;
    qint64 FPausedUntilUsec = -1; // nothing may overtake the paused rest
    bool FDisconnectQueued = false;
    bool FDisconnected = false;
    qint64 FInputUsec = -1;     // arrival time of the input being handled
    std::deque<TChunk> FQueue;
};
