#pragma once

#include "link/bin_data.h"

#include <QStringList>
#include <atomic>
#include <cstdint>

enum class TSerialPortParity { None, Odd, Even, Mark, Space };

struct TPortConfig {
    uint32_t BaudRate = 9600;
    TSerialPortParity Parity = TSerialPortParity::None;
};

// The port every driver talks through. Failures are results (false or an
// empty answer), never exceptions. One conversation uses it at a time.
class TSerialPortBase {
public:
    virtual ~TSerialPortBase() = default;

    // Names of the adapter ports present now; true when at least one.
    virtual bool Enumerate(QStringList &Ports) = 0;
    virtual bool Open(const QString &Name) = 0;
    // false when no port is open or the parity is not one of the five.
    virtual bool Configure(const TPortConfig &Config) = 0;
    // true when a port was open.
    virtual bool Close() = 0;
    // Why the last Open failed, as the user's text, when the port knows a
    // reason the user can fix (a port without permission); empty otherwise.
    virtual QString OpenFailureMessage() const { return {}; }
    virtual bool SendCommand(const TBinData &Data) = 0;
    // Collects bytes until TimeoutMsec of inactivity or until ExpectedLength
    // bytes (when > 0) have arrived; cursor 0. Waits sleep in the kernel.
    virtual TBinData ReadResponse(int TimeoutMsec, int ExpectedLength) = 0;

    // The line went away while open (adapter unplugged, cable pulled): set
    // by a failing send or read, cleared by the next Open.
    virtual bool LineLost() const { return FLineLost; }
    // A flag (owned by the caller, may be raised from any thread or a signal
    // handler) that ends a read in progress within a second; nullptr for none.
    virtual void SetStopFlag(const std::atomic<bool> *Stop) { FStop = Stop; }

    // First adapter port found, or empty; returns the Enumerate result.
    bool Find(QString &Port);

protected:
    const std::atomic<bool> *StopFlag() const { return FStop; }
    bool FLineLost = false;

private:
    const std::atomic<bool> *FStop = nullptr;
};

// Pause between protocol steps: sleeps in the kernel until the time has
// passed (the wake-up comes within a fraction of a millisecond on a desktop
// system, well inside the cameras' tolerances).
void DelayMsec(int ms);
