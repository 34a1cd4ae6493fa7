// TCamera_F5: the custom-settings block, the bank byte and the camera ID.

#include "cameras/drivers/f5/camera_f5.h"

#include "cameras/csm_statements.h"
#include "cameras/drivers/f5/f5_protocol.h"

namespace {

// Passed through TempTimeout to the settings read and write only. ExchangeCommand uses it for one
// exchange and then falls back to its idle timeout, so the connect before each transfer keeps the
// short wait.
constexpr int kSettingsTimeoutMsec = 100;

// The address word taken apart. Mask is Width one-bits moved up by Shift, so it covers exactly the
// bits of the block byte that the function owns.
struct TCSMAddress {
    TCamera_F5::TCSMKind Kind;
    int Byte;
    int Shift;
    uint8_t Mask;
    bool Private;
};

// False for an address no function of the camera can have.
bool DecodeAddress(int32_t DataInt, TCSMAddress &Address)
{
    // Only the low 16 bits count. For example, CSMAddress(Block, 3, 2, 2) gives 0x0322, which
    // decodes to width 2, shift 2 and byte 3, and so mask 0x0C. A width of 0 gives an empty mask.
    // Kind 3 has no TCSMKind, so it is refused.
    const int word = DataInt & 0xFFFF;
    const int width = word & 15;
    const int shift = (word >> 4) & 15;
    const int byte = (word >> 8) & 31;
    const int kind = (word >> 14) & 3;
    if (width > 8 || shift >= 8 || byte >= f5::kCSMBlockSize || kind == 3)
        return false;
    Address.Kind = TCamera_F5::TCSMKind(kind);
    Address.Byte = byte;
    Address.Shift = shift;
    Address.Mask = uint8_t(((1u << width) - 1u) << shift);
    Address.Private = (word & 0x2000) != 0;
    return true;
}

// Bits outside the mask keep their old state, and bits of Value above the width are cut off. For
// example, Old 0xFF, mask 0x0C and Value 1 give 0xF3 | 0x04 = 0xF7.
uint8_t Merge(uint8_t Old, const TCSMAddress &Address, int32_t Value)
{
    return uint8_t((Old & ~Address.Mask) | (Address.Mask & (uint32_t(Value) << Address.Shift)));
}

} // namespace

bool TCamera_F5::IsBankSetting(const TCSMFunction &CSMFunction)
{
    TCSMAddress address;
    // An address that does not decode is never a bank setting.
    return DecodeAddress(CSMFunction.FFnDataInt, address) && address.Kind == TCSMKind::Bank;
}

bool TCamera_F5::ReadCSMFunction(TCSMFunction &CSMFunction)
{
    TCSMAddress address;
    if (!DecodeAddress(CSMFunction.FFnDataInt, address))
        return false;
    // Block and bank functions read their masked bits, shifted down. The camera ID comes back
    // whole and ignores the mask.
    switch (address.Kind) {
    case TCSMKind::Block:
        CSMFunction.SetAsInteger((uint8_t(FCSMBlock.at(address.Byte)) & address.Mask) >> address.Shift);
        break;
    case TCSMKind::Bank:
        CSMFunction.SetAsInteger((FCSMBankBlock & address.Mask) >> address.Shift);
        break;
    case TCSMKind::CameraID:
        CSMFunction.SetAsInteger(FCameraID);
        break;
    }
    return true;
}

bool TCamera_F5::WriteCSMFunction(TCSMFunction &CSMFunction)
{
    TCSMAddress address;
    if (!DecodeAddress(CSMFunction.FFnDataInt, address))
        return false;
    // This changes only the copy held here. The camera sees block and bank changes, and a new ID,
    // only on SaveCSMToCamera.
    switch (address.Kind) {
    case TCSMKind::Block:
        FCSMBlock[address.Byte] = char(Merge(uint8_t(FCSMBlock.at(address.Byte)), address, CSMFunction.FAsInteger));
        break;
    case TCSMKind::Bank:
        FCSMBankBlock = Merge(FCSMBankBlock, address, CSMFunction.FAsInteger);
        break;
    case TCSMKind::CameraID:
        FCameraID = uint8_t(CSMFunction.FAsInteger);
        break;
    }
    return true;
}

bool TCamera_F5::ResetCSMBlock()
{
    // The private list is rebuilt from the catalogue on every reset, so it matches the functions
    // that SetCSMBlock has to preserve.
    FPrivateCSM.clear();
    FCSMBlock = f5::DefaultCSMBlock();
    // Without a catalogue query, the built-in default block is the whole reset.
    if (!FCSMQuery)
        return true;
    QSqlQuery &query =
        ExecCSMSQL(QString::fromLatin1(csm_sql::kAllDefaults), {{QStringLiteral("CTAG"), GetCameraTypeTag()}});
    while (query.next()) {
        TCSMFunction function = TCSMFunction::Init(query.record());
        const QVariant chosen = query.value(QStringLiteral("value_data_int"));
        // A chosen value, when one is stored, wins over the catalogue default.
        function.SetAsInteger(chosen.isNull() ? query.value(QStringLiteral("value_int_default")).toInt()
                                              : chosen.toInt());
        TCSMAddress address;
        if (!DecodeAddress(function.FFnDataInt, address))
            continue;
        // Only block functions change FCSMBlock here. The bank byte and the camera ID stay as they
        // are.
        if (address.Kind == TCSMKind::Block)
            WriteCSMFunction(function);
        if (address.Private)
            FPrivateCSM.append(function);
    }
    query.finish();
    return true;
}

bool TCamera_F5::GetCSMBlock(TBinData &CSM)
{
    CSM = TBinData::Init(FCSMBlock);
    CSM.SetPosition(0);
    return true;
}

bool TCamera_F5::SetCSMBlock(const TBinData &CSM)
{
    // A wrong length leaves the block and the private values untouched.
    if (CSM.Length() != f5::kCSMBlockSize)
        return false;
    // Private functions keep the values they have now.
    QList<TCSMFunction> kept = FPrivateCSM;
    // Each private value is read from the old block before the new block replaces it, and then
    // written back over the new block's bits.
    for (TCSMFunction &function : kept)
        if (!ReadCSMFunction(function))
            return true;
    FCSMBlock = CSM.toByteArray();
    for (TCSMFunction &function : kept)
        if (!WriteCSMFunction(function))
            break;
    return true;
}

bool TCamera_F5::LoadCSMFromCamera()
{
    QByteArray block;
    bool read = false;
    try {
        TempTimeout = 0;
        if (ConnectCamera()) {
            // Set after the connect, so only the settings read waits the longer time. The bank
            // byte in the payload picks which block the camera sends.
            TempTimeout = kSettingsTimeoutMsec;
            read = ExchangeCommand(BuildCommand(FCameraID, f5::kReadSettings, QByteArray(1, char(FCSMBankBlock))), 0,
                                   block);
        }
    } catch (...) {
        TempTimeout = 0;
        throw;
    }
    TempTimeout = 0;
    // EndConversation comes first in the condition, so the conversation is closed even when the
    // read failed or the block has the wrong size.
    if (!EndConversation() || !read || block.size() != f5::kCSMBlockSize)
        return false;
    FCSMBlock = block;
    return true;
}

bool TCamera_F5::SaveCSMToCamera()
{
    // The ID may have been edited: the camera is given it before the block.
    const uint8_t wantedID = FCameraID;
    bool written = false;
    try {
        bool connected = ConnectCamera();
        if (connected && FCameraID != wantedID)
            connected = SetCameraID(wantedID) && ConnectCamera();
        if (connected) {
            TempTimeout = kSettingsTimeoutMsec;
            written = ExchangeCommand(
                BuildCommand(FCameraID, f5::kWriteSettings, QByteArray(1, char(FCSMBankBlock)) + FCSMBlock), 0);
        }
    } catch (...) {
        // Reset before rethrowing, so that an exception does not leave the longer timeout for the
        // next exchange.
        TempTimeout = 0;
        throw;
    }
    TempTimeout = 0;
    const bool closed = EndConversation();
    return written && closed;
}
