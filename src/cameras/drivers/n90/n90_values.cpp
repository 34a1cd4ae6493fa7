/*
 * Fills the N90 / N90s decoding tables. Each constructor adds one entry per known code through
 * AddValue (code, text, integer, double, EXIF text) and then sorts the list. Each InterpolateValue
 * override fills the value of a code the table lacks; every one of them resets the value and keeps
 * the code, and the Index argument is ignored. Shutter speeds and compensations are computed from
 * the text written on the camera, not stored as numbers. Only the compensation list computes real
 * values for missing codes, from its 1/6-EV curve.
 */
#include "cameras/drivers/n90/n90_values.h"

#include <cmath>

namespace {

// Round with halves to even (the rounding the tables were computed with).
double roundHalfEven(double v)
{
    // Under the default rounding mode, nearbyint sends ties to the even neighbour: 2.5 becomes 2
    // and 3.5 becomes 4.
    return std::nearbyint(v);
}

// Round with halves away from zero.
qint64 roundHalfUp(double v)
{
    // Adds 0.5 and floors, so 12.5 becomes 13.
    return qint64(std::floor(v + 0.5));
}

// Drops the sign of a zero so that no "-0.0" is ever shown.
double noNegativeZero(double v)
{
    // -0.0 compares equal to 0, so it is replaced by +0.0; any other value passes unchanged.
    return v == 0 ? 0.0 : v;
}

} // namespace

// --- ISO -------------------------------------------------------------------

TList_N90_ISO::TList_N90_ISO()
{
    // 31 speeds, numbered from code 0 in this order, so code 12 is ISO 100.
    static constexpr int kSpeeds[] = {6,   8,   10,  12,  16,   20,   25,   32,   40,   50,   64,
                                      80,  100, 125, 160, 200,  250,  320,  400,  500,  640,  800,
                                      1000, 1250, 1600, 2000, 2500, 3200, 4000, 5000, 6400};
    uint32_t code = 0;
    for (int speed : kSpeeds)
        AddValue(code++, QString::number(speed), speed, speed, QString::number(speed));
    Sort();
}

void TList_N90_ISO::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    // A code outside 0..30 becomes "Unknown" with no numbers.
    Value = TOEMCameraValue();
    Value.OEMValue = OEMValue;
    Value.AsString = QStringLiteral("Unknown");
}

// --- Shutter speed -----------------------------------------------------------

TList_N90_ShutterSpeed::TList_N90_ShutterSpeed()
{
    // "n s" entries are whole exposure times, "1/d" fractions; both as
    // written on the camera.
    struct TRow {
        uint32_t Code;
        const char *Written;
    };
    // Several codes share one text (6 and 7 are both "20s"), so a text does not identify a code.
    static constexpr TRow kRows[] = {
        {4, "30s"}, {5, "25s"}, {6, "20s"}, {7, "20s"}, {8, "15s"}, {9, "13s"}, {10, "10s"}, {11, "10s"},
        {12, "8s"}, {13, "6s"}, {14, "6s"}, {15, "5s"}, {16, "4s"}, {17, "4s"}, {18, "3s"}, {19, "2.5s"},
        {20, "2s"}, {21, "1.6s"}, {22, "1.45s"}, {23, "1.3s"}, {24, "1s"}, {25, "1/1.3"}, {26, "1/1.5"},
        {27, "1/1.6"}, {28, "1/2"}, {29, "1/2.5"}, {30, "1/3"}, {31, "1/3"}, {32, "1/4"}, {33, "1/5"}, {34,
        "1/6"}, {35, "1/6"}, {36, "1/8"}, {37, "1/10"}, {38, "1/10"}, {39, "1/13"}, {40, "1/15"}, {41,
        "1/20"}, {42, "1/20"}, {43, "1/25"}, {44, "1/30"}, {45, "1/40"}, {46, "1/45"}, {47, "1/50"}, {48,
        "1/60"}, {49, "1/80"}, {50, "1/90"}, {51, "1/100"}, {52, "1/125"}, {53, "1/160"}, {54, "1/180"},
        {55, "1/200"}, {56, "1/250"}, {57, "1/320"}, {58, "1/350"}, {59, "1/400"}, {60, "1/500"}, {61,
        "1/640"}, {62, "1/750"}, {63, "1/800"}, {64, "1/1000"}, {65, "1/1250"}, {66, "1/1500"}, {67,
        "1/1600"}, {68, "1/2000"}, {69, "1/2500"}, {70, "1/3000"}, {71, "1/3200"}, {72, "1/4000"}, {73,
        "1/5000"}, {74, "1/6000"}, {75, "1/6400"}, {76, "1/8000"}, {85, "Hi"}, {86, "Lo"},
    };
    for (const TRow &row : kRows) {
        const QString written = QString::fromLatin1(row.Written);
        if (written == QLatin1String("Hi") || written == QLatin1String("Lo")) {
            // Hi and Lo carry no exposure time: integer and double are 0 and the EXIF text is
            // empty.
            AddValue(row.Code, written, 0, 0, QString());
        } else if (written.endsWith(QLatin1Char('s'))) {
            const QString number = written.chopped(1);
            const double seconds = number.toDouble();
            // Tenths unless the time is written with two decimals (1.45 s).
            const bool hundredths = number.section(QLatin1Char('.'), 1).size() > 1;
            const QString exif = hundredths ? QStringLiteral("%1/100").arg(roundHalfUp(seconds * 100))
                                            : QStringLiteral("%1/10").arg(roundHalfUp(seconds * 10));
            // The text becomes 2.5" for "2.5s". The integer is the time in 1/32768 s, so 2.5 s
            // gives 81920.
            AddValue(row.Code, number + QLatin1Char('"'), int32_t(roundHalfEven(seconds * 32768)), seconds, exif);
        } else {
            // mid(2) drops the "1/", so "1/1.3" gives 1.3.
            const double denominator = written.mid(2).toDouble();
            const double seconds = 1.0 / denominator;
            // For "1/250" the integer is 32768/250 = 131.07, rounded to 131, and the EXIF text is
            // "10/2500".
            AddValue(row.Code, written, int32_t(roundHalfEven(seconds * 32768)), seconds,
                     QStringLiteral("10/%1").arg(roundHalfUp(denominator * 10)));
        }
    }
    Sort();
}

void TList_N90_ShutterSpeed::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    Value = TOEMCameraValue();
    Value.OEMValue = OEMValue;
    Value.AsString = QStringLiteral("Unknown");
}

// --- Metering mode -----------------------------------------------------------

TList_N90_MeteringMode::TList_N90_MeteringMode()
{
    // The integer and the EXIF text are both the EXIF metering-mode code.
    AddValue(0, QStringLiteral("Center Weighted"), 2, 0, QStringLiteral("2"));
    AddValue(1, QStringLiteral("Spot"), 3, 0, QStringLiteral("3"));
    AddValue(2, QStringLiteral("Matrix"), 5, 0, QStringLiteral("5"));
    Sort();
}

void TList_N90_MeteringMode::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    Value = TOEMCameraValue();
    Value.OEMValue = OEMValue;
    Value.AsString = QStringLiteral("Unknown");
    // An unknown mode is reported to EXIF as 0.
    Value.EXIFString = QStringLiteral("0");
}

// --- Exposure mode -----------------------------------------------------------

namespace {

struct TExposureModeRow {
    uint32_t Code;
    const char *Text;
    int Exif;
    const char *ShortName; // nullptr: first letter of the text
};

// Codes 4 to 7 are not listed. An EXIF value of 0 marks a scene program with no EXIF
// exposure-program equivalent.
constexpr TExposureModeRow kExposureModes[] = {
    {0, "Manual", 1, nullptr},          {1, "Aperture priority", 3, nullptr}, {2, "Shutter priority", 4, nullptr},
    {3, "Program", 2, nullptr},         {8, "Portrait", 7, "Po"},             {9, "Red-Eye Reduction", 0, "Re"},
    {10, "Hyperfocal", 0, "Hf"},        {11, "Landscape", 8, "La"},           {12, "Silhouette", 0, "Sl"},
    {13, "Sports", 6, "Sp"},            {14, "Close-Up", 0, "Cu"},            {15, "Custom Program", 5, "CP"},
};

} // namespace

TList_N90_ExposureMode::TList_N90_ExposureMode()
{
    for (const TExposureModeRow &row : kExposureModes)
        AddValue(row.Code, QString::fromLatin1(row.Text), row.Exif, 0, QString::number(row.Exif));
    Sort();
}

QString TList_N90_ExposureMode::GetShortExposureModeName(uint32_t OEMValue) const
{
    for (const TExposureModeRow &row : kExposureModes)
        if (row.Code == OEMValue && row.ShortName)
            return QString::fromLatin1(row.ShortName);
    // A row without a short name gives the first character of the list's text for the code, so
    // code 1 yields "A".
    return ValueByOEM(OEMValue).AsString.left(1);
}

void TList_N90_ExposureMode::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    Value = TOEMCameraValue();
    Value.OEMValue = OEMValue;
    Value.AsString = QStringLiteral("Unknown");
    Value.EXIFString = QStringLiteral("0");
}

// --- Exposure compensation ---------------------------------------------------

TList_N90_EV::TList_N90_EV()
{
    struct TRow {
        uint32_t Code;
        const char *Written;
    };
    // Codes below 128 hold negative compensations and high codes positive ones, per the inverted
    // signed byte.
    static constexpr TRow kRows[] = {
        {0, "0.0"}, {1, "-0.2"}, {3, "-0.5"}, {4, "-0.7"}, {6, "-1.0"}, {7, "-1.2"}, {8, "-1.3"}, {9,
        "-1.5"}, {10, "-1.7"}, {11, "-1.8"}, {12, "-2.0"}, {13, "-2.2"}, {23, "-3.8"}, {25, "-4.2"}, {186,
        "+11.7"}, {188, "+11.3"}, {193, "+10.5"}, {196, "+10.0"}, {201, "+9.2"}, {205, "+8.5"}, {207,
        "+8.2"}, {209, "+7.8"}, {211, "+7.5"}, {212, "+7.3"}, {213, "+7.2"}, {214, "+7.0"}, {215, "+6.8"},
        {216, "+6.7"}, {217, "+6.5"}, {218, "+6.3"}, {219, "+6.2"}, {220, "+6.0"}, {221, "+5.8"}, {222,
        "+5.7"}, {223, "+5.5"}, {224, "+5.3"}, {225, "+5.2"}, {226, "+5.0"}, {227, "+4.8"}, {228, "+4.7"},
        {229, "+4.5"}, {230, "+4.3"}, {231, "+4.2"}, {232, "+4.0"}, {234, "+3.7"}, {238, "+3.0"}, {241,
        "+2.5"}, {246, "+1.7"}, {249, "+1.2"}, {250, "+1.0"}, {254, "+0.3"}, {255, "+0.2"},
    };
    for (const TRow &row : kRows) {
        const QString written = QString::fromLatin1(row.Written);
        const double ev = written.toDouble();
        const qint64 tenthsOfEV = roundHalfUp(ev * 10);
        // "-1.3" gives the integer -13, the double -1.3 and the EXIF text "-13/10".
        AddValue(row.Code, written, int32_t(tenthsOfEV), ev, QStringLiteral("%1/10").arg(tenthsOfEV));
    }
    Sort();
}

QString TList_N90_EV::DisplayValue(const TOEMCameraValue &Value) const
{
    // The table's last code (+0.2) has always been shown without the unit.
    return Value.OEMValue < 255 ? Value.AsString + QStringLiteral(" EV") : Value.AsString;
}

void TList_N90_EV::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    Value = TOEMCameraValue();
    Value.OEMValue = OEMValue;
    if (OEMValue > 254) {
        Value.AsString = QStringLiteral("Unknown");
        return;
    }
    // Reads the code as a signed byte: 200 becomes -56.
    const int steps = OEMValue < 128 ? int(OEMValue) : int(OEMValue) - 256;
    // Each step is -0.1668 EV, rounded to tenths. Code 200: -56 * -0.1668 - 0.0014 = 9.3394,
    // giving 9.3. Code 2: -0.335, giving -0.3.
    const double v = noNegativeZero(roundHalfEven((steps * -0.1668 - 0.0014) * 10) / 10);
    Value.AsDouble = v;
    Value.AsInteger = int32_t(roundHalfEven(v * 10));
    Value.AsString = QString::number(v, 'f', 1);
    // Only a positive value gets a '+'; zero stays "0.0".
    if (Value.AsInteger > 0)
        Value.AsString.prepend(QLatin1Char('+'));
    // Code 200 gives "93/10".
    Value.EXIFString = QStringLiteral("%1/10").arg(qint64(roundHalfEven(v * 10)));
}
