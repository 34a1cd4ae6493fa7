// Download of a full F5 memory through the virtual port with wire timing:
// as many 36-frame films at recording level 4 as one answer carries (its
// length field is 16 bits). Prints the wall time and its ratio to the floor
// the protocol sets: every byte on the wire at 9600 baud with even parity
// (11 bits a byte). Every answer announces its length and the download
// mandates no pause, so nothing else belongs to the floor. Ideal: 1.0;
// target 1.05.
//
// An optional argument replaces the memory with the emulator's films
// notation, for example "1x36 2x12/2".

#include "app/library/film_database.h"
#include "cameras/drivers/f5/camera_f5.h"
#include "cameras/drivers/f5/f5_emulator.h"
#include "common/app_paths.h"
#include "emulators/virtual_port.h"
#include "metered_port.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

std::unique_ptr<TF5Emulator> fullMemory()
{
    auto camera = std::make_unique<TF5Emulator>();
    for (int number = 1;; ++number) {
        const TF5Film film = TF5Film::Make(number, 36, 4, 400);
        if (camera->MemoryImage().size() + film.Image().size() + 2 > 0xFFFF)
            break;
        camera->AddFilm(film);
    }
    return camera;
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

    auto camera = argc > 1 ? TF5Emulator::FromSpec(QString::fromLocal8Bit(argv[1])) : fullMemory();
    const int films = int(camera->Films().size());
    int frames = 0;
    for (const TF5Film &film : camera->Films())
        frames += int(film.Frames.size());
    const qsizetype memoryBytes = camera->MemoryImage().size();
    TVirtualSerialPort sim(std::move(camera), QStringLiteral("sim:F5"));
    sim.SetWireTiming(true);
    sim.Open(QStringLiteral("sim:F5"));
    TMeteredPort port(sim, 0, TMeteredPort::TSilences::NotCounted);

    int downloaded = 0;
    int accepted = 0;
    bool ok = false;
    bool interrupted = false;
    qint64 wallNsec = 0;
    {
        TScopedDbConnection db(halvex::openFilmDatabase(dbPath, QStringLiteral("bench_f5")));
        TCamera_F5 driver(&port);
        driver.SetFilmDB(db.db());
        QElapsedTimer timer;
        timer.start();
        port.StartClock();
        ok = driver.DownloadFilmData(downloaded, accepted);
        wallNsec = timer.nsecsElapsed();
        interrupted = driver.LastFilmDataDownloadInterrupted();
    }

    const double wallMsec = wallNsec / 1e6;
    out << "F5 memory: " << films << " films, " << frames << " frames, " << memoryBytes << " bytes of film data\n";
    out << "download " << (ok && !interrupted ? "succeeded" : "FAILED") << ": " << accepted << " of " << downloaded
        << " films stored\n";
    out << "commands: " << port.Commands() << ", bytes on the wire: " << port.Bytes() << "\n";
    out << "wall time: " << QString::number(wallMsec, 'f', 0) << " ms\n";
    out << "  conversation: " << QString::number(port.LastIOMsec(), 'f', 0) << " ms, storing after it: "
        << QString::number(wallMsec - port.LastIOMsec(), 'f', 0) << " ms\n";
    out << "protocol floor: " << QString::number(port.FloorMsec(), 'f', 0) << " ms\n";
    out << "ratio to floor: " << QString::number(wallMsec / port.FloorMsec(), 'f', 3) << "\n";
    return ok && !interrupted && accepted == films ? 0 : 1;
}
