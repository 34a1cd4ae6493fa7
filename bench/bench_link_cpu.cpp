// A driver's download over a pseudo-terminal (the program's own serial port
// against halvex-camsim's server, answers at the pace of the baud rate)
// against a reader that blocks in poll()/read() and replays the same
// exchange in the same run: the same commands, the same bytes read, the same
// silences waited out. Prints, for each: wall time, its ratio to the wire
// floor (every answer byte at 10 bits at the rate in use, as the terminal
// carries it, plus one latency per command when an adapter's latency timer
// is emulated), and processor seconds without the camera's side; then the
// driver's processor time over the reader's. Targets: wall 1.05 of the floor,
// processor time 2 times the reader's.
//
//   bench_link_cpu TAG [FILMS] [--latency MS] [--jitter MS]
//
// FILMS is the emulator's films notation; by default a full memory for the
// EOS-1V ("full") and the F5 (as many 36-frame films at level 4 as its one
// answer carries), the demo memory for the others.

#include "app/library/film_database.h"
#include "cameras/camera_class_list.h"
#include "common/app_paths.h"
#include "emulators/camera_emulator.h"
#include "emulators/emulator_registry.h"
#include "emulators/pty_server.h"
#include "link/serial_port.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct TEvent {
    enum Kind { Configure, Send, Read } What;
    uint32_t Baud = 0;
    QByteArray Bytes; // sent
    int TimeoutMsec = 0;
    int Expected = 0;
    int Got = 0;
};

// Passes everything to the port and writes the exchange down.
class TRecordingPort : public TSerialPortBase {
public:
    explicit TRecordingPort(TSerialPortBase &Port) : FPort(Port) {}
    bool Enumerate(QStringList &Ports) override { return FPort.Enumerate(Ports); }
    bool Open(const QString &Name) override { return FPort.Open(Name); }
    bool Close() override { return FPort.Close(); }
    bool Configure(const TPortConfig &Config) override
    {
        FBaud = Config.BaudRate;
        Events.append({TEvent::Configure, Config.BaudRate});
        return FPort.Configure(Config);
    }
    bool SendCommand(const TBinData &Data) override
    {
        Events.append({TEvent::Send, 0, Data.toByteArray()});
        ++Commands;
        return FPort.SendCommand(Data);
    }
    TBinData ReadResponse(int TimeoutMsec, int ExpectedLength) override
    {
        const TBinData answer = FPort.ReadResponse(TimeoutMsec, ExpectedLength);
        Events.append({TEvent::Read, 0, {}, TimeoutMsec, ExpectedLength, answer.Length()});
        WireMsec += answer.Length() * 10 * 1000.0 / double(FBaud ? FBaud : 1);
        return answer;
    }

    QList<TEvent> Events;
    double WireMsec = 0;
    int Commands = 0;

private:
    TSerialPortBase &FPort;
    uint32_t FBaud = 9600;
};

double processCpuSeconds()
{
    rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

speed_t speedCode(uint32_t Baud)
{
    switch (Baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
    }
}

// The exchange replayed by plain blocking calls; false when the line did
// not give what the driver got.
bool replay(const QString &Device, const QList<TEvent> &Events)
{
    const int fd = ::open(QFile::encodeName(Device).constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return false;
    termios t {};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    ::tcflush(fd, TCIOFLUSH);
    char buf[8192];
    bool ok = true;
    for (const TEvent &e : Events) {
        if (e.What == TEvent::Configure) {
            ::cfsetspeed(&t, speedCode(e.Baud));
            ::tcsetattr(fd, TCSANOW, &t);
        } else if (e.What == TEvent::Send) {
            if (::write(fd, e.Bytes.constData(), size_t(e.Bytes.size())) != e.Bytes.size())
                ok = false;
        } else {
            int got = 0;
            while (got < e.Got) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, qMax(e.TimeoutMsec, 1000)) <= 0)
                    break;
                const ssize_t n = ::read(fd, buf, size_t(qMin<int>(e.Got - got, sizeof buf)));
                if (n <= 0)
                    break;
                got += int(n);
            }
            ok = ok && got == e.Got;
            // An answer that ended by silence: the silence is waited out too.
            if ((e.Expected <= 0 || e.Got < e.Expected) && e.TimeoutMsec > 0) {
                pollfd p{fd, POLLIN, 0};
                ::poll(&p, 1, e.TimeoutMsec);
            }
        }
    }
    ::close(fd);
    return ok;
}

QString defaultFilms(const QString &Tag)
{
    if (Tag == QLatin1String("1V"))
        return QStringLiteral("full");
    if (Tag == QLatin1String("F5")) {
        // 4 header bytes, 36 records of 38, the 2-byte end: 1,374 bytes a film
        // in an answer whose length field is 16 bits.
        QStringList films;
        for (int n = 1; n * 1374 + 2 <= 0xFFFF; ++n)
            films << QStringLiteral("%1x36/4").arg(n);
        return films.join(QLatin1Char(';'));
    }
    return QString();
}

struct TRun {
    double WallMsec = 0;
    double CpuSeconds = 0;
    bool Ok = false;
};

std::unique_ptr<TPtyServer> serve(const QString &Tag, const QString &Films, const TAdapterTiming &Adapter)
{
    auto server = std::make_unique<TPtyServer>(halvex::CreateEmulator(Tag, Films));
    server->SetWireTiming(true);
    server->SetAdapterTiming(Adapter);
    if (!server->Start())
        return nullptr;
    return server;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList args = app.arguments().mid(1);
    TAdapterTiming adapter;
    const auto option = [&args](const QString &Name, int &Value) {
        const int at = int(args.indexOf(Name));
        if (at >= 0 && at + 1 < args.size()) {
            Value = args.at(at + 1).toInt();
            args.remove(at, 2);
        }
    };
    option(QStringLiteral("--latency"), adapter.LatencyMsec);
    option(QStringLiteral("--jitter"), adapter.JitterMsec);
    if (args.isEmpty()) {
        out << "usage: bench_link_cpu TAG [FILMS] [--latency MS] [--jitter MS]\n";
        return 2;
    }
    const QString tag = args.at(0);
    const QString films = args.size() > 1 ? args.at(1) : defaultFilms(tag);
    const TCameraClass *cls = TCameraClassList().ClassByTag(tag);
    if (!cls || !halvex::HasEmulator(tag)) {
        out << "no driver with an emulator for " << tag << "\n";
        return 2;
    }

    QTemporaryDir dir;
    const QString dbPath = dir.path() + QStringLiteral("/filmdata.db");
    if (!QFile::copy(halvex::resourceDir() + QString::fromLatin1(halvex::kFilmDbTemplateRelPath), dbPath)) {
        out << "film database template not found beside the program\n";
        return 1;
    }
    QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);

    // The driver, through the program's serial port.
    TRun driver;
    int downloaded = 0, accepted = 0;
    std::unique_ptr<TRecordingPort> recorded;
    {
        const auto server = serve(tag, films, adapter);
        if (!server) {
            out << "no pseudo-terminal\n";
            return 1;
        }
        TSerialPort port;
        recorded = std::make_unique<TRecordingPort>(port);
        if (!port.Open(server->DevicePath())) {
            out << "cannot open " << server->DevicePath() << "\n";
            return 1;
        }
        TScopedDbConnection db(halvex::openFilmDatabase(dbPath, QStringLiteral("bench_link_cpu")));
        std::unique_ptr<TCameraBase> camera = cls->Create(recorded.get());
        camera->SetFilmDB(db.db());
        const double cpu0 = processCpuSeconds(), serving0 = server->ServingCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        driver.Ok = camera->Probe() && camera->DownloadFilmData(downloaded, accepted)
                    && !camera->LastFilmDataDownloadInterrupted();
        driver.WallMsec = wall.nsecsElapsed() / 1e6;
        driver.CpuSeconds = processCpuSeconds() - cpu0 - (server->ServingCpuSeconds() - serving0);
        camera.reset();
        port.Close();
    }

    // The blocking reader, on a fresh camera with the same memory.
    TRun reader;
    {
        const auto server = serve(tag, films, adapter);
        const double cpu0 = processCpuSeconds(), serving0 = server->ServingCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        reader.Ok = replay(server->DevicePath(), recorded->Events);
        reader.WallMsec = wall.nsecsElapsed() / 1e6;
        reader.CpuSeconds = processCpuSeconds() - cpu0 - (server->ServingCpuSeconds() - serving0);
    }

    const double floorMsec = recorded->WireMsec + double(recorded->Commands) * adapter.LatencyMsec;
    const auto line = [&](const char *Name, const TRun &Run) {
        out << Name << (Run.Ok ? "" : " (FAILED)") << ": wall " << QString::number(Run.WallMsec / 1000, 'f', 1)
            << " s, ratio to floor " << QString::number(Run.WallMsec / floorMsec, 'f', 3) << ", processor "
            << QString::number(Run.CpuSeconds, 'f', 2) << " s ("
            << QString::number(100 * Run.CpuSeconds * 1000 / Run.WallMsec, 'f', 1) << " % of a core)\n";
    };
    out << cls->GetCameraFullName() << ": " << accepted << " of " << downloaded << " films stored, "
        << recorded->Commands << " commands, latency timer " << adapter.LatencyMsec << " ms, jitter "
        << adapter.JitterMsec << " ms\n";
    out << "floor: " << QString::number(floorMsec / 1000, 'f', 1) << " s\n";
    line("driver", driver);
    line("blocking reader", reader);
    out << "processor time over the blocking reader's: "
        << QString::number(driver.CpuSeconds / qMax(reader.CpuSeconds, 1e-6), 'f', 2) << "\n";
    return driver.Ok && reader.Ok ? 0 : 1;
}
