/*
 * Simulates a colour or black-and-white negative photographed with a raw camera on a light table,
 * and writes each frame as an uncompressed 16-bit CFA DNG. A scene colour passes through the
 * film's characteristic curves, which are loaded once from a CSV, to layer densities with dye
 * crosstalk. It then passes through the camera's mixing of those densities and the light table to
 * camera-linear raw, gets shot and read noise, and is quantised between the black and white
 * levels. ExactInverse undoes the same chain without the noise, and TrueBase gives the raw of bare
 * film base. The generator is seeded from the spec, so the same spec gives the same noise.
 */
#include "support/synthetic_roll.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace synthetic {

namespace {

// --- Fixed parameters of the simulation -----------------------------------
// Log10 exposure (lux-seconds) of a middle grey (0.18) at 0 EV.
constexpr double kMiddleGreyLogH = -1.2;
// Unwanted absorption of each dye in the other channels' density (rows:
// measured channel R, G, B; columns: the layer's own density above D-min).
constexpr double kCrosstalk[3][3] = {{0, 0.08, 0.03}, {0.06, 0, 0.08}, {0.04, 0.10, 0}};
// Nikon D750, XYZ (D65) to camera.
constexpr double kCamXyz[9] = {0.9020, -0.2890, -0.0715, -0.4535, 1.2436, 0.2348, -0.0934, 0.1919, 0.7086};
// Linear sRGB to XYZ (D65), row-major like kCamXyz, so their product in camFromSrgb maps sRGB
// straight to camera raw.
constexpr double kSrgbToXyz[9] = {0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522, 0.0721750,
                                  0.0193339, 0.1191920, 0.9503041};
// The light table as the camera sees it through clear film: the brightest
// raw channel of the film base sits at this part of the white level.
constexpr double kBaseLevel = 0.62;
// Raw sample levels: written values are clamped to [0, kWhite], and the span kWhite - kBlack
// (15871 DN) is what a camera-linear value of 1 becomes.
constexpr int kBlack = 512;
constexpr int kWhite = 16383;
// Shot noise of a 30,000-electron full well, read noise of 2.5 DN.
constexpr double kFullWell = 30000;
// Divided by kWhite - kBlack to become camera-linear before it joins the shot-noise variance.
constexpr double kReadNoiseDN = 2.5;
// Black-and-white film: the published green curve as its one layer, a grey base.
// --------------------------------------------------------------------------

struct TCurve {
    // Parallel arrays. LogH must ascend for upper_bound, and loadCurves keeps Density strictly
    // increasing, so both directions interpolate.
    std::vector<double> LogH, Density;
    // Piecewise-linear density at log exposure H, clamped to the end points outside the table.
    double operator()(double H) const
    {
        if (H <= LogH.front())
            return Density.front();
        if (H >= LogH.back())
            return Density.back();
        // Here H lies strictly inside the table, so i is between 1 and size-1; e.g. LogH {-2, -1}
        // and Density {0.2, 0.8} at H = -1.5 give t = 0.5 and density 0.5.
        const size_t i = size_t(std::upper_bound(LogH.begin(), LogH.end(), H) - LogH.begin());
        const double t = (H - LogH[i - 1]) / (LogH[i] - LogH[i - 1]);
        return Density[i - 1] + t * (Density[i] - Density[i - 1]);
    }
    // Log exposure for density D: clamped at the ends, otherwise found by a linear search for the
    // first point not below D and interpolated back; a zero span falls back to the lower point.
    double Inverse(double D) const
    {
        if (D <= Density.front())
            return LogH.front();
        if (D >= Density.back())
            return LogH.back();
        size_t i = 1;
        while (i < Density.size() && Density[i] < D)
            ++i;
        const double span = Density[i] - Density[i - 1];
        const double t = span > 0 ? (D - Density[i - 1]) / span : 0;
        return LogH[i - 1] + t * (LogH[i] - LogH[i - 1]);
    }
    // D-min, the density of unexposed film; the first point is the lowest because Density
    // increases.
    double Min() const { return Density.front(); }
};

std::array<TCurve, 3> loadCurves()
{
    QFile file(QStringLiteral(HALVEX_TEST_SOURCE_DIR "/data/negatives/kodak_gold200_density.csv"));
    // A throw here leaves the function-local static in curves() uninitialised, so the next call
    // reads the file again.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("film data missing");
    std::array<TCurve, 3> curves;
    QTextStream in(&file);
    // Two heading lines are skipped; each later line holds three LogH,Density column pairs, one
    // for each curve 0, 1 and 2.
    in.readLine();
    in.readLine();
    while (!in.atEnd()) {
        const QStringList cells = in.readLine().split(QLatin1Char(','));
        // The size test guards short lines, and an empty LogH cell skips only that curve, so the
        // curves may have different lengths.
        for (int c = 0; c < 3 && cells.size() >= 2 * c + 2; ++c) {
            if (cells[2 * c].isEmpty())
                continue;
            TCurve &curve = curves[size_t(c)];
            curve.LogH.push_back(cells[2 * c].toDouble());
            // Monotone: the running maximum removes digitising wobble.
            const double d = cells[2 * c + 1].toDouble();
            // E.g. densities 0.30 then 0.29 are stored as 0.30 then 0.3001.
            curve.Density.push_back(curve.Density.empty() ? d : std::max(d, curve.Density.back() + 1e-4));
        }
    }
    return curves;
}

const std::array<TCurve, 3> &curves()
{
    // Loaded on first use; the language makes this static initialisation thread-safe.
    static const std::array<TCurve, 3> loaded = loadCurves();
    return loaded;
}

const std::array<TCurve, 3> &bwCurves()
{
    // All three layers share curve 1, so a neutral exposure gives equal densities and a grey base.
    static const std::array<TCurve, 3> bw = {curves()[1], curves()[1], curves()[1]};
    return bw;
}

// sRGB (linear) to the camera's raw RGB, unnormalised: what the sensor
// records of light of that colour.
std::array<double, 9> camFromSrgb()
{
    // Row-major product: m[r][c] is the sum over k of kCamXyz[r][k] times kSrgbToXyz[k][c].
    std::array<double, 9> m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                m[size_t(r * 3 + c)] += kCamXyz[r * 3 + k] * kSrgbToXyz[k * 3 + c];
    return m;
}

// The raw of white light: the camera's own neutral.
TRgb cameraNeutral()
{
    const std::array<double, 9> m = camFromSrgb();
    // Row sums are the raw of sRGB (1, 1, 1); they scale each channel of the light table and give
    // the AsShotNeutral in the DNG.
    return {m[0] + m[1] + m[2], m[3] + m[4] + m[5], m[6] + m[7] + m[8]};
}

// How much of each dye's density a camera channel sees: the camera's
// spectral overlap with the dyes, its matrix with rows normalised to one
// (a neutral density stays neutral). The matrix LibRaw gives undoes it on
// linear light, as a raw developer would; here it acts on density.
std::array<double, 9> dyeMixing()
{
    // Dividing each row by its sum makes every row add up to one, so density (d, d, d) maps to (d,
    // d, d).
    std::array<double, 9> m = camFromSrgb();
    const TRgb n = cameraNeutral();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[size_t(r * 3 + c)] /= n[size_t(r)];
    return m;
}

// Adjugate over determinant for a row-major 3×3 matrix.
std::array<double, 9> inverse3(const std::array<double, 9> &m)
{
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
            (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
            (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
}

TRgb multiply(const std::array<double, 9> &m, const TRgb &v)
{
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// Inverse sRGB transfer from an 8-bit code to linear light, e.g. 255 gives 1 and 10 gives about
// 0.003.
double srgbToLinear(double v)
{
    v /= 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// ColorChecker Classic, published 8-bit sRGB, row by row.
constexpr int kChart[24][3] = {
    {115, 82, 68},   {194, 150, 130}, {98, 122, 157},  {87, 108, 67},   {133, 128, 177}, {103, 189, 170},
    {214, 126, 44},  {80, 91, 166},   {193, 90, 99},   {94, 60, 108},   {157, 188, 64},  {224, 163, 46},
    {56, 61, 150},   {70, 148, 73},   {175, 54, 60},   {231, 199, 31},  {187, 86, 149},  {8, 133, 161},
    {243, 243, 242}, {200, 200, 200}, {160, 160, 160}, {122, 122, 121}, {85, 85, 85},    {52, 52, 52}};

// Film densities of a scene colour; with crosstalk.
TRgb filmDensity(const TRgb &Scene, double EV, bool BlackAndWhite)
{
    const auto &c = BlackAndWhite ? bwCurves() : curves();
    TRgb own;
    // Rec. 709 luminance; black-and-white film exposes every layer to this one value.
    const double y = 0.2126 * Scene[0] + 0.7152 * Scene[1] + 0.0722 * Scene[2];
    for (int k = 0; k < 3; ++k) {
        // Exposure relative to middle grey, floored at 1e-5 so log10 stays finite; e.g. Scene 0.18
        // at EV 0 gives light 1 and log exposure -1.2, and EV +1 adds log10 2, about 0.301.
        const double light = std::max(BlackAndWhite ? y : Scene[size_t(k)], 1e-5) * std::pow(2.0, EV) / 0.18;
        own[size_t(k)] = c[size_t(k)](kMiddleGreyLogH + std::log10(light));
    }
    if (BlackAndWhite)
        return own; // silver is neutral: no dye crosstalk
    TRgb d = own;
    // Channel r gains kCrosstalk[r][k] times layer k's density above its D-min, so unexposed film
    // keeps exactly its D-min.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            d[size_t(r)] += kCrosstalk[r][k] * (own[size_t(k)] - c[size_t(k)].Min());
    return d;
}

// The densities the camera sees, before the light table's colour.
TRgb cameraDensity(const TRgb &Density)
{
    return multiply(dyeMixing(), Density);
}

// Scale of the light table: the film base's brightest raw channel at kBaseLevel.
double lightLevel(bool BlackAndWhite)
{
    const auto &c = BlackAndWhite ? bwCurves() : curves();
    const TRgb d = cameraDensity({c[0].Min(), c[1].Min(), c[2].Min()});
    const TRgb n = cameraNeutral();
    double brightest = 0;
    for (int k = 0; k < 3; ++k)
        brightest = std::max(brightest, n[size_t(k)] * std::pow(10.0, -d[size_t(k)]));
    return kBaseLevel / brightest;
}

// Camera-linear raw (1 = white level) of film of these densities on the light table.
TRgb cameraOf(const TRgb &Density, bool BlackAndWhite)
{
    // Raw is scale times neutral times 10^-density in each channel; zero density, as in a sprocket
    // hole, gives the bare light, brighter than the base wherever D-min is positive.
    const TRgb d = cameraDensity(Density);
    const TRgb n = cameraNeutral();
    TRgb raw;
    for (int k = 0; k < 3; ++k)
        raw[size_t(k)] = lightLevel(BlackAndWhite) * n[size_t(k)] * std::pow(10.0, -d[size_t(k)]);
    return raw;
}

// TIFFSetField takes counted array tags as a count followed by a pointer.
template <typename T>
void setArray(TIFF *t, uint32_t Tag, uint16_t Count, const T *Values)
{
    TIFFSetField(t, Tag, Count, Values);
}

// Writes the whole image as one uncompressed strip of 16-bit CFA samples, with black and white
// levels, ColorMatrix1 and AsShotNeutral taken from the constants the simulation used, so a raw
// developer maps the raw back with the same colour.
void writeDng(const QString &Path, const std::vector<uint16_t> &Cfa, int Width, int Height)
{
    TIFF *t = TIFFOpen(QFile::encodeName(Path).constData(), "w");
    if (!t)
        throw std::runtime_error("cannot write DNG");
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(Width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(Height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(32803)); // CFA
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(Height));
    TIFFSetField(t, TIFFTAG_MAKE, "Halvex");
    TIFFSetField(t, TIFFTAG_MODEL, "Synthetic Light Table");
    // A 2×2 repeat of red, green over green, blue, matching the channel WriteRoll picks from the
    // parity of x and y.
    const uint16_t dims[2] = {2, 2};
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, dims);
    const uint8_t pattern[4] = {0, 1, 1, 2}; // RGGB
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
    const uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_DNGBACKWARDVERSION, version);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Halvex Synthetic Light Table");
    const float black[1] = {float(kBlack)};
    setArray(t, TIFFTAG_BLACKLEVEL, 1, black);
    const uint32_t white[1] = {uint32_t(kWhite)};
    setArray(t, TIFFTAG_WHITELEVEL, 1, white);
    float matrix[9];
    for (int i = 0; i < 9; ++i)
        matrix[i] = float(kCamXyz[i]);
    setArray(t, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21)); // D65
    const TRgb neutral = cameraNeutral();
    // The camera neutral divided by its green, e.g. (1.8, 2.0, 1.6) gives 0.9, 1, 0.8.
    const float asShot[3] = {float(neutral[0] / neutral[1]), 1.0f, float(neutral[2] / neutral[1])};
    setArray(t, TIFFTAG_ASSHOTNEUTRAL, 3, asShot);
    // Rows are written in order from the row-major buffer, each starting at y times Width; on
    // failure the handle is closed before the throw.
    for (int y = 0; y < Height; ++y)
        if (TIFFWriteScanline(t, const_cast<uint16_t *>(&Cfa[size_t(y) * Width]), uint32_t(y), 0) < 0) {
            TIFFClose(t);
            throw std::runtime_error("cannot write DNG");
        }
    TIFFClose(t);
}

} // namespace

TRollSpec StandardColourRoll()
{
    TRollSpec spec;
    // Four chart frames from -1 EV to +1.5 EV and two photograph frames at 0 and +1 EV; other
    // fields keep the TRollSpec defaults.
    spec.Frames = {{TScene::Chart, -1}, {TScene::Chart, 0}, {TScene::Chart, 1}, {TScene::Chart, 1.5},
                   {TScene::Photograph, 0}, {TScene::Photograph, 1}};
    return spec;
}

TPictureArea PictureArea(const TRollSpec &Spec)
{
    if (!Spec.Rebate)
        return {0, 0, Spec.Width, Spec.Height};
    // With a rebate, 5% is cut from each side and 9% from top and bottom, e.g. 400×300 gives x in
    // [20, 380) and y in [27, 273).
    return {int(Spec.Width * 0.05), int(Spec.Height * 0.09), int(Spec.Width * 0.95), int(Spec.Height * 0.91)};
}

TRgb SceneAt(TScene Scene, double U, double V)
{
    if (Scene == TScene::Chart) {
        // 6 x 4 patches on a dark grey surround.
        const double pu = U * 6, pv = V * 4;
        // min keeps U or V of exactly 1 in the last patch.
        const int col = std::min(5, int(pu)), row = std::min(3, int(pv));
        // The outer 8% of each patch edge is surround, e.g. U = 0.5 gives pu = 3, column 3 and fu
        // = 0, which is surround.
        const double fu = pu - col, fv = pv - row;
        if (fu < 0.08 || fu > 0.92 || fv < 0.08 || fv > 0.92)
            return {0.03, 0.03, 0.03};
        // Patches are read row-major, six to a row, and linearised from 8-bit.
        const int *p = kChart[row * 6 + col];
        return {srgbToLinear(p[0]), srgbToLinear(p[1]), srgbToLinear(p[2])};
    }
    // A landscape-like scene: sky gradient, a sun-lit wall, foliage, a red
    // door and a shaded path, with smooth shading.
    if (V < 0.38) {
        // The sky brightens its red and green downwards: (0.25, 0.42, 0.80) at V = 0, nearly
        // (0.60, 0.70, 0.75) just above V = 0.38.
        const double t = V / 0.38;
        return {0.25 + 0.35 * t, 0.42 + 0.28 * t, 0.80 - 0.05 * t};
    }
    // Wall from U 0.55 to 0.9 down to V 0.75, with the door cut into it at U 0.66 to 0.76 below V
    // 0.5, its red darkening downwards.
    if (U > 0.55 && U < 0.9 && V < 0.75) {
        if (U > 0.66 && U < 0.76 && V > 0.5)
            return {0.45 - 0.2 * (V - 0.5), 0.05, 0.04};
        const double shade = 0.75 + 0.25 * U;
        return {0.62 * shade, 0.55 * shade, 0.42 * shade};
    }
    if (V < 0.8) {
        // A product of sines gives t in [0, 1] for foliage texture.
        const double t = 0.5 + 0.5 * std::sin(U * 37) * std::cos(V * 23);
        return {0.04 + 0.04 * t, 0.10 + 0.12 * t, 0.03 + 0.02 * t};
    }
    const double t = (V - 0.8) / 0.2;
    return {0.12 + 0.1 * t, 0.10 + 0.08 * t, 0.08 + 0.05 * t};
}

std::vector<TScorePoint> ScorePoints(TScene Scene)
{
    std::vector<TScorePoint> points;
    // Chart: one point at each patch centre, with 0.04 as the third value.
    if (Scene == TScene::Chart) {
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 6; ++col)
                points.push_back({(col + 0.5) / 6, (row + 0.5) / 4, 0.04});
    } else {
        // Away from the edges between the scene's parts.
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 12; ++col) {
                // A 12×10 grid of cell centres is kept, with 0.01 as the third value, only where
                // the scene at two diagonal neighbours differs by less than 0.05 summed over the
                // channels.
                const double u = (col + 0.5) / 12, v = (row + 0.5) / 10;
                const double du = 0.012, dv = 0.015;
                const TRgb a = SceneAt(TScene::Photograph, u - du, v - dv), b = SceneAt(TScene::Photograph, u + du, v + dv);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 0.05)
                    points.push_back({u, v, 0.01});
            }
    }
    return points;
}

TRgb TrueBase(bool BlackAndWhite)
{
    const auto &c = BlackAndWhite ? bwCurves() : curves();
    // Noise-free raw of unexposed film on the light table, at D-min in every layer.
    return cameraOf({c[0].Min(), c[1].Min(), c[2].Min()}, BlackAndWhite);
}

TRgb ExactInverse(const TRgb &CameraLinear, double ExposureEV, bool BlackAndWhite)
{
    const auto &c = BlackAndWhite ? bwCurves() : curves();
    const TRgb n = cameraNeutral();
    TRgb seen;
    for (int k = 0; k < 3; ++k)
        seen[size_t(k)] = -std::log10(std::max(CameraLinear[size_t(k)] / (lightLevel(BlackAndWhite) * n[size_t(k)]), 1e-6));
    // Undoes the density mixing of cameraDensity.
    TRgb d = multiply(inverse3(dyeMixing()), seen);
    if (!BlackAndWhite) {
        // Undo the crosstalk: d - min = (I + X)(own - min).
        std::array<double, 9> m{};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                m[size_t(r * 3 + k)] = (r == k ? 1.0 : 0.0) + kCrosstalk[r][k];
        const TRgb above = multiply(inverse3(m), {d[0] - c[0].Min(), d[1] - c[1].Min(), d[2] - c[2].Min()});
        for (int k = 0; k < 3; ++k)
            d[size_t(k)] = above[size_t(k)] + c[size_t(k)].Min();
    }
    TRgb scene;
    for (int k = 0; k < 3; ++k)
        scene[size_t(k)] = 0.18 * std::pow(10.0, c[size_t(k)].Inverse(d[size_t(k)]) - kMiddleGreyLogH) / std::pow(2.0, ExposureEV);
    if (BlackAndWhite) {
        // All black-and-white layers record luminance, so the three estimates are averaged into
        // one grey.
        const double y = (scene[0] + scene[1] + scene[2]) / 3;
        scene = {y, y, y};
    }
    return scene;
}

TWrittenRoll WriteRoll(const TRollSpec &Spec, const QString &Folder)
{
    QDir().mkpath(Folder);
    TWrittenRoll roll{{}, Spec};
    // Pixels draw from the seeded generator in a fixed order, so equal specs give identical noise.
    std::mt19937 random(Spec.Seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const TPictureArea area = PictureArea(Spec);
    const auto &c = Spec.BlackAndWhite ? bwCurves() : curves();
    const TRgb baseDensity{c[0].Min(), c[1].Min(), c[2].Min()};
    for (size_t f = 0; f < Spec.Frames.size(); ++f) {
        const TRollFrame &frame = Spec.Frames[f];
        std::vector<uint16_t> cfa(size_t(Spec.Width) * Spec.Height);
        for (int y = 0; y < Spec.Height; ++y)
            for (int x = 0; x < Spec.Width; ++x) {
                TRgb raw;
                const bool picture = x >= area.X0 && x < area.X1 && y >= area.Y0 && y < area.Y1;
                if (picture) {
                    // Pixel centres map across the picture area, e.g. x = X0 with a width of 360
                    // gives u of about 0.0014.
                    const double u = (x - area.X0 + 0.5) / double(area.X1 - area.X0);
                    const double v = (y - area.Y0 + 0.5) / double(area.Y1 - area.Y0);
                    raw = cameraOf(filmDensity(SceneAt(frame.Scene, u, v), frame.ExposureEV, Spec.BlackAndWhite),
                                   Spec.BlackAndWhite);
                } else {
                    // Sprocket holes in the rebate let the bare light through.
                    const bool rebate = y < area.Y0 || y >= area.Y1;
                    // Holes lie only in the top and bottom rebate, every Width/8 pixels, open in
                    // the middle half of each pitch and within Y0/4 of the rebate's middle row,
                    // with the bottom rebate mirrored; e.g. Width 400 and Y0 27 give x mod 50 from
                    // 13 to 36 and y from 8 to 18. Side borders get base density.
                    const int pitch = Spec.Width / 8;
                    const bool hole = rebate && (x % pitch) > pitch / 4 && (x % pitch) < pitch * 3 / 4 &&
                                      std::abs((y < area.Y0 ? y : Spec.Height - 1 - y) - area.Y0 / 2) < area.Y0 / 4;
                    raw = hole ? cameraOf({0, 0, 0}, Spec.BlackAndWhite) : cameraOf(baseDensity, Spec.BlackAndWhite);
                }
                // RGGB site: even rows alternate red and green, odd rows green and blue.
                const int channel = (y % 2) == 0 ? ((x % 2) == 0 ? 0 : 1) : ((x % 2) == 0 ? 1 : 2);
                const double signal = std::max(0.0, raw[size_t(channel)]);
                // Standard deviation in camera-linear units from shot-noise variance plus read
                // noise squared; e.g. a signal of 0.62 gives about 0.0045.
                const double sigma = std::sqrt(signal / kFullWell + std::pow(kReadNoiseDN / (kWhite - kBlack), 2));
                // Scaled to DN above black, rounded and clamped; e.g. 0.62 without noise gives 512
                // + 0.62 × 15871, about 10352.
                const double value = kBlack + (signal + sigma * gauss(random)) * (kWhite - kBlack);
                cfa[size_t(y) * Spec.Width + x] = uint16_t(std::clamp(std::lround(value), 0L, long(kWhite)));
            }
        // Frames are named frame_01.dng, frame_02.dng and onward, numbered from 1 with two
        // zero-padded digits.
        const QString path = QDir(Folder).filePath(QStringLiteral("frame_%1.dng").arg(f + 1, 2, 10, QLatin1Char('0')));
        writeDng(path, cfa, Spec.Width, Spec.Height);
        roll.Dngs << path;
    }
    return roll;
}

} // namespace synthetic
