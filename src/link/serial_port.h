#pragma once

#include "link/serial_port_base.h"

#include <memory>

class QSerialPort;
class TPortTrace;

// The real port to a camera adapter (or to a pseudo-terminal). Reads never
// block: ReadResponse polls and paces itself with DelayMsec.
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

    bool IsOpen() const;
    // The open device is a pseudo-terminal (no parity on such a line).
    bool IsPseudoTerminal() const;

private:
    bool ReadSome(int MaxBytes, QByteArray &Out);

    std::unique_ptr<QSerialPort> FPort;
    std::unique_ptr<TPortTrace> FTrace;
    bool FPseudoTerminal = false;
};

namespace halvex {
// USB vendor id of FTDI, the maker of the adapter's USB-serial chip.
inline constexpr quint16 kFtdiVendorId = 0x0403;
} // namespace halvex
