#include "cameras/drivers/n90/n90_values.h"

#include <cmath>

namespace {

// Round with halves to even (the rounding the tables were computed with).
double roundHalfEven(double v)
{
    return std::nearbyint(v);
}

// Round with halves away from zero.
qint64 roundHalfUp(double v)
{
    return qint64(std::floor(v + 0.5));
}

// "56/10" style rational of a value given to one decimal.
QString tenths(double v)
{
    return QStringLiteral("%1/10").arg(roundHalfUp(v * 10));
}

// Drops the sign of a zero so that no "-0.0" is ever shown.
double noNegativeZero(double v)
{
    return v == 0 ? 0.0 : v;
}

} // namespace

// --- ISO -------------------------------------------------------------------

TList_N90_ISO::TList_N90_ISO()
{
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
            AddValue(row.Code, written, 0, 0, QString());
        } else if (written.endsWith(QLatin1Char('s'))) {
            const QString number = written.chopped(1);
            const double seconds = number.toDouble();
            // Tenths unless the time is written with two decimals (1.45 s).
            const bool hundredths = number.section(QLatin1Char('.'), 1).size() > 1;
            const QString exif = hundredths ? QStringLiteral("%1/100").arg(roundHalfUp(seconds * 100))
                                            : QStringLiteral("%1/10").arg(roundHalfUp(seconds * 10));
            AddValue(row.Code, number + QLatin1Char('"'), int32_t(roundHalfEven(seconds * 32768)), seconds, exif);
        } else {
            const double denominator = written.mid(2).toDouble();
            const double seconds = 1.0 / denominator;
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

// --- Aperture ----------------------------------------------------------------

TList_N90_Aperture::TList_N90_Aperture()
{
    // f-numbers of codes 0, 1, 2, ... in order.
    static constexpr const char *kFNumbers[] = {
        "1", "1.1", "1.1", "1.2", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "1.8", "1.9", "2", "2.1", "2.2",
        "2.4", "2.5", "2.7", "2.8", "3", "3.2", "3.3", "3.5", "3.8", "4", "4.2", "4.5", "4.8", "5", "5.3",
        "5.6", "6", "6.3", "6.7", "7.1", "7.6", "8", "8.5", "9", "9.5", "10", "11", "11", "12", "13", "13",
        "14", "15", "16", "17", "18", "19", "20", "21", "22", "24", "25", "27", "29", "30", "32", "34",
        "36", "38", "40", "43", "45", "48", "51", "54", "57", "60", "64", "68", "72", "76", "81", "85",
        "90",
    };
    uint32_t code = 0;
    for (const char *written : kFNumbers) {
        const double f = QString::fromLatin1(written).toDouble();
        AddValue(code++, QString::fromLatin1(written), int32_t(roundHalfUp(f * 100)), f, tenths(f));
    }
    AddValue(85, QStringLiteral("Hi"), 0, 0, QString());
    AddValue(86, QStringLiteral("Lo"), 0, 0, QString());
    Sort();
}

QString TList_N90_Aperture::DisplayValue(const TOEMCameraValue &Value) const
{
    return Value.AsDouble != 0 ? QStringLiteral("F/") + Value.AsString : Value.AsString;
}

void TList_N90_Aperture::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    Value = TOEMCameraValue();
    Value.OEMValue = OEMValue;
    if (OEMValue >= 256)
        return;
    const double a = std::exp(OEMValue * 0.0578) * 0.9966;
    if (a >= 100)
        return;
    const double v = roundHalfEven(a * 10) / 10;
    Value.AsDouble = v;
    Value.AsInteger = int32_t(roundHalfEven(v * 100));
    if (v < 9.9 && std::fabs(v - roundHalfEven(v)) > 0.01)
        Value.AsString = QString::number(v, 'f', 1);
    else
        Value.AsString = QString::number(qint64(roundHalfEven(v)));
    Value.EXIFString = QStringLiteral("%1/10").arg(qint64(roundHalfEven(v * 10)));
}

// --- Metering mode -----------------------------------------------------------

TList_N90_MeteringMode::TList_N90_MeteringMode()
{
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
    return ValueByOEM(OEMValue).AsString.left(1);
}

void TList_N90_ExposureMode::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    Value = TOEMCameraValue();
    Value.OEMValue = OEMValue;
    Value.AsString = QStringLiteral("Unknown");
    Value.EXIFString = QStringLiteral("0");
}

// --- Focal length ------------------------------------------------------------

TList_N90_FocalLength::TList_N90_FocalLength()
{
    // Millimetres of codes 1, 2, 3, ... in order.
    static constexpr double kMillimetres[] = {
        5, 5.5, 5.5, 5.5, 5.5, 6, 6, 6.5, 6.5, 6.5, 7, 7,
        7, 7.5, 7.5, 8, 8, 8.5, 8.5, 9, 9, 9.5, 9.5, 10,
        10, 10.5, 11, 11, 11.5, 12, 12, 13, 13, 13, 14, 14,
        14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20,
        20, 21, 22, 22, 23, 24, 24, 25, 26, 26, 27, 28,
        28, 30, 31, 32, 32, 34, 34, 35, 36, 38, 38, 40,
        40, 42, 44, 45, 46, 48, 48, 50, 52, 52, 55, 56,
        58, 60, 62, 62, 65, 66, 68, 70, 72, 75, 78, 80,
        82, 85, 86, 90, 92, 95, 98, 100, 102, 105, 110, 112,
        116, 120, 122, 125, 130, 135, 135, 140, 145, 150, 155, 160,
        165, 171, 175, 180, 185, 190, 195, 200, 210, 210, 220, 220,
        230, 240, 240, 250, 260, 270, 270, 280, 290, 300, 310, 320,
        330, 340, 350, 360, 370, 380, 390, 400, 410, 420, 440, 450,
        460, 480, 490, 500, 500, 550, 550, 550, 600, 600, 600, 650,
        650, 650, 700, 700, 750, 750, 800, 800, 800, 850, 850, 900,
        900, 950, 1000, 1000, 1050, 1050, 1100, 1150, 1150, 1200, 1250, 1300,
        1300, 1300, 1400, 1400, 1500, 1500, 1600, 1600, 1600, 1700, 1700, 1800,
        1800, 1900, 2000, 2000, 2100, 2100, 2200, 2300, 2300, 2400, 2500, 2500,
        2600, 2700, 2800, 2900, 2900, 3000, 3100, 3200, 3300, 3400, 3500, 3600,
        3700, 3800, 3900, 4000, 4100, 4300, 4400, 4500, 4700, 4800, 4900, 5100,
        5200, 5400, 5500, 5700, 5900, 6000, 6200, 6400, 6600, 6800, 7000, 7200,
        7400, 7600,
    };
    uint32_t code = 1;
    for (double mm : kMillimetres) {
        AddValue(code++, QString::number(mm), int32_t(roundHalfUp(mm)), mm, tenths(mm));
    }
    Sort();
}

QString TList_N90_FocalLength::DisplayValue(const TOEMCameraValue &Value) const
{
    return Value.AsDouble != 0 ? Value.AsString + QStringLiteral("mm") : Value.AsString;
}

void TList_N90_FocalLength::InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const
{
    Value = TOEMCameraValue();
    Value.OEMValue = OEMValue;
    if (OEMValue == 0 || OEMValue >= 256) {
        Value.AsString = QStringLiteral("--");
        return;
    }
    qint64 a = qint64(roundHalfEven(std::exp(OEMValue * 0.0289) * 4.9545));
    if (a > 300)
        a = (a + 9) / 10 * 10;
    else if (a > 125)
        a = (a + 4) / 5 * 5;
    Value.AsInteger = int32_t(a);
    Value.AsDouble = double(a);
    Value.AsString = QString::number(a);
    Value.EXIFString = Value.AsString;
}

// --- Exposure compensation ---------------------------------------------------

TList_N90_EV::TList_N90_EV()
{
    struct TRow {
        uint32_t Code;
        const char *Written;
    };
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
    const int steps = OEMValue < 128 ? int(OEMValue) : int(OEMValue) - 256;
    const double v = noNegativeZero(roundHalfEven((steps * -0.1668 - 0.0014) * 10) / 10);
    Value.AsDouble = v;
    Value.AsInteger = int32_t(roundHalfEven(v * 10));
    Value.AsString = QString::number(v, 'f', 1);
    if (Value.AsInteger > 0)
        Value.AsString.prepend(QLatin1Char('+'));
    Value.EXIFString = QStringLiteral("%1/10").arg(qint64(roundHalfEven(v * 10)));
}
