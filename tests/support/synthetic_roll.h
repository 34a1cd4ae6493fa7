#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// A synthetic roll of camera scans of colour (or black-and-white) negatives
// with known positives: scenes in linear sRGB exposed through a film's
// published per-layer characteristic curves (with its orange base), a small
// density crosstalk between the layers, photographed on a light table by a
// camera with a real camera's colour matrix, with shot and read noise, as a
// Bayer CFA DNG. The parameters are fixed here and nowhere else.
namespace synthetic {

using TRgb = std::array<double, 3>;

enum class TScene { Chart, Photograph };

struct TRollFrame {
    TScene Scene;
    double ExposureEV;
};

struct TRollSpec {
    std::vector<TRollFrame> Frames;
    bool BlackAndWhite = false;
    bool Rebate = true; // film edges with sprocket holes and the gaps between frames
    int Width = 720;
    int Height = 480;
    unsigned Seed = 20261213;
};

// Chart at -1, 0, +1, +1.5 EV and the photograph at 0 and +1 EV.
TRollSpec StandardColourRoll();

struct TWrittenRoll {
    QStringList Dngs;
    TRollSpec Spec;
};

// Writes frame_01.dng ... into Folder.
TWrittenRoll WriteRoll(const TRollSpec &Spec, const QString &Folder);

// The picture area of a frame (the rest is rebate, holes and gaps).
struct TPictureArea {
    int X0, Y0, X1, Y1;
};
TPictureArea PictureArea(const TRollSpec &Spec);

// Scene linear sRGB at a point of the picture area, u and v in [0, 1).
TRgb SceneAt(TScene Scene, double U, double V);

// Points where the scores are taken: the middle of every chart patch, or a
// grid over the photograph, in picture coordinates with their radius.
struct TScorePoint {
    double U, V, Radius;
};
std::vector<TScorePoint> ScorePoints(TScene Scene);

// The exact inverse of the simulation applied to a camera-linear value of
// the scan (1 = white level): the scene's linear sRGB.
TRgb ExactInverse(const TRgb &CameraLinear, double ExposureEV, bool BlackAndWhite);

// The true film base in camera-linear values (1 = white level).
TRgb TrueBase(bool BlackAndWhite);

} // namespace synthetic
