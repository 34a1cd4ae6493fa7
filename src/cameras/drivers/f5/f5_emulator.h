#pragma once

#include "emulators/camera_emulator.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <memory>

// One film in the emulated F5's memory.
struct TF5Film {
    uint16_t Number = 1;
    uint8_t ISOCode = 21;     // film-speed code of the header (21 = ISO 400)
    uint8_t Level = 4;        // recording level 0..5
    QList<QByteArray> Frames; // 38-byte records in the level-4 layout
    bool Complete = true;     // false: the memory ends inside this film

    // Generated but plausible frames: varied speeds and apertures, Bulb and
    // a lens without aperture, flash, a clock running across new year 2000,
    // Latin-1 comments and blank ones. ISO as a number such as 400.
    static TF5Film Make(int Number, int FrameCount, int Level = 4, int ISO = 400);
    // The film as the camera sends it: header, records cut to the level,
    // end marker.
    QByteArray Image() const;
};

// The camera side of an F5 conversation. It listens at 9600 baud only and
// takes a command frame when its address, "A", length, command and checksum
// are right; anything else is dropped without an answer, so other drivers'
// probes pass it by. Commands other than probe, connect and set-ID are
// addressed to its ID and heard only between connect and end of
// conversation.
//
// Films notation (halvex-camsim --films), tokens separated by ';' or blanks:
//   N[xF][@ISO][/L]  film number N (0-65535) with F frames (default 36) on
//                    ISO film (default 400) recorded at level L (0-5,
//                    default 4)
//   id=K             the camera's ID (default 1; 0: none assigned yet)
//   none             an empty memory (otherwise the empty notation gives the
//                    demo: one film at each of the levels 4, 5, 2 and 0)
class TF5Emulator : public TCameraEmulator {
public:
    TF5Emulator();

    // Raises EEmulatorSpec for notation it cannot read.
    static std::unique_ptr<TF5Emulator> FromSpec(const QString &Spec);

    void AddFilm(const TF5Film &Film) { FFilms.append(Film); }
    const QList<TF5Film> &Films() const { return FFilms; }
    // Replaces the generated memory with these bytes, verbatim.
    void SetRawMemory(const QByteArray &Bytes);
    // The films as the shooting-data answer carries them (an empty memory
    // answers with one byte 00 instead).
    QByteArray MemoryImage() const;

    uint8_t CameraID() const { return FCameraID; }
    void SetCameraID(uint8_t ID) { FCameraID = ID; }
    // The block of a settings bank (the factory block until written).
    QByteArray CSMBlock(uint8_t Bank = 0) const;
    void SetCSMBlock(uint8_t Bank, const QByteArray &Block) { FBlocks[Bank] = Block; }

    // Every frame taken, in order, as received.
    const QList<QByteArray> &Received() const { return FReceived; }
    // Command bytes taken, in order.
    QList<uint8_t> Commands() const;
    int EraseCount() const { return FErased; }
    bool Connected() const { return FConnected; }

protected:
    void Receive(const QByteArray &Bytes) override;
    // Breaks the length field, which is what the driver checks.
    void CorruptAnswer(QByteArray &Answer) override;

private:
    // Length of a whole frame at the start of FInput: 0 when more bytes are
    // needed, -1 when the first byte starts no frame.
    int FrameLength() const;
    void Handle(uint8_t Address, uint8_t Command, const QByteArray &Payload);

    QList<TF5Film> FFilms;
    QByteArray FRawMemory;
    bool FHasRawMemory = false;
    uint8_t FCameraID = 1;
    bool FConnected = false;
    QMap<uint8_t, QByteArray> FBlocks;
    QByteArray FInput;
    qint64 FLastInputMsec = -1;
    QList<QByteArray> FReceived;
    int FErased = 0;
};
