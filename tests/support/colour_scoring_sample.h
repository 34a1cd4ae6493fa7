/*
 * For each score point of the scene, averages the image through Pixel and the scene itself over a
 * square of side 2r+1 centred on the point's position in the picture area. It gives one Output and
 * one Reference per point, in ScorePoints order, which Score pairs by index.
 */
#pragma once

#include <cmath>

namespace scoring {

template <typename PixelFn>
TFrameSamples Sample(const synthetic::TRollSpec &Spec, synthetic::TScene Scene, PixelFn Pixel)
{
    TFrameSamples samples;
    const synthetic::TPictureArea area = synthetic::PictureArea(Spec);
    const double w = area.X1 - area.X0, h = area.Y1 - area.Y0;
    for (const synthetic::TScorePoint &p : synthetic::ScorePoints(Scene)) {
        // U and V are fractions of the picture area: with an area 1000 pixels wide, U = 0.25 puts
        // cx at X0 + 250.
        const int cx = area.X0 + int(p.U * w), cy = area.Y0 + int(p.V * h);
        // The radius is at least 1, so every sample averages at least a 3 by 3 square.
        const int r = std::max(1, int(p.Radius * w));
        TRgb out{0, 0, 0}, ref{0, 0, 0};
        int n = 0;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) {
                const TRgb o = Pixel(x, y);
                // The scene is sampled at each pixel's centre, hence the 0.5.
                const TRgb s = synthetic::SceneAt(Scene, (x - area.X0 + 0.5) / w, (y - area.Y0 + 0.5) / h);
                for (int c = 0; c < 3; ++c) {
                    out[size_t(c)] += o[size_t(c)];
                    ref[size_t(c)] += s[size_t(c)];
                }
                ++n;
            }
        for (int c = 0; c < 3; ++c) {
            out[size_t(c)] /= n;
            ref[size_t(c)] /= n;
        }
        samples.Output.push_back(out);
        samples.Reference.push_back(ref);
    }
    return samples;
}

} // namespace scoring
