/*
 * Chooses, by name, between an in-process camera emulator and a real serial device, then forwards
 * each port operation to whichever was opened last; before any Open, calls give false or an empty
 * answer. Enumerate reads the override name (environment first, then the mutex-guarded configured
 * name) and otherwise leaves discovery to the real port. The emulator port is kept while the same
 * name, compared without letter case, is reopened. The stop flag is kept in the base class and
 * handed to each port as it becomes current.
 */
#include "app/adapter_port.h"

#include "emulators/emulator_registry.h"
#include "emulators/camera_emulator.h"
#include "link/serial_port.h"
#include "emulators/virtual_port.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace {

QString simTag(const QString &Name)
{
    // Cuts by the prefix's length, so "SIM: cam1 " also gives "cam1", matching IsSimName's
    // case-blind test.
    return Name.mid(TAdapterPort::SimPrefix().size()).trimmed();
}

// A named device is present when the system lists it or the path exists.
bool deviceExists(const QString &Name)
{
    // The path test comes first, so a device the system list leaves out, such as a
    // pseudo-terminal, still counts.
    if (QFileInfo::exists(Name))
        return true;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        if (info.portName() == Name || info.systemLocation() == Name)
            return true;
    return false;
}

} // namespace

TAdapterPort::TAdapterPort() = default;

TAdapterPort::~TAdapterPort()
{
    Close();
}

void TAdapterPort::SetConfiguredPort(const QString &Name)
{
    const QMutexLocker lock(&FConfiguredLock);
    FConfigured = Name.trimmed();
}

QString TAdapterPort::ConfiguredPort() const
{
    const QMutexLocker lock(&FConfiguredLock);
    return FConfigured;
}

QList<TSerialPortChoice> TAdapterPort::AvailablePorts()
{
    QList<TSerialPortChoice> choices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        choices.append({info.portName(), info.description().trimmed()});
    return choices;
}

bool TAdapterPort::IsSimName(const QString &Name)
{
    return Name.startsWith(SimPrefix(), Qt::CaseInsensitive);
}

QString TAdapterPort::OverridePort() const
{
    const QString fromEnvironment = qEnvironmentVariable(EnvironmentVariable()).trimmed();
    // A variable holding only spaces counts as unset, so the configured name applies.
    return fromEnvironment.isEmpty() ? ConfiguredPort() : fromEnvironment;
}

bool TAdapterPort::Enumerate(QStringList &Ports)
{
    Ports.clear();
    FLastOpenFailed = false; // a new search: an old refusal no longer tells anything
    const QString overridePort = OverridePort();
    if (overridePort.isEmpty()) {
        if (!FReal)
            FReal = std::make_unique<TSerialPort>();
        return FReal->Enumerate(Ports);
    }
    const bool present = IsSimName(overridePort) ? halvex::HasEmulator(simTag(overridePort))
                                                 : deviceExists(overridePort);
    if (present)
        Ports.append(overridePort);
    return present;
}

bool TAdapterPort::Open(const QString &Name)
{
    // The previous port is closed before switching, so a real device is not left open behind an
    // emulator, or the reverse.
    if (FCurrent)
        FCurrent->Close();
    FCurrent = nullptr;
    if (IsSimName(Name)) {
        // The same camera stays on the line across conversations, so what
        // one conversation changed (an erased memory) the next one sees.
        if (!FSim || FSim->Name().compare(Name, Qt::CaseInsensitive) != 0) {
            // A different sim name drops the old emulator and its state.
            FSim.reset();
            std::unique_ptr<TCameraEmulator> emulator;
            try {
                // A bad emulator spec counts like an unknown tag: Open returns false and no port
                // is current.
                emulator = halvex::CreateEmulator(simTag(Name));
            } catch (const EEmulatorSpec &) {
            }
            if (!emulator)
                return false;
            FSim = std::make_unique<TVirtualSerialPort>(std::move(emulator), Name);
            // Only the exact value "0" turns timing off; unset leaves it on.
            FSim->SetWireTiming(qEnvironmentVariable("HALVEX_SIM_WIRE_TIMING") != QLatin1String("0"));
        }
        FCurrent = FSim.get();
    } else {
        if (!FReal)
            FReal = std::make_unique<TSerialPort>();
        FCurrent = FReal.get();
    }
    // The flag may have been set while another port was current, so it is passed on here.
    FCurrent->SetStopFlag(StopFlag());
    FLastOpenFailed = !FCurrent->Open(Name);
    return !FLastOpenFailed;
}

QString TAdapterPort::OpenFailureMessage() const
{
    // Gives a message only after the last Open failed, never after a success.
    return FCurrent && FLastOpenFailed ? FCurrent->OpenFailureMessage() : QString();
}

bool TAdapterPort::Configure(const TPortConfig &Config)
{
    return FCurrent && FCurrent->Configure(Config);
}

bool TAdapterPort::Close()
{
    return FCurrent && FCurrent->Close();
}

bool TAdapterPort::SendCommand(const TBinData &Data)
{
    return FCurrent && FCurrent->SendCommand(Data);
}

TBinData TAdapterPort::ReadResponse(int TimeoutMsec, int ExpectedLength)
{
    return FCurrent ? FCurrent->ReadResponse(TimeoutMsec, ExpectedLength) : TBinData();
}

bool TAdapterPort::LineLost() const
{
    return FCurrent && FCurrent->LineLost();
}

void TAdapterPort::SetStopFlag(const std::atomic<bool> *Stop)
{
    TSerialPortBase::SetStopFlag(Stop);
    if (FCurrent)
        FCurrent->SetStopFlag(Stop);
}
