#include "link/serial_port.h"

#include "link/port_trace.h"
#include "link/response_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>

#include <QDeadlineTimer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace {

// Unix 98 pseudo-terminal slaves (/dev/pts/N) use these device majors.
bool isPseudoTerminal(QSerialPort &Port)
{
#ifdef Q_OS_LINUX
    struct stat st {};
    if (::fstat(int(Port.handle()), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
#else
    Q_UNUSED(Port);
    return false;
#endif
}

// Sleeps in the kernel until the port has bytes or Msec have passed; false
// when the device hung up (adapter unplugged, terminal closed). Qt's own wait
// does not end on a hang-up alone: it would poll again until its time is up.
#ifdef Q_OS_UNIX
// Sleeps in the kernel until the port has bytes or Msec have passed; the
// poll's events (0 when the time ran out). Qt's own wait does not end on a
// hang-up alone: it would poll again until its time is up.
short waitEvents(QSerialPort &Port, int Msec)
{
    pollfd wanted{int(Port.handle()), POLLIN, 0};
    int ready = 0;
    QDeadlineTimer deadline(Msec);
    do
        ready = ::poll(&wanted, 1, int(deadline.remainingTime()));
    while (ready < 0 && errno == EINTR);
    return ready > 0 ? wanted.revents : 0;
}
#endif

bool toQtParity(TSerialPortParity Parity, QSerialPort::Parity &Out)
{
    switch (Parity) {
    case TSerialPortParity::None: Out = QSerialPort::NoParity; return true;
    case TSerialPortParity::Odd: Out = QSerialPort::OddParity; return true;
    case TSerialPortParity::Even: Out = QSerialPort::EvenParity; return true;
    case TSerialPortParity::Mark: Out = QSerialPort::MarkParity; return true;
    case TSerialPortParity::Space: Out = QSerialPort::SpaceParity; return true;
    }
    return false;
}

// A generous bound for one write to leave the computer, even at 1200 baud.
constexpr int kWriteTimeoutMsec = 5000;

bool userMayReadWrite(const QString &Path)
{
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(Path).constData(), R_OK | W_OK) == 0;
#else
    Q_UNUSED(Path);
    return false;
#endif
}

} // namespace

template <typename Fn>
auto TSerialPort::OnIoThread(Fn &&Work) const
{
    decltype(Work()) result{};
    QMetaObject::invokeMethod(FIoContext.get(), std::forward<Fn>(Work), Qt::BlockingQueuedConnection, &result);
    return result;
}

TSerialPort::TSerialPort() : FTrace(std::make_unique<TPortTrace>()) {}

TSerialPort::~TSerialPort()
{
    Close();
    if (FIoThread) {
        OnIoThread([this] {
            delete FPort;
            FPort = nullptr;
            return true;
        });
        FIoThread->quit();
        FIoThread->wait();
    }
}

void TSerialPort::StartIoThread()
{
    if (FIoThread)
        return;
    FIoThread = std::make_unique<QThread>();
    FIoThread->setObjectName(QStringLiteral("serial-port-io"));
    FIoContext = std::make_unique<QObject>();
    FIoContext->moveToThread(FIoThread.get());
    FIoThread->start();
}

bool TSerialPort::Enumerate(QStringList &Ports)
{
    Ports.clear();
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        if (info.hasVendorIdentifier() && info.vendorIdentifier() == halvex::kFtdiVendorId)
            Ports.append(info.portName());
    return !Ports.isEmpty();
}

bool TSerialPort::Open(const QString &Name)
{
    if (FOpen)
        Close();
    StartIoThread();
    bool pty = false;
    bool denied = false;
    QString location;
    FOpenFailure.clear();
    FLineLost = false;
    const bool ok = OnIoThread([this, &Name, &pty, &denied, &location] {
        delete FPort;
        FPort = new QSerialPort;
        FPort->setPortName(Name);
        if (!FPort->open(QIODevice::ReadWrite)) {
            denied = FPort->error() == QSerialPort::PermissionError;
            location = QSerialPortInfo(*FPort).systemLocation();
            return false;
        }
        // Whatever waited on the line belongs to an earlier conversation.
        if (!FPort->clear(QSerialPort::AllDirections)) {
            FPort->close();
            return false;
        }
        pty = isPseudoTerminal(*FPort);
        return true;
    });
    FOpen = ok;
    FPseudoTerminal = ok && pty;
    // Qt also reports a port locked by another program as a permission
    // error; only a device file this user may not read and write is one.
    const QFileInfo device(location.isEmpty() ? Name : location);
    if (denied && device.exists() && !userMayReadWrite(device.filePath()))
        FOpenFailure = PortPermissionMessage(device.filePath(), device.group());
    FTrace->Opened(Name, ok);
    if (ok && FPseudoTerminal)
        FTrace->Note(QStringLiteral("pseudo-terminal: parity is not carried"));
    return ok;
}

bool TSerialPort::Configure(const TPortConfig &Config)
{
    QSerialPort::Parity parity = QSerialPort::NoParity;
    bool ok = FOpen && toQtParity(Config.Parity, parity) && Config.BaudRate > 0
              && Config.BaudRate <= uint32_t(std::numeric_limits<qint32>::max());
    if (ok) {
        // A pseudo-terminal drops the parity flag, so asking for parity there
        // fails although the bytes go through unchanged; real ports keep the check.
        if (FPseudoTerminal)
            parity = QSerialPort::NoParity;
        ok = OnIoThread([this, &Config, parity] {
            bool applied = FPort->setBaudRate(qint32(Config.BaudRate)) && FPort->setDataBits(QSerialPort::Data8)
                           && FPort->setStopBits(QSerialPort::OneStop)
                           && FPort->setFlowControl(QSerialPort::NoFlowControl) && FPort->setParity(parity);
            // Modem lines are not used by the adapter; drivers that cannot
            // drive them (pseudo-terminals) are no reason to fail.
            FPort->setDataTerminalReady(false);
            FPort->setRequestToSend(false);
            FPort->clearError();
            return applied;
        });
    }
    FTrace->Configured(Config, ok);
    return ok;
}

bool TSerialPort::Close()
{
    if (!FOpen)
        return false;
    FOpen = false;
    FPseudoTerminal = false;
    OnIoThread([this] {
        FPort->close();
        return true;
    });
    FTrace->Closed();
    return true;
}

bool TSerialPort::SendCommand(const TBinData &Data)
{
    const QByteArray bytes = Data.toByteArray();
    bool ok = FOpen;
    if (ok) {
        bool gone = false;
        ok = OnIoThread([this, &bytes, &gone] {
            bool written = FPort->write(bytes) == bytes.size();
            while (written && FPort->bytesToWrite() > 0)
                written = FPort->waitForBytesWritten(kWriteTimeoutMsec);
            gone = !written && (FPort->error() == QSerialPort::ResourceError
                                || FPort->error() == QSerialPort::WriteError);
            return written;
        });
        if (gone)
            MarkLineLost();
    }
    FTrace->Sent(bytes, ok);
    return ok;
}

TBinData TSerialPort::ReadResponse(int TimeoutMsec, int ExpectedLength)
{
    if (!FOpen)
        return TBinData();
    // The whole read runs on the port's thread: one hop, and every wait is
    // the kernel's (poll) for the time left, not a look every so often.
    TBinData answer;
    bool lost = false;
    OnIoThread([&] {
#ifdef Q_OS_UNIX
        // Bytes go from the descriptor straight into the answer (after any
        // Qt took while the port was idle): one poll and one read a wake-up,
        // as a plain blocking reader does.
        const int fd = int(FPort->handle());
        bool hungUp = false;
        const auto readSome = [this, fd, &hungUp](int MaxBytes, QByteArray &Out) {
            Out = FPort->read(std::min<qint64>(MaxBytes, FPort->bytesAvailable()));
            if (Out.size() >= MaxBytes)
                return true;
            char buffer[8192];
            const ssize_t n = ::read(fd, buffer, size_t(std::min<qsizetype>(MaxBytes - Out.size(), sizeof buffer)));
            if (n > 0)
                Out.append(buffer, qsizetype(n));
            // A removed device fails with EIO or ENXIO; a hung-up terminal
            // reads as empty (raw mode reads nothing as 0 bytes, too).
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            return n > 0 || !hungUp;
        };
        const auto waitForBytes = [this, &hungUp](int Msec) {
            const short events = waitEvents(*FPort, Msec);
            hungUp = (events & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            return !hungUp || (events & POLLIN) != 0;
        };
#else
        // The first look takes what the kernel holds already; later ones
        // follow a wait, which brought in what came.
        bool firstLook = true;
        const auto readSome = [this, &firstLook](int MaxBytes, QByteArray &Out) {
            if (firstLook && FPort->bytesAvailable() == 0) {
                FPort->waitForReadyRead(0);
                if (FPort->error() == QSerialPort::TimeoutError)
                    FPort->clearError();
            }
            firstLook = false;
            Out = FPort->read(std::min<qint64>(MaxBytes, FPort->bytesAvailable()));
            return FPort->bytesAvailable() > 0 || !DeviceGone();
        };
        const auto waitForBytes = [this](int Msec) {
            if (FPort->bytesAvailable() > 0)
                return true;
            FPort->waitForReadyRead(Msec);
            if (FPort->error() == QSerialPort::TimeoutError)
                FPort->clearError();
            return FPort->bytesAvailable() > 0 || !DeviceGone();
        };
#endif
        answer = halvex::CollectResponse(TimeoutMsec, ExpectedLength, readSome, waitForBytes, StopFlag(), &lost);
        return true;
    });
    if (lost)
        MarkLineLost();
    FTrace->Received(answer.toByteArray());
    return answer;
}

bool TSerialPort::DeviceGone() const
{
    const QSerialPort::SerialPortError error = FPort->error();
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError || !FPort->isOpen();
}

void TSerialPort::MarkLineLost()
{
    if (!FLineLost)
        FTrace->Note(QStringLiteral("the device went away"));
    FLineLost = true;
}

QString PortPermissionMessage(const QString &Location, const QString &Group)
{
    QString text = QStringLiteral("Cannot open the camera adapter at %1: permission denied.").arg(Location);
#ifdef Q_OS_LINUX
    const QString group = Group.isEmpty() ? QStringLiteral("dialout") : Group;
    text += QStringLiteral("\r\n\r\nYour user must belong to the group \"%1\", which owns the port. "
                           "Add it with \"sudo usermod -aG %1 $USER\", then log out and back in.")
                .arg(group);
#else
    Q_UNUSED(Group);
    text += QStringLiteral("\r\n\r\nClose any other program that uses the adapter and try again.");
#endif
    return text;
}
