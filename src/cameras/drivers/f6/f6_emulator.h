#pragma once

#include "emulators/camera_emulator.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <map>

// One exposure as the F6 records it, for filling the emulator's memory.
// Codes are the camera's own (the F6 value tables decode them).
struct TF6FrameRecord {
    uint8_t Number = 1;
    int BulbSeconds = 0;            // above 0: a Bulb exposure of that length
    uint8_t Shutter = 48;           // 1/250
    uint8_t Aperture = 30;          // f/5.6; 0 or 128: none
    uint8_t FocalLength = 80;       // 50 mm
    uint8_t LensWide = 80;          // lens range ends (focal-length codes)
    uint8_t LensTele = 80;
    uint8_t MaxApertureWide = 12;   // twice the aperture code (12: f/1.4)
    uint8_t MaxApertureTele = 12;
    uint8_t EVDiff = 0;
    uint8_t ExpComp = 0;
    uint8_t FlashComp = 0;
    uint8_t Metering = 0;           // 0 matrix, 2 centre-weighted, 3 spot
    uint8_t ExposureMode = 0;       // 0 P, 1 S, 2 A, 3 M
    uint8_t FlashSync = 0;
    uint8_t FlashMode = 0;          // 0 no flash, 4 non-TTL, 5 TTL
    bool MultipleExposure = false;
    QDateTime Taken = QDateTime(QDate(2005, 6, 14), QTime(10, 30));
    bool AELock = false;
    bool VR = false;

    // The 26-byte record.
    QByteArray ToLong() const;
    // The 14-byte record of a long one (the long-only items are dropped).
    static QByteArray ToShort(const QByteArray &Long);
};

struct TF6StoredFilm {
    uint16_t Key = 1;
    uint8_t ISOCode = 42;           // ISO 400
    QList<QByteArray> Frames;       // long records
};

// The camera adapter with an F6 behind it, as the camera sees the line:
// asleep until a byte arrives at a speed other than 9600 baud (the
// wake-up pulse), then the handshake 0x93 0x53, then two-byte commands,
// each answered by "a" and data, until 0x91 0x51 puts it back to sleep.
//
// Films notation ("--films" of halvex-camsim, "sim:F6" uses a demo):
//   item;item;...   items: "long" | "short" (record form of the whole dump),
//                   "clock=yyyy-MM-ddThh:mm:ss" | "clock=invalid",
//                   KEY[/ISO]xFRAMES[+flash][+multi][+bulb][+zoom][+vr]
//   e.g. "long;780/400x36;781/100x3+flash+multi"
class TF6Emulator : public TCameraEmulator {
public:
    TF6Emulator();

    // Builds an emulator from the films notation; empty gives the demo.
    // Raises EEmulatorSpec for a description it cannot use.
    static std::unique_ptr<TF6Emulator> FromSpec(const QString &Spec);

    void SetLongRecords(bool Long) { FLongRecords = Long; }
    bool LongRecords() const { return FLongRecords; }
    void AddFilm(const TF6StoredFilm &Film) { FFilms.append(Film); }
    const QList<TF6StoredFilm> &Films() const { return FFilms; }
    // The camera clock: a fixed moment, or the computer's time when invalid.
    void SetClock(const QDateTime &Clock) { FClock = Clock; FInvalidClock = false; }
    // The clock record then holds a date that does not exist.
    void SetInvalidClock() { FInvalidClock = true; }

    // Replaces the camera's answer to one command (0x9353 is the
    // handshake); an empty answer makes the camera keep silent.
    void SetAnswer(uint16_t Command, const QByteArray &Answer) { FAnswers[Command] = Answer; }
    // Every command received, in order (0x8155 and so on).
    const QList<uint16_t> &Commands() const { return FCommands; }
    int EraseCount() const { return FEraseCount; }

    // The shooting-data dump of the current memory (answer data of 0x81 0x55).
    QByteArray Dump() const;

protected:
    void Receive(const QByteArray &Bytes) override;

private:
    enum class TState { Asleep, Woken, Talking };
    void Handle(uint16_t Command);
    QByteArray ClockRecord() const;

    TState FState = TState::Asleep;
    QByteArray FPending;
    bool FLongRecords = true;
    QList<TF6StoredFilm> FFilms;
    QDateTime FClock;
    bool FInvalidClock = false;
    std::map<uint16_t, QByteArray> FAnswers;
    QList<uint16_t> FCommands;
    int FEraseCount = 0;
};
