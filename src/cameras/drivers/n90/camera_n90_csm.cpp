// Custom settings of the N90 family: bit fields in camera registers, plus a
// four-digit number kept as two BCD bytes.
//
// A function's FFnDataInt: bits 31-16 register address, 15-8 bit position,
// 7-0 bit width.

#include "cameras/drivers/n90/camera_n90_base.h"

#include "cameras/csm_statements.h"
#include "cameras/drivers/n90/n90_protocol.h"

#include <QSet>

namespace {

// Where a function's bit field lies: the register address, the lowest bit and the number of bits.
struct TRegField {
    uint16_t Address;
    int Position;
    int Width;
};

TRegField fieldOf(const TCSMFunction &Function)
{
    // Example: 0x12340302 gives address 0x1234, position 3 and width 2.
    const uint32_t d = uint32_t(Function.FFnDataInt);
    return {uint16_t(d >> 16), int((d >> 8) & 0xFF), int(d & 0xFF)};
}

uint8_t fieldMask(const TRegField &Field)
{
    // Example: position 3 and width 2 give (1 << 2) − 1 = 3, shifted left by 3 to make 0x18. Width
    // 8 at position 0 gives 0xFF.
    return uint8_t(((1u << Field.Width) - 1u) << Field.Position);
}

// Registers whose value the camera itself keeps: a block from another body
// never replaces them. The high byte of the four-digit number goes with it.
bool isOwnRegister(uint16_t Address)
{
    return Address == n90::kRegLevel || Address == n90::kRegFourDigit || Address == n90::kRegFourDigitHigh;
}

constexpr int kFourDigitMax = 9999;

} // namespace

int TCamera_N90_Base::IndexOfReg(uint16_t Address) const
{
    // This is a linear search. It returns −1 when the register is not in the list.
    for (int i = 0; i < FCSMRegs.size(); ++i)
        if (FCSMRegs.at(i).Address == Address)
            return i;
    return -1;
}

TN90_CSM_Reg &TCamera_N90_Base::FindOrAddReg(uint16_t Address)
{
    const int index = IndexOfReg(Address);
    if (index >= 0)
        return FCSMRegs[index];
    // A new register starts at 0, so a field written before any load from the camera sits over
    // zero bits.
    FCSMRegs.append({Address, 0});
    return FCSMRegs.last();
}

bool TCamera_N90_Base::WriteCSMFunction(TCSMFunction &CSMFunction)
{
    const TRegField field = fieldOf(CSMFunction);
    // Positions above 7 lie outside the one-byte register.
    if (field.Position > 7)
        return false;
    const int value = CSMFunction.FAsInteger;
    if (field.Address == n90::kRegFourDigit) {
        // Two BCD bytes cannot hold anything else; writing it would put
        // garbage into the camera.
        if (value < 0 || value > kFourDigitMax)
            return false;
        // Example: 1234 stores BCD 0x34 in the low register and 0x12 in the high one. The field's
        // position and width are not used on this path.
        FindOrAddReg(n90::kRegFourDigit).Value = ByteToBCD(uint8_t(value % 100));
        FindOrAddReg(n90::kRegFourDigitHigh).Value = ByteToBCD(uint8_t(value / 100));
        return true;
    }
    if (field.Width > 8)
        return false;
    const uint8_t mask = fieldMask(field);
    TN90_CSM_Reg &reg = FindOrAddReg(field.Address);
    // Only the bits under the mask change, and value bits beyond the width are dropped. Example:
    // register 0xFF, position 3, width 2 and value 1 give 0x08 | 0xE7 = 0xEF.
    reg.Value = uint8_t(((uint32_t(value) << field.Position) & mask) | (reg.Value & ~mask));
    return true;
}

bool TCamera_N90_Base::ReadCSMFunction(TCSMFunction &CSMFunction)
{
    const TRegField field = fieldOf(CSMFunction);
    if (field.Position > 7)
        return false;
    if (field.Address == n90::kRegFourDigit) {
        const int low = IndexOfReg(n90::kRegFourDigit);
        const int high = IndexOfReg(n90::kRegFourDigitHigh);
        int value = 0;
        // If either byte is missing, the number reads as 0. Example: low 0x34 and high 0x12 give
        // 34 + 1200 = 1234.
        if (low >= 0 && high >= 0)
            value = BCDToByte(FCSMRegs.at(low).Value) + 100 * BCDToByte(FCSMRegs.at(high).Value);
        CSMFunction.SetAsInteger(value);
        return true;
    }
    const int index = IndexOfReg(field.Address);
    // A register that has not been loaded or set yet cannot be read.
    if (field.Width > 8 || index < 0)
        return false;
    CSMFunction.SetAsInteger((FCSMRegs.at(index).Value & fieldMask(field)) >> field.Position);
    return true;
}

bool TCamera_N90_Base::IsFilmDataSetting(const TCSMFunction &CSMFunction)
{
    return fieldOf(CSMFunction).Address == n90::kRegLevel;
}

bool TCamera_N90_Base::ResetCSMBlock()
{
    // Without a settings query there are no defaults to apply, so nothing changes and the result
    // is still true.
    if (!FCSMQuery)
        return true;
    QSqlQuery &query = ExecCSMSQL(QString::fromLatin1(csm_sql::kDefaultValues),
                                  {{QStringLiteral("CTAG"), CameraClass().GetCameraTypeTag()}});
    QList<TCSMFunction> defaults;
    while (query.next()) {
        TCSMFunction function = TCSMFunction::Init(query);
        function.SetAsInteger(query.value(QStringLiteral("value_data_int")).toInt());
        defaults.append(function);
    }
    query.finish();
    for (TCSMFunction &function : defaults) {
        // The recording level and the four-digit number read from the
        // camera outlive a reset to defaults.
        const uint16_t address = fieldOf(function).Address;
        // These two are spared only when already present. Without a value read from the camera,
        // their defaults are written like the others.
        if ((address == n90::kRegLevel || address == n90::kRegFourDigit) && IndexOfReg(address) >= 0)
            continue;
        WriteCSMFunction(function);
    }
    return true;
}

bool TCamera_N90_Base::LoadCSMFromCamera()
{
    if (!OpenHighRateSession())
        return false;
    // Read into a copy: a conversation cut short leaves the settings as they were.
    QList<TN90_CSM_Reg> regs = FCSMRegs;
    // Only registers already in the list are read. The four-digit pair is read separately below.
    for (TN90_CSM_Reg &reg : regs) {
        TBinData data;
        if (!ReadReg(reg.Address, 1, data))
            return false;
        reg.Value = data.GetByte(0);
    }
    TBinData fourDigits;
    if (!ReadReg(n90::kRegFourDigit, 2, fourDigits))
        return false;
    // The stored list is replaced only after every read has succeeded.
    FCSMRegs = regs;
    FindOrAddReg(n90::kRegFourDigit).Value = fourDigits.GetByte(0);
    FindOrAddReg(n90::kRegFourDigitHigh).Value = fourDigits.GetByte(1);
    return true;
}

bool TCamera_N90_Base::SaveCSMToCamera()
{
    if (!OpenHighRateSession())
        return false;
    // Writing stops at the first write the camera does not acknowledge. The registers written
    // before it stay changed in the camera.
    for (const TN90_CSM_Reg &reg : std::as_const(FCSMRegs))
        if (!WriteReg8(reg.Address, reg.Value))
            return false;
    return true;
}

bool TCamera_N90_Base::GetCSMBlock(TBinData &CSM)
{
    CSM = TBinData();
    for (const TN90_CSM_Reg &reg : std::as_const(FCSMRegs)) {
        // The block leaves out the recording level and the low four-digit byte, but the high byte
        // is still written. Each entry is a 16-bit address followed by a one-byte value.
        if (reg.Address == n90::kRegLevel || reg.Address == n90::kRegFourDigit)
            continue;
        CSM.WriteU16(reg.Address);
        CSM.WriteU8(reg.Value);
    }
    CSM.SetPosition(0);
    return true;
}

bool TCamera_N90_Base::SetCSMBlock(const TBinData &CSM)
{
    // An empty block, or a missing settings query, changes nothing and returns false.
    if (CSM.Length() == 0 || !FCSMQuery)
        return false;
    QSet<uint16_t> known;
    QSqlQuery &query = ExecCSMSQL(QString::fromLatin1(csm_sql::kFunctionAddresses),
                                  {{QStringLiteral("CTAG"), CameraClass().GetCameraTypeTag()}});
    while (query.next())
        known.insert(uint16_t(quint64(query.value(QStringLiteral("data_int")).toLongLong()) >> 16));
    query.finish();

    QList<TN90_CSM_Reg> kept;
    for (const TN90_CSM_Reg &reg : std::as_const(FCSMRegs))
        if (isOwnRegister(reg.Address))
            kept.append(reg);

    // Registers that the block does not carry are dropped. The list is rebuilt from the block plus
    // the kept own registers.
    FCSMRegs.clear();
    TBinData block = CSM;
    block.SetPosition(0);
    // Entries are 3 bytes each, and a trailing 1 or 2 bytes are ignored.
    while (block.Length() - block.Position() >= 3) {
        const uint16_t address = block.ReadU16();
        const uint8_t value = block.ReadU8();
        // Own registers in the block are skipped so the values kept from this camera win.
        // Addresses that no function uses are dropped.
        if (isOwnRegister(address) || !known.contains(address))
            continue;
        FindOrAddReg(address).Value = value;
    }
    FCSMRegs.append(kept);
    return true;
}
