#pragma once

// The F5's wire format, shared by the driver and its emulator (see
// PROTOCOL.md beside this file).

#include <QByteArray>
#include <cstdint>

namespace f5 {

constexpr uint32_t kBaud = 9600;
constexpr uint8_t kBroadcast = 0xFF;
constexpr uint8_t kFrameMark = 0x41; // "A", second byte of every command

// Commands.
constexpr uint8_t kProbe = 0x01;
constexpr uint8_t kConnect = 0x02;
constexpr uint8_t kSetCameraID = 0x03;
constexpr uint8_t kEndConversation = 0x05;
constexpr uint8_t kReadSettings = 0x20;
constexpr uint8_t kWriteSettings = 0x21;
constexpr uint8_t kReadFilmData = 0x60;
constexpr uint8_t kEraseFilmData = 0x61;

// The custom-settings block, as read and written whole.
constexpr int kCSMBlockSize = 15;
inline QByteArray DefaultCSMBlock()
{
    return QByteArray::fromHex("15 00 00 80 01 40 14 0C 00 20 00 40 00 08 00");
}

// Shooting data: films of a 4-byte header, frame records of the film's
// recording level, and the end-of-film marker.
constexpr int kFilmHeaderSize = 4;
constexpr uint8_t kEndOfFilm[2] = {0x80, 0x81};
constexpr int kMaxLevel = 5;
constexpr int kRecordSizes[kMaxLevel + 1] = {5, 5, 11, 33, 38, 10};
// Every record unpacked to the level-4 layout.
constexpr int kFullRecordSize = 38;
constexpr uint8_t kBulbCode = 0x85;
constexpr uint8_t kNoApertureCode = 0xFC;
constexpr uint8_t kNoEVDiffCode = 0x80;

// Offsets in the unpacked record.
constexpr int kShutterAt = 0;
constexpr int kApertureAt = 1;
constexpr int kFocalLengthAt = 2;
constexpr int kFrameNumberAt = 4;
constexpr int kDateAt = 5; // year, month, day, hour, minute, second
constexpr int kCommentAt = 11;
constexpr int kCommentSize = 22; // its last byte is always a terminator
constexpr int kMeteringAt = 33;
constexpr int kExposureModeAt = 34;
constexpr int kFlashAt = 35;
constexpr int kEVDiffAt = 36;
constexpr int kExpCompAt = 37;
// A level-5 record: bytes 0-4 as level 1, then bytes 33-37.
constexpr int kLevel5ModesAt = 5;

// The checksum byte: what makes the XOR of the whole frame come out as the
// two's complement of the XOR of the bytes before it.
inline uint8_t Checksum(const QByteArray &Preceding)
{
    uint8_t x = 0;
    for (const char b : Preceding)
        x ^= uint8_t(b);
    return uint8_t(0x100 - x);
}

// Address, "A", length (counting itself, command, payload and checksum),
// command, payload, checksum.
inline QByteArray Frame(uint8_t Address, uint8_t Command, const QByteArray &Payload = QByteArray())
{
    QByteArray frame;
    const int length = int(Payload.size()) + 4;
    frame += char(Address);
    frame += char(kFrameMark);
    frame += char(uint8_t(length >> 8));
    frame += char(uint8_t(length));
    frame += char(Command);
    frame += Payload;
    frame += char(Checksum(frame));
    return frame;
}

// An answer: its total length (big-endian, counting these two bytes), data.
inline QByteArray Answer(const QByteArray &Data)
{
    const int length = int(Data.size()) + 2;
    QByteArray answer;
    answer += char(uint8_t(length >> 8));
    answer += char(uint8_t(length));
    return answer + Data;
}

} // namespace f5
