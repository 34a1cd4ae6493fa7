#pragma once

#include "link/serial_port_base.h"

#include <memory>

class QObject;
class QSerialPort;
class QThread;
class TPortTrace;

// The real port to a camera adapter (or to a pseudo-terminal). A read is one
// call onto the port's thread that sleeps in the kernel until bytes come or
// the time is up.
//
// The port is driven by conversations on different threads (the import task,
// the UI thread), while QSerialPort belongs to the thread that made it. So the
// QSerialPort lives on a private I/O thread and every operation is a short
// blocking call onto it; callers may use the port from any one thread at a
// time, never from two at once.
class TSerialPort : public TSerialPortBase {
public:
    TSerialPort();
    ~TSerialPort() override;

    // Ports of FTDI adapters (USB vendor 0x0403), looked up afresh each call.
    bool Enumerate(QStringList &Ports) override;
    bool Open(const QString &Name) override;
    bool Configure(const TPortConfig &Config) override;
    bool Close() override;
    bool SendCommand(const TBinData &Data) override;
    TBinData ReadResponse(int TimeoutMsec, int ExpectedLength) override;

    // Set when the device exists but may not be opened by this user.
    QString OpenFailureMessage() const override { return FOpenFailure; }

    bool IsOpen() const { return FOpen; }
    // The open device is a pseudo-terminal (no parity on such a line).
    bool IsPseudoTerminal() const { return FPseudoTerminal; }

private:
    // On the I/O thread: the device is gone (unplugged, terminal closed).
    bool DeviceGone() const;
    void MarkLineLost();
    template <typename Fn> auto OnIoThread(Fn &&Work) const;
    void StartIoThread();

    std::unique_ptr<QThread> FIoThread;
    std::unique_ptr<QObject> FIoContext;   // lives on FIoThread
    QSerialPort *FPort = nullptr;          // made and deleted on FIoThread
    std::unique_ptr<TPortTrace> FTrace;
    bool FOpen = false;
    bool FPseudoTerminal = false;
    QString FOpenFailure;
};

// The message for a port that exists but may not be opened: Location is the
// device file, Group the group owning it (empty when unknown).
QString PortPermissionMessage(const QString &Location, const QString &Group);

namespace halvex {
// USB vendor id of FTDI, the maker of the adapter's USB-serial chip.
inline constexpr quint16 kFtdiVendorId = 0x0403;
} // namespace halvex
