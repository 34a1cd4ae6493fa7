#pragma once

// Facts of the Nikon N90 / N90s data link shared by the driver and the
// emulator (see PROTOCOL.md in this folder).

#include <QByteArray>
#include <cstdint>

namespace n90 {

inline constexpr uint32_t kLowBaud = 1200;
inline constexpr uint32_t kHighBaud = 9600;

// Command bytes of the 9-byte command packet.
inline constexpr uint8_t kPacketStart = 0x01;
inline constexpr uint8_t kPacketEnd = 0x03;
inline constexpr uint8_t kDataStart = 0x02;
inline constexpr uint8_t kCmdRead = 0x80;
inline constexpr uint8_t kCmdWrite = 0x81;
inline constexpr uint8_t kCmdChangeBaud = 0x87;
inline constexpr uint32_t kHighBaudAddress = 0x050000;
inline constexpr uint8_t kSignOff = 0x04; // sent twice

inline constexpr uint8_t kN90sVersion = 0x20;
inline constexpr uint8_t kN90Version = 0x10;

// Camera registers.
inline constexpr uint16_t kRegFilmLoaded = 0xFD21;   // N90s: non-zero while film is loaded
inline constexpr uint16_t kRegN90Wrap = 0xFD24;      // N90: bit 7 = the ring has wrapped
inline constexpr uint8_t kN90WrapBit = 0x80;
inline constexpr uint8_t kN90WrapCleared = 0x10;
inline constexpr uint16_t kRegFourDigit = 0xFD3E;    // BCD, last two digits
inline constexpr uint16_t kRegFourDigitHigh = 0xFD3F; // BCD, first two digits
inline constexpr uint16_t kRegLevel = 0xFD40;        // recording level, low 5 bits
inline constexpr uint16_t kRegN90Ring = 0xFD41;      // N90: 3 bytes, [1] start word, [2] end word
inline constexpr uint16_t kRegN90sRing = 0xFD44;     // N90s: start and end offsets, little-endian

// Shooting-data memory.
inline constexpr uint32_t kDataMemory = 0x10000;
inline constexpr int kN90sRingFirst = 464;  // first byte offset of the ring
inline constexpr int kN90sRingEnd = 8192;   // one past the last
inline constexpr int kN90sChunk = 128;      // bytes per read
inline constexpr int kN90RingFirstWord = 34;
inline constexpr int kN90RingWords = 256;
inline constexpr int kN90ChunkWords = 64;

// Recording levels (low 5 bits of kRegLevel).
inline constexpr uint8_t kLevelMask = 0x1F;
inline constexpr uint8_t kLevelE = 5;
inline constexpr uint8_t kLevelN = 14;
inline constexpr uint8_t kLevelFull = 31; // shown as "_"

inline constexpr uint8_t kEndOfFilm = 0xFF;
inline constexpr uint8_t kBulb = 0x54;
inline constexpr uint8_t kNoAperture = 0x54;

// Bytes in one frame record at a recording level: 2 at E, 4 at N, 6 at "_".
inline int FrameRecordLength(uint8_t Level)
{
    const uint8_t level = Level & kLevelMask;
    int length = 2;
    if (level == kLevelN || level == kLevelFull)
        length += 2;
    if (level == kLevelFull)
        length += 2;
    return length;
}

inline QByteArray WakeUp()
{
    return QByteArray("S1000\x05", 6);
}

inline QByteArray N90sIdentification()
{
    return QByteArray("1020F90X/N90S\x00\x03\x06", 16);
}

inline QByteArray N90Identification()
{
    return QByteArray("1010F90/N90\x00\x57\x06", 14);
}

} // namespace n90
