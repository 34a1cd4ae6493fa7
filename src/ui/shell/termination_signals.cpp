/*
 * Turns SIGTERM and SIGINT into TerminationRequested on the event loop. The handler writes the
 * signal number as one byte into a socket pair, and a QSocketNotifier on the other end wakes
 * ReadSignal, which drains the bytes. The descriptors are global, so only the first instance
 * installs anything.
 */
#include "ui/shell/termination_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gSignalPipe[2] = {-1, -1};

void OnTerminationSignal(int signalNumber)
{
    // write may change errno, and the interrupted code must see its own value again.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject *parent)
    : QObject(parent)
{
    if (gSignalPipe[0] != -1)
        return; // already taken by another instance
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) {
        gSignalPipe[0] = gSignalPipe[1] = -1;
        return;
    }
    // Non-blocking, so a full buffer never blocks the handler, and ReadSignal's loop ends once the
    // socket is empty.
    for (int fd : gSignalPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC); // not inherited by the scan writer and other children
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    FNotifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::ReadSignal);

    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

TTerminationSignals::~TTerminationSignals()
{
    if (!FNotifier)
        return;
    // Default handling goes back before the sockets close, so no handler writes to a closed
    // descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    delete FNotifier;
    ::close(gSignalPipe[0]);
    ::close(gSignalPipe[1]);
    gSignalPipe[0] = gSignalPipe[1] = -1;
}

void TTerminationSignals::ReadSignal()
{
    unsigned char byte = 0;
    while (::read(gSignalPipe[1], &byte, 1) == 1)
        emit TerminationRequested(byte);
}
