#pragma once

#include "link/serial_port_base.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <memory>

class TSerialPort;
class TVirtualSerialPort;

// A serial port the system lists, as the Preferences window offers it.
struct TSerialPortChoice {
    QString Name; // what Open takes, as "ttyUSB0" or "COM3"
    QString Description; // the driver's words, as "FT232R USB UART"; may be empty

    bool operator==(const TSerialPortChoice &) const = default;
};

// The one port object the application owns. Finds the camera adapter and
// forwards every operation to the port behind the name it opened:
//  - an override port, when set, replaces discovery: HALVEX_ADAPTER_PORT
//    (wins) or the settings key adapter_port (SetConfiguredPort);
//  - otherwise the FTDI adapter ports of the machine;
//  - "sim:TAG" opens that camera's emulator in this process (demo memory,
//    wire timing on unless HALVEX_SIM_WIRE_TIMING=0); the emulator keeps its
//    state while the same name is reopened;
//  - any other name opens a real serial device (a pseudo-terminal included).
class TAdapterPort : public TSerialPortBase {
public:
    TAdapterPort();
    ~TAdapterPort() override;

    // The settings key adapter_port; empty for discovery. The Preferences
    // window may change it while a camera task reads it.
    void SetConfiguredPort(const QString &Name);
    QString ConfiguredPort() const;
    // The name replacing discovery now (environment first), or empty.
    QString OverridePort() const;

    // The override alone when set (and present: a known emulator or an
    // existing device), otherwise the FTDI ports.
    bool Enumerate(QStringList &Ports) override;
    bool Open(const QString &Name) override;
    bool Configure(const TPortConfig &Config) override;
    bool Close() override;
    bool SendCommand(const TBinData &Data) override;
    TBinData ReadResponse(int TimeoutMsec, int ExpectedLength) override;
    QString OpenFailureMessage() const override;
    bool LineLost() const override;
    void SetStopFlag(const std::atomic<bool> *Stop) override;

    // The port behind the last Open (nullptr before); for tests and tools.
    TSerialPortBase *Current() const { return FCurrent; }
    // The emulator port when a "sim:" name is open or was last opened.
    TVirtualSerialPort *SimulatedPort() const { return FSim.get(); }

    // Every serial port of the machine, in the system's order, whatever its
    // maker (the adapter is found among them; a pseudo-terminal may be missing).
    static QList<TSerialPortChoice> AvailablePorts();

    static QString SimPrefix() { return QStringLiteral("sim:"); }
    static bool IsSimName(const QString &Name);
    static const char *EnvironmentVariable() { return "HALVEX_ADAPTER_PORT"; }
    static const char *SettingsKey() { return "adapter_port"; }

private:
    mutable QMutex FConfiguredLock;
    QString FConfigured;
    std::unique_ptr<TSerialPort> FReal;
    std::unique_ptr<TVirtualSerialPort> FSim;
    TSerialPortBase *FCurrent = nullptr;
    bool FLastOpenFailed = false;
};
