// Download of a full EOS-1V memory (100 films of 36 frames with every item
// recorded) through the virtual port with wire timing. Prints the wall time
// and its ratio to the floor the protocol sets: every byte on the wire at
// 9600 baud (10 bits a byte) plus the pauses the protocol mandates (20 ms
// after each acknowledged attention byte). Every answer announces its
// length, so no silence belongs to the floor. Ideal: 1.0; target 1.07.
//
// An optional argument replaces the memory with the emulator's films
// notation, for example "01-001x36; 01-002x12+split".

#include "app/library/film_database.h"
#include "cameras/drivers/eos1v/camera_1v.h"
#include "cameras/drivers/eos1v/eos1v_emulator.h"
#include "common/app_paths.h"
#include "emulators/virtual_port.h"
#include "metered_port.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString spec = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("full");

    QTemporaryDir dir;
    const QString dbPath = dir.path() + QStringLiteral("/filmdata.db");
    if (!QFile::copy(halvex::resourceDir() + QString::fromLatin1(halvex::kFilmDbTemplateRelPath), dbPath)) {
        out << "film database template not found beside the program\n";
        return 1;
    }
    QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);

    auto camera = T1VEmulator::FromSpec(spec);
    T1VEmulator *emulator = camera.get();
    const int films = int(camera->Rolls().size());
    int frames = 0;
    for (const T1VEmuRoll &roll : camera->Rolls())
        frames += int(roll.Frames.size());
    const int headers = camera->HeaderCount();
    TVirtualSerialPort sim(std::move(camera), QStringLiteral("sim:1V"));
    sim.SetWireTiming(true);
    sim.Open(QStringLiteral("sim:1V"));
    TMeteredPort port(sim, 0, TMeteredPort::TSilences::NotCounted);

    int downloaded = 0;
    int accepted = 0;
    bool ok = false;
    bool interrupted = false;
    qint64 wallNsec = 0;
    int lastProgress = 0;
    {
        TScopedDbConnection db(halvex::openFilmDatabase(dbPath, QStringLiteral("bench_1v")));
        TCamera_1V driver(&port);
        driver.SetFilmDB(db.db());
        driver.OnFilmDataDownloadProgress = [&](int done, int) { lastProgress = done; };
        QElapsedTimer timer;
        timer.start();
        port.StartClock();
        ok = driver.DownloadFilmData(downloaded, accepted);
        wallNsec = timer.nsecsElapsed();
        interrupted = driver.LastFilmDataDownloadInterrupted();
    }

    // Each attention byte the camera sent was answered with one and a settle.
    const int acknowledged = int(emulator->Received().count(uint8_t(0xF4)));
    port.AddPause(20.0 * acknowledged);
    const double wallMsec = wallNsec / 1e6;
    out << "1V memory: " << films << " films, " << headers << " roll headers, " << frames << " frames\n";
    out << "download " << (ok && !interrupted ? "succeeded" : "FAILED") << ": " << accepted << " of " << downloaded
        << " films stored\n";
    out << "commands: " << port.Commands() << ", bytes on the wire: " << port.Bytes()
        << ", attention bytes acknowledged: " << acknowledged << "\n";
    out << "wall time: " << QString::number(wallMsec, 'f', 0) << " ms\n";
    out << "  conversation: " << QString::number(port.LastIOMsec(), 'f', 0) << " ms, storing after it: "
        << QString::number(wallMsec - port.LastIOMsec(), 'f', 0) << " ms\n";
    out << "protocol floor: " << QString::number(port.FloorMsec(), 'f', 0) << " ms\n";
    out << "ratio to floor: " << QString::number(wallMsec / port.FloorMsec(), 'f', 3) << "\n";
    return ok && !interrupted && accepted == films && lastProgress == films ? 0 : 1;
}
