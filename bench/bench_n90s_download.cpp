// Download of a full N90s memory through the virtual port with wire timing.
// Prints the wall time and its ratio to the floor the protocol sets: every
// byte on the wire at the rate in use (10 bits a byte), the 20 ms settle
// after each line configuration, and the silences that end the answers of
// unknown length (the probe's purge and the identification). Ideal: 1.0.

#include "app/library/film_database.h"
#include "cameras/drivers/n90/camera_n90s.h"
#include "cameras/drivers/n90/n90_emulator.h"
#include "common/app_paths.h"
#include "emulators/virtual_port.h"
#include "metered_port.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// As many 36-frame films at level "_" as the ring holds, then a short one
// in what is left.
TN90EmuMemory fullMemory()
{
    constexpr int kRingBytes = 8192 - 464 - 1;
    constexpr int kFilmBytes = 2 + 36 * 6 + 2 + 6;
    TN90EmuMemory memory;
    memory.Level = n90::kLevelFull;
    int used = 0;
    int number = 1;
    for (; used + kFilmBytes <= kRingBytes; used += kFilmBytes)
        memory.Films.append(n90emu::SampleFilm(number++, 36, memory.Level));
    const int rest = (kRingBytes - used - 10) / 6;
    if (rest > 0)
        memory.Films.append(n90emu::SampleFilm(number, rest, memory.Level));
    return memory;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString dbPath = dir.path() + QStringLiteral("/filmdata.db");
    if (!QFile::copy(halvex::resourceDir() + QString::fromLatin1(halvex::kFilmDbTemplateRelPath), dbPath)) {
        out << "film database template not found beside the program\n";
        return 1;
    }
    QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);

    int films = 0;
    auto camera = std::make_unique<TN90sEmulator>();
    const TN90EmuMemory memory = fullMemory();
    camera->StoreFilms(memory);
    const int ringBytes = int(camera->RingContents().size());
    TVirtualSerialPort sim(std::move(camera), QStringLiteral("sim:N90s"));
    sim.SetWireTiming(true);
    sim.Open(QStringLiteral("sim:N90s"));
    TMeteredPort port(sim, 20); // the N90 settles 20 ms after each configuration

    int downloaded = 0;
    int accepted = 0;
    bool ok = false;
    qint64 wallNsec = 0;
    {
        TScopedDbConnection db(halvex::openFilmDatabase(dbPath, QStringLiteral("bench_n90s")));
        {
            TCamera_N90s driver(&port);
            driver.SetFilmDB(db.db());
            QElapsedTimer timer;
            timer.start();
            port.StartClock();
            ok = driver.DownloadFilmData(downloaded, accepted);
            wallNsec = timer.nsecsElapsed();
        }
        films = int(memory.Films.size());
    }

    const double wallMsec = wallNsec / 1e6;
    out << "N90s full memory: " << ringBytes << " bytes in " << films << " films, level _\n";
    out << "download " << (ok ? "succeeded" : "FAILED") << ": " << accepted << " of " << downloaded
        << " films stored\n";
    out << "commands: " << port.Commands() << ", line configurations: " << port.Configures()
        << ", bytes on the wire: " << port.Bytes() << "\n";
    out << "wall time: " << QString::number(wallMsec, 'f', 0) << " ms\n";
    out << "  conversation: " << QString::number(port.LastIOMsec(), 'f', 0) << " ms, storing after it: "
        << QString::number(wallMsec - port.LastIOMsec(), 'f', 0) << " ms\n";
    out << "protocol floor: " << QString::number(port.FloorMsec(), 'f', 0) << " ms\n";
    out << "ratio to floor: " << QString::number(wallMsec / port.FloorMsec(), 'f', 3) << "\n";
    return ok && accepted == films ? 0 : 1;
}
