#include "emulators/virtual_port.h"

#include "emulators/camera_emulator.h"
#include "link/port_trace.h"
#include "link/response_reader.h"
#include "emulators/wire_queue.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

bool isKnownParity(TSerialPortParity Parity)
{
    switch (Parity) {
    case TSerialPortParity::None:
    case TSerialPortParity::Odd:
    case TSerialPortParity::Even:
    case TSerialPortParity::Mark:
    case TSerialPortParity::Space:
        return true;
    }
    return false;
}

} // namespace

TVirtualSerialPort::TVirtualSerialPort(std::unique_ptr<TCameraEmulator> Emulator, QString Name)
    : FEmulator(std::move(Emulator)),
      FName(std::move(Name)),
      FToCamera(std::make_unique<TWireQueue>()),
      FFromCamera(std::make_unique<TWireQueue>()),
      FTrace(std::make_unique<TPortTrace>())
{
    FTrace->SetPortName(FName);
}

TVirtualSerialPort::~TVirtualSerialPort()
{
    Close();
}

bool TVirtualSerialPort::Enumerate(QStringList &Ports)
{
    Ports = QStringList{FName};
    return true;
}

bool TVirtualSerialPort::Open(const QString &Name)
{
    if (FOpen)
        Close();
    // A camera that dropped the line is gone until its faults are reset.
    const bool ok = Name.compare(FName, Qt::CaseInsensitive) == 0 && !FEmulator->IsDisconnected();
    FTrace->Opened(Name, ok);
    if (!ok)
        return false;
    FOpen = true;
    FLineLost = false;
    Pump();
    FToCamera->Clear();
    FFromCamera->Clear();
    FEmulator->ClearPending();
    return true;
}

bool TVirtualSerialPort::Configure(const TPortConfig &Config)
{
    const bool ok = FOpen && isKnownParity(Config.Parity) && Config.BaudRate > 0;
    FTrace->Configured(Config, ok);
    if (!ok)
        return false;
    Pump(); // bytes on the way arrive at the old speed
    FConfig = Config;
    FConfigured = true;
    const double byteUsec = ByteTimeUsec();
    FToCamera->SetByteTimeUsec(byteUsec);
    FFromCamera->SetByteTimeUsec(byteUsec);
    FEmulator->LineConfigured(Config);
    return true;
}

bool TVirtualSerialPort::Close()
{
    if (!FOpen)
        return false;
    FOpen = false;
    FTrace->Closed();
    return true;
}

bool TVirtualSerialPort::SendCommand(const TBinData &Data)
{
    const QByteArray bytes = Data.toByteArray();
    const bool ok = FOpen && !FEmulator->IsDisconnected();
    FLineLost = FOpen && FEmulator->IsDisconnected();
    if (ok) {
        FToCamera->Push(bytes, FEmulator->ClockUsec());
        Pump();
    }
    FTrace->Sent(bytes, ok);
    return ok;
}

TBinData TVirtualSerialPort::ReadResponse(int TimeoutMsec, int ExpectedLength)
{
    if (!FOpen)
        return TBinData();
    const TBinData answer = halvex::CollectResponse(
        TimeoutMsec, ExpectedLength, [this](int MaxBytes, QByteArray &Out) { return ReadSome(MaxBytes, Out); },
        [this](int Msec) { return SleepUntilDue(Msec); }, StopFlag());
    FLineLost = FEmulator->IsDisconnected();
    return answer;
}

// Sleeps until the next byte is due anywhere on the line (one reaching the
// camera may make it answer), or for Msec when nothing is on its way.
bool TVirtualSerialPort::SleepUntilDue(int Msec)
{
    Pump();
    if (NothingMoreCanCome())
        return true; // the next look ends the read

    const qint64 now = FEmulator->ClockUsec();
    qint64 wake = now + qint64(Msec) * 1000;
    for (const qint64 due : {FFromCamera->NextArrivalUsec(), FToCamera->NextArrivalUsec(), FEmulator->NextDueUsec()})
        if (due >= 0)
            wake = std::min(wake, due);
    if (wake > now)
        std::this_thread::sleep_for(std::chrono::microseconds(wake - now));
    return true;
}

void TVirtualSerialPort::SetWireTiming(bool On)
{
    FWireTiming = On;
    FToCamera->SetByteTimeUsec(ByteTimeUsec());
    FFromCamera->SetByteTimeUsec(ByteTimeUsec());
}

void TVirtualSerialPort::SetAdapterTiming(const TAdapterTiming &Timing)
{
    FFromCamera->SetAdapterTiming(Timing);
}

double TVirtualSerialPort::ByteTimeUsec() const
{
    if (!FWireTiming || FConfig.BaudRate == 0)
        return 0;
    return 1e6 * BitsPerByte(FConfig.Parity != TSerialPortParity::None) / double(FConfig.BaudRate);
}

// Moves bytes along the line up to now: what reached the camera is fed to the
// emulator (stamped with its arrival), answers that fell due go on the line
// back, each from its own due time.
void TVirtualSerialPort::Pump()
{
    const qint64 now = FEmulator->ClockUsec();
    qint64 arrival = -1;
    const QByteArray toCamera = FToCamera->TakeArrived(now, -1, &arrival);
    if (!toCamera.isEmpty())
        FEmulator->Feed(toCamera, arrival);
    for (qint64 due = FEmulator->NextDueUsec(); due >= 0 && due <= now; due = FEmulator->NextDueUsec()) {
        const QByteArray answer = FEmulator->TakeDue(due);
        if (!answer.isEmpty())
            FFromCamera->Push(answer, due);
    }
}

bool TVirtualSerialPort::ReadSome(int MaxBytes, QByteArray &Out)
{
    Pump();
    Out = FFromCamera->TakeArrived(FEmulator->ClockUsec(), MaxBytes);
    FTrace->Received(Out);
    return !Out.isEmpty() || !NothingMoreCanCome();
}

// The line is dead, or (when reads end on a quiet line) nothing is on its way.
bool TVirtualSerialPort::NothingMoreCanCome() const
{
    if (!FFromCamera->IsEmpty())
        return false;
    return FEmulator->IsDisconnected()
           || (FEndReadsWhenQuiet && !FWireTiming && FToCamera->IsEmpty() && !FEmulator->HasPendingAnswer());
}
