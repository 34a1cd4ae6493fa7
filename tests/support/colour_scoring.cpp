/*
 * Scores converter output against reference colours. toLab maps linear sRGB to CIELAB with the D65
 * white, and DeltaE2000 compares two linear colours there. fit alternates for twelve rounds
 * between per-frame monotone tone curves on log luminance (fitCurve, isotonic) and channel gains
 * shared by the frames given. Score calls fit once per frame alone and once for all frames
 * together, and weights each frame's mean by its number of points. ReadPositive loads TIFF
 * scanlines into linear doubles.
 */
#include "support/colour_scoring.h"

#include <QFile>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace scoring {

namespace {

constexpr double kPi = 3.14159265358979323846;

TRgb toLab(const TRgb &Linear)
{
    // Negative inputs are clamped to zero so that the cube root in f never sees a negative ratio.
    const double r = std::max(Linear[0], 0.0), g = std::max(Linear[1], 0.0), b = std::max(Linear[2], 0.0);
    // X and Z are divided by the D65 white's X and Z; its Y is already 1.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    // Above (6/29)^3 = 216/24389 f is the cube root; below it is the linear segment, which keeps a
    // finite slope near black.
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double luminance(const TRgb &v)
{
    return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
}

// Pool adjacent violators: the non-decreasing fit of Y over X's order.
std::vector<double> isotonic(const std::vector<double> &X, const std::vector<double> &Y)
{
    // Blocks are pooled in X order; ties in X may come out of std::sort in any order.
    std::vector<size_t> order(X.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return X[a] < X[b]; });
    std::vector<double> value, weight;
    std::vector<size_t> count;
    for (size_t i : order) {
        value.push_back(Y[i]);
        weight.push_back(1);
        count.push_back(1);
        // Merges the last two blocks into their weighted mean while they decrease. For Y = 3, 1, 2
        // in X order: 3 and 1 merge to 2 with weight 2, then 2 is not above 2, so the fit is 2, 2,
        // 2.
        while (value.size() > 1 && value[value.size() - 2] > value.back()) {
            const double w = weight[weight.size() - 2] + weight.back();
            const double v = (value[value.size() - 2] * weight[weight.size() - 2] + value.back() * weight.back()) / w;
            const size_t n = count[count.size() - 2] + count.back();
            value.pop_back();
            weight.pop_back();
            count.pop_back();
            value.back() = v;
            weight.back() = w;
            count.back() = n;
        }
    }
    std::vector<double> fitted(X.size());
    size_t k = 0;
    // Each block's value is written back to every original index it pooled, through order.
    for (size_t block = 0; block < value.size(); ++block)
        for (size_t j = 0; j < count[block]; ++j)
            fitted[order[k++]] = value[block];
    return fitted;
}

// Applies gains, fits the tone curve, returns the fitted output.
std::vector<TRgb> fitCurve(const TFrameSamples &Frame, const TRgb &Gains)
{
    std::vector<TRgb> gained;
    std::vector<double> x, y;
    for (size_t i = 0; i < Frame.Output.size(); ++i) {
        TRgb a;
        for (int c = 0; c < 3; ++c)
            a[size_t(c)] = std::max(Frame.Output[i][size_t(c)] * Gains[size_t(c)], 1e-6);
        gained.push_back(a);
        x.push_back(std::log10(std::max(luminance(a), 1e-6)));
        y.push_back(std::log10(std::max(luminance(Frame.Reference[i]), 1e-6)));
    }
    const std::vector<double> fitted = isotonic(x, y);
    for (size_t i = 0; i < gained.size(); ++i) {
        // Multiplying all three channels by one factor moves the luminance to the fitted value and
        // keeps the channel ratios. For example, x = -1 fitted to -0.8 gives a scale of 10^0.2,
        // about 1.585.
        const double scale = std::pow(10.0, fitted[i] - x[i]);
        for (double &v : gained[i])
            v *= scale;
    }
    return gained;
}

struct TFit {
    std::vector<std::vector<TRgb>> Fitted;
};

// Gains shared by the frames given; curves per frame.
TFit fit(const std::vector<const TFrameSamples *> &Frames)
{
    TRgb gains{1, 1, 1};
    std::vector<std::vector<TRgb>> fitted;
    // The number of rounds is fixed; there is no convergence test.
    for (int round = 0; round < 12; ++round) {
        fitted.clear();
        // Sums, not logs: a channel the converter left at zero must not
        // pull its gain without bound.
        TRgb refSum{0, 0, 0}, outSum{0, 0, 0};
        for (const TFrameSamples *f : Frames) {
            fitted.push_back(fitCurve(*f, gains));
            for (size_t i = 0; i < f->Output.size(); ++i)
                for (int c = 0; c < 3; ++c) {
                    refSum[size_t(c)] += f->Reference[i][size_t(c)];
                    outSum[size_t(c)] += fitted.back()[i][size_t(c)];
                }
        }
        for (int c = 0; c < 3; ++c)
            gains[size_t(c)] *= refSum[size_t(c)] / std::max(outSum[size_t(c)], 1e-9);
        // Gains are normalised to green = 1, because a common factor only shifts x uniformly,
        // which the tone curve absorbs.
        const double g = gains[1];
        for (double &v : gains)
            v /= g;
    }
    // Curves are refitted once more, because the last round's fitted values used the gains from
    // before its update.
    fitted.clear();
    for (const TFrameSamples *f : Frames)
        fitted.push_back(fitCurve(*f, gains));
    return {fitted};
}

double meanDeltaE(const TFrameSamples &Frame, const std::vector<TRgb> &Fitted)
{
    double sum = 0;
    for (size_t i = 0; i < Fitted.size(); ++i)
        sum += DeltaE2000(Fitted[i], Frame.Reference[i]);
    // A frame with no points scores 0.
    return Fitted.empty() ? 0 : sum / double(Fitted.size());
}

double srgbDecode(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

} // namespace

double DeltaE2000(const TRgb &LinearA, const TRgb &LinearB)
{
    const TRgb a = toLab(LinearA), b = toLab(LinearB);
    const double c1 = std::hypot(a[1], a[2]), c2 = std::hypot(b[1], b[2]);
    const double cm = (c1 + c2) / 2;
    // G rescales a* by chroma so that near-neutral colours get their a* stretched, as CIEDE2000
    // requires.
    const double g = 0.5 * (1 - std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + std::pow(25.0, 7))));
    const double a1 = (1 + g) * a[1], a2 = (1 + g) * b[1];
    const double cp1 = std::hypot(a1, a[2]), cp2 = std::hypot(a2, b[2]);
    auto hue = [](double x, double y) {
        if (x == 0 && y == 0)
            return 0.0;
        double h = std::atan2(y, x) * 180 / kPi;
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(a1, a[2]), h2 = hue(a2, b[2]);
    const double dL = b[0] - a[0], dC = cp2 - cp1;
    double dh = 0;
    // When either chroma is zero the hue is undefined, so the hue difference is taken as 0.
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(dh / 2 * kPi / 180);
    const double lm = (a[0] + b[0]) / 2, cpm = (cp1 + cp2) / 2;
    // With a zero chroma the mean hue is the plain sum, as in CIEDE2000.
    double hm = h1 + h2;
    if (cp1 * cp2 != 0) {
        // Hues more than 180 degrees apart are averaged the short way round the circle.
        if (std::abs(h1 - h2) <= 180)
            hm = (h1 + h2) / 2;
        else
            hm = (h1 + h2 < 360) ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos((hm - 30) * kPi / 180) + 0.24 * std::cos(2 * hm * kPi / 180) +
                     0.32 * std::cos((3 * hm + 6) * kPi / 180) - 0.20 * std::cos((4 * hm - 63) * kPi / 180);
    const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
    const double rc = 2 * std::sqrt(std::pow(cpm, 7) / (std::pow(cpm, 7) + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(lm - 50, 2) / std::sqrt(20 + std::pow(lm - 50, 2));
    const double sc = 1 + 0.045 * cpm, sh = 1 + 0.015 * cpm * t;
    // The rotation term couples chroma and hue differences in the blue region around 275 degrees.
    const double rt = -std::sin(2 * dTheta * kPi / 180) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

TScores Score(const std::vector<TFrameSamples> &Frames)
{
    TScores scores;
    for (const TFrameSamples &f : Frames) {
        const TFit one = fit({&f});
        scores.PerFrame.push_back(meanDeltaE(f, one.Fitted.front()));
    }
    std::vector<const TFrameSamples *> all;
    for (const TFrameSamples &f : Frames)
        all.push_back(&f);
    const TFit roll = fit(all);
    double sum = 0, n = 0;
    for (size_t i = 0; i < Frames.size(); ++i) {
        // Frames are weighted by point count, so Roll and PerFrameMean are means over all points,
        // not over frames.
        sum += meanDeltaE(Frames[i], roll.Fitted[i]) * double(Frames[i].Output.size());
        n += double(Frames[i].Output.size());
    }
    scores.Roll = n > 0 ? sum / n : 0;
    double perFrame = 0;
    for (size_t i = 0; i < Frames.size(); ++i)
        perFrame += scores.PerFrame[i] * double(Frames[i].Output.size());
    scores.PerFrameMean = n > 0 ? perFrame / n : 0;
    return scores;
}

TRgb TPositive::At(int X, int Y) const
{
    // Coordinates are clamped, so sample squares that overhang the image repeat its edge pixels.
    X = std::clamp(X, 0, Width - 1);
    Y = std::clamp(Y, 0, Height - 1);
    // Samples are stored row-major with channels interleaved.
    const double *p = &Linear[(size_t(Y) * Width + X) * Channels];
    return Channels == 1 ? TRgb{p[0], p[0], p[0]} : TRgb{p[0], p[1], p[2]};
}

TPositive ReadPositive(const QString &Path, bool LinearEncoding)
{
    // Throws when libtiff cannot open the file.
    TIFF *t = TIFFOpen(QFile::encodeName(Path).constData(), "r");
    if (!t)
        throw std::runtime_error("cannot read positive");
    TPositive positive;
    uint32_t w = 0, h = 0;
    uint16_t channels = 0, bits = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    // The defaulted getters return the TIFF defaults when a tag is absent.
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &channels);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    positive.Width = int(w);
    positive.Height = int(h);
    positive.Channels = channels;
    positive.Linear.resize(size_t(w) * h * channels);
    std::vector<uint16_t> row(size_t(w) * channels);
    for (uint32_t y = 0; y < h; ++y) {
        TIFFReadScanline(t, row.data(), y);
        for (size_t i = 0; i < row.size(); ++i) {
            // Each sample is read as 16 bits and scaled by 65535 to 0..1.
            const double v = row[i] / 65535.0;
            // LinearEncoding skips the sRGB decode for files already holding linear values.
            positive.Linear[size_t(y) * w * channels + i] = LinearEncoding ? v : srgbDecode(v);
        }
    }
    TIFFClose(t);
    return positive;
}

} // namespace scoring
