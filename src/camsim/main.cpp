// halvex-camsim: serves a camera emulator on a pseudo-terminal so that the
// program (or any serial tool) can talk to it as to a camera on an adapter.

#include "emulators/emulator_registry.h"
#include "emulators/camera_emulator.h"
#include "emulators/pty_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <ctime>

namespace {

// Exit codes: kUsage for a missing or bad option, camera tag or films spec, kFailure when the
// pseudo-terminal server cannot start.
enum TExitCode { kOk = 0, kUsage = 2, kFailure = 1 };

// "silence", "checksum", "cut=N", "disconnect=N"; false for anything else.
bool addFault(const QString &Text, TEmulatorFaults &Faults)
{
    if (Text == QLatin1String("silence")) {
        Faults.Silence = true;
        return true;
    }
    if (Text == QLatin1String("checksum")) {
        Faults.CorruptChecksum = true;
        return true;
    }
    // For "cut=12" the name is "cut" and the count 12. Text without '=' has an empty second
    // section, so toInt fails and the fault is rejected. A known flag name with a count, such as
    // "silence=3", falls through to the final else and is rejected too.
    const QString name = Text.section(QLatin1Char('='), 0, 0);
    bool ok = false;
    const int count = Text.section(QLatin1Char('='), 1).toInt(&ok);
    // A zero count is accepted; only a negative or non-numeric count is refused.
    if (!ok || count < 0)
        return false;
    if (name == QLatin1String("cut"))
        Faults.CutAfterBytes = count;
    else if (name == QLatin1String("disconnect"))
        Faults.DisconnectAfterBytes = count;
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvex-camsim"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves an emulated camera on a pseudo-terminal. Prints the device path on the "
                       "first line, then serves until interrupted (or until a disconnect fault hangs up)."));
    parser.addHelpOption();
    // The help text lists the tags the emulator registry knows.
    const QCommandLineOption cameraOption(QStringLiteral("camera"), QStringLiteral("Camera type tag (%1).")
                                              .arg(halvex::EmulatorTags().join(QStringLiteral(", "))),
                                          QStringLiteral("TAG"));
    const QCommandLineOption filmsOption(QStringLiteral("films"),
                                         QStringLiteral("Films in the camera's memory, in the emulator's notation."),
                                         QStringLiteral("SPEC"));
    const QCommandLineOption faultOption(QStringLiteral("fault"),
                                         QStringLiteral("silence, checksum, cut=N or disconnect=N (repeatable)."),
                                         QStringLiteral("FAULT"));
    const QCommandLineOption wireOption(QStringLiteral("wire-timing"),
                                        QStringLiteral("Send answers at the pace of the baud rate set."));
    const QCommandLineOption latencyOption(
        QStringLiteral("latency"),
        QStringLiteral("Deliver answers in bursts on a USB adapter's latency timer of MS milliseconds (1-16)."),
        QStringLiteral("MS"));
    const QCommandLineOption jitterOption(QStringLiteral("jitter"),
                                          QStringLiteral("Delay each burst by a random 0 to MS milliseconds (0-5)."),
                                          QStringLiteral("MS"));
    parser.addOptions({cameraOption, filmsOption, faultOption, wireOption, latencyOption, jitterOption});
    // process() handles --help itself and ends the program on an unknown option, so the checks
    // below only see parsed values.
    parser.process(app);

    const QString tag = parser.value(cameraOption);
    if (tag.isEmpty()) {
        err << "halvex-camsim: --camera TAG is required\n";
        return kUsage;
    }
    TEmulatorFaults faults;
    // Faults are applied in the order given, so a later cut=N or disconnect=N replaces an earlier
    // count. The first unknown fault ends the run with kUsage before anything is started.
    for (const QString &fault : parser.values(faultOption)) {
        if (!addFault(fault, faults)) {
            err << "halvex-camsim: unknown fault '" << fault << "'\n";
            return kUsage;
        }
    }

    TAdapterTiming adapter;
    // When the option is not given, Out keeps the default in TAdapterTiming. Otherwise the value
    // must parse and lie in [Low, High]. For example, --latency 20 prints "--latency takes 1 to
    // 16" and the call returns false.
    const auto readMsec = [&](const QCommandLineOption &Option, int Low, int High, int &Out) {
        if (!parser.isSet(Option))
            return true;
        bool ok = false;
        Out = parser.value(Option).toInt(&ok);
        if (ok && Out >= Low && Out <= High)
            return true;
        err << "halvex-camsim: --" << Option.names().constFirst() << " takes " << Low << " to " << High << "\n";
        return false;
    };
    // The || short-circuits, so --jitter is not checked when --latency is already wrong.
    if (!readMsec(latencyOption, 1, 16, adapter.LatencyMsec) || !readMsec(jitterOption, 0, 5, adapter.JitterMsec))
        return kUsage;
    // Seeding the jitter from the process id gives each run a different burst delay pattern.
    adapter.Seed = quint32(QCoreApplication::applicationPid());

    std::unique_ptr<TCameraEmulator> emulator;
    try {
        // A malformed films spec throws EEmulatorSpec; an unknown tag returns a null pointer,
        // which is handled below.
        emulator = halvex::CreateEmulator(tag, parser.value(filmsOption));
    } catch (const EEmulatorSpec &e) {
        err << "halvex-camsim: " << e.message() << "\n";
        return kUsage;
    }
    if (!emulator) {
        err << "halvex-camsim: no emulator for camera '" << tag << "' (known: "
            << halvex::EmulatorTags().join(QStringLiteral(", ")) << ")\n";
        return kUsage;
    }
    emulator->SetFaults(faults);

    // Signals are taken synchronously below; block them before the serving
    // thread starts so that it inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    TPtyServer server(std::move(emulator));
    server.SetWireTiming(parser.isSet(wireOption));
    server.SetAdapterTiming(adapter);
    if (!server.Start()) {
        err << "halvex-camsim: " << server.ErrorText() << "\n";
        return kFailure;
    }
    // The device path goes out as the first line and is flushed at once, so a script reading
    // standard output can open the terminal before serving ends.
    out << server.DevicePath() << "\n";
    out.flush();

    // Each sigtimedwait call waits at most 100 ms. A disconnect fault that hangs up is therefore
    // noticed within one tick. The call returns the signal number (positive) on SIGINT or SIGTERM
    // and -1 on timeout.
    const timespec tick{0, 100 * 1000 * 1000};
    while (!server.IsDisconnected()) {
        if (sigtimedwait(&stopSignals, nullptr, &tick) > 0)
            break;
    }
    // Stop runs whether the loop ended by a signal or by a disconnect. Because the signals are
    // blocked, they never take their default action, which would have ended the process without
    // this call.
    server.Stop();
    return kOk;
}
