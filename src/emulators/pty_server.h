#pragma once

#include "emulators/wire_queue.h"

#include <QString>
#include <atomic>
#include <memory>
#include <thread>

class TCameraEmulator;

// Serves a camera emulator on a Linux pseudo-terminal, so that any program
// (or our own TSerialPort) can open DevicePath() as if a camera adapter were
// plugged in. The baud rate the client sets is read back from the terminal
// and passed to the emulator's Configure whenever it changes; parity cannot
// be carried over a pseudo-terminal (the line discipline drops it), so the
// emulator always sees Parity None there.
// Serving runs on a thread of its own; the emulator must not be touched from
// elsewhere while it runs.
class TPtyServer {
public:
    explicit TPtyServer(std::unique_ptr<TCameraEmulator> Emulator);
    ~TPtyServer();
    TPtyServer(const TPtyServer &) = delete;
    TPtyServer &operator=(const TPtyServer &) = delete;

    // Creates the terminal and starts serving; false with ErrorText() set.
    bool Start();
    // Stops serving and closes the terminal. Safe to call twice.
    void Stop();
    // Slave side, such as /dev/pts/4; empty before Start.
    QString DevicePath() const { return FDevicePath; }
    QString ErrorText() const { return FError; }
    // Answers leave at the baud rate the client set (10/11 bits a byte).
    void SetWireTiming(bool On) { FWireTiming = On; }
    // Answers reach the client as through a USB serial adapter; before Start.
    void SetAdapterTiming(const TAdapterTiming &Timing) { FAdapterTiming = Timing; }
    // Processor time the serving thread has used, in seconds (benchmarks
    // leave the camera's side out of the program's); 0 when not serving.
    double ServingCpuSeconds() const;
    // True once the emulator's line went dead (the terminal is closed then).
    bool IsDisconnected() const { return FDisconnected; }

private:
    void Serve();

    std::unique_ptr<TCameraEmulator> FEmulator;
    QString FDevicePath;
    QString FError;
    int FMaster = -1;
    int FSlaveHold = -1; // keeps the terminal alive between client opens
    int FWakePipe[2] = {-1, -1};
    bool FWireTiming = false;
    TAdapterTiming FAdapterTiming;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FDisconnected{false};
    std::thread FThread;
};
