#pragma once

#include "emulators/camera_emulator.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

// One film in the emulated camera's memory.
struct TF100Film {
    QByteArray Header;        // 3 bytes; byte 2 is the film number
    QList<QByteArray> Frames; // 13 bytes each: basic record + extended record
    uint8_t ISOCode = 19;     // film-speed code of the end marker (19 = ISO 400)
    bool Complete = true;     // false: the memory ends inside this film

    // A film of generated but plausible frames (varied speeds, apertures,
    // flash, a 28-105mm zoom); ISO as a number such as 400.
    static TF100Film Make(int Number, int FrameCount, int ISO = 400);
};

// The camera adapter with an F100 behind it, as the camera side sees the
// conversation: two-letter commands after a wake byte, answered with a
// length-prefixed payload starting with "a". It listens at 9600 baud only
// and stays silent for anything it does not understand, so other drivers'
// probes pass it by.
//
// Films notation (halvex-camsim --films), tokens separated by ';' or blanks:
//   NxF@ISO  film number N with F frames on ISO film (F and ISO optional:
//            36 frames, ISO 400)
//   basic    the camera keeps only the basic frame record (bit 3 clear)
//   none     an empty memory (otherwise the empty notation gives the demo)
class TF100Emulator : public TCameraEmulator {
public:
    TF100Emulator();

    // Raises EEmulatorSpec for notation it cannot read.
    static std::unique_ptr<TF100Emulator> FromSpec(const QString &Spec);

    void AddFilm(const TF100Film &Film) { FFilms.append(Film); }
    const QList<TF100Film> &Films() const { return FFilms; }
    // Replaces the generated memory: the bytes served after "a" and the
    // spare byte, verbatim (for damaged or unusual memories).
    void SetRawMemory(const QByteArray &Bytes);

    // The shooting-data setting byte as the camera reports it: bit 4 set
    // while film data is held, whatever was written.
    uint8_t SettingByte() const;
    void SetSettingByte(uint8_t Value) { FSetting = Value; }
    void SetExtendedRecords(bool On);
    bool ExtendedRecords() const { return (FSetting & 0x08) != 0; }
    // Reports film data held even with an empty memory.
    void SetHoldsFilmData(bool On) { FHoldsFilmData = On; }

    uint32_t CSMBlock() const { return FCSMBlock; }
    void SetCSMBlock(uint32_t Block) { FCSMBlock = Block; }

    // Commands received in order, as their two letters.
    const QList<QByteArray> &Commands() const { return FCommands; }
    int EraseCount() const { return FErased; }

    // The "LQ" payload after the "a".
    QByteArray MemoryImage() const;

protected:
    void Receive(const QByteArray &Bytes) override;
    // Breaks the length field, which is what the driver checks.
    void CorruptAnswer(QByteArray &Answer) override;

private:
    void Handle(const QByteArray &Command, const QByteArray &Payload);
    void Reply(const QByteArray &AfterAccept);

    QList<TF100Film> FFilms;
    QByteArray FRawMemory;
    bool FHasRawMemory = false;
    bool FHoldsFilmData = false;
    uint8_t FSetting = 0x08;
    uint32_t FCSMBlock = 0;
    QByteArray FInput;
    QList<QByteArray> FCommands;
    int FErased = 0;
};
