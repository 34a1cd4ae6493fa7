/*
 * Implements TBinData, a byte buffer whose cursor drives sequential reads and writes. Writes grow
 * the buffer with zero bytes as needed; reads return what remains, and the fixed-width readers
 * throw EBinData when fewer bytes are left. Slicing and the checksums share clampRange for their
 * ranges, and the hex and Base64 conversions move whole buffers to and from text.
 */
#include "link/bin_data.h"

#include <algorithm>
#include <cstring>

namespace {

const QString kOutOfBounds = QStringLiteral("Out of bounds");
const QString kEmptyData = QStringLiteral("Empty data");

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

TBinData TBinData::Init()
{
    return TBinData();
}

TBinData TBinData::Init(int Length)
{
    TBinData b;
    // Zero or negative lengths give an empty buffer.
    if (Length > 0)
        b.FData = QByteArray(Length, '\0');
    return b;
}

TBinData TBinData::Init(const QByteArray &Buf)
{
    TBinData b;
    b.FData = Buf;
    return b;
}

TBinData TBinData::InitWithArrayOfByte(std::initializer_list<uint8_t> Buf)
{
    TBinData b;
    b.FData.reserve(int(Buf.size()));
    for (uint8_t v : Buf)
        b.FData.append(char(v));
    return b;
}

TBinData TBinData::InitWithHexString(const QString &HexString)
{
    QString text = HexString;
    // Blanks and line breaks are dropped, then pairs of digits are read: "0a 1B" gives 0A 1B, and
    // an odd final digit "A" stands alone as 0A. Since bytes are written, the cursor ends at the
    // end of the buffer.
    text.remove(QLatin1Char(' ')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    TBinData b;
    for (int i = 0; i < text.size(); i += 2) {
        const QString digits = text.mid(i, 2);
        int value = 0;
        for (QChar c : digits) {
            const int d = hexDigitValue(c);
            if (d < 0)
                throw EBinData(QStringLiteral("\"%1\" is not a valid hexadecimal byte").arg(digits));
            value = value * 16 + d;
        }
        b.WriteU8(uint8_t(value));
    }
    return b;
}

void TBinData::SetLength(int n)
{
    // Shrinking pulls the cursor back to the new end; growing pads with zero bytes.
    FData.resize(std::max(n, 0), '\0');
    FPosition = std::min(FPosition, int32_t(FData.size()));
}

void TBinData::SetPosition(int p)
{
    // Negative targets are ignored, leaving the cursor where it was; targets past the end stop at
    // the end.
    if (p < 0)
        return;
    FPosition = std::min(p, Length());
}

void TBinData::Seek(int Distance)
{
    // A backward seek past the start is ignored: from position 3, Seek(-5) asks for -2 and nothing
    // moves.
    SetPosition(FPosition + Distance);
}

bool TBinData::Eof()
{
    FPosition = std::min(FPosition, int32_t(Length()));
    return FPosition >= Length();
}

void TBinData::SetBytes(const QByteArray &Data)
{
    FData = Data;
    FPosition = 0;
}

namespace {

// [From, End) of a buffer of Length bytes: From clamped into it, Count 0
// meaning "to the end" and a negative Count "all but the last -Count".
std::pair<int, int> clampRange(int Length, int From, int Count)
{
    From = std::clamp(From, 0, Length);
    // E.g. Length 10, From 2: Count 0 gives [2,10), Count 3 gives [2,5), Count -3 gives [2,7), and
    // Count 20 is cut to [2,10).
    int end = Count == 0 ? Length : (Count > 0 ? From + Count : Length + Count);
    end = std::clamp(end, From, Length);
    return {From, end};
}

} // namespace

QByteArray TBinData::GetBytes(int From, int Count) const
{
    const auto [from, end] = clampRange(Length(), From, Count);
    return FData.mid(from, end - from);
}

void TBinData::Append(const TBinData &Data)
{
    FData.append(Data.FData);
}

void TBinData::Append(const QByteArray &Buf)
{
    FData.append(Buf);
}

TBinData TBinData::operator+(const TBinData &b) const
{
    TBinData r = *this;
    r.FData.append(b.FData);
    return r;
}

uint8_t TBinData::GetByte(int Pos) const
{
    if (FData.isEmpty())
        throw EBinData(kEmptyData);
    // Negative positions count from the end and positions past it give the last byte: with 4
    // bytes, -1 and 9 both read index 3, while -5 stays negative and throws.
    if (Pos < 0 && Pos + Length() >= 0)
        Pos += Length();
    else if (Pos >= Length())
        Pos = Length() - 1;
    if (Pos < 0)
        throw EBinData(kOutOfBounds);
    return uint8_t(FData.at(Pos));
}

void TBinData::SetByte(int Position, uint8_t Value)
{
    if (Position < 0 || Position >= Length())
        throw EBinData(kOutOfBounds);
    FData[Position] = char(Value);
}

int TBinData::Read(void *Buffer, int Count)
{
    if (Count <= 0 || FPosition >= Length())
        return 0;
    // A short read copies what is left and moves the cursor to the end.
    const int n = std::min(Count, Length() - FPosition);
    std::memcpy(Buffer, FData.constData() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int TBinData::Read(TBinData &Data, int Count)
{
    // Data becomes Count zero bytes filled from the cursor; the return is Count (0 when negative)
    // however many bytes were actually left, the rest staying zero.
    Data = TBinData::Init(Count);
    if (Count > 0)
        Read(Data.FData.data(), Count);
    return std::max(Count, 0);
}

uint8_t TBinData::ReadU8()
{
    uint8_t b[1];
    if (Read(b, 1) < 1)
        throw EBinData(kOutOfBounds);
    return b[0];
}

uint16_t TBinData::ReadU16()
{
    uint8_t b[2];
    if (Read(b, 2) < 2)
        throw EBinData(kOutOfBounds);
    // Little-endian: bytes 34 12 give 0x1234. A partial read still advances the cursor over the
    // bytes it got before the throw.
    return uint16_t(b[0] | (b[1] << 8));
}

uint32_t TBinData::ReadU32()
{
    uint8_t b[4];
    if (Read(b, 4) < 4)
        throw EBinData(kOutOfBounds);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

uint16_t TBinData::ReadU16_BE()
{
    uint8_t b[2];
    if (Read(b, 2) < 2)
        throw EBinData(kOutOfBounds);
    return uint16_t((b[0] << 8) | b[1]);
}

uint32_t TBinData::ReadU32_BE()
{
    uint8_t b[4];
    if (Read(b, 4) < 4)
        throw EBinData(kOutOfBounds);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

void TBinData::Write(const void *Buffer, int Count)
{
    if (Count <= 0)
        return;
    // Writing past the end grows the buffer; the cursor never lies beyond the end, so no gap opens
    // between old and new bytes.
    if (FPosition + Count > Length())
        FData.resize(FPosition + Count, '\0');
    std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
    FPosition += Count;
}

void TBinData::Write(const TBinData &Data)
{
    Write(Data.FData.constData(), Data.Length());
}

void TBinData::WriteU8(uint8_t v)
{
    Write(&v, 1);
}

void TBinData::WriteU16(uint16_t v)
{
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Write(b, 2);
}

void TBinData::WriteU32(uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
}

void TBinData::WriteU16_BE(uint16_t v)
{
    const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    Write(b, 2);
}

void TBinData::WriteU32_BE(uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    Write(b, 4);
}

int32_t TBinData::ContentSum(int From, int Count) const
{
    const auto [from, end] = clampRange(Length(), From, Count);
    int32_t sum = 0;
    // Each byte counts as unsigned, 0 to 255.
    for (int i = from; i < end; ++i)
        sum += uint8_t(FData.at(i));
    return sum;
}

uint8_t TBinData::ContentXOR(int From, int Count) const
{
    const auto [from, end] = clampRange(Length(), From, Count);
    uint8_t x = 0;
    for (int i = from; i < end; ++i)
        x ^= uint8_t(FData.at(i));
    return x;
}

uint8_t TBinData::ContentLRC(int From, int Count) const
{
    // Derived from the XOR, not the sum: XOR 0x01 gives 0xFF, and XOR 0 wraps back to 0.
    return uint8_t(256 - ContentXOR(From, Count));
}

int TBinData::Compare(const TBinData &x) const
{
    return Compare(x.FData);
}

int TBinData::Compare(const QByteArray &x) const
{
    // Different sizes return the shorter size, never -1; equal sizes return the first differing
    // index, or -1 when every byte matches.
    if (x.size() != FData.size())
        return int(std::min(x.size(), FData.size()));
    for (int i = 0; i < Length(); ++i)
        if (FData.at(i) != x.at(i))
            return i;
    return -1;
}

QString TBinData::ToString() const
{
    // Uppercase pairs split by spaces, e.g. "0A 1B", the form InitWithHexString reads back.
    return QString::fromLatin1(FData.toHex(' ').toUpper());
}

QString TBinData::GetAsBase64() const
{
    return QString::fromLatin1(FData.toBase64());
}

void TBinData::SetAsBase64(const QString &Encoded)
{
    // Line breaks and blanks are layout, not data (wrapped text in files).
    QByteArray text = Encoded.toLatin1();
    text.replace('\r', QByteArray()).replace('\n', QByteArray()).replace(' ', QByteArray());
    if (text.isEmpty()) {
        SetBytes(QByteArray());
        return;
    }
    // toLatin1 turns anything beyond Latin-1 into '?', which the decoder refuses.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // On invalid text the buffer and cursor stay as they were, since SetBytes runs only after a
    // full decode.
    if (!decoded)
        throw EBinData(QStringLiteral("The text is not valid Base64"));
    SetBytes(*decoded);
}
