#pragma once

// Facts of the Canon EOS-1V data link shared by the driver and the emulator
// (see PROTOCOL.md in this folder).

#include <QByteArray>
#include <cstdint>

namespace eos1v {

inline constexpr uint32_t kBaud = 9600;

// The camera's attention byte; the driver answers it with the same byte.
inline constexpr uint8_t kAttention = 0xF4;
// A write's data block is accepted when the camera's answer holds this byte.
inline constexpr uint8_t kAccepted = 0x01;

// Commands.
inline constexpr uint8_t kWake = 0xFF;
inline constexpr uint8_t kCameraID = 0xF1;
inline constexpr uint8_t kRollCount = 0xE1;
inline constexpr uint8_t kErase = 0xE2;
inline constexpr uint8_t kNextHeader = 0xE3;
inline constexpr uint8_t kNextFrame = 0xE4;
inline constexpr uint8_t kReadClock = 0xF3;
inline constexpr uint8_t kReadPFnHeader = 0xD3;
inline constexpr uint8_t kReadPFnData = 0xC0;  // OR the function number
inline constexpr uint8_t kReadItems = 0xE8;
inline constexpr uint8_t kReadCFnSet[4] = {0xD1, 0xD5, 0xD7, 0xD9};
inline constexpr uint8_t kWriteCFnSet[4] = {0xD2, 0xD6, 0xD8, 0xDA};
// Bytes that follow the 10 bytes of a Custom Function set when it is
// written; 0 means none.
inline constexpr uint8_t kCFnSetTrailer[4] = {0x02, 0x00, 0x41, 0x41};
inline constexpr uint8_t kWriteCameraID = 0xF9;
inline constexpr uint8_t kWriteClock = 0xF8;
inline constexpr uint8_t kWritePFnHeader = 0xD4;
inline constexpr uint8_t kWritePFnHeader2 = 0xDE;
inline constexpr uint8_t kWritePFnData = 0xB0; // OR the function number
inline constexpr uint8_t kSelectItems = 0xE7;
inline constexpr uint8_t kWriteItems = 0xE9;

inline constexpr int kRollHeaderSize = 33;
inline constexpr int kMaxFrameSize = 33;
inline constexpr int kCFnSetSize = 10;
inline constexpr int kPFnHeaderSize = 4;
inline constexpr int kItemsBlockSize = 8;

// The recorded-items words of the two selections the camera offers.
inline constexpr uint16_t kItemsWithoutDate = 0x07FF; // selection 0
inline constexpr uint16_t kItemsWithDate = 0x3FFF;    // selection 1

// Item bits of the recorded-items word.
enum TItemBit : uint16_t {
    kItemFocalLength = 1u << 0,
    kItemSpare = 1u << 1,
    kItemShutter = 1u << 2,
    kItemAperture = 1u << 3,
    kItemFilmSpeed = 1u << 4,
    kItemEV = 1u << 5,
    kItemFlashComp = 1u << 6,
    kItemFlash = 1u << 7,
    kItemMetering = 1u << 8,
    kItemDrive = 1u << 9,
    kItemFocus = 1u << 10,
    kItemBulbTime = 1u << 11,
    kItemDate = 1u << 12,
    kItemTime = 1u << 13,
};

// Where each item bit lives in the 8-byte recorded-items block.
struct TItemPlace {
    int Byte;
    int Shift;
    uint8_t Mask;
};
inline constexpr TItemPlace kItemPlaces[14] = {
    {0, 4, 3}, {0, 3, 1}, {0, 2, 1}, {0, 1, 1}, {0, 0, 1}, {1, 7, 1}, {1, 6, 1},
    {1, 5, 1}, {1, 4, 1}, {1, 2, 1}, {1, 1, 1}, {2, 2, 3}, {3, 3, 7}, {3, 0, 7},
};

// The word of the items a block records; bytes beyond the block clear
// their bits.
inline uint16_t DecodeItemFlags(const QByteArray &Block)
{
    uint16_t word = 0;
    for (int bit = 0; bit < 14; ++bit) {
        const TItemPlace &place = kItemPlaces[bit];
        if (place.Byte >= Block.size())
            continue;
        const uint8_t bits = uint8_t(place.Mask << place.Shift);
        if ((uint8_t(Block.at(place.Byte)) & bits) == bits)
            word |= uint16_t(1u << bit);
    }
    return word;
}

// The block that records the items of a word (bits 0-13).
inline QByteArray EncodeItemFlags(uint16_t Word)
{
    QByteArray block(kItemsBlockSize, '\0');
    block[0] = char(0xC0);
    block[1] = char(0x09);
    for (int bit = 0; bit < 14; ++bit) {
        if (!(Word & (1u << bit)))
            continue;
        const TItemPlace &place = kItemPlaces[bit];
        block[place.Byte] = char(uint8_t(block.at(place.Byte)) | uint8_t(place.Mask << place.Shift));
    }
    return block;
}

// Sum of the bytes modulo 256: the checksum of answers and data blocks.
inline uint8_t Checksum(const QByteArray &Data)
{
    uint8_t sum = 0;
    for (char b : Data)
        sum = uint8_t(sum + uint8_t(b));
    return sum;
}

} // namespace eos1v
