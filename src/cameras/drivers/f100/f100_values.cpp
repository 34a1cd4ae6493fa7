/*
 * Builds the F100 value lists that map raw codes to text and numbers. Each constructor hands
 * AddValue one row per code, with text, two numeric forms and a rational or EXIF string, then
 * calls Sort. The ISO list numbers its rows consecutively from FirstCode. Shutter rows are parsed
 * from their text, and EV rows take their numbers from the text. InterpolateValue covers codes
 * missing from a list: most lists mark them "Unknown", while EV computes a value from the code
 * read as a signed byte.
 */
#include "cameras/drivers/f100/f100_values.h"

#include <cmath>

using namespace halvex::nikon;

namespace {

struct TCodeText {
    uint8_t Code;
    const char *Text;
};

// Fast to slow; "1/x" rows are fractions of a second, the rest whole or
// decimal seconds.
constexpr TList_F100_ShutterSpeed::TRow ShutterRows[] = {
    {125, "Hi"},     {126, "Lo"},     {78, "1/8000"}, {76, "1/6400"}, {75, "1/6000"}, {74, "1/5000"},
    {72, "1/4000"},  {70, "1/3200"},  {69, "1/3000"}, {68, "1/2500"}, {66, "1/2000"}, {64, "1/1600"},
    {63, "1/1500"},  {62, "1/1250"},  {60, "1/1000"}, {58, "1/800"},  {57, "1/750"},  {56, "1/640"},
    {54, "1/500"},   {52, "1/400"},   {51, "1/350"},  {50, "1/320"},  {48, "1/250"},  {46, "1/200"},
    {45, "1/180"},   {44, "1/160"},   {42, "1/125"},  {40, "1/100"},  {39, "1/90"},   {38, "1/80"},
    {36, "1/60"},    {34, "1/50"},    {33, "1/45"},   {32, "1/40"},   {30, "1/30"},   {28, "1/25"},
    {27, "1/20"},    {26, "1/20"},    {24, "1/15"},   {22, "1/13"},   {21, "1/10"},   {20, "1/10"},
    {18, "1/8"},     {16, "1/6"},     {15, "1/6"},    {14, "1/5"},    {12, "1/4"},    {10, "1/3"},
    {9, "1/3"},      {8, "1/2.5"},    {6, "1/2"},     {4, "1/1.6"},   {3, "1/1.5"},   {2, "1/1.3"},
    {0, "1"},        {254, "1.3"},    {253, "1.5"},   {252, "1.6"},   {250, "2"},     {248, "2.5"},
    {247, "3"},      {246, "3.2"},    {244, "4"},     {242, "5"},     {241, "6"},     {240, "6"},
    {238, "8"},      {236, "10"},     {235, "10"},    {234, "13"},    {232, "15"},    {230, "20"},
    {229, "20"},     {228, "25"},     {226, "30"},
};

constexpr TCodeText EVRows[] = {
    {186, "-11.7"}, {188, "-11.3"}, {193, "-10.5"}, {196, "-10.0"}, {201, "-9.2"}, {205, "-8.5"},
    {207, "-8.2"},  {209, "-7.8"},  {211, "-7.5"},  {212, "-7.3"},  {213, "-7.2"}, {214, "-7.0"},
    {215, "-6.8"},  {216, "-6.7"},  {217, "-6.5"},  {218, "-6.3"},  {219, "-6.2"}, {220, "-6.0"},
    {221, "-5.8"},  {222, "-5.7"},  {223, "-5.5"},  {224, "-5.3"},  {225, "-5.2"}, {226, "-5.0"},
    {227, "-4.8"},  {228, "-4.7"},  {229, "-4.5"},  {230, "-4.3"},  {231, "-4.2"}, {232, "-4.0"},
    {234, "-3.7"},  {238, "-3.0"},  {241, "-2.5"},  {246, "-1.7"},  {249, "-1.2"}, {250, "-1.0"},
    {254, "-0.3"},  {255, "-0.2"},  {0, "0.0"},     {1, "+0.2"},    {3, "+0.5"},   {4, "+0.7"},
    {6, "+1.0"},    {7, "+1.2"},    {8, "+1.3"},    {9, "+1.5"},    {10, "+1.7"},  {11, "+1.8"},
    {12, "+2.0"},   {13, "+2.2"},   {23, "+3.8"},   {25, "+4.2"},
};

// Codes follow this order from FirstCode, so ISO 400, the nineteenth row, gets FirstCode + 18.
constexpr int ISORows[] = {6,   8,   10,  12,  16,  20,   25,   32,   40,   50,   64,   80,   100,  125,  160, 200,
                           250, 320, 400, 500, 640, 800, 1000, 1250, 1600, 2000, 2500, 3200, 4000, 5000, 6400};

// Exposure time in units of 1/32768 s, as the EXIF-less integer form.
int32_t Ticks(double Seconds)
{
    // 1/250 s gives 32768 / 250 = 131.072, rounded to 131; 30 s gives 983040.
    return int32_t(std::llround(Seconds * 32768));
}

void SetUnknown(uint32_t OEMValue, TOEMCameraValue &Value)
{
    Value.OEMValue = OEMValue;
    Value.AsString = QStringLiteral("Unknown");
}

} // namespace

TList_F100_ISO::TList_F100_ISO(uint32_t FirstCode)
{
    uint32_t code = FirstCode;
    for (int iso : ISORows) {
        AddValue(code++, QString::number(iso), iso, iso, QString::number(iso));
    }
    Sort();
}

void TList_F100_ISO::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    SetUnknown(OEMValue, Value);
}

TList_F100_ShutterSpeed::TList_F100_ShutterSpeed()
    : TList_F100_ShutterSpeed(ShutterRows)
{
}

TList_F100_ShutterSpeed::TList_F100_ShutterSpeed(std::span<const TRow> Rows)
{
    for (const TRow &row : Rows) {
        const QString text = QString::fromLatin1(row.Text);
        // Hi and Lo carry no time: both numeric forms are zero and the last string is empty.
        if (text == QLatin1String("Hi") || text == QLatin1String("Lo")) {
            AddValue(row.Code, text, 0, 0, QString());
        } else if (text.startsWith(QLatin1String("1/"))) {
            const QString denominator = text.mid(2);
            const double seconds = 1.0 / denominator.toDouble();
            AddValue(row.Code, text, Ticks(seconds), seconds,
                     QStringLiteral("10/") + QString::number(Tenths(denominator)));
        } else {
            // Whole or decimal seconds get a trailing '"' in their text: "2.5" shows as 2.5" with
            // 81920 ticks.
            const double seconds = text.toDouble();
            AddValue(row.Code, text + QLatin1Char('"'), Ticks(seconds), seconds, TenthsRational(Tenths(text)));
        }
    }
    Sort();
}

void TList_F100_ShutterSpeed::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    SetUnknown(OEMValue, Value);
}

TList_F100_MeteringMode::TList_F100_MeteringMode()
{
    AddValue(0, QStringLiteral("Multi"), 5, 5, QStringLiteral("5"));
    AddValue(1, QStringLiteral("Spot"), 3, 3, QStringLiteral("3"));
    AddValue(2, QStringLiteral("Center Weighted"), 2, 2, QStringLiteral("2"));
    Sort();
}

void TList_F100_MeteringMode::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    SetUnknown(OEMValue, Value);
    // An unlisted metering code gets EXIF "0" in addition to the "Unknown" text; the exposure-mode
    // list does the same.
    Value.EXIFString = QStringLiteral("0");
}

TList_F100_ExposureMode::TList_F100_ExposureMode()
{
    AddValue(0, QStringLiteral("Program"), 2, 2, QStringLiteral("2"));
    AddValue(1, QStringLiteral("Shutter priority"), 4, 4, QStringLiteral("4"));
    AddValue(2, QStringLiteral("Aperture priority"), 3, 3, QStringLiteral("3"));
    AddValue(3, QStringLiteral("Manual"), 1, 1, QStringLiteral("1"));
    Sort();
}

void TList_F100_ExposureMode::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    SetUnknown(OEMValue, Value);
    Value.EXIFString = QStringLiteral("0");
}

TList_F100_EV::TList_F100_EV()
{
    for (const TCodeText &row : EVRows) {
        const QString text = QString::fromLatin1(row.Text);
        const qint64 tenths = Tenths(text);
        // Text such as "+1.0" parses to 1.0 for the double form; the integer and rational forms
        // come from Tenths of the same text.
        AddValue(row.Code, text, int32_t(tenths), text.toDouble(), TenthsRational(tenths));
    }
    Sort();
}

QString TList_F100_EV::DisplayValue(const TOEMCameraValue &Value) const
{
    // Codes below 255 get the unit, so code 6 shows "+1.0 EV"; codes 255 and above are shown bare.
    if (Value.OEMValue < 255)
        return Value.AsString + QStringLiteral(" EV");
    return Value.AsString;
}

void TList_F100_EV::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    // Codes above 254 are not computed; they are only marked "Unknown" with the code kept.
    if (OEMValue > 254) {
        SetUnknown(OEMValue, Value);
        return;
    }
    Value.OEMValue = OEMValue;
    // The code is read as a signed byte: 250 becomes -6.
    const int s = OEMValue >= 128 ? int(OEMValue) - 256 : int(OEMValue);
    // For s = -6: -6 * 0.1668 + 0.0014 = -0.9994, times 10 is -9.994, which rounds to -10, giving
    // -1.0 as in the table. Unlisted code 2 gives 3.35, rounded to 3, giving 0.3.
    const double v = RoundEven((s * 0.1668 + 0.0014) * 10) / 10;
    // Tenths are taken again from the rounded value, so 0.3 yields 3.
    const qint64 tenths = qint64(RoundEven(v * 10));
    Value.AsDouble = v;
    Value.AsInteger = int32_t(tenths);
    Value.AsString = QString::asprintf("%.1f", v);
    // Only positive values get '+', as "+0.3"; asprintf already writes the minus of negative ones.
    if (Value.AsInteger > 0)
        Value.AsString.prepend(QLatin1Char('+'));
    Value.EXIFString = TenthsRational(tenths);
}
