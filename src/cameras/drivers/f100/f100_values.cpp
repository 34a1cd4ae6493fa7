#include "cameras/drivers/f100/f100_values.h"

#include <cmath>

namespace {

// Rounds to the nearest integer, ties to even (the FPU's default mode).
double RoundEven(double x)
{
    return std::nearbyint(x);
}

// A decimal text such as "2.5" or "8000" in tenths (25, 80000).
qint64 Tenths(const QString &Text)
{
    return qint64(std::llround(Text.toDouble() * 10));
}

QString TenthsRational(qint64 Tenths)
{
    return QString::number(Tenths) + QStringLiteral("/10");
}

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

// f-numbers of codes 0..78 (sixths of a stop from f/1).
constexpr const char *ApertureRows[] = {
    "1",   "1.1", "1.1", "1.2", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "1.8", "1.9", "2",  "2.1",
    "2.2", "2.4", "2.5", "2.7", "2.8", "3",   "3.2", "3.3", "3.5", "3.8", "4",   "4.2", "4.5", "4.8",
    "5",   "5.3", "5.6", "6",   "6.3", "6.7", "7.1", "7.6", "8",   "8.5", "9",   "9.5", "10", "11",
    "11",  "12",  "13",  "13",  "14",  "15",  "16",  "17",  "18",  "19",  "20",  "21",  "22", "24",
    "25",  "27",  "29",  "30",  "32",  "34",  "36",  "38",  "40",  "43",  "45",  "48",  "51", "54",
    "57",  "60",  "64",  "68",  "72",  "76",  "81",  "85",  "90",
};

struct TCodeRange {
    uint8_t First;
    uint8_t Last;
    const char *Text;
};

constexpr TCodeRange FocalLengthRows[] = {
    {1, 1, "5"},         {2, 5, "5.5"},       {6, 7, "6"},         {8, 10, "6.5"},      {11, 13, "7"},
    {14, 15, "7.5"},     {16, 17, "8"},       {18, 19, "8.5"},     {20, 21, "9"},       {22, 23, "9.5"},
    {24, 25, "10"},      {26, 26, "10.5"},    {27, 28, "11"},      {29, 29, "11.5"},    {30, 31, "12"},
    {32, 34, "13"},      {35, 37, "14"},      {38, 39, "15"},      {40, 41, "16"},      {42, 43, "17"},
    {44, 45, "18"},      {46, 47, "19"},      {48, 49, "20"},      {50, 50, "21"},      {51, 52, "22"},
    {53, 53, "23"},      {54, 55, "24"},      {56, 56, "25"},      {57, 58, "26"},      {59, 59, "27"},
    {60, 61, "28"},      {62, 62, "30"},      {63, 63, "31"},      {64, 65, "32"},      {66, 67, "34"},
    {68, 68, "35"},      {69, 69, "36"},      {70, 71, "38"},      {72, 73, "40"},      {74, 74, "42"},
    {75, 75, "44"},      {76, 76, "45"},      {77, 77, "46"},      {78, 79, "48"},      {80, 80, "50"},
    {81, 82, "52"},      {83, 83, "55"},      {84, 84, "56"},      {85, 85, "58"},      {86, 86, "60"},
    {87, 88, "62"},      {89, 89, "65"},      {90, 90, "66"},      {91, 91, "68"},      {92, 92, "70"},
    {93, 93, "72"},      {94, 94, "75"},      {95, 95, "78"},      {96, 96, "80"},      {97, 97, "82"},
    {98, 98, "85"},      {99, 99, "86"},      {100, 100, "90"},    {101, 101, "92"},    {102, 102, "95"},
    {103, 103, "98"},    {104, 104, "100"},   {105, 105, "102"},   {106, 106, "105"},   {107, 107, "110"},
    {108, 108, "112"},   {109, 109, "116"},   {110, 110, "120"},   {111, 111, "122"},   {112, 112, "125"},
    {113, 113, "130"},   {114, 115, "135"},   {116, 116, "140"},   {117, 117, "145"},   {118, 118, "150"},
    {119, 119, "155"},   {120, 120, "160"},   {121, 121, "165"},   {122, 122, "171"},   {123, 123, "175"},
    {124, 124, "180"},   {125, 125, "185"},   {126, 126, "190"},   {127, 127, "195"},   {128, 128, "200"},
    {129, 130, "210"},   {131, 132, "220"},   {133, 133, "230"},   {134, 135, "240"},   {136, 136, "250"},
    {137, 137, "260"},   {138, 139, "270"},   {140, 140, "280"},   {141, 141, "290"},   {142, 142, "300"},
    {143, 143, "310"},   {144, 144, "320"},   {145, 145, "330"},   {146, 146, "340"},   {147, 147, "350"},
    {148, 148, "360"},   {149, 149, "370"},   {150, 150, "380"},   {151, 151, "390"},   {152, 152, "400"},
    {153, 153, "410"},   {154, 154, "420"},   {155, 155, "440"},   {156, 156, "450"},   {157, 157, "460"},
    {158, 158, "480"},   {159, 159, "490"},   {160, 161, "500"},   {162, 164, "550"},   {165, 167, "600"},
    {168, 170, "650"},   {171, 172, "700"},   {173, 174, "750"},   {175, 177, "800"},   {178, 179, "850"},
    {180, 181, "900"},   {182, 182, "950"},   {183, 184, "1000"},  {185, 186, "1050"},  {187, 187, "1100"},
    {188, 189, "1150"},  {190, 190, "1200"},  {191, 191, "1250"},  {192, 194, "1300"},  {195, 196, "1400"},
    {197, 198, "1500"},  {199, 201, "1600"},  {202, 203, "1700"},  {204, 205, "1800"},  {206, 206, "1900"},
    {207, 208, "2000"},  {209, 210, "2100"},  {211, 211, "2200"},  {212, 213, "2300"},  {214, 214, "2400"},
    {215, 216, "2500"},  {217, 217, "2600"},  {218, 218, "2700"},  {219, 219, "2800"},  {220, 221, "2900"},
    {222, 222, "3000"},  {223, 223, "3100"},  {224, 224, "3200"},  {225, 225, "3300"},  {226, 226, "3400"},
    {227, 227, "3500"},  {228, 228, "3600"},  {229, 229, "3700"},  {230, 230, "3800"},  {231, 231, "3900"},
    {232, 232, "4000"},  {233, 233, "4100"},  {234, 234, "4300"},  {235, 235, "4400"},  {236, 236, "4500"},
    {237, 237, "4700"},  {238, 238, "4800"},  {239, 239, "4900"},  {240, 240, "5100"},  {241, 241, "5200"},
    {242, 242, "5400"},  {243, 243, "5500"},  {244, 244, "5700"},  {245, 245, "5900"},  {246, 246, "6000"},
    {247, 247, "6200"},  {248, 248, "6400"},  {249, 249, "6600"},  {250, 250, "6800"},  {251, 251, "7000"},
    {252, 252, "7200"},  {253, 253, "7400"},  {254, 254, "7600"},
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

constexpr int ISORows[] = {6,   8,   10,  12,  16,  20,   25,   32,   40,   50,   64,   80,   100,  125,  160, 200,
                           250, 320, 400, 500, 640, 800, 1000, 1250, 1600, 2000, 2500, 3200, 4000, 5000, 6400};

// Exposure time in units of 1/32768 s, as the EXIF-less integer form.
int32_t Ticks(double Seconds)
{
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
        if (text == QLatin1String("Hi") || text == QLatin1String("Lo")) {
            AddValue(row.Code, text, 0, 0, QString());
        } else if (text.startsWith(QLatin1String("1/"))) {
            const QString denominator = text.mid(2);
            const double seconds = 1.0 / denominator.toDouble();
            AddValue(row.Code, text, Ticks(seconds), seconds,
                     QStringLiteral("10/") + QString::number(Tenths(denominator)));
        } else {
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

TList_F100_Aperture::TList_F100_Aperture()
{
    AddValue(253, QStringLiteral("Hi"), 0, 0, QString());
    AddValue(254, QStringLiteral("Lo"), 0, 0, QString());
    uint32_t code = 0;
    for (const char *row : ApertureRows) {
        const QString text = QString::fromLatin1(row);
        const double fNumber = text.toDouble();
        AddValue(code++, text, int32_t(std::llround(fNumber * 100)), fNumber, TenthsRational(Tenths(text)));
    }
    Sort();
}

QString TList_F100_Aperture::DisplayValue(const TOEMCameraValue &Value) const
{
    if (Value.AsDouble != 0)
        return QStringLiteral("F/") + Value.AsString;
    return Value.AsString;
}

void TList_F100_Aperture::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    Value.OEMValue = OEMValue;
    if (OEMValue > 255)
        return;
    const double n = std::exp(OEMValue * 0.0578) * 0.9966;
    if (n >= 100)
        return;
    const double fNumber = RoundEven(n * 10) / 10;
    const double whole = RoundEven(fNumber);
    Value.AsDouble = fNumber;
    Value.AsInteger = int32_t(RoundEven(fNumber * 100));
    if (fNumber < 9.9 && std::abs(fNumber - whole) > 0.01)
        Value.AsString = QString::asprintf("%.1f", fNumber);
    else
        Value.AsString = QString::number(qint64(whole));
    Value.EXIFString = TenthsRational(qint64(RoundEven(fNumber * 10)));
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

TList_F100_FocalLength::TList_F100_FocalLength()
{
    for (const TCodeRange &row : FocalLengthRows) {
        const QString text = QString::fromLatin1(row.Text);
        const double mm = text.toDouble();
        // Half up: 5.5 mm is 6, 10.5 mm is 11.
        const int32_t whole = int32_t(std::floor(mm + 0.5));
        for (int code = row.First; code <= row.Last; ++code)
            AddValue(uint32_t(code), text, whole, mm, TenthsRational(Tenths(text)));
    }
    Sort();
}

QString TList_F100_FocalLength::DisplayValue(const TOEMCameraValue &Value) const
{
    if (Value.AsDouble != 0)
        return Value.AsString + QStringLiteral("mm");
    return Value.AsString;
}

void TList_F100_FocalLength::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    Value.OEMValue = OEMValue;
    if (OEMValue == 0 || OEMValue > 255) {
        Value.AsString = QStringLiteral("--");
        return;
    }
    double f = RoundEven(std::exp(OEMValue * 0.0289) * 4.9545);
    if (f > 300)
        f = std::ceil(f / 10) * 10;
    else if (f > 125)
        f = std::ceil(f / 5) * 5;
    Value.AsInteger = int32_t(f);
    Value.AsDouble = f;
    Value.AsString = QString::number(qint64(f));
    Value.EXIFString = Value.AsString;
}

TList_F100_EV::TList_F100_EV()
{
    for (const TCodeText &row : EVRows) {
        const QString text = QString::fromLatin1(row.Text);
        const qint64 tenths = Tenths(text);
        AddValue(row.Code, text, int32_t(tenths), text.toDouble(), TenthsRational(tenths));
    }
    Sort();
}

QString TList_F100_EV::DisplayValue(const TOEMCameraValue &Value) const
{
    if (Value.OEMValue < 255)
        return Value.AsString + QStringLiteral(" EV");
    return Value.AsString;
}

void TList_F100_EV::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    if (OEMValue > 254) {
        SetUnknown(OEMValue, Value);
        return;
    }
    Value.OEMValue = OEMValue;
    const int s = OEMValue >= 128 ? int(OEMValue) - 256 : int(OEMValue);
    const double v = RoundEven((s * 0.1668 + 0.0014) * 10) / 10;
    const qint64 tenths = qint64(RoundEven(v * 10));
    Value.AsDouble = v;
    Value.AsInteger = int32_t(tenths);
    Value.AsString = QString::asprintf("%.1f", v);
    if (Value.AsInteger > 0)
        Value.AsString.prepend(QLatin1Char('+'));
    Value.EXIFString = TenthsRational(tenths);
}
