// Custom settings of the EOS-1V: the four Custom Function sets, the Personal
// Functions, the camera ID, the clock and the recorded-items selection.

#include "cameras/csm_statements.h"
#include "cameras/drivers/eos1v/camera_1v.h"
#include "cameras/drivers/eos1v/eos1v_protocol.h"

#include <QSqlQuery>
#include <bit>

using namespace eos1v;

namespace {

// Answer timeout for every settings command of the load and each save pass.
constexpr int kSettingsTimeoutMsec = 120;
// After a load or a save pass, HandleAttention is given this long to take any attention bytes the
// camera sends.
constexpr int kSettleAfterSaveMsec = 500;
// SaveCSMToCamera runs at most this many passes, pausing kRetryPauseMsec between them.
constexpr int kSaveAttempts = 3;
constexpr int kRetryPauseMsec = 700;

// Values of the top four bits of an address word, as DecodeCSMAddress returns them in Kind and
// CSMKindAddress builds them.
constexpr int kKindCFn = 0;
constexpr int kKindPFn = 1;
constexpr int kKindCameraID = 2;
constexpr int kKindClock = 3;
constexpr int kKindCFnSet = 4;
constexpr int kKindItems = 5;

// Personal Functions whose value is 12 bits in two bytes, and those that
// never take a data byte of 0.
bool isTwelveBit(int n)
{
    return n == 0 || n == 7 || n == 8;
}

bool refusesZero(int n)
{
    return n == 5 || n == 6;
}

// Reads a byte as unsigned, so bytes of 0x80 and above do not turn negative when shifted or
// masked; callers keep Index inside the array.
uint8_t at(const QByteArray &Bytes, int Index)
{
    return uint8_t(Bytes.at(Index));
}

// Two decimal digits into one byte, for 0 to 99: 59 gives 5*16+9 = 0x59.
uint8_t toBCD(int v)
{
    return uint8_t((v / 10) * 16 + (v % 10));
}

// Inverse of toBCD: 0x59 gives 9+5*10 = 59. Nibbles are not checked, so a non-BCD byte still
// yields a number, which the date and time checks of LoadCSMFromCamera can reject.
int fromBCD(uint8_t b)
{
    return (b & 15) + (b >> 4) * 10;
}

// Selection 0 picks the items without date; any other value picks those with date.
QByteArray itemsBlockOf(int Selection)
{
    return EncodeItemFlags(Selection == 0 ? kItemsWithoutDate : kItemsWithDate);
}

} // namespace

// Bits 0-3 PFn, 4-7 its length, 9-11 shift, 12-15 byte, 16-23 width, 27 always-on, 28-31 kind. For
// example CSMKindAddress(3) = 0x30000000 decodes to Kind 3 with every other field 0 and is valid.
// Only the byte index is checked: 10 to 15 make the word invalid.
T1VCSMAddress TCamera_1V::DecodeCSMAddress(int32_t Word)
{
    const uint32_t w = uint32_t(Word);
    T1VCSMAddress a;
    a.PFn = int(w & 15);
    a.PFnLength = int((w >> 4) & 15);
    a.Shift = int((w >> 9) & 7);
    a.Byte = int((w >> 12) & 15);
    a.Width = int((w >> 16) & 0xFF);
    a.AlwaysOn = (w >> 27) & 1;
    a.Kind = int((w >> 28) & 15);
    a.Valid = a.Byte <= 9;
    return a;
}

// A set outside 0 to 3 gives an empty array.
QByteArray TCamera_1V::CFNBlock(int Set) const
{
    return Set >= 0 && Set < 4 ? FCFNBlocks[Set] : QByteArray();
}

// The check byte is the negated XOR of the bytes: {0x01, 0x02} XOR to 0x03 and wrap to 02 01 02
// FD. An empty input wraps to 00 00, the record SetCSMBlock takes as the end of a preset.
QByteArray TCamera_1V::WrapRecord(const QByteArray &Bytes)
{
    uint8_t x = 0;
    for (char b : Bytes)
        x ^= uint8_t(b);
    QByteArray record(1, char(uint8_t(Bytes.size())));
    record += Bytes;
    record += char(uint8_t((0x100 - x) & 0xFF));
    return record;
}

// A record needs n+2 bytes from Pos: the length byte, n data bytes and the check byte. On failure
// Pos stays put and Bytes is empty; on success Pos moves past the record, so calls can walk a
// block record by record.
bool TCamera_1V::UnwrapRecord(const QByteArray &Block, int &Pos, QByteArray &Bytes)
{
    Bytes.clear();
    if (Pos >= Block.size())
        return false;
    const int n = at(Block, Pos);
    if (Block.size() - Pos < n + 2)
        return false;
    const QByteArray bytes = Block.mid(Pos + 1, n);
    uint8_t x = 0;
    for (char b : bytes)
        x ^= uint8_t(b);
    if (at(Block, Pos + 1 + n) != uint8_t((0x100 - x) & 0xFF))
        return false;
    Pos += n + 2;
    Bytes = bytes;
    return true;
}

// ---------------------------------------------------------------------------
// Single settings

bool TCamera_1V::ReadCSMFunction(TCSMFunction &CSMFunction)
{
    // FFnDataInt holds the address word; the read uses only the held settings, never the camera.
    const T1VCSMAddress a = DecodeCSMAddress(CSMFunction.FFnDataInt);
    if (!a.Valid)
        return false;
    switch (a.Kind) {
    case kKindCFn: {
        // C.Fn values come from the selected set; a field narrower than 8 bits is the nibble at
        // Shift.
        uint8_t bits = uint8_t(at(FCFNBlocks[FCurrentCFNBlock], a.Byte) >> a.Shift);
        if (a.Width < 8)
            bits &= 0x0F;
        // A field with no bit set reports 0 but returns false.
        if (bits == 0) {
            CSMFunction.SetAsInteger(0);
            return false;
        }
        // The field is one-hot, the form WriteCSMFunction stores: 0x04 reads as setting 2.
        CSMFunction.SetAsInteger(std::countr_zero(bits)); // one-hot: bit k is setting k
        return true;
    }
    case kKindPFn: {
        int value = 0;
        // A sub-function reads its Personal Function's data; a top-level one reads a single bit of
        // the header.
        if (CSMFunction.FHasParent) {
            const auto found = FPFnData.find(uint8_t(a.PFn));
            // A function not held reads as zero bytes of its catalogue length.
            const QByteArray data = found != FPFnData.end() ? found->second : QByteArray(a.PFnLength, '\0');
            if (a.Byte >= data.size())
                return false;
            if (isTwelveBit(a.PFn) && data.size() == 2) {
                // The first byte holds the top eight bits and the upper nibble of the second the
                // low four, ignoring Byte, Shift and Width: 0x12 0x34 gives 0x123 = 291.
                value = (at(data, 0) << 4) | (at(data, 1) >> 4);
            } else {
                // Width is capped at 8; Width 3 with Shift 2 gives mask 0x1C.
                const uint32_t mask = ((1u << qMin(a.Width, 8)) - 1u) << a.Shift;
                value = int((at(data, a.Byte) & mask) >> a.Shift);
            }
        } else {
            if (a.Byte > 3)
                return false;
            value = (at(FPFnHeader, a.Byte) >> a.Shift) & 1;
        }
        CSMFunction.SetAsInteger(value);
        // An always-on function read as 0 is set to 1 in the held data, which marks the Personal
        // Functions changed if that alters a byte.
        if (a.AlwaysOn && value == 0) {
            CSMFunction.SetAsInteger(1);
            WriteCSMFunction(CSMFunction);
        }
        return true;
    }
    // The ID reports the pending value, the clock the one last loaded or saved.
    case kKindCameraID:
        CSMFunction.SetAsText(QString::number(FNewCameraID));
        return true;
    case kKindClock:
        CSMFunction.SetAsDateTime(FCameraTime);
        return true;
    case kKindCFnSet:
        CSMFunction.SetAsInteger(FCurrentCFNBlock);
        return true;
    case kKindItems:
        CSMFunction.SetAsInteger(FNewFilmDatasetIndex);
        return true;
    default:
        // An unknown kind throws instead of returning false.
        throw ECamera_1V(QStringLiteral("Not supported yet."));
    }
}

bool TCamera_1V::WriteCSMFunction(TCSMFunction &CSMFunction)
{
    const T1VCSMAddress a = DecodeCSMAddress(CSMFunction.FFnDataInt);
    if (!a.Valid)
        return false;
    switch (a.Kind) {
    case kKindCFn: {
        const int v = CSMFunction.FAsInteger;
        // Only the selected set is written; CFn edits need no changed flag, as every save pass
        // writes all four sets.
        QByteArray &set = FCFNBlocks[FCurrentCFNBlock];
        // A setting is one bit of its field; a bit beyond the byte would
        // land in the neighbouring function.
        if (v < 0)
            return false;
        // A full-byte field becomes one bit: v = 2 with Shift 3 gives 0x20.
        if (a.Width == 8) {
            if (v > 7 || v + a.Shift > 7)
                return false;
            set[a.Byte] = char(uint8_t(1u << (v + a.Shift)));
        } else {
            // Only the nibble at Shift is replaced: byte 0x11, Shift 4, v 2 gives (0x11 & 0x0F) |
            // (0x04 << 4) = 0x41.
            if (v > 3 || a.Shift > 4)
                return false;
            const uint8_t field = uint8_t(0x0F << a.Shift);
            set[a.Byte] = char(uint8_t((at(set, a.Byte) & ~field) | ((1u << v) << a.Shift)));
        }
        return true;
    }
    case kKindPFn: {
        if (a.AlwaysOn)
            CSMFunction.SetAsInteger(1);
        // A negative value wraps to a large unsigned number; the field mask keeps only its low
        // bits.
        const uint32_t v = uint32_t(CSMFunction.FAsInteger);
        // Width 2 with Shift 4 gives field 0x30 and mask 0xCF, so bits outside the field are kept.
        const uint8_t field = uint8_t(((1u << qMin(a.Width, 8)) - 1u) << a.Shift);
        const uint8_t mask = uint8_t(~field);
        bool changed = false;
        if (CSMFunction.FHasParent) {
            const auto found = FPFnData.find(uint8_t(a.PFn));
            QByteArray data = found != FPFnData.end() ? found->second : QByteArray(a.PFnLength, '\0');
            if (a.Byte >= data.size())
                return false;
            const QByteArray before = data;
            // Bits 4-11 of v go to byte 0 and bits 0-3 to the upper nibble of byte 1, whose lower
            // nibble is kept: 0x123 writes 0x12, then 0x3 above the old low nibble.
            if (isTwelveBit(a.PFn) && data.size() == 2) {
                data[0] = char(uint8_t(v >> 4));
                data[1] = char(uint8_t((at(data, 1) & 0x0F) | ((v & 0x0F) << 4)));
            } else {
                const uint8_t newByte = uint8_t((at(data, a.Byte) & mask) | ((v << a.Shift) & field));
                // A value that would leave a zero byte in functions 5 or 6 is dropped, the data
                // unchanged.
                if (!(newByte == 0 && refusesZero(a.PFn))) {
                    data[a.Byte] = char(newByte);
                    // Function 12 keeps byte 1 equal to byte 0.
                    if (a.PFn == 12 && a.Byte == 0 && data.size() > 1)
                        data[1] = char(newByte);
                    // Byte 4 of function 13 is set to this fixed value on every write that passes
                    // the zero check.
                    if (a.PFn == 13 && data.size() > 4)
                        data[4] = char(0x4A);
                }
            }
            // Only data that really differs is stored; the return value reports a change, so a
            // valid write of the same value returns false.
            changed = data != before;
            if (changed)
                FPFnData[uint8_t(a.PFn)] = data;
        } else {
            if (a.Byte > 3)
                return false;
            // The header keeps one bit per function; only bit 0 of v is used.
            const uint8_t newByte = uint8_t((at(FPFnHeader, a.Byte) & mask) | ((v & 1) << a.Shift));
            changed = newByte != at(FPFnHeader, a.Byte);
            FPFnHeader[a.Byte] = char(newByte);
        }
        if (changed)
            FPFnWasChanged = true;
        return changed;
    }
    case kKindCameraID: {
        bool ok = false;
        // The ID comes as text, spaces trimmed, and must be 0 to 127.
        const int id = CSMFunction.FAsText.trimmed().toInt(&ok);
        if (!ok || id < 0 || id > 0x7F)
            return false;
        FNewCameraID = uint8_t(id);
        return true;
    }
    case kKindClock:
        if (!CSMFunction.FAsDateTime.isValid())
            return false;
        FNewCameraTime = CSMFunction.FAsDateTime;
        return true;
    case kKindCFnSet:
        // Only sets 1 to 3 can be selected here; reset and load select set 0.
        if (CSMFunction.FAsInteger < 1 || CSMFunction.FAsInteger > 3)
            return false;
        FCurrentCFNBlock = uint8_t(CSMFunction.FAsInteger);
        return true;
    case kKindItems:
        // Any value other than 0 or 1 becomes -1, which a save pass does not write; the call still
        // succeeds.
        FNewFilmDatasetIndex = CSMFunction.FAsInteger == 0 || CSMFunction.FAsInteger == 1 ? CSMFunction.FAsInteger : -1;
        return true;
    default:
        throw ECamera_1V(QStringLiteral("Not supported yet."));
    }
}

// ---------------------------------------------------------------------------
// The whole block

bool TCamera_1V::ResetCSMBlock()
{
    // 0x11 is bit 0 in both nibbles and 0x01 bit 0 of byte 9, so every field reads as setting 0
    // until the catalogue defaults are written.
    FCurrentCFNBlock = 0;
    for (QByteArray &set : FCFNBlocks) {
        set = QByteArray(kCFnSetSize, char(0x11));
        set[9] = char(0x01);
    }
    // Without a catalogue query only the C.Fn sets are reset; the Personal Functions stay as held.
    if (FCSMQuery) {
        QSqlQuery &query = ExecCSMSQL(QString::fromLatin1(csm_sql::kAllDefaultsWithParent),
                                      {{QStringLiteral("CTAG"), GetCameraTypeTag()}});
        FPFnHeader = QByteArray(kPFnHeaderSize, '\0');
        FPFnData.clear();
        QList<TCSMFunction> defaults;
        while (query.next()) {
            TCSMFunction function = TCSMFunction::Init(query.record());
            // The catalogue's value is used first, then its default; with neither the function
            // keeps what Init gave it.
            const QVariant value = query.value(QStringLiteral("value_data_int"));
            const QVariant fallback = query.value(QStringLiteral("value_int_default"));
            if (!value.isNull())
                function.SetAsInteger(value.toInt());
            else if (!fallback.isNull())
                function.SetAsInteger(fallback.toInt());
            defaults.append(function);
        }
        query.finish();
        // Every Personal Function the catalogue lists exists, also one whose
        // defaults are all zero: loading refreshes only those that exist.
        for (const TCSMFunction &function : defaults) {
            const T1VCSMAddress a = DecodeCSMAddress(function.FFnDataInt);
            if (a.Valid && a.Kind == kKindPFn && function.FHasParent && FPFnData.find(uint8_t(a.PFn)) == FPFnData.end())
                FPFnData[uint8_t(a.PFn)] = QByteArray(a.PFnLength, '\0');
        }
        // Defaults go into set 0, selected above, and into the Personal Functions; always-on
        // functions are forced to 1 by WriteCSMFunction.
        for (TCSMFunction &function : defaults) {
            const T1VCSMAddress a = DecodeCSMAddress(function.FFnDataInt);
            if (a.Valid && (a.Kind == kKindCFn || a.Kind == kKindPFn))
                WriteCSMFunction(function);
        }
    }
    // Every set starts as a copy of set 0 with the defaults in it.
    for (int set = 1; set < 4; ++set)
        FCFNBlocks[set] = FCFNBlocks[0];
    // Writing the defaults sets the changed flag; clearing it here means a save writes Personal
    // Functions only after a later edit.
    FPFnWasChanged = false;
    return true;
}

bool TCamera_1V::GetCSMBlock(TBinData &CSM)
{
    // Layout: the selected set, the header, then per Personal Function its number byte followed by
    // its wrapped data, wrapped again, in ascending number order; no empty end record is added.
    QByteArray block = WrapRecord(FCFNBlocks[FCurrentCFNBlock]);
    block += WrapRecord(FPFnHeader);
    for (const auto &[n, data] : FPFnData)
        block += WrapRecord(QByteArray(1, char(n)) + WrapRecord(data));
    CSM = TBinData::Init(block);
    CSM.SetPosition(0);
    return true;
}

bool TCamera_1V::SetCSMBlock(const TBinData &CSM)
{
    // Everything is read into copies first: a preset refused anywhere
    // leaves the settings as they were.
    const QByteArray block = CSM.toByteArray();
    int pos = 0;
    QByteArray set, header;
    if (!UnwrapRecord(block, pos, set) || set.size() != kCFnSetSize)
        return false;
    if (!UnwrapRecord(block, pos, header) || header.size() != kPFnHeaderSize)
        return false;
    if (!FCSMQuery)
        return false;

    // The catalogue gives each Personal Function's data length; a single invalid address refuses
    // the preset.
    std::map<uint8_t, int> lengths;
    QSqlQuery &query = ExecCSMSQL(QString::fromLatin1(csm_sql::kSubFunctionAddresses),
                                  {{QStringLiteral("CTAG"), GetCameraTypeTag()}});
    bool addressesValid = true;
    while (query.next()) {
        const T1VCSMAddress a = DecodeCSMAddress(query.value(0).toInt());
        if (!a.Valid)
            addressesValid = false;
        else if (a.Kind == kKindPFn)
            lengths[uint8_t(a.PFn)] = a.PFnLength;
    }
    query.finish();
    if (!addressesValid)
        return false;

    std::map<uint8_t, QByteArray> pfnData = FPFnData;
    // A preset stops marking Personal Functions changed only when an empty record ends it.
    bool changed = true;
    while (pos < block.size()) {
        QByteArray record;
        if (!UnwrapRecord(block, pos, record))
            return false;
        if (record.isEmpty()) {
            changed = false; // an empty record ends the preset
            break;
        }
        const uint8_t n = at(record, 0);
        int inner = 1;
        QByteArray data;
        // The inner record must be exactly the number byte and one wrapped data record.
        if (!UnwrapRecord(record, inner, data) || inner != record.size())
            return false;
        const auto length = lengths.find(n);
        // A function missing from the catalogue, or data of another length, refuses the preset.
        if (length == lengths.end() || length->second != data.size())
            return false;
        // Functions absent from the preset keep their held data.
        pfnData[n] = data;
    }

    // The preset's set replaces only the selected one.
    FCFNBlocks[FCurrentCFNBlock] = set;
    FPFnHeader = header;
    FPFnData = pfnData;
    if (changed)
        FPFnWasChanged = true;
    return true;
}

// ---------------------------------------------------------------------------
// Camera conversation

bool TCamera_1V::LoadCSMFromCamera()
{
    if (!Probe())
        return false;
    // The pending ID restarts from FCameraID, so editing begins from the camera's value.
    FNewCameraID = FCameraID;

    QByteArray data;
    // The expected length counts three bytes beyond the data, as the Personal Function reads below
    // show with length + 3.
    if (!ExchangeCommand(kReadClock, 9, kSettingsTimeoutMsec, data))
        return false;
    // The clock stays at this start value when the answer is not six bytes or holds an invalid
    // date or time; a year byte of 100 or more maps to 2099.
    FCameraTime = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    if (data.size() == 6) {
        const int yy = fromBCD(at(data, 0));
        const QDate day(yy >= 100 ? 2099 : 2000 + yy, fromBCD(at(data, 1)), fromBCD(at(data, 2)));
        const QTime time(fromBCD(at(data, 3)), fromBCD(at(data, 4)), fromBCD(at(data, 5)));
        if (day.isValid() && time.isValid())
            FCameraTime = QDateTime(day, time);
    }
    FNewCameraTime = FCameraTime;

    if (!ExchangeCommand(kReadPFnHeader, 7, kSettingsTimeoutMsec, data) || data.size() < kPFnHeaderSize)
        return false;
    QByteArray header = data.left(kPFnHeaderSize);

    // Only Personal Functions already held are read, each expecting its held length; reset creates
    // every one the catalogue lists.
    std::map<uint8_t, QByteArray> pfnData = FPFnData;
    for (auto &[n, bytes] : pfnData) {
        const int length = int(bytes.size());
        if (!ExchangeCommand(uint8_t(kReadPFnData | n), length + 3, kSettingsTimeoutMsec, data) || data.size() != length)
            return false;
        bytes = data;
    }

    // Answers collect in locals; the held settings change only after every read succeeded.
    QByteArray sets[4];
    for (int set = 0; set < 4; ++set) {
        const int expected = set == 0 ? 14 : 13;
        if (!ExchangeCommand(kReadCFnSet[set], expected, kSettingsTimeoutMsec, data) || data.size() < kCFnSetSize)
            return false;
        sets[set] = data.left(kCFnSetSize);
    }

    if (!ExchangeCommand(kReadItems, 11, kSettingsTimeoutMsec, data) || data.size() != kItemsBlockSize)
        return false;

    FPFnHeader = header;
    FPFnData = pfnData;
    for (int set = 0; set < 4; ++set)
        FCFNBlocks[set] = sets[set];
    FCurrentCFNBlock = 0;
    FCurrentFilmDatasetIndex = -1;
    // An items block matching neither encoding gives -1, which a save never rewrites.
    if (data == itemsBlockOf(0))
        FCurrentFilmDatasetIndex = 0;
    else if (data == itemsBlockOf(1))
        FCurrentFilmDatasetIndex = 1;
    FNewFilmDatasetIndex = FCurrentFilmDatasetIndex;

    HandleAttention(kSettleAfterSaveMsec);
    FPFnWasChanged = false;
    return true;
}

bool TCamera_1V::SaveCSMPass()
{
    if (!Probe())
        return false;
    // All four sets are written each pass, a set whose trailer entry is nonzero getting that byte
    // appended.
    for (int set = 0; set < 4; ++set) {
        QByteArray data = FCFNBlocks[set];
        if (kCFnSetTrailer[set] != 0)
            data += char(kCFnSetTrailer[set]);
        if (!WriteExchange(kWriteCFnSet[set], data))
            return false;
    }
    if (FNewCameraID != FCameraID && !WriteExchange(kWriteCameraID, QByteArray(1, char(FNewCameraID))))
        return false;
    if (FNewCameraTime != FCameraTime) {
        // The camera counts years 2000-2099: a moment outside is moved to
        // the nearest one it can hold, as a whole (1999-12-31 becomes
        // 2000-01-01 00:00:00, not 2000-12-31).
        QDate day = FNewCameraTime.date();
        QTime time = FNewCameraTime.time();
        if (day < QDate(2000, 1, 1)) {
            day = QDate(2000, 1, 1);
            time = QTime(0, 0);
        } else if (day > QDate(2099, 12, 31)) {
            day = QDate(2099, 12, 31);
            time = QTime(23, 59, 59);
        }
        QByteArray clock;
        // Each of the six values is sent as BCD, the year as its offset from 2000 (0 to 99).
        for (int v : {day.year() - 2000, day.month(), day.day(), time.hour(), time.minute(), time.second()})
            clock += char(toBCD(v));
        if (!WriteExchange(kWriteClock, clock))
            return false;
    }
    if (FPFnWasChanged) {
        // The header goes out twice, the second time with a zero byte added, before the data of
        // each function.
        if (!Probe() || !WriteExchange(kWritePFnHeader, FPFnHeader)
            || !WriteExchange(kWritePFnHeader2, FPFnHeader + QByteArray(1, '\0')))
            return false;
        for (const auto &[n, data] : FPFnData) {
            // Functions 5 and 6 never get a data byte of 0: one that holds a
            // 0 was never given a value (a reset creates them empty).
            if (refusesZero(n) && data.contains('\0'))
                continue;
            if (!WriteExchange(uint8_t(kWritePFnData | n), data))
                return false;
        }
    }
    // The selection is written only when it is 0 or 1 and differs from the camera's.
    if ((FNewFilmDatasetIndex == 0 || FNewFilmDatasetIndex == 1) && FNewFilmDatasetIndex != FCurrentFilmDatasetIndex) {
        if (!Probe() || !WriteExchange(kSelectItems, QByteArray(1, char(FNewFilmDatasetIndex == 0 ? 0x10 : 0x20)))
            || !WriteExchange(kWriteItems, itemsBlockOf(FNewFilmDatasetIndex)))
            return false;
        FCurrentFilmDatasetIndex = FNewFilmDatasetIndex;
    }
    HandleAttention(kSettleAfterSaveMsec);
    FPFnWasChanged = false;
    // The camera now holds what was written: a later save compares with it.
    FCameraID = FNewCameraID;
    FCameraTime = FNewCameraTime;
    return true;
}

// A failed pass leaves the changed flag and saved values as they were, so the next pass writes
// everything again from the start; true as soon as one pass completes.
bool TCamera_1V::SaveCSMToCamera()
{
    bool saved = false;
    for (int attempt = 0; attempt < kSaveAttempts && !saved; ++attempt) {
        if (attempt > 0)
            DelayMsec(kRetryPauseMsec);
        saved = SaveCSMPass();
    }
    return saved;
}
