/*
 * Serves a camera emulator over a pseudo-terminal on a thread of its own. Start opens the master,
 * keeps a slave descriptor open, sets the line raw at 9600 baud and starts Serve. Stop raises
 * FStop and writes a byte to the wake pipe so a pending poll returns at once. It then joins the
 * thread and closes the descriptors. Serve follows the baud rate the client sets and feeds bytes
 * read from the master to the emulator. It paces due answers through a TWireQueue, writes what has
 * arrived, and hangs up once the emulator reports a dead line.
 */
#include "emulators/pty_server.h"

#include "emulators/camera_emulator.h"
#include "emulators/wire_queue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct TSpeed {
    speed_t Code;
    uint32_t Baud;
};

// Any output speed not listed here makes baudOf return 0, which Serve ignores, so the last
// recognised rate stays in effect.
constexpr TSpeed kSpeeds[] = {
    {B300, 300},     {B600, 600},     {B1200, 1200},   {B2400, 2400},   {B4800, 4800},
    {B9600, 9600},   {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
    {B230400, 230400},
};

uint32_t baudOf(int Fd)
{
    termios t {};
    if (::tcgetattr(Fd, &t) != 0)
        return 0;
    const speed_t code = ::cfgetospeed(&t);
    for (const TSpeed &s : kSpeeds)
        if (s.Code == code)
            return s.Baud;
    return 0;
}

void closeFd(int &Fd)
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

// How often the baud rate is checked while the line is quiet.
constexpr int kIdlePollMsec = 20;
// After the emulator disconnects, the hang-up waits at least 100 ms, and up to the 1 s grace time
// while the client still has unread bytes.
constexpr qint64 kHangUpSettleUsec = 100 * 1000;
constexpr qint64 kHangUpGraceUsec = 1000 * 1000;

} // namespace

TPtyServer::TPtyServer(std::unique_ptr<TCameraEmulator> Emulator) : FEmulator(std::move(Emulator)) {}

TPtyServer::~TPtyServer()
{
    Stop();
}

bool TPtyServer::Start()
{
    if (FThread.joinable())
        return true;
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) {
        FError = QStringLiteral("Cannot create a pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        closeFd(FMaster);
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(FMaster, name, sizeof name) != 0) {
        FError = QStringLiteral("Cannot name the pseudo-terminal");
        closeFd(FMaster);
        return false;
    }
    FDevicePath = QString::fromLocal8Bit(name);
    // Holding the slave open keeps the master readable while no client is
    // connected (otherwise reads fail with EIO between client opens).
    FSlaveHold = ::open(name, O_RDWR | O_NOCTTY);
    if (FSlaveHold < 0 || ::pipe(FWakePipe) != 0) {
        FError = QStringLiteral("Cannot open %1: %2").arg(FDevicePath, QString::fromLocal8Bit(std::strerror(errno)));
        closeFd(FSlaveHold);
        closeFd(FMaster);
        return false;
    }
    termios raw {};
    ::tcgetattr(FSlaveHold, &raw);
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B9600);
    ::tcsetattr(FSlaveHold, TCSANOW, &raw);
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    FStop = false;
    // FStop is cleared before the thread starts, so a server that was stopped can be started
    // again.
    FThread = std::thread([this] { Serve(); });
    return true;
}

void TPtyServer::Stop()
{
    FStop = true;
    // The wake byte ends a poll that would otherwise last up to kIdlePollMsec. Before Start, the
    // pipe is still -1 and nothing is written.
    if (FWakePipe[1] >= 0) {
        const char wake = 1;
        [[maybe_unused]] const auto n = ::write(FWakePipe[1], &wake, 1);
    }
    if (FThread.joinable())
        FThread.join();
    closeFd(FWakePipe[0]);
    closeFd(FWakePipe[1]);
    closeFd(FSlaveHold);
    closeFd(FMaster);
}

double TPtyServer::ServingCpuSeconds() const
{
    clockid_t clock {};
    timespec used {};
    if (!FThread.joinable() || ::pthread_getcpuclockid(const_cast<std::thread &>(FThread).native_handle(), &clock) != 0
        || ::clock_gettime(clock, &used) != 0)
        return 0;
    return double(used.tv_sec) + used.tv_nsec / 1e9;
}

void TPtyServer::Serve()
{
    TCameraEmulator &emulator = *FEmulator;
    TWireQueue line;
    line.SetAdapterTiming(FAdapterTiming);
    uint32_t baud = 0;
    const auto followBaud = [&] {
        const uint32_t now = baudOf(FSlaveHold);
        if (now == 0 || now == baud)
            return;
        baud = now;
        TPortConfig config;
        config.BaudRate = baud;
        emulator.LineConfigured(config);
        // At 9600 baud a byte takes 1e6 * 10 / 9600, about 1041.7 µs; with wire timing off the
        // byte time is 0 and the line is instant.
        line.SetByteTimeUsec(FWireTiming ? 1e6 * BitsPerByte(false) / baud : 0);
    };
    followBaud();
    qint64 hangUpUsec = -1;

    while (!FStop) {
        // Sleep until input, the next answer, or a look at the line settings.
        qint64 wakeUsec = emulator.NextDueUsec();
        // Wakes at the earlier of the emulator's next answer and the queue's next arrival; -1 from
        // either means nothing is pending there.
        if (!line.IsEmpty() && (wakeUsec < 0 || line.NextArrivalUsec() < wakeUsec))
            wakeUsec = line.NextArrivalUsec();
        int timeoutMsec = kIdlePollMsec;
        if (wakeUsec >= 0)
            timeoutMsec = int(std::clamp<qint64>((wakeUsec - emulator.ClockUsec() + 999) / 1000, 0, kIdlePollMsec));
        pollfd fds[2] = {{FMaster, POLLIN, 0}, {FWakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, timeoutMsec) < 0 && errno != EINTR)
            break;
        if (FStop)
            break;

        followBaud();
        if (fds[0].revents & POLLIN) {
            char buf[4096];
            const ssize_t n = ::read(FMaster, buf, sizeof buf);
            if (n > 0)
                emulator.Feed(QByteArray(buf, int(n)));
        }

        const qint64 now = emulator.ClockUsec();
        // Each due answer is pushed at its own due time, so the queue spaces it from when it was
        // made rather than from now.
        for (qint64 due = emulator.NextDueUsec(); due >= 0 && due <= now; due = emulator.NextDueUsec())
            line.Push(emulator.TakeDue(due), due);
        const QByteArray out = line.TakeArrived(now);
        // EAGAIN from the non-blocking master just retries; any other error drops the rest of this
        // output.
        for (qsizetype done = 0; done < out.size() && !FStop;) {
            const ssize_t n = ::write(FMaster, out.constData() + done, size_t(out.size() - done));
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            if (n > 0)
                done += n;
        }

        if (emulator.IsDisconnected() && line.IsEmpty()) {
            // A hang-up discards what the client has not read yet; give it
            // a moment to take the last bytes first.
            // (The terminal moves written bytes to the client's side a
            // little later, so an empty input queue alone proves nothing.)
            if (hangUpUsec < 0)
                hangUpUsec = now;
            int waiting = 0;
            // FIONREAD on the held slave counts bytes that are written to the terminal but not yet
            // read by a client.
            const bool unread = ::ioctl(FSlaveHold, FIONREAD, &waiting) == 0 && waiting > 0;
            if (now < hangUpUsec + kHangUpSettleUsec || (unread && now < hangUpUsec + kHangUpGraceUsec))
                continue;
            // Hang up: the client's reads fail from now on.
            FDisconnected = true;
            closeFd(FSlaveHold);
            closeFd(FMaster);
            break;
        }
    }
}
