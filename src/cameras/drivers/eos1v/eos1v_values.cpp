/*
 * Builds the lookup lists that turn EOS-1V frame codes into display text, integer and double
 * values and EXIF rationals. Each constructor walks one of the constant tables below, adds one
 * value per code through AddValue (code, text, integer, double, EXIF text) and then calls Sort.
 * Codes missing from a list reach InterpolateValue. Most lists mark them Unknown; the aperture
 * list computes an f-number from a curve, and the exposure-value list has no rows and computes
 * every code from eighths of a stop.
 */
#include "cameras/drivers/eos1v/eos1v_values.h"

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
    // std::llround rounds halves away from zero, so "2.5" gives 25 and "8000" gives 80000; the
    // product is rounded because a decimal such as 0.3 times 10 is not exactly an integer in
    // binary.
    return qint64(std::llround(Text.toDouble() * 10));
}

QString TenthsRational(qint64 Tenths)
{
    // Writes tenths as a rational over ten: 25 becomes "25/10".
    return QString::number(Tenths) + QStringLiteral("/10");
}

// Exposure time in units of 1/32768 s.
int32_t Ticks(double Seconds)
{
    // One second is 32768 ticks, so 1/250 s gives llround(131.072) = 131.
    return int32_t(std::llround(Seconds * 32768));
}

void SetUnknown(uint32_t OEMValue, TOEMCameraValue &Value)
{
    // Only the code and the text are set; every other field of Value keeps what the caller passed
    // in.
    Value.OEMValue = OEMValue;
    Value.AsString = QStringLiteral("Unknown");
}

struct TCodeText {
    uint8_t Code;
    const char *Text;
};

struct TCodeISO {
    uint8_t Code;
    int ISO;
};

// Each ISO number becomes the text, the integer, the double and the EXIF text of its code.
constexpr TCodeISO ISORows[] = {
    {40, 6},     {43, 8},     {45, 10},    {48, 12},    {51, 16},    {53, 20},    {56, 25},    {59, 32},
    {61, 40},    {64, 50},    {67, 64},    {69, 80},    {72, 100},   {75, 125},   {77, 160},   {80, 200},
    {83, 250},   {85, 320},   {88, 400},   {91, 500},   {93, 640},   {96, 800},   {99, 1000},  {101, 1250},
    {104, 1600}, {107, 2000}, {109, 2500}, {112, 3200}, {115, 4000}, {117, 5000}, {120, 6400},
};

// Fast to slow: fractions of a second, then seconds.
constexpr TCodeText ShutterRows[] = {
    {72, "1/8000"}, {71, "1/6400"}, {70, "1/6000"}, {69, "1/5000"}, {68, "1/4000"}, {67, "1/3200"},
    {66, "1/3000"}, {65, "1/2500"}, {64, "1/2000"}, {63, "1/1600"}, {62, "1/1500"}, {61, "1/1250"},
    {60, "1/1000"}, {59, "1/800"},  {58, "1/750"},  {57, "1/640"},  {56, "1/500"},  {55, "1/400"},
    {54, "1/350"},  {53, "1/320"},  {52, "1/250"},  {51, "1/200"},  {50, "1/180"},  {49, "1/160"},
    {48, "1/125"},  {47, "1/100"},  {46, "1/90"},   {45, "1/80"},   {44, "1/60"},   {43, "1/50"},
    {42, "1/45"},   {41, "1/40"},   {40, "1/30"},   {39, "1/25"},   {38, "1/20"},   {37, "1/20"},
    {36, "1/15"},   {35, "1/13"},   {34, "1/10"},   {33, "1/10"},   {32, "1/8"},    {31, "1/6"},
    {30, "1/6"},    {29, "1/5"},    {28, "1/4"},    {27, "0.3"},    {26, "0.3"},    {25, "0.4"},
    {24, "0.5"},    {23, "0.6"},    {22, "0.7"},    {21, "0.8"},    {20, "1"},      {19, "1.3"},
    {18, "1.5"},    {17, "1.6"},    {16, "2"},      {15, "2.5"},    {14, "3"},      {13, "3.2"},
    {12, "4"},      {11, "5"},      {10, "6"},      {9, "6"},       {8, "8"},       {7, "10"},
    {6, "10"},      {5, "13"},      {4, "15"},      {3, "20"},      {2, "20"},      {1, "25"},
    {0, "30"},
};

// Rows whose time keeps the value of a neighbouring speed (the camera's own
// thirds: 0.3 s is 1/3 s, 0.7 s is 1/1.5 s).
struct TShutterTime {
    uint8_t Code;
    double Seconds;
};
// Searched for every shutter row; a match replaces only the seconds (and with them the ticks),
// never the shown text or the EXIF value.
constexpr TShutterTime ShutterTimes[] = {
    {27, 1.0 / 3}, {26, 1.0 / 3}, {23, 0.625}, {22, 1.0 / 1.5}, {21, 1.0 / 1.3},
};

// No codes are stored here: the constructor numbers these rows from 1, so code 20 is the twentieth
// entry, "5.6". Repeated texts are still distinct codes.
constexpr const char *ApertureRows[] = {
    "1.0", "1.1", "1.2", "1.4", "1.6", "1.8", "1.8", "2",   "2.2", "2.5", "2.5", "2.8", "3.2", "3.5",
    "3.5", "4",   "4.5", "4.5", "5",   "5.6", "6.3", "6.7", "7.1", "8",   "9",   "9.5", "10",  "11",
    "13",  "13",  "14",  "16",  "18",  "19",  "20",  "22",  "25",  "27",  "29",  "32",  "32",  "36",
    "38",  "40",  "45",  "45",  "54",  "57",  "64",  "64",  "72",  "76",  "80",  "90",  "90",
};

struct TCodeMode {
    uint8_t Code;
    const char *Text;
    int Number;
};

// Number is the integer, double and EXIF value of a code; several exposure and drive codes share
// one Number.
constexpr TCodeMode MeteringRows[] = {
    {32, "Evaluative", 5}, {64, "Partial", 6}, {16, "Center Weighted", 2}, {128, "Spot", 3},
};

constexpr TCodeMode ExposureRows[] = {
    {16, "Program", 2}, {32, "Shutter priority", 4}, {64, "Aperture priority", 3},
    {128, "Manual", 1}, {4, "Bulb", 1},              {8, "A-Dep", 3},
};

constexpr TCodeMode DriveRows[] = {
    {8, "Single", 1}, {16, "Timer-2s", 2}, {32, "Timer-10s", 3}, {64, "Cont", 4}, {1, "LS-Cont", 4}, {2, "HS-Cont", 4},
};

// Tenths shown for a remainder of 1..7 eighths of a stop.
constexpr double EighthFractions[] = {0, 0.1, 0.2, 0.3, 0.5, 0.7, 0.8, 0.9};

} // namespace

TList_1V_ISO::TList_1V_ISO()
{
    for (const TCodeISO &row : ISORows)
        AddValue(row.Code, QString::number(row.ISO), row.ISO, row.ISO, QString::number(row.ISO));
    Sort();
}

void TList_1V_ISO::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    SetUnknown(OEMValue, Value);
}

TList_1V_ShutterSpeed::TList_1V_ShutterSpeed()
{
    for (const TCodeText &row : ShutterRows) {
        const QString text = QString::fromLatin1(row.Text);
        double seconds = 0;
        QString asString;
        QString exif;
        // A fraction keeps its text and takes the reciprocal as seconds; "1/250" gets the EXIF
        // text "10/2500", ten over the denominator in tenths.
        if (text.startsWith(QLatin1String("1/"))) {
            const QString denominator = text.mid(2);
            seconds = 1.0 / denominator.toDouble();
            asString = text;
            exif = QStringLiteral("10/") + QString::number(Tenths(denominator));
        } else {
            // Whole or decimal seconds are shown with a trailing inch mark: "2.5" becomes 2.5"
            // with the EXIF text "25/10".
            seconds = text.toDouble();
            asString = text + QLatin1Char('"');
            exif = TenthsRational(Tenths(text));
        }
        for (const TShutterTime &time : ShutterTimes)
            if (time.Code == row.Code)
                seconds = time.Seconds;
        // The integer value is the time in 1/32768 s ticks, the double the time in seconds.
        AddValue(row.Code, asString, Ticks(seconds), seconds, exif);
    }
    Sort();
}

void TList_1V_ShutterSpeed::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    SetUnknown(OEMValue, Value);
}

TList_1V_Aperture::TList_1V_Aperture()
{
    // Codes start at 1 and follow the row order of ApertureRows.
    uint32_t code = 1;
    for (const char *row : ApertureRows) {
        const QString text = QString::fromLatin1(row);
        const double fNumber = text.toDouble();
        // The integer is the f-number times 100 (f/5.6 gives 560) and the EXIF text its tenths
        // ("56/10").
        AddValue(code++, text, int32_t(std::llround(fNumber * 100)), fNumber, TenthsRational(Tenths(text)));
    }
    Sort();
}

QString TList_1V_Aperture::DisplayValue(const TOEMCameraValue &Value) const
{
    // Values whose AsDouble is zero show AsString alone, without the F/ prefix.
    if (Value.AsDouble != 0)
        return QStringLiteral("F/") + Value.AsString;
    return Value.AsString;
}

void TList_1V_Aperture::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    Value.OEMValue = OEMValue;
    // Codes above 255 keep only OEMValue; the other fields stay as passed in.
    if (OEMValue > 255)
        return;
    // Code 0 gives about 1.017 on this curve, which rounds to f/1.0 and the text "1".
    const double n = std::exp(OEMValue * 0.0857) * 1.0173;
    // Curve values of 100 or more likewise leave every field but OEMValue untouched.
    if (n >= 100)
        return;
    // The f-number is rounded to tenths, ties to even, before any field is derived from it.
    const double fNumber = RoundEven(n * 10) / 10;
    const double whole = RoundEven(fNumber);
    Value.AsDouble = fNumber;
    Value.AsInteger = int32_t(RoundEven(fNumber * 100));
    // Below 9.9 a fractional f-number keeps one decimal ("6.3"); otherwise the whole number is
    // shown, and a tie such as 12.5 becomes "12" by rounding to even.
    if (fNumber < 9.9 && std::abs(fNumber - whole) > 0.01)
        Value.AsString = QString::asprintf("%.1f", fNumber);
    else
        Value.AsString = QString::number(qint64(whole));
    Value.EXIFString = TenthsRational(qint64(RoundEven(fNumber * 10)));
}

TList_1V_MeteringMode::TList_1V_MeteringMode()
{
    for (const TCodeMode &row : MeteringRows)
        AddValue(row.Code, QString::fromLatin1(row.Text), row.Number, row.Number, QString::number(row.Number));
    Sort();
}

void TList_1V_MeteringMode::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    SetUnknown(OEMValue, Value);
    // Unknown metering codes still get the EXIF text "0".
    Value.EXIFString = QStringLiteral("0");
}

TList_1V_ExposureMode::TList_1V_ExposureMode()
{
    for (const TCodeMode &row : ExposureRows)
        AddValue(row.Code, QString::fromLatin1(row.Text), row.Number, row.Number, QString::number(row.Number));
    Sort();
}

void TList_1V_ExposureMode::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    SetUnknown(OEMValue, Value);
    // Unknown exposure-mode codes still get the EXIF text "0".
    Value.EXIFString = QStringLiteral("0");
}

TList_1V_DriveMode::TList_1V_DriveMode()
{
    for (const TCodeMode &row : DriveRows)
        AddValue(row.Code, QString::fromLatin1(row.Text), row.Number, row.Number, QString::number(row.Number));
    Sort();
}

void TList_1V_DriveMode::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    SetUnknown(OEMValue, Value);
    // Unknown drive codes get an empty EXIF text.
    Value.EXIFString = QString();
}

QString TList_1V_EV::DisplayValue(const TOEMCameraValue &Value) const
{
    // Only codes below 255 get the unit; codes of 255 and above were made Unknown by
    // InterpolateValue.
    if (Value.OEMValue < 255)
        return Value.AsString + QStringLiteral(" EV");
    return Value.AsString;
}

void TList_1V_EV::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    // 255 and above become Unknown; only 0..254 are converted.
    if (OEMValue >= 255) {
        SetUnknown(OEMValue, Value);
        return;
    }
    Value.OEMValue = OEMValue;
    // Bytes 128..254 are negative: 253 is -3 eighths.
    const int s = OEMValue >= 128 ? int(OEMValue) - 256 : int(OEMValue);
    double v = s * 0.125;
    const qint64 tenths = qint64(RoundEven(v * 10));
    // When v is not a whole stop, the remainder in eighths picks the camera's tenth: s = 3 gives v
    // = 0.375, tenths 4, e = 3, v = 0 + 0.3; s = 12 gives 1 + 0.5; s = -11 gives -1 - 0.3 = -1.3,
    // since the integer division truncates toward zero like e.
    if (tenths % 10 != 0) {
        const int e = s % 8; // sign of s; never 0 here
        const double f = e < 0 ? -EighthFractions[-e] : EighthFractions[e];
        v = double(tenths / 10) + f;
    }
    Value.AsDouble = v;
    Value.AsInteger = int32_t(RoundEven(v * 10));
    Value.AsString = QString::asprintf("%.1f", v);
    // Positive values get a plus sign, zero shows as "0.0", and negatives keep the minus that
    // asprintf writes.
    if (Value.AsInteger > 0)
        Value.AsString.prepend(QLatin1Char('+'));
    // The EXIF text is the tenths over ten, "-3/10" for -0.3.
    Value.EXIFString = QStringLiteral("%1/10").arg(Value.AsInteger);
}
