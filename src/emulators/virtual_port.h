#pragma once

#include "emulators/wire_queue.h"
#include "link/serial_port_base.h"

#include <QString>
#include <memory>

class TCameraEmulator;
class TPortTrace;

// A serial port whose far end is a camera emulator in this process. Sent
// bytes reach the emulator, its answers become readable. With wire timing on,
// bytes travel at the configured baud rate (10 bits a byte, 11 with parity)
// in both directions, so benchmarks and demos see the real pace; off (the
// default) answers are readable as soon as the emulator makes them.
// A disconnect fault makes every later send and read fail until reopened.
class TVirtualSerialPort : public TSerialPortBase {
public:
    // Name: what Enumerate lists and Open accepts (such as "sim:F100").
    TVirtualSerialPort(std::unique_ptr<TCameraEmulator> Emulator, QString Name);
    ~TVirtualSerialPort() override;

    bool Enumerate(QStringList &Ports) override;
    bool Open(const QString &Name) override;
    bool Configure(const TPortConfig &Config) override;
    bool Close() override;
    bool SendCommand(const TBinData &Data) override;
    TBinData ReadResponse(int TimeoutMsec, int ExpectedLength) override;

    void SetWireTiming(bool On);
    // Answers reach the driver as through a USB serial adapter (bursts on a
    // latency timer, jitter); takes effect for bytes sent from now on.
    void SetAdapterTiming(const TAdapterTiming &Timing);
    bool WireTiming() const { return FWireTiming; }
    // With wire timing off: a read ends as soon as nothing is on the line and
    // the emulator has nothing queued, since no byte can come before the
    // driver sends again. Spares every read that ends by silence its timeout
    // (fault sweeps run thousands of downloads); off by default.
    void SetEndReadsWhenQuiet(bool On) { FEndReadsWhenQuiet = On; }
    bool IsOpen() const { return FOpen; }
    QString Name() const { return FName; }
    TCameraEmulator &Emulator() { return *FEmulator; }

private:
    void Pump();
    bool ReadSome(int MaxBytes, QByteArray &Out);
    bool SleepUntilDue(int Msec);
    bool NothingMoreCanCome() const;
    double ByteTimeUsec() const;

    std::unique_ptr<TCameraEmulator> FEmulator;
    QString FName;
    bool FOpen = false;
    bool FConfigured = false;
    bool FWireTiming = false;
    bool FEndReadsWhenQuiet = false;
    TPortConfig FConfig;
    std::unique_ptr<TWireQueue> FToCamera;
    std::unique_ptr<TWireQueue> FFromCamera;
    std::unique_ptr<TPortTrace> FTrace;
};
