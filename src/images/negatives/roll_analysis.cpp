/*
 * Measures a roll of film scans and derives one film base, one channel balance and per-frame
 * exposure shifts. SampleFrame runs once per decoded frame. It keeps a strided sample of log
 * camera values from the inner picture, the film base found in the outer band, and the means of
 * the user's picked areas that lie on that frame. AnalyseRoll pools all samples to find the base:
 * the picked area, the median of the rebates, or the brightest picture values. From that base it
 * fits red and blue densities against green and then sets each frame's density shift and flags.
 * The AreaMeans must have been taken with the same choices, because AnalyseRoll reads them by
 * their position in PickedAreas.
 */
#include "images/negatives/roll_analysis.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace halvex::negatives {

namespace {

constexpr double kWhite = 65535.0;
// Light through sprocket holes or past the holder clips; film never does.
constexpr double kClipped = 0.95 * kWhite;
// The outer band where the rebate and the gaps between frames lie, and the
// inner part that is surely picture, as parts of each side.
constexpr double kBand = 0.10;
// Rough upper bound on the picture pixels sampled per frame; SampleFrame's stride is derived from
// it.
constexpr size_t kMaxSamples = 40000;

// Gives 0 at the white level and negative values below it; values under 1 are raised to 1, so 0
// gives about −4.82.
float safeLog(double Value)
{
    return float(std::log10(std::max(Value, 1.0) / kWhite));
}

// Takes the vector by value because nth_element reorders it. The rank is rounded: P = 0.5 over 4
// values picks index 2. An empty input gives 0.
double percentile(std::vector<double> Values, double P)
{
    if (Values.empty())
        return 0;
    const size_t k = std::min(Values.size() - 1, size_t(P * double(Values.size() - 1) + 0.5));
    std::nth_element(Values.begin(), Values.begin() + long(k), Values.end());
    return Values[k];
}

double median(std::vector<double> Values)
{
    return percentile(std::move(Values), 0.5);
}

// The film base in the outer band: the brightest level many unclipped
// pixels share (the rebate is large and even; image shadows near it are not).
std::optional<TRgb> rebateBase(const TCameraImage &Image)
{
    // The band is at least one pixel wide. Only every second pixel in each direction is read.
    const int bx = std::max(1, int(Image.Width * kBand)), by = std::max(1, int(Image.Height * kBand));
    std::map<int, int> histogram; // log10 green in 0.01 steps
    std::vector<const uint16_t *> band;
    for (int y = 0; y < Image.Height; y += 2)
        for (int x = 0; x < Image.Width; x += 2) {
            if (x >= bx && x < Image.Width - bx && y >= by && y < Image.Height - by)
                continue;
            const uint16_t *p = Image.Pixel(x, y);
            // Pixels with any channel at 95% of white or above are dropped, and so are pixels with
            // zero green.
            if (std::max({p[0], p[1], p[2]}) >= kClipped || p[1] == 0)
                continue;
            band.push_back(p);
            // Bins are floor(100·log10(g / white)); green 32768 gives −30.1, which falls in bin
            // −31.
            ++histogram[int(std::floor(safeLog(p[1]) * 100))];
        }
    // Fewer than 100 usable band pixels (a tight crop) gives no rebate base for this frame.
    if (band.size() < 100)
        return std::nullopt;
    // A bin counts as the rebate when it and its two neighbours hold at least 5% of the band
    // pixels.
    const int strong = int(band.size() / 20);
    // Smoothed over three bins, so noise does not split the rebate's peak.
    int found = INT32_MIN;
    // Walks from the brightest bin downwards, so the first strong level wins over darker image
    // content.
    for (auto it = histogram.rbegin(); it != histogram.rend(); ++it) {
        const int k = it->first;
        const int around = it->second + (histogram.count(k - 1) ? histogram[k - 1] : 0) +
                           (histogram.count(k + 1) ? histogram[k + 1] : 0);
        if (around >= strong) {
            found = k;
            // Walk on to the peak itself.
            while (histogram.count(found - 1) && histogram[found - 1] > histogram[found])
                --found;
            break;
        }
    }
    if (found == INT32_MIN)
        return std::nullopt;
    // Averages the raw camera values of band pixels within 0.015 log10 of the bin's centre, about
    // three bins wide. The result is in camera units; SampleFrame normalises it.
    const double centre = (found + 0.5) / 100.0;
    TRgb sum{0, 0, 0};
    int n = 0;
    for (const uint16_t *p : band)
        if (std::abs(safeLog(p[1]) - centre) <= 0.015) {
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++n;
        }
    if (n == 0)
        return std::nullopt;
    for (double &v : sum)
        v /= n;
    return sum;
}

TRgb areaMean(const TCameraImage &Image, int Scale, const QRect &Area)
{
    // The area is given in full-size pixels and divided by Scale into Image's pixels, keeping at
    // least one pixel each way. For example, 100,200 50x30 at Scale 2 becomes 50,100 25x15.
    const QRect rect(Area.x() / Scale, Area.y() / Scale, std::max(1, Area.width() / Scale),
                     std::max(1, Area.height() / Scale));
    if (!QRect(0, 0, Image.Width, Image.Height).contains(rect))
        throw ENegativeDecode(QStringLiteral("The picked area %1,%2,%3,%4 lies outside the frame.")
                                  .arg(Area.x())
                                  .arg(Area.y())
                                  .arg(Area.width())
                                  .arg(Area.height()));
    TRgb sum{0, 0, 0};
    // QRect's right and bottom are inclusive, so these loops cover exactly width × height pixels.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += Image.Pixel(x, y)[c];
    const double n = double(rect.width()) * rect.height();
    for (double &v : sum)
        v = std::max(v / n, 1.0) / kWhite;
    return sum;
}

TRgb densityOf(const TRgb &Linear, const TRgb &Base)
{
    TRgb d;
    for (int c = 0; c < 3; ++c)
        d[c] = std::log10(Base[c] / std::max(Linear[c], 1e-6));
    return d;
}

} // namespace

// The base area, when picked, always sits at index 0; AnalyseRoll and the AreaMeans rely on that
// order.
std::vector<TFrameArea> TRollChoices::PickedAreas() const
{
    std::vector<TFrameArea> areas;
    if (BaseArea)
        areas.push_back(*BaseArea);
    areas.insert(areas.end(), NeutralAreas.begin(), NeutralAreas.end());
    return areas;
}

TFrameSample SampleFrame(const TCameraImage &Image, int Scale, int FrameIndex, const TRollChoices &Choices)
{
    TFrameSample sample;
    const int bx = int(Image.Width * kBand), by = int(Image.Height * kBand);
    const size_t inner = size_t(std::max(1, Image.Width - 2 * bx)) * size_t(std::max(1, Image.Height - 2 * by));
    // Spaces samples so that about kMaxSamples fall in the inner part. An inner area of 3000x2000
    // gives stride 12 and 250x167 samples.
    const int stride = std::max(1, int(std::sqrt(double(inner) / kMaxSamples)));
    for (int y = by; y < Image.Height - by; y += stride)
        for (int x = bx; x < Image.Width - bx; x += stride) {
            const uint16_t *p = Image.Pixel(x, y);
            sample.LogValues.push_back({safeLog(p[0]), safeLog(p[1]), safeLog(p[2])});
        }
    if (auto base = rebateBase(Image)) {
        for (double &v : *base)
            v /= kWhite;
        sample.RebateBase = base;
    }
    // One entry for every picked area, filled only for areas on FrameIndex, so the indices stay
    // aligned with PickedAreas.
    for (const TFrameArea &area : Choices.PickedAreas())
        sample.AreaMeans.push_back(area.Frame == FrameIndex ? std::optional<TRgb>(areaMean(Image, Scale, area.Rect))
                                                            : std::nullopt);
    return sample;
}

TRollAnalysis AnalyseRoll(const std::vector<TFrameSample> &Samples, const TRollChoices &Choices)
{
    TRollAnalysis roll;
    const std::vector<TFrameArea> picked = Choices.PickedAreas();
    // Checked first because pickedMean indexes Samples by the area's frame.
    for (const TFrameArea &area : picked)
        if (area.Frame < 0 || size_t(area.Frame) >= Samples.size())
            throw ENegativeDecode(QStringLiteral("The roll has no frame %1.").arg(area.Frame + 1));
    // Dereferences the optional; this holds only when that sample was taken with the same choices
    // and frame numbers.
    auto pickedMean = [&](size_t Index) { return *Samples[size_t(picked[Index].Frame)].AreaMeans[Index]; };
    const bool colour = Choices.Kind == TFilmKind::Colour;

    // The film base: picked, or pooled from the rebates of the roll, or
    // (a tight crop everywhere) the thinnest part of the pictures.
    if (Choices.BaseArea) {
        roll.Base = pickedMean(0);
    } else {
        std::array<std::vector<double>, 3> bases;
        for (const TFrameSample &s : Samples)
            if (s.RebateBase)
                for (int c = 0; c < 3; ++c)
                    bases[c].push_back((*s.RebateBase)[c]);
        // One frame with a found rebate is enough to use the rebate median; each channel's median
        // is taken separately.
        roll.BaseFromRebate = !bases[1].empty();
        for (int c = 0; c < 3; ++c) {
            if (roll.BaseFromRebate) {
                roll.Base[c] = median(bases[c]);
            } else {
                std::vector<double> values;
                for (const TFrameSample &s : Samples)
                    for (const auto &v : s.LogValues)
                        values.push_back(v[size_t(c)]);
                // With no rebate anywhere, the 99.9th percentile of the picture's log values is
                // the least dense film seen, and stands in as the base.
                roll.Base[c] = std::pow(10.0, percentile(values, 0.999));
            }
        }
    }
    if (Choices.Kind == TFilmKind::BlackAndWhite) {
        // Black-and-white uses one grey base, so no channel balance arises.
        const double grey = (roll.Base[0] + roll.Base[1] + roll.Base[2]) / 3;
        roll.Base = {grey, grey, grey};
    }

    // The channel balance, once for the roll.
    const size_t neutralStart = Choices.BaseArea ? 1 : 0;
    const size_t neutrals = picked.size() - neutralStart;
    // An ordinary least-squares line of green density on the channel's density over the grey
    // areas. With red 0.2 and 0.8 against green 0.3 and 1.0, the slope is 1.167 and the offset
    // 0.067.
    if (colour && neutrals >= 2) {
        // Each channel's density against green's over the grey areas.
        for (int c : {0, 2}) {
            double mx = 0, my = 0;
            std::vector<std::pair<double, double>> points;
            for (size_t i = neutralStart; i < picked.size(); ++i) {
                const TRgb d = densityOf(pickedMean(i), roll.Base);
                points.push_back({d[size_t(c)], d[1]});
                mx += d[size_t(c)];
                my += d[1];
            }
            mx /= double(points.size());
            my /= double(points.size());
            double sxy = 0, sxx = 0;
            for (const auto &[x, y] : points) {
                sxy += (x - mx) * (y - my);
                sxx += (x - mx) * (x - mx);
            }
            // All grey areas at one density in this channel leave the slope undefined.
            if (sxx < 1e-8)
                throw ENegativeDecode(QStringLiteral("The neutral areas need different densities: pick one light and one dark grey."));
            roll.Slope[size_t(c)] = sxy / sxx;
            roll.Offset[size_t(c)] = my - roll.Slope[size_t(c)] * mx;
        }
    } else if (colour) {
        // Each channel's density against green's over every sampled pixel
        // of the roll, through the base (unexposed film is neutral black):
        // colours scatter to both sides of the grey axis.
        for (int c : {0, 2}) {
            // A fit through the origin with no offset, because the base has density 0 in every
            // channel. When every sample is at the base, the slope stays 1.
            double sxy = 0, sxx = 0;
            for (const TFrameSample &s : Samples)
                for (const auto &v : s.LogValues) {
                    const double x = std::log10(roll.Base[size_t(c)]) - v[size_t(c)];
                    const double g = std::log10(roll.Base[1]) - v[1];
                    sxy += x * g;
                    sxx += x * x;
                }
            roll.Slope[size_t(c)] = sxx > 1e-8 ? sxy / sxx : 1.0;
        }
        // The offset makes that one area's red and blue balanced densities equal its green
        // density; without a grey area the offsets stay 0.
        if (neutrals == 1) {
            // One grey area: the slopes stay, the area is made neutral.
            const TRgb d = densityOf(pickedMean(neutralStart), roll.Base);
            for (int c : {0, 2})
                roll.Offset[size_t(c)] = d[1] - roll.Slope[size_t(c)] * d[size_t(c)];
        }
    }

    // Per frame: the exposure, and whether the frame stands out.
    auto balancedGreen = [&](const std::array<float, 3> &v) {
        // Colour and slide use green density; black-and-white uses the density of the mean linear
        // grey, measured against the grey base.
        if (Choices.Kind != TFilmKind::BlackAndWhite)
            return std::log10(roll.Base[1]) - v[1];
        const double grey = (std::pow(10.0, v[0]) + std::pow(10.0, v[1]) + std::pow(10.0, v[2])) / 3;
        return std::log10(roll.Base[1] / std::max(grey, 1e-6));
    };
    std::vector<double> medians, ranges;
    for (const TFrameSample &s : Samples) {
        std::vector<double> g;
        g.reserve(s.LogValues.size());
        for (const auto &v : s.LogValues)
            g.push_back(balancedGreen(v));
        medians.push_back(median(g));
        // The frame's spread between its 1st and 99th percentiles is compared with the roll's
        // further below.
        ranges.push_back(percentile(g, 0.99) - percentile(g, 0.01));
    }
    const double rollMedian = median(medians), rollRange = median(ranges);
    // A negative changes by 0.6·log10 2 ≈ 0.181 density per EV; a slide changes by log10 2 ≈
    // 0.301.
    const double densityPerEV = (Choices.Kind == TFilmKind::Slide ? 1.0 : kNegativeGamma) * std::log10(2.0);
    for (size_t i = 0; i < Samples.size(); ++i) {
        TFrameAnalysis frame;
        const double shift = Choices.AutoExposure ? medians[i] : rollMedian;
        // Zero when AutoExposure is off. A negative whose frame median is 0.9 on a roll median of
        // 0.72 gives −1.0 EV.
        frame.AutoExposureEV = (rollMedian - shift) / densityPerEV;
        const double user = i < Choices.ExposureEV.size() ? Choices.ExposureEV[i] : 0.0;
        // A user +1 EV lowers the shift by one EV of density, so the frame prints a stop brighter.
        frame.DensityShift = shift - user * densityPerEV;
        if (roll.BaseFromRebate && Samples[i].RebateBase) {
            for (int c = 0; c < 3; ++c)
                if (std::abs(std::log10((*Samples[i].RebateBase)[c] / roll.Base[c])) > 0.04) {
                    frame.Flags << QStringLiteral("film base differs from the roll's");
                    break;
                }
        }
        // A roll range of 0 skips this check.
        if (rollRange > 0 && (ranges[i] < 0.6 * rollRange || ranges[i] > 1.6 * rollRange))
            frame.Flags << QStringLiteral("density range stands out");
        roll.Frames.push_back(frame);
    }
    return roll;
}

} // namespace halvex::negatives
