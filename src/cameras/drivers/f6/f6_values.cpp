/*
 * Decoding tables for F6 film speed and metering mode, and the F6 focal-length display. Each
 * constructor fills its list once, and the interpolation for a code with no entry describes it as
 * unknown.
 */
#include "cameras/drivers/f6/f6_values.h"

QString TList_F6_FocalLength::DisplayValue(const TOEMCameraValue &Value) const
{
    return Value.AsDouble != 0 ? Value.AsString + QStringLiteral("mm") : QStringLiteral("--");
}

TList_F6_ISO::TList_F6_ISO()
{
    static constexpr int kSpeeds[] = {6,   8,   10,  12,  16,   20,   25,   32,   40,   50,   64,
                                      80,  100, 125, 160, 200,  250,  320,  400,  500,  640,  800,
                                      1000, 1250, 1600, 2000, 2500, 3200, 4000, 5000, 6400};
    // Codes rise by 2 per entry: 6 is ISO 6, 8 is ISO 8, and the 31st code, 66, is ISO 6400.
    uint32_t code = 6;
    for (const int speed : kSpeeds) {
        AddValue(code, QString::number(speed), speed, speed, QString::number(speed));
        code += 2;
    }
    Sort();
}

void TList_F6_ISO::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    Value.OEMValue = OEMValue;
    Value.AsString = QStringLiteral("Unknown");
}

TList_F6_MeteringMode::TList_F6_MeteringMode()
{
    // The trailing texts follow the Exif MeteringMode numbers: 5 pattern, 2 centre-weighted, 3
    // spot; an unknown code gets 0 below.
    AddValue(0, QStringLiteral("Color Matrix"), 5, 5, QStringLiteral("5"));
    AddValue(2, QStringLiteral("Center Weighted"), 2, 2, QStringLiteral("2"));
    AddValue(3, QStringLiteral("Spot"), 3, 3, QStringLiteral("3"));
    Sort();
}

void TList_F6_MeteringMode::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    Value.OEMValue = OEMValue;
    Value.AsString = QStringLiteral("Unknown");
    Value.EXIFString = QStringLiteral("0");
}
