#pragma once

// An N90 or N90s on a virtual port with a fresh film library, shared by the
// N90 family's tests.

#include "cameras/drivers/n90/camera_n90.h"
#include "cameras/drivers/n90/camera_n90s.h"
#include "cameras/drivers/n90/n90_emulator.h"
#include "emulators/virtual_port.h"
#include "cameras/test_cameras.h"

#include <QSqlRecord>

// Drivers with the protocol pieces open for tests.
template <class TDriver>
class TOpenN90 : public TDriver {
public:
    using TDriver::TDriver;
    using TDriver::BuildCommand;
    using TDriver::ParseResponse;
    using TDriver::ReadReg;
    using TDriver::WriteReg;
    using TDriver::SwitchToHighBaudRate;
    using TDriver::SwitchToLowBaudRate;
    using TDriver::FCSMRegs;
};

template <class TEmulator, class TDriver>
struct TN90Rig {
    TEmulator *Camera = nullptr;
    std::unique_ptr<TVirtualSerialPort> Port;
    TTestFilmDB DB;
    std::unique_ptr<TOpenN90<TDriver>> Driver;

    explicit TN90Rig(const TN90EmuMemory &Memory = {}, bool StoreMemory = true)
    {
        auto camera = std::make_unique<TEmulator>();
        Camera = camera.get();
        if (StoreMemory)
            Camera->StoreFilms(Memory);
        Port = std::make_unique<TVirtualSerialPort>(std::move(camera), QStringLiteral("sim:test"));
        Port->Open(QStringLiteral("sim:test"));
        Driver = NewDriver();
    }

    // A further driver instance on the same line and library.
    std::unique_ptr<TOpenN90<TDriver>> NewDriver()
    {
        auto driver = std::make_unique<TOpenN90<TDriver>>(Port.get());
        driver->SetFilmDB(DB.db());
        return driver;
    }

    int Films() const { return DB.count(QStringLiteral("films")); }
    int Frames() const { return DB.count(QStringLiteral("frames")); }

    // The frames row of a film number and frame number.
    QSqlRecord Frame(const QString &FilmNumber, int FrameNumber) const
    {
        QSqlQuery q(DB.db());
        q.prepare(QStringLiteral("SELECT frames.* FROM frames JOIN films ON films.id=frames.film_id "
                                 "WHERE films.film_number=:N AND frames.frame_number=:F"));
        q.bindValue(QStringLiteral(":N"), FilmNumber);
        q.bindValue(QStringLiteral(":F"), FrameNumber);
        if (!q.exec() || !q.next())
            return QSqlRecord();
        return q.record();
    }
    QSqlRecord Film(const QString &FilmNumber) const
    {
        QSqlQuery q(DB.db());
        q.prepare(QStringLiteral("SELECT * FROM films WHERE film_number=:N"));
        q.bindValue(QStringLiteral(":N"), FilmNumber);
        if (!q.exec() || !q.next())
            return QSqlRecord();
        return q.record();
    }
    // No transaction is left open on the library's connection.
    bool TransactionClosed() const
    {
        QSqlQuery q(DB.db());
        if (!q.exec(QStringLiteral("BEGIN TRANSACTION")))
            return false;
        return q.exec(QStringLiteral("ROLLBACK"));
    }
};

using TN90sRig = TN90Rig<TN90sEmulator, TCamera_N90s>;
using TN90BodyRig = TN90Rig<TN90Emulator, TCamera_N90>;

// A memory of whole sample films at a level.
inline TN90EmuMemory SampleMemory(uint8_t Level, QList<QPair<int, int>> NumbersAndFrames, int Start = -1)
{
    TN90EmuMemory memory;
    memory.Level = Level;
    memory.Start = Start;
    for (const auto &film : NumbersAndFrames)
        memory.Films.append(n90emu::SampleFilm(film.first, film.second, Level));
    return memory;
}
