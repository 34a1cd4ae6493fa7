// The negative conversion against a baseline measured in the same run.
//
// Quality: the synthetic roll of the tests (a colour chart and a photograph
// at -1, 0, +1, +1.5 EV through Kodak Gold 200's published curves, as CFA
// DNGs) through Halvex, scored with CIEDE2000 after the common fit, beside
// the exact inverse of the simulation; rawtherapee-cli's film negative and
// darktable-cli's negadoctor when they are installed.
//
// Speed and memory: one 24 MP DNG to a 16-bit TIFF, Halvex (in process and
// with the decoder in its own process) against dcraw_emu (LibRaw alone, same
// demosaicing and scale, package libraw-bin), each run three times, median
// wall time and largest peak memory.
//
//   bench_negatives [--megapixels N]

#include "app/negatives/worker_decoding.h"
#include "images/negatives/roll_conversion.h"
#include "support/colour_scoring.h"
#include "support/synthetic_roll.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

// Passed to posix_spawnp, so children get this process's environment.
extern char **environ;

using namespace halvex::negatives;

namespace {

// Seconds is wall time including the spawn; PeakKB comes from the child's ru_maxrss; Ok means a
// normal exit with status 0.
struct TRun {
    double Seconds = 0;
    long PeakKB = 0;
    bool Ok = false;
};

TRun runProgram(const QStringList &Command)
{
    // Filled completely before argv takes pointers into its elements, and kept alive until the
    // spawn has returned.
    std::vector<QByteArray> bytes;
    for (const QString &a : Command)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output and error go to /dev/null, so nothing mixes into the tables
    // printed here.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    TRun run;
    // On a failed spawn the run keeps its defaults: 0 s, 0 kB, not Ok.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    // wait4 reports the resources of this one child, so the peak is the child's alone.
    wait4(pid, &status, 0, &usage);
    run.Seconds = timer.nsecsElapsed() / 1e9;
    run.PeakKB = usage.ru_maxrss;
    // A child killed by a signal counts as failed.
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Runs the command three times, calling Before ahead of each when given, and reports the run with
// the middle wall time. Peak memory is the largest of the three, and Ok holds only if all three
// succeeded. Times 2.1, 1.9, 2.4 s with peaks 800, 820, 790 MB report 2.1 s and 820 MB.
TRun median3(const QStringList &Command, const std::function<void()> &Before = {})
{
    std::vector<TRun> runs;
    for (int i = 0; i < 3; ++i) {
        if (Before)
            Before();
        runs.push_back(runProgram(Command));
    }
    std::sort(runs.begin(), runs.end(), [](const TRun &a, const TRun &b) { return a.Seconds < b.Seconds; });
    TRun m = runs[1];
    for (const TRun &r : runs) {
        m.PeakKB = std::max(m.PeakKB, r.PeakKB);
        m.Ok = m.Ok && r.Ok;
    }
    return m;
}

// Child mode: converts one scan as a roll of one, in process or through the worker.
int convertOne(const QString &Scan, const QString &Out, bool Worker)
{
    // The output directory is cleared first, so each of the repeated runs starts empty.
    QDir(Out).removeRecursively();
    TRollConverter converter({Scan}, TRollChoices{}, Worker ? halvex::WorkerScanDecoder() : TScanDecoder{});
    const TRollOutcome outcome = converter.Convert(Out, TOutputOptions{});
    // Exit status 0 only when exactly one frame was written; runProgram turns that into Ok.
    return outcome.Written() == 1 ? 0 : 1;
}

// Positives must follow the order of roll.Spec.Frames, since entry i is scored against frame i. A
// sample asked for at x,y is read from the positive at x - Trim, y - Trim.
std::vector<scoring::TFrameSamples> samplesOf(const synthetic::TWrittenRoll &Roll, const QStringList &Positives, int Trim)
{
    std::vector<scoring::TFrameSamples> frames;
    for (qsizetype i = 0; i < Positives.size(); ++i) {
        const scoring::TPositive p = scoring::ReadPositive(Positives[i]);
        frames.push_back(scoring::Sample(Roll.Spec, Roll.Spec.Frames[size_t(i)].Scene,
                                         [&](int x, int y) { return p.At(x - Trim, y - Trim); }));
    }
    return frames;
}

void printScores(const char *Name, const scoring::TScores &S)
{
    std::printf("  %-36s per frame %5.2f   roll %5.2f\n", Name, S.PerFrameMean, S.Roll);
}

} // namespace

int main(int argc, char *argv[])
{
    // Child mode needs exactly "--convert-one SCAN OUT MODE"; any MODE other than "worker"
    // converts in process.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--convert-one"))
        return convertOne(args[2], args[3], args[4] == QLatin1String("worker"));
    double megapixels = 24;
    // i > 0 keeps the program name from matching, and a value must follow the option.
    if (const qsizetype i = args.indexOf(QStringLiteral("--megapixels")); i > 0 && i + 1 < args.size())
        megapixels = args[i + 1].toDouble();

    QTemporaryDir dir;
    // Quality.
    const synthetic::TWrittenRoll roll = synthetic::WriteRoll(synthetic::StandardColourRoll(), dir.filePath(QStringLiteral("roll")));
    // The floor decodes each DNG and applies the exact inverse of the simulation at the frame's
    // exposure. Coordinates are clamped to the image edges, and 16-bit values are scaled to 0..1
    // by 65535.
    std::vector<scoring::TFrameSamples> floor;
    for (qsizetype i = 0; i < roll.Dngs.size(); ++i) {
        const TCameraImage image = ReadNegativeScan(roll.Dngs[i]);
        const auto &frame = roll.Spec.Frames[size_t(i)];
        floor.push_back(scoring::Sample(roll.Spec, frame.Scene, [&](int x, int y) {
            const uint16_t *p = image.Pixel(std::clamp(x, 0, image.Width - 1), std::clamp(y, 0, image.Height - 1));
            return synthetic::ExactInverse({p[0] / 65535.0, p[1] / 65535.0, p[2] / 65535.0}, frame.ExposureEV, false);
        }));
    }
    // Halvex runs in this process with default choices; its positives are collected in frame order
    // for samplesOf.
    const TRollOutcome ours = TRollConverter(roll.Dngs, TRollChoices{}).Convert(dir.filePath(QStringLiteral("halvex")), TOutputOptions{});
    QStringList positives;
    for (const TFrameOutcome &f : ours.Frames)
        positives << f.Positive;
    std::printf("Synthetic roll, %lld frames, CIEDE2000 after the common fit:\n", qlonglong(roll.Dngs.size()));
    printScores("exact inverse (floor)", scoring::Score(floor));
    printScores("Halvex", scoring::Score(samplesOf(roll, positives, 0)));
    const QString rt = QStandardPaths::findExecutable(QStringLiteral("rawtherapee-cli"));
    if (!rt.isEmpty()) {
        QStringList rtOut;
        for (const QString &dng : roll.Dngs) {
            const QString out = dir.filePath(QFileInfo(dng).completeBaseName() + QStringLiteral("-rt.tif"));
            // The exit status is not checked; the sampled output is whatever the file holds.
            runProgram({rt, QStringLiteral("-o"), out, QStringLiteral("-p"),
                        QStringLiteral("/usr/share/rawtherapee/profiles/Film Negative.pp3"), QStringLiteral("-t"),
                        QStringLiteral("-b16"), QStringLiteral("-Y"), QStringLiteral("-c"), dng});
            rtOut << out;
        }
        // rawtherapee's output is sampled with a shift of 4 pixels, Halvex's above with none.
        printScores("rawtherapee-cli (film negative)", scoring::Score(samplesOf(roll, rtOut, 4)));
    } else {
        std::printf("  rawtherapee-cli: not installed\n");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("darktable-cli")).isEmpty())
        std::printf("  darktable-cli: not installed\n");
    else
        std::printf("  darktable-cli: installed, but this benchmark has no negadoctor style yet\n");

    // Speed and memory.
    synthetic::TRollSpec big;
    // One photograph at 0 EV.
    big.Frames = {{synthetic::TScene::Photograph, 0}};
    // A 3:2 frame: height is sqrt(MP * 1e6 / 1.5), rounded down to an even number, so H * 3 / 2
    // has no remainder. 24 MP gives sqrt(16e6) = 4000, so 4000 x 6000, exactly 24.0 MP.
    big.Height = int(std::sqrt(megapixels * 1e6 / 1.5)) / 2 * 2;
    big.Width = big.Height * 3 / 2;
    std::printf("\nOne %d x %d DNG (%.1f MP) to a 16-bit TIFF, median of 3 runs, peak memory:\n", big.Width, big.Height,
                big.Width * double(big.Height) / 1e6);
    const synthetic::TWrittenRoll one = synthetic::WriteRoll(big, dir.filePath(QStringLiteral("big")));
    const QString dng = one.Dngs.front();
    const QString self = QCoreApplication::applicationFilePath();
    const QString out = dir.filePath(QStringLiteral("big-out"));
    const QString dcraw = QStandardPaths::findExecutable(QStringLiteral("dcraw_emu"));
    // Stays not Ok when dcraw_emu is absent, which leaves out the ratio columns below.
    TRun base;
    if (!dcraw.isEmpty()) {
        base = median3({dcraw, QStringLiteral("-4"), QStringLiteral("-o"), QStringLiteral("0"), QStringLiteral("-r"),
                        QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
                        QStringLiteral("-c"), QStringLiteral("0"), QStringLiteral("-q"), QStringLiteral("3"),
                        QStringLiteral("-T"), dng});
        std::printf("  %-36s %6.2f s  %7.0f MB\n", "dcraw_emu (baseline)", base.Seconds, base.PeakKB / 1024.0);
    } else {
        std::printf("  dcraw_emu: not installed (package libraw-bin); no ratios\n");
    }
    // Each Halvex run is a fresh child of this program, so its peak memory covers that one
    // conversion and not the quality section above.
    for (const bool worker : {false, true}) {
        const TRun run = median3({self, QStringLiteral("--convert-one"), dng, out,
                                  worker ? QStringLiteral("worker") : QStringLiteral("inprocess")});
        const char *name = worker ? "Halvex (decoder in its own process)" : "Halvex (in process)";
        std::printf("  %-36s %6.2f s  %7.0f MB", name, run.Seconds, run.PeakKB / 1024.0);
        // Ratios are printed only when both the baseline and this run succeeded.
        if (base.Ok && run.Ok)
            std::printf("   %.2f x time, %.2f x memory", run.Seconds / base.Seconds, double(run.PeakKB) / base.PeakKB);
        std::printf("%s\n", run.Ok ? "" : "   FAILED");
    }
    return 0;
}
