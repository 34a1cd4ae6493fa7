#pragma once

#include "emulators/camera_emulator.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>

// One exposure as the EOS-1V records it. Codes are the camera's own (the
// EOS-1V value tables decode them).
struct T1VEmuFrame {
    uint8_t Number = 1;
    uint16_t FocalLength = 50;
    uint8_t Shutter = 52;       // 1/250; 240 = Bulb
    uint8_t Aperture = 20;      // f/5.6
    uint8_t FilmSpeed = 72;     // ISO 100
    uint8_t EV = 0;
    uint8_t FlashComp = 0;
    uint8_t Flash = 2;          // no flash
    uint8_t Metering = 32;      // evaluative
    uint8_t ExposureMode = 64;  // aperture priority
    uint8_t Drive = 8;          // single
    uint8_t Focus = 2;          // One Shot
    uint16_t BulbSeconds = 0;
    QDateTime Taken;            // invalid: the date and time items are zero

    // The answer data of the frame for a recorded-items word.
    QByteArray Data(uint16_t Items) const;
};

// A film as the camera keeps it: one roll header, or two with the same
// film number when the film was split (taken out and reloaded).
struct T1VEmuRoll {
    int Prefix = 1;             // first two digits of the film number
    int Number = 1;             // roll number, 0..999
    uint8_t ISOCode = 72;
    QDateTime Start = QDateTime(QDate(2004, 5, 1), QTime(9, 0));
    uint16_t Items = 0x3FFF;    // recorded-items word of the roll
    QList<T1VEmuFrame> Frames;
    int SplitAt = -1;           // >= 0: the second header starts with this frame index

    // Frames 1..Count with everyday values, one minute apart.
    static T1VEmuRoll Make(int Prefix, int Number, int Count, uint8_t ISOCode = 72, uint16_t Items = 0x3FFF);
    // The 33-byte header of a part.
    QByteArray Header() const;
};

// Where an unsolicited attention byte goes relative to a command's answer.
enum class T1VAttention { Before, Instead, After };

// The camera side of the EOS-1V link: asleep until a wake byte 0xFF at
// 9600 baud, then one-byte commands answered by echo, length, data and sum;
// writes take a data block after the echo. Bytes that are no command are
// dropped, so other drivers' probes pass it by. See PROTOCOL.md.
//
// Films notation (halvex-camsim --films), tokens separated by ';' or blanks:
//   PP-RRR[xF][@ISO][+basic][+split][+multi][+bulb=S]
//        film PP-RRR with F frames (36) at ISO (100); +basic records no
//        date and time; +split stores it as two headers; +multi records
//        frame 2 twice; +multi=N records every frame N times (1-99, a
//        multiple exposure each); +bulb=S makes frame 1 a Bulb exposure of
//        S seconds
//   full      the memory filled: 100 films of 36 frames with date and time
//   none      an empty memory (otherwise the empty notation gives the demo)
//   id=N      camera ID; clock=yyyy-MM-ddThh:mm:ss the camera clock
class T1VEmulator : public TCameraEmulator {
public:
    T1VEmulator();

    // Raises EEmulatorSpec for notation it cannot read.
    static std::unique_ptr<T1VEmulator> FromSpec(const QString &Spec);

    void AddRoll(const T1VEmuRoll &Roll) { FRolls.append(Roll); }
    const QList<T1VEmuRoll> &Rolls() const { return FRolls; }
    // Roll headers in memory (a split film counts twice).
    int HeaderCount() const;
    // Replaces the answer data of one header or frame: part index, frame
    // index (-1 = the header itself).
    void SetRawAnswer(int Part, int Frame, const QByteArray &Data) { FRawAnswers[{Part, Frame}] = Data; }
    // Stops answering (silence) at the given part and frame fetch.
    void FailAt(int Part, int Frame) { FFailAt = {Part, Frame}; }

    // An attention byte around the answer of the N-th command (0-based,
    // counting command bytes, not acknowledgements or data blocks).
    void AddAttention(int CommandIndex, T1VAttention Where) { FAttentions[CommandIndex] = Where; }

    uint8_t CameraID() const { return FCameraID; }
    void SetCameraID(uint8_t ID) { FCameraID = ID; }
    QDateTime Clock() const { return FClock; }
    void SetClock(const QDateTime &Clock) { FClock = Clock; }
    QByteArray CFnSet(int Set) const { return FCFnSets[Set]; }
    void SetCFnSet(int Set, const QByteArray &Bytes) { FCFnSets[Set] = Bytes; }
    QByteArray PFnHeader() const { return FPFnHeader; }
    void SetPFnHeader(const QByteArray &Header) { FPFnHeader = Header; }
    const std::map<uint8_t, QByteArray> &PFnData() const { return FPFnData; }
    void SetPFnData(uint8_t N, const QByteArray &Data) { FPFnData[N] = Data; }
    QByteArray ItemsBlock() const { return FItemsBlock; }
    void SetItemsBlock(const QByteArray &Block) { FItemsBlock = Block; }

    // Every byte received where a command may stand (commands and
    // acknowledgements), in order.
    const QList<uint8_t> &Received() const { return FReceived; }
    // Write commands whose data block was accepted, in order.
    const QList<uint8_t> &Writes() const { return FWrites; }
    int EraseCount() const { return FErased; }

protected:
    void Receive(const QByteArray &Bytes) override;

private:
    struct TPart {
        QByteArray Header;
        QList<QByteArray> Frames;
    };
    QList<TPart> Parts() const;
    void HandleCommand(uint8_t Command);
    void HandleBlock(uint8_t Command, const QByteArray &Data);
    QByteArray DataAnswer(uint8_t Command, const QByteArray &Data) const;
    QByteArray FetchHeader();
    QByteArray FetchFrame();

    QList<T1VEmuRoll> FRolls;
    std::map<std::pair<int, int>, QByteArray> FRawAnswers;
    std::pair<int, int> FFailAt{-1, -1};
    std::map<int, T1VAttention> FAttentions;

    bool FAwake = false;
    int FCommands = 0;
    int FUnacknowledged = 0;
    uint8_t FBlockCommand = 0; // write command whose data block is awaited
    QByteArray FBlock;
    QList<TPart> FFetchParts;
    int FPart = -1;
    int FFrame = 0;
    bool FFetchDone = false;

    uint8_t FCameraID = 1;
    QDateTime FClock = QDateTime(QDate(2005, 7, 1), QTime(12, 0));
    QByteArray FCFnSets[4];
    QByteArray FPFnHeader;
    std::map<uint8_t, QByteArray> FPFnData;
    QByteArray FItemsBlock;
    int FSelectedItems = -1;

    QList<uint8_t> FReceived;
    QList<uint8_t> FWrites;
    int FErased = 0;
};
