/*
 * Assembles an EOS-1V bench in a fixed order: the emulator is handed to a virtual serial port that
 * owns it, the port is opened, and a driver is built on that port and pointed at the test film
 * library. Tests reach the emulator through the kept raw pointer and read results back with small
 * SQL helpers over the films and frames tables.
 */
#pragma once

// An EOS-1V emulator on a virtual port with a fresh film library, shared by
// the EOS-1V tests.

#include "cameras/drivers/eos1v/camera_1v.h"
#include "cameras/drivers/eos1v/eos1v_emulator.h"
#include "cameras/test_cameras.h"
#include "emulators/virtual_port.h"

#include <QSqlRecord>

// The driver with its protocol pieces open for tests.
class TOpen1V : public TCamera_1V {
public:
    using TCamera_1V::TCamera_1V;
    using TCamera_1V::ExchangeCommand;
    using TCamera_1V::WriteExchange;
    using TCamera_1V::FCurrentCFNBlock;
};

// Members are destroyed in reverse order, so Driver goes before the library and the port it uses;
// Camera points into the emulator owned by Port and is valid only while Port lives.
struct T1VRig {
    T1VEmulator *Camera = nullptr;
    std::unique_ptr<TVirtualSerialPort> Port;
    TTestFilmDB DB;
    std::unique_ptr<TOpen1V> Driver;

    explicit T1VRig(std::unique_ptr<T1VEmulator> Emulator = std::make_unique<T1VEmulator>())
    {
        // The pointer is taken before the move, because Emulator is empty afterwards.
        Camera = Emulator.get();
        Port = std::make_unique<TVirtualSerialPort>(std::move(Emulator), QStringLiteral("sim:test"));
        Port->Open(QStringLiteral("sim:test"));
        Driver = NewDriver();
    }
    explicit T1VRig(const QString &Films) : T1VRig(T1VEmulator::FromSpec(Films)) {}

    std::unique_ptr<TOpen1V> NewDriver()
    {
        auto driver = std::make_unique<TOpen1V>(Port.get());
        driver->SetFilmDB(DB.db());
        return driver;
    }

    int Films() const { return DB.count(QStringLiteral("films")); }
    int Frames() const { return DB.count(QStringLiteral("frames")); }

    QSqlRecord Row(const QString &SQL) const
    {
        QSqlQuery q(DB.db());
        if (!q.exec(SQL) || !q.next())
            return QSqlRecord();
        return q.record();
    }
    // The frames rows of a film number, in insertion order.
    QList<QSqlRecord> FramesOf(const QString &FilmNumber) const
    {
        QList<QSqlRecord> rows;
        QSqlQuery q(DB.db());
        q.prepare(QStringLiteral("SELECT frames.* FROM frames JOIN films ON films.id=frames.film_id "
                                 "WHERE films.film_number=:N ORDER BY frames.id"));
        q.bindValue(QStringLiteral(":N"), FilmNumber);
        q.exec();
        while (q.next())
            rows << q.record();
        return rows;
    }
    QSqlRecord Film(const QString &FilmNumber) const
    {
        return Row(QStringLiteral("SELECT * FROM films WHERE film_number='%1'").arg(FilmNumber));
    }
};
