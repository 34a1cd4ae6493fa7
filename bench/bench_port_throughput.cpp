// Port layer cost and wire-timing fidelity.
//  1. Round trips through the virtual port without wire timing: the cost of
//     the port layer alone (the baseline).
//  2. The same round trips through the real port on a pseudo-terminal.
//  3. A block at 38400 baud through the virtual port with wire timing: the
//     measured time over the time the bytes need on the wire (ideal 1.0).

#include "emulators/pty_server.h"
#include "emulators/scripted_emulator.h"
#include "link/serial_port.h"
#include "emulators/virtual_port.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

std::unique_ptr<TScriptedEmulator> camera(const QByteArray &Block)
{
    auto c = std::make_unique<TScriptedEmulator>();
    c->On("Q", QByteArray(16, 'a'));
    c->On("B", Block);
    return c;
}

// Round trips a second: one command byte out, 16 bytes back.
double roundTripsPerSecond(TSerialPortBase &Port, int Count)
{
    const TBinData command = TBinData::Init(QByteArray("Q"));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Count; ++i) {
        Port.SendCommand(command);
        if (Port.ReadResponse(500, 16).Length() != 16)
            return 0;
    }
    return Count * 1e9 / double(std::max<qint64>(t.nsecsElapsed(), 1));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QByteArray block(4096, 'x');
    constexpr int kTrips = 2000;

    TVirtualSerialPort sim(camera(block), QStringLiteral("sim:BENCH"));
    sim.Open(QStringLiteral("sim:BENCH"));
    sim.Configure({38400, TSerialPortParity::None});
    const double simRate = roundTripsPerSecond(sim, kTrips);
    out << "virtual port, no wire timing: " << qRound(simRate) << " round trips/s (baseline)\n";

    TPtyServer server(camera(block));
    TSerialPort pty;
    if (server.Start() && pty.Open(server.DevicePath()) && pty.Configure({38400, TSerialPortParity::None})) {
        const double ptyRate = roundTripsPerSecond(pty, kTrips / 4);
        out << "serial port on a pseudo-terminal: " << qRound(ptyRate) << " round trips/s, ratio to baseline "
            << QString::number(ptyRate / simRate, 'f', 3) << "\n";
    } else {
        out << "serial port on a pseudo-terminal: not available\n";
    }

    sim.SetWireTiming(true);
    QElapsedTimer t;
    t.start();
    sim.SendCommand(TBinData::Init(QByteArray("B")));
    const int got = sim.ReadResponse(1000, block.size()).Length();
    const double measured = t.nsecsElapsed() / 1e6;
    const double wire = (1 + block.size()) * 10 * 1000.0 / 38400;
    out << "4096-byte block at 38400 baud with wire timing: " << got << " bytes in "
        << QString::number(measured, 'f', 1) << " ms, wire time " << QString::number(wire, 'f', 1)
        << " ms, ratio " << QString::number(measured / wire, 'f', 3) << " (ideal 1.000)\n";
    return got == block.size() ? 0 : 1;
}
