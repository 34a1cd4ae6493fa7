/*
 * Builds the F5's decoding tables on top of the F100's. The shutter-speed table supplies its own
 * codes, and the metering list has three entries; any other metering code reads as Unknown. The
 * exposure-value list takes every F100 entry and every fallback value with its sign flipped by
 * Negate.
 */
#include "cameras/drivers/f5/f5_values.h"

namespace {

// Codes step by 2, which is a third of a stop in sixths, and larger codes are faster: 0 is 30 s,
// 30 is 1 s and 108 is 1/8000. Codes 128 and 129 are the Hi and Lo markers.
constexpr TList_F100_ShutterSpeed::TRow ShutterRows[] = {
    {128, "Hi"},     {129, "Lo"},     {108, "1/8000"}, {106, "1/6400"}, {104, "1/5000"}, {102, "1/4000"},
    {100, "1/3200"}, {98, "1/2500"},  {96, "1/2000"},  {94, "1/1600"},  {92, "1/1250"},  {90, "1/1000"},
    {88, "1/800"},   {86, "1/640"},   {84, "1/500"},   {82, "1/400"},   {80, "1/320"},   {78, "1/250"},
    {76, "1/200"},   {74, "1/160"},   {72, "1/125"},   {70, "1/100"},   {68, "1/80"},    {66, "1/60"},
    {64, "1/50"},    {62, "1/40"},    {60, "1/30"},    {58, "1/25"},    {56, "1/20"},    {54, "1/15"},
    {52, "1/13"},    {50, "1/10"},    {48, "1/8"},     {46, "1/6"},     {44, "1/5"},     {42, "1/4"},
    {40, "1/3"},     {38, "1/2.5"},   {36, "1/2"},     {34, "1/1.6"},   {32, "1/1.3"},   {30, "1"},
    {28, "1.3"},     {26, "1.6"},     {24, "2"},       {22, "2.5"},     {20, "3.2"},     {18, "4"},
    {16, "5"},       {14, "6"},       {12, "8"},       {10, "10"},      {8, "13"},       {6, "15"},
    {4, "20"},       {2, "25"},       {0, "30"},
};

// The same value with the opposite sign, texts following the F100's rule.
void Negate(TOEMCameraValue &Value)
{
    // Works in tenths of an EV. An entry of -13 becomes 13, shown as "+1.3" with EXIF "13/10"; 13
    // becomes -13, and "%.1f" already gives it "-1.3". Zero gets no sign.
    const int32_t tenths = -Value.AsInteger;
    Value.AsInteger = tenths;
    Value.AsDouble = tenths / 10.0;
    Value.AsString = QString::asprintf("%.1f", Value.AsDouble);
    if (tenths > 0)
        Value.AsString.prepend(QLatin1Char('+'));
    Value.EXIFString = QString::number(tenths) + QStringLiteral("/10");
}

} // namespace

TList_F5_ShutterSpeed::TList_F5_ShutterSpeed()
    : TList_F100_ShutterSpeed(ShutterRows)
{
}

TList_F5_MeteringMode::TList_F5_MeteringMode()
{
    // The last text argument is the EXIF MeteringMode number: 5 pattern, 2 centre-weighted, 3
    // spot.
    AddValue(1, QStringLiteral("Color Matrix"), 5, 5, QStringLiteral("5"));
    AddValue(2, QStringLiteral("Center Weighted"), 2, 2, QStringLiteral("2"));
    AddValue(3, QStringLiteral("Spot"), 3, 3, QStringLiteral("3"));
    Sort();
}

// Any code missing from the table keeps its raw value and is shown as Unknown with EXIF 0, the
// EXIF value for an unknown metering mode.
void TList_F5_MeteringMode::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    Value.OEMValue = OEMValue;
    Value.AsString = QStringLiteral("Unknown");
    Value.EXIFString = QStringLiteral("0");
}

// Each entry the F100 list built is flipped once here, so lookups of listed codes already carry
// the F5's sign.
TList_F5_EV::TList_F5_EV()
{
    for (TOEMCameraValue &value : FValues)
        Negate(value);
}

void TList_F5_EV::InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const
{
    TList_F100_EV::InterpolateValue(OEMValue, Index, Value);
    // The fallback curve is odd (rounding ties to even), so negating the
    // F100's value is the F5's curve; "Unknown" stays as it is.
    if (OEMValue <= 254)
        Negate(Value);
}
