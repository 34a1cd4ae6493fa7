/*
 * Declares TBinData, the cursor-driven byte buffer, together with EBinData, the error its failing
 * reads, byte access and text decoding throw.
 */
#pragma once

#include "common/halvex_error.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>

HALVEX_DECLARE_ERROR(EBinData);

// The byte buffer of all camera traffic: bytes plus a read/write cursor.
// A value type: copies are independent. Out-of-range reads raise EBinData
// ("Out of bounds" / "Empty data"); everything else clamps.
class TBinData {
public:
    TBinData() = default;

    static TBinData Init();
    static TBinData Init(int Length);
    static TBinData Init(const QByteArray &Buf);
    static TBinData InitWithArrayOfByte(std::initializer_list<uint8_t> Buf);
    static TBinData InitWithHexString(const QString &HexString);

    int Length() const { return int(FData.size()); }
    void SetLength(int n);
    int Position() const { return FPosition; }
    void SetPosition(int p);
    void Seek(int Distance);
    bool Eof();

    void SetBytes(const QByteArray &Data);
    // Count 0 reads to the end, and a negative Count leaves off that many final bytes.
    QByteArray GetBytes(int From, int Count = 0) const;
    QByteArray toByteArray() const { return FData; }
    // Converts implicitly, so a TBinData can be passed wherever a QByteArray is expected.
    operator QByteArray() const { return FData; }
    void Append(const TBinData &Data);
    void Append(const QByteArray &Buf);
    TBinData operator+(const TBinData &b) const;

    uint8_t GetByte(int Pos) const;
    void SetByte(int Position, uint8_t Value);

    int Read(void *Buffer, int Count);
    int Read(TBinData &Data, int Count);
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    uint16_t ReadU16_BE();
    uint32_t ReadU32_BE();

    void Write(const void *Buffer, int Count);
    void Write(const TBinData &Data);
    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteU16_BE(uint16_t v);
    void WriteU32_BE(uint32_t v);

    int32_t ContentSum(int From, int Count = 0) const;
    uint8_t ContentXOR(int From, int Count = 0) const;
    uint8_t ContentLRC(int From, int Count = 0) const;

    int Compare(const TBinData &x) const;
    int Compare(const QByteArray &x) const;
    // Compare returns -1 only for equal contents, hence the test for below zero.
    bool EqualTo(const TBinData &x) const { return Compare(x) < 0; }
    bool EqualTo(const QByteArray &x) const { return Compare(x) < 0; }
    bool operator==(const TBinData &b) const { return Compare(b) < 0; }
    // Equality ignores the cursor: the same bytes at different positions compare equal.
    bool operator!=(const TBinData &b) const { return !(*this == b); }

    QString ToString() const;
    QString GetAsBase64() const;
    void SetAsBase64(const QString &Encoded);

private:
    QByteArray FData;
    // Kept between 0 and Length() by every method that moves the cursor or resizes the buffer.
    int32_t FPosition = 0;
};
