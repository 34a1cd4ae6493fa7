#pragma once

#include "cameras/drivers/n90/n90_emulator_films.h"
#include "emulators/camera_emulator.h"

#include <QByteArray>
#include <QList>
#include <memory>

// The camera side of the N90 / N90s data link: answers the wake-up with its
// identification, serves memory reads as data packets (02, data, sum, 03),
// takes register writes (acknowledged with 06 00), switches to 9600 baud on
// command and back to 1200 on sign-off (04 04, echoed) or after a quiet
// spell. It listens only at the rate it is at: bytes sent at the other rate
// are lost, as on a real line.
//
// Registers and the data memory are one flat byte space that tests read
// and fill directly.
class TN90EmulatorBase : public TCameraEmulator {
public:
    static constexpr int kMemorySize = 0x20000;

    uint8_t Peek(uint32_t Address) const;
    QByteArray PeekBytes(uint32_t Address, int Count) const;
    void Poke(uint32_t Address, uint8_t Value);
    void PokeBytes(uint32_t Address, const QByteArray &Bytes);

    void SetLevel(uint8_t Level) { Poke(n90::kRegLevel, Level); }
    uint8_t Level() const { return Peek(n90::kRegLevel); }

    // Writes the films into the ring and sets its pointers and the level.
    // Raises EEmulatorSpec when they do not fit or Start is off the ring.
    virtual void StoreFilms(const TN90EmuMemory &Memory) = 0;
    // Puts raw bytes into the ring from Start and sets the pointers (for
    // memories no camera would write).
    virtual void StoreRingBytes(const QByteArray &Bytes, int Start) = 0;
    // Bytes between the ring pointers, in ring order.
    virtual QByteArray RingContents() const = 0;

    bool AtHighRate() const { return FHighRate; }
    // Back to 1200 baud after this long without input (the camera falls asleep).
    void SetSessionTimeoutMsec(int Msec) { FSessionTimeoutMsec = Msec; }
    // Counts of the commands served, for tests and the benchmark.
    int ReadCommands() const { return FReadCommands; }
    int WriteCommands() const { return FWriteCommands; }
    int WakeUps() const { return FWakeUps; }
    // Every memory read served, in order.
    struct TRead {
        uint32_t Address;
        int Length;
        bool operator==(const TRead &) const = default;
    };
    const QList<TRead> &Reads() const { return FReads; }
    void ClearReads() { FReads.clear(); }

protected:
    TN90EmulatorBase(uint8_t ProtocolVersion, QByteArray Identification);

    void Receive(const QByteArray &Bytes) override;
    // Corrupts the checksum of a data packet (the closing byte would go
    // unnoticed); other answers lose their last byte's bits.
    void CorruptAnswer(QByteArray &Answer) override;

    // Ring offsets into the flat memory, wrapping like the camera does.
    void WriteRing(int First, int End, int Start, const QByteArray &Bytes, int &EndOut, bool &Wrapped);
    QByteArray ReadRingBytes(int First, int End, int Start, int Stop, bool Wrapped) const;

private:
    // Handles every complete command in FInput; false when more bytes are needed.
    bool HandleOne();
    void HandleCommand(uint8_t Command, uint32_t Address, int Length, int PacketLength);

    uint8_t FVersion;
    QByteArray FIdentification;
    QByteArray FMemory;
    QByteArray FInput;
    bool FHighRate = false;
    qint64 FLastInputMsec = -1;
    int FSessionTimeoutMsec = 8000;
    int FReadCommands = 0;
    int FWriteCommands = 0;
    int FWakeUps = 0;
    QList<TRead> FReads;
};

// N90s: byte ring 464..8191 at 0x10000, offsets at 0xFD44 (start) and
// 0xFD46 (end), one record of padding after each film.
class TN90sEmulator : public TN90EmulatorBase {
public:
    TN90sEmulator();
    // A camera holding the films of a --films text (empty: the demo memory).
    static std::unique_ptr<TN90sEmulator> FromSpec(const QString &Films);
    void StoreFilms(const TN90EmuMemory &Memory) override;
    void StoreRingBytes(const QByteArray &Bytes, int Start) override;
    QByteArray RingContents() const override;
    int RingStart() const;
    int RingEnd() const;
    void SetRingPointers(int Start, int End);
};

// N90: ring of words 34..255 at 0x10000, start and end word at 0xFD42 and
// 0xFD43, wrap flag in bit 7 of 0xFD24.
class TN90Emulator : public TN90EmulatorBase {
public:
    TN90Emulator();
    static std::unique_ptr<TN90Emulator> FromSpec(const QString &Films);
    void StoreFilms(const TN90EmuMemory &Memory) override;
    void StoreRingBytes(const QByteArray &Bytes, int Start) override;
    QByteArray RingContents() const override;
    int RingStart() const { return Peek(n90::kRegN90Ring + 1); }
    int RingEnd() const { return Peek(n90::kRegN90Ring + 2); }
    bool RingWrapped() const { return (Peek(n90::kRegN90Wrap) & n90::kN90WrapBit) != 0; }
};
