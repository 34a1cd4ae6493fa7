#pragma once

// A port for download benchmarks: passes everything to the port behind it
// and adds up the time the protocol cannot do without: every byte on the
// wire at the rate in use (10 bits a byte, 11 with parity), a settle after
// each line configuration when the driver has one, the pauses the protocol
// mandates (AddPause), and, for protocols whose answers carry no length,
// the silences that end answers of unknown length (or shorter than
// expected). A protocol whose answers announce their length counts no
// silence: reading by the length needs none.

#include "link/serial_port_base.h"

#include <QElapsedTimer>

class TMeteredPort : public TSerialPortBase {
public:
    enum class TSilences { Counted, NotCounted };

    TMeteredPort(TSerialPortBase &Port, int SettleAfterConfigureMsec, TSilences Silences = TSilences::Counted)
        : FPort(Port), FSettleMsec(SettleAfterConfigureMsec), FSilences(Silences) {}

    bool Enumerate(QStringList &Ports) override { return FPort.Enumerate(Ports); }
    bool Open(const QString &Name) override { return FPort.Open(Name); }
    bool Close() override { return FPort.Close(); }
    bool Configure(const TPortConfig &Config) override
    {
        FBaud = Config.BaudRate;
        FParity = Config.Parity != TSerialPortParity::None;
        FFloorMsec += FSettleMsec;
        ++FConfigures;
        return FPort.Configure(Config);
    }
    bool SendCommand(const TBinData &Data) override
    {
        Wire(Data.Length());
        ++FCommands;
        return FPort.SendCommand(Data);
    }
    TBinData ReadResponse(int TimeoutMsec, int ExpectedLength) override
    {
        const TBinData answer = FPort.ReadResponse(TimeoutMsec, ExpectedLength);
        FLastIONsec = FClock.nsecsElapsed();
        Wire(answer.Length());
        if (FSilences == TSilences::Counted && (ExpectedLength <= 0 || answer.Length() < ExpectedLength))
            FFloorMsec += TimeoutMsec; // only silence ends this answer
        return answer;
    }

    void StartClock() { FClock.start(); }
    // A pause the protocol mandates (an acknowledgement's settle time).
    void AddPause(double Msec) { FFloorMsec += Msec; }
    // Time from StartClock to the end of the last answer.
    double LastIOMsec() const { return FLastIONsec / 1e6; }
    double FloorMsec() const { return FFloorMsec; }
    qint64 Bytes() const { return FBytes; }
    int Commands() const { return FCommands; }
    int Configures() const { return FConfigures; }

private:
    void Wire(int Count)
    {
        FBytes += Count;
        FFloorMsec += Count * (FParity ? 11 : 10) * 1000.0 / double(FBaud ? FBaud : 1);
    }

    TSerialPortBase &FPort;
    int FSettleMsec;
    QElapsedTimer FClock;
    qint64 FLastIONsec = 0;
    TSilences FSilences;
    uint32_t FBaud = 1200;
    bool FParity = false;
    double FFloorMsec = 0;
    qint64 FBytes = 0;
    int FCommands = 0;
    int FConfigures = 0;
};
