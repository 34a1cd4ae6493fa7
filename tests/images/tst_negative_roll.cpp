// The roll converter on a synthetic roll of known positives.
#include "images/negatives/roll_conversion.h"
#include "support/colour_scoring.h"
#include "support/synthetic_roll.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace halvex::negatives;

namespace {

// The synthetic roll as our decoder reads it, through the exact inverse of
// the simulation: the floor that noise and demosaicing leave.
std::vector<scoring::TFrameSamples> exactInverseSamples(const synthetic::TWrittenRoll &Roll)
{
    std::vector<scoring::TFrameSamples> frames;
    for (qsizetype i = 0; i < Roll.Dngs.size(); ++i) {
        // Each DNG is decoded, and each sample point is mapped through the exact inverse of the
        // simulation with the frame's exposure. The result is the lowest score the pipeline's
        // noise and demosaicing allow.
        const TCameraImage image = ReadNegativeScan(Roll.Dngs[i]);
        const synthetic::TRollFrame &frame = Roll.Spec.Frames[size_t(i)];
        frames.push_back(scoring::Sample(Roll.Spec, frame.Scene, [&](int x, int y) {
            // Sample points are clamped to the image edges, so a point outside the image reads the
            // nearest edge pixel. The 16-bit channels are scaled to 0..1 before the inverse.
            const uint16_t *p = image.Pixel(std::clamp(x, 0, image.Width - 1), std::clamp(y, 0, image.Height - 1));
            return synthetic::ExactInverse({p[0] / 65535.0, p[1] / 65535.0, p[2] / 65535.0}, frame.ExposureEV,
                                           Roll.Spec.BlackAndWhite);
        }));
    }
    return frames;
}

std::vector<scoring::TFrameSamples> positiveSamples(const synthetic::TWrittenRoll &Roll, const TRollOutcome &Outcome)
{
    std::vector<scoring::TFrameSamples> frames;
    for (size_t i = 0; i < Outcome.Frames.size(); ++i) {
        // Outcome frame i is scored against spec frame i, so this relies on the converter keeping
        // the input order in Outcome.Frames.
        const scoring::TPositive positive = scoring::ReadPositive(Outcome.Frames[i].Positive);
        frames.push_back(scoring::Sample(Roll.Spec, Roll.Spec.Frames[i].Scene,
                                         [&](int x, int y) { return positive.At(x, y); }));
    }
    return frames;
}

QStringList filesIn(const QString &Folder)
{
    // Hidden files are included, so any leftover temporary output is counted too.
    return QDir(Folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TestNegativeRoll : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void colourRollScoresNearTheFloor();
    void pickedBaseAndNeutralsGiveTheSameRoll();
    void blackAndWhiteRollIsGrey();
    void frameThatCannotBeDecodedCostsOnlyThatFrame();
    void cancelLeavesNothingHalfWritten();
    void existingPositiveStaysWithoutOverwrite();

private:
    // The temporary folder holds the colour roll written once in initTestCase and shared by all
    // tests. Each test converts into its own output subfolder, so runs do not see each other's
    // files.
    QTemporaryDir FDir;
    synthetic::TWrittenRoll FColour;
};

void TestNegativeRoll::initTestCase()
{
    QVERIFY(FDir.isValid());
    FColour = synthetic::WriteRoll(synthetic::StandardColourRoll(), FDir.filePath(QStringLiteral("colour")));
}

void TestNegativeRoll::colourRollScoresNearTheFloor()
{
    // Default choices take the film base from the rebate; the check below expects that source.
    TRollConverter converter(FColour.Dngs, TRollChoices{});
    const TRollOutcome outcome = converter.Convert(FDir.filePath(QStringLiteral("colour-out")), TOutputOptions{});
    QCOMPARE(outcome.Written(), int(FColour.Dngs.size()));
    QVERIFY(outcome.Analysis.BaseFromRebate);
    const synthetic::TRgb base = synthetic::TrueBase(false);
    // A log10 error under 0.01 means each channel of the measured base is within about 2.3% of the
    // true base.
    for (int c = 0; c < 3; ++c)
        QVERIFY2(std::abs(std::log10(outcome.Analysis.Base[size_t(c)] / base[size_t(c)])) < 0.01,
                 qPrintable(QStringLiteral("channel %1: %2 for %3").arg(c).arg(outcome.Analysis.Base[size_t(c)]).arg(base[size_t(c)])));
    for (const TFrameOutcome &frame : outcome.Frames)
        QVERIFY2(frame.Flags.isEmpty(), qPrintable(frame.Flags.join(QLatin1String(", "))));

    const scoring::TScores floor = scoring::Score(exactInverseSamples(FColour));
    const scoring::TScores ours = scoring::Score(positiveSamples(FColour, outcome));
    qInfo("exact inverse: per frame %.2f, roll %.2f", floor.PerFrameMean, floor.Roll);
    qInfo("Halvex:        per frame %.2f, roll %.2f", ours.PerFrameMean, ours.Roll);
    for (size_t i = 0; i < ours.PerFrame.size(); ++i)
        qInfo("  frame %zu (%+.1f EV): %.2f (floor %.2f)", i + 1, FColour.Spec.Frames[i].ExposureEV, ours.PerFrame[i],
              floor.PerFrame[i]);
    // Measured +2.3 above the floor: the dye crosstalk and the camera's view of
    // the dyes are not modelled. A regression shows here.
    QVERIFY(ours.Roll <= floor.Roll + 3.0);
    // The whole-roll score may be at most 0.3 worse than the mean of the per-frame scores.
    QVERIFY(ours.Roll <= ours.PerFrameMean + 0.3);
}

void TestNegativeRoll::pickedBaseAndNeutralsGiveTheSameRoll()
{
    const synthetic::TRollSpec &spec = FColour.Spec;
    const synthetic::TPictureArea area = synthetic::PictureArea(spec);
    TRollChoices picked;
    // The gap before the picture of the third frame, clear of the holes.
    picked.BaseArea = TFrameArea{2, QRect(4, spec.Height / 2 - 40, area.X0 - 8, 80)};
    // The chart's white and its darker grey (patches 19 and 23) on frame 2.
    auto patch = [&](int Col, int Row) {
        // The chart is treated as 6 columns by 4 rows across the picture area. Each patch
        // rectangle starts 0.35 of a cell in and spans 0.3 of a cell, so it stays inside the
        // patch. For w = 600, column 0 gives x = X0 + 35 with width 30.
        const double w = area.X1 - area.X0, h = area.Y1 - area.Y0;
        return QRect(area.X0 + int((Col + 0.35) / 6 * w), area.Y0 + int((Row + 0.35) / 4 * h), int(0.3 / 6 * w),
                     int(0.3 / 4 * h));
    };
    // Frame index 1 is the second frame; both rectangles lie on its bottom chart row.
    picked.NeutralAreas = {{1, patch(0, 3)}, {1, patch(4, 3)}};
    TRollConverter converter(FColour.Dngs, picked);
    const TRollOutcome outcome = converter.Convert(FDir.filePath(QStringLiteral("picked-out")), TOutputOptions{});
    QCOMPARE(outcome.Written(), int(FColour.Dngs.size()));
    // A picked base area means the base must not be reported as coming from the rebate.
    QVERIFY(!outcome.Analysis.BaseFromRebate);
    const synthetic::TRgb base = synthetic::TrueBase(false);
    for (int c = 0; c < 3; ++c)
        QVERIFY(std::abs(std::log10(outcome.Analysis.Base[size_t(c)] / base[size_t(c)])) < 0.01);
    const scoring::TScores ours = scoring::Score(positiveSamples(FColour, outcome));
    qInfo("picked base and neutrals: per frame %.2f, roll %.2f", ours.PerFrameMean, ours.Roll);
    const scoring::TScores floor = scoring::Score(exactInverseSamples(FColour));
    QVERIFY(ours.Roll <= floor.Roll + 3.0);

    // An area off the frame is the user's error, said before anything is written.
    TRollChoices outside;
    // The rectangle starts 4 pixels from the right edge and is 40 wide, so it runs off the frame.
    // Analyse must throw before any conversion runs.
    outside.BaseArea = TFrameArea{0, QRect(spec.Width - 4, 0, 40, 40)};
    TRollConverter wrong(FColour.Dngs, outside);
    QVERIFY_THROWS_EXCEPTION(ENegativeDecode, wrong.Analyse());
}

void TestNegativeRoll::blackAndWhiteRollIsGrey()
{
    synthetic::TRollSpec spec = synthetic::StandardColourRoll();
    spec.BlackAndWhite = true;
    // Only the first four frames of the standard roll are kept, so four positives are expected.
    spec.Frames.resize(4);
    const synthetic::TWrittenRoll roll = synthetic::WriteRoll(spec, FDir.filePath(QStringLiteral("bw")));
    TRollChoices choices;
    choices.Kind = TFilmKind::BlackAndWhite;
    TRollConverter converter(roll.Dngs, choices);
    const TRollOutcome outcome = converter.Convert(FDir.filePath(QStringLiteral("bw-out")), TOutputOptions{});
    QCOMPARE(outcome.Written(), 4);
    std::vector<scoring::TFrameSamples> frames;
    for (size_t i = 0; i < outcome.Frames.size(); ++i) {
        const scoring::TPositive positive = scoring::ReadPositive(outcome.Frames[i].Positive);
        // Black-and-white positives are written with a single channel.
        QCOMPARE(positive.Channels, 1);
        scoring::TFrameSamples samples =
            scoring::Sample(spec, spec.Frames[i].Scene, [&](int x, int y) { return positive.At(x, y); });
        // Grey film records luminance: score against the scene's grey.
        for (auto &r : samples.Reference) {
            // The reference colour is reduced to luminance with the Rec. 709 weights before
            // scoring.
            const double y = 0.2126 * r[0] + 0.7152 * r[1] + 0.0722 * r[2];
            r = {y, y, y};
        }
        frames.push_back(samples);
    }
    const scoring::TScores scores = scoring::Score(frames);
    qInfo("black-and-white: per frame %.2f, roll %.2f", scores.PerFrameMean, scores.Roll);
    QVERIFY(scores.Roll < 2.0);
}

void TestNegativeRoll::frameThatCannotBeDecodedCostsOnlyThatFrame()
{
    const QString folder = FDir.filePath(QStringLiteral("broken"));
    QDir().mkpath(folder);
    QStringList scans;
    // The first two good DNGs are copied, and the cut-off file is then inserted between them. The
    // order becomes good, broken, good, which checks that conversion goes on after a failure.
    for (int i = 0; i < 2; ++i) {
        const QString copy = QDir(folder).filePath(QFileInfo(FColour.Dngs[i]).fileName());
        QVERIFY(QFile::copy(FColour.Dngs[i], copy));
        scans << copy;
    }
    const QString broken = QDir(folder).filePath(QStringLiteral("frame_03.dng"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QFile whole(FColour.Dngs[2]);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    file.write(whole.read(300)); // a header and nothing after it
    file.close();
    scans.insert(1, broken);

    TRollConverter converter(scans, TRollChoices{});
    const TRollOutcome outcome = converter.Convert(QDir(folder).filePath(QStringLiteral("Positives")), TOutputOptions{});
    // Two of three frames are written. The broken one has no positive and an error naming its
    // file, while the frame after it still converts.
    QCOMPARE(outcome.Written(), 2);
    QVERIFY(outcome.Frames[1].Positive.isEmpty());
    QVERIFY2(outcome.Frames[1].Error.contains(QLatin1String("frame_03.dng")), qPrintable(outcome.Frames[1].Error));
    QVERIFY(!outcome.Frames[2].Positive.isEmpty());

    // A roll of nothing readable says so.
    TRollConverter none({broken}, TRollChoices{});
    // When no frame of the roll can be read, Analyse throws instead of returning an empty
    // analysis.
    QVERIFY_THROWS_EXCEPTION(ENegativeDecode, none.Analyse());
}

void TestNegativeRoll::cancelLeavesNothingHalfWritten()
{
    const QString out = FDir.filePath(QStringLiteral("cancel-out"));
    int steps = 0;
    bool writing = false;
    TConversionProgress progress;
    // Once any step caption starts with "Converting", writing stays true for the rest of the run.
    progress.Step = [&](int, int, const QString &Caption) {
        ++steps;
        writing = writing || Caption.startsWith(QLatin1String("Converting"));
    };
    // Stops inside the first positive, after some of its rows.
    int asked = 0;
    // Because && short-circuits, asked only counts stop checks made while writing; the fourth such
    // check stops the run.
    progress.Stop = [&] { return writing && ++asked > 3; };
    TRollConverter converter(FColour.Dngs, TRollChoices{});
    const TRollOutcome outcome = converter.Convert(out, TOutputOptions{}, progress);
    QVERIFY(outcome.Stopped);
    QVERIFY(writing);
    QCOMPARE(outcome.Written(), 0);
    // After a stop, the output folder must hold no files at all, hidden partial ones included.
    QVERIFY2(filesIn(out).isEmpty(), qPrintable(filesIn(out).join(QLatin1String(", "))));
}

void TestNegativeRoll::existingPositiveStaysWithoutOverwrite()
{
    const QString out = FDir.filePath(QStringLiteral("existing-out"));
    QDir().mkpath(out);
    // The file takes the name the converter gives the first positive, so the first frame collides
    // with it.
    QFile mine(QDir(out).filePath(QStringLiteral("frame_01.tif")));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("the user's own file");
    mine.close();
    const QStringList two = FColour.Dngs.mid(0, 2);
    TRollConverter converter(two, TRollChoices{});
    const TRollOutcome outcome = converter.Convert(out, TOutputOptions{});
    // Without Overwrite, the first frame fails with "exists already" and the user's bytes are left
    // untouched; only the second frame is written.
    QCOMPARE(outcome.Written(), 1);
    QVERIFY(outcome.Frames[0].Error.contains(QLatin1String("exists already")));
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), QByteArray("the user's own file"));
    mine.close();

    TOutputOptions overwrite;
    overwrite.Overwrite = true;
    const TRollOutcome again = TRollConverter(two, TRollChoices{}).Convert(out, overwrite);
    QCOMPARE(again.Written(), 2);
    // With Overwrite, the user's file is replaced by a real positive. The size check tells it
    // apart from the old short text, and the count of two files shows no temporary file was left
    // behind.
    QVERIFY(QFileInfo(mine.fileName()).size() > 100000);
    QCOMPARE(filesIn(out).size(), 2);
}

QTEST_GUILESS_MAIN(TestNegativeRoll)
#include "tst_negative_roll.moc"
