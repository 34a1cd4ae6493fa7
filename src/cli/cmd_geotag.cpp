// halvex-cli geotag FILM_ID FILE.gpx... [--tz ZONE|+-HH:MM] [--offset SECONDS]
// [--max-gap SECONDS] [--replace] [--dry-run]: positions of a film's frames
// from GPX track logs.

#include "app/geotag/film_geotag.h"
#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "cli/cli_session.h"

#include <climits>

namespace {

// Reads a signed decimal, so --offset takes "-3600" as well as "90". On failure Value holds
// toLongLong's 0 and the caller stops with a usage error.
bool ParseSeconds(const QString &Text, qint64 &Value)
{
    bool ok = false;
    Value = Text.toLongLong(&ok);
    return ok;
}

} // namespace

int RunGeotagCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Gives a film's included frames the positions of GPX track logs, matched by the frames' times."));
    parser.addOption({QStringLiteral("tz"),
                      QStringLiteral("Time zone the camera's clock was set to: a zone name (Europe/Berlin) or an "
                                     "offset (+02:00). Default: the computer's zone at each frame's date."),
                      QStringLiteral("ZONE")});
    parser.addOption({QStringLiteral("offset"),
                      QStringLiteral("Clock correction in seconds, added to the camera's times."),
                      QStringLiteral("SECONDS")});
    parser.addOption({QStringLiteral("max-gap"),
                      QStringLiteral("Longest time between two track points to interpolate across (default %1).")
                          .arg(kGeotagDefaultMaxGapSec),
                      QStringLiteral("SECONDS")});
    parser.addOption({QStringLiteral("replace"), QStringLiteral("Replace positions the frames hold already.")});
    parser.addOption({QStringLiteral("dry-run"), QStringLiteral("Show the result, write nothing.")});
    parser.addPositionalArgument(QStringLiteral("FILM_ID"), QStringLiteral("Film id in the library."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("GPX track log."), QStringLiteral("FILE.gpx..."));
    if (const std::optional<int> done = session.ParseOrHelp(parser, Args))
        return *done;
    const QStringList positional = parser.positionalArguments();
    const std::optional<qint64> filmArg = TCliSession::FilmIdArgument(positional);
    // The first argument is the film and every further one a GPX file, so fewer than two arguments
    // leaves no track to match.
    if (!filmArg || positional.size() < 2) {
        session.Err << "halvex-cli: geotag needs a film id and at least one GPX file\n";
        return kExitUsage;
    }
    const qint64 filmID = *filmArg;
    TGeotagOptions options;
    options.Replace = parser.isSet(QStringLiteral("replace"));
    if (parser.isSet(QStringLiteral("tz"))) {
        // An empty optional from ParseGeotagZone means the text could not be read as a zone.
        // Without --tz, options.Zone keeps the value TGeotagOptions gives it.
        options.Zone = halvex::ParseGeotagZone(parser.value(QStringLiteral("tz")));
        if (!options.Zone) {
            session.Err << "halvex-cli: unknown time zone '" << parser.value(QStringLiteral("tz")) << "'\n";
            return kExitUsage;
        }
    }
    if (parser.isSet(QStringLiteral("offset"))
        && !ParseSeconds(parser.value(QStringLiteral("offset")), options.ClockCorrectionSec)) {
        session.Err << "halvex-cli: --offset needs a number of seconds\n";
        return kExitUsage;
    }
    if (parser.isSet(QStringLiteral("max-gap"))) {
        qint64 gap = 0;
        // The gap is read as 64 bits and bounded to 0..INT_MAX before it is narrowed to int, so
        // "3000000000" is rejected instead of wrapping; 0 is accepted.
        if (!ParseSeconds(parser.value(QStringLiteral("max-gap")), gap) || gap < 0 || gap > INT_MAX) {
            session.Err << "halvex-cli: --max-gap needs a number of seconds\n";
            return kExitUsage;
        }
        options.MaxGapSec = int(gap);
    }
    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));

    try {
        // The whole plan is built before anything is written, so the listing, the no-match check
        // and --dry-run all see what WriteFilmGeotag would store.
        const TGeotagPlan plan = halvex::PlanFilmGeotag(session.FilmDB(), filmID, positional.mid(1), options);
        // Each frame prints one line in one of three forms. A frame that will be written shows
        // latitude and longitude to six decimals plus its text; an excluded or kept frame shows
        // only its text; an included frame without a match is marked "no position".
        for (const TGeotagFrame &frame : plan.Frames) {
            session.Out << "Frame " << frame.FrameNumber << ": ";
            if (frame.Writes())
                session.Out << QString::number(frame.Match.Latitude, 'f', 6) << ", "
                            << QString::number(frame.Match.Longitude, 'f', 6) << " (" << halvex::GeotagFrameText(frame)
                            << ")\n";
            else if (!frame.Included || frame.Kept)
                session.Out << halvex::GeotagFrameText(frame) << "\n";
            else
                session.Out << "no position: " << halvex::GeotagFrameText(frame) << "\n";
        }
        session.Out << halvex::GeotagSummaryText(plan) << "\n";
        // This check comes before --dry-run, so a dry run with no frame to position also ends with
        // kExitNoMatch.
        if (plan.Positioned() == 0) {
            // Flushing standard output first keeps the listing above the message when both streams
            // share a terminal.
            session.Out.flush();
            // Kept() > 0 picks the message that points at --replace; otherwise no included frame
            // matched at all.
            if (plan.Kept() > 0)
                session.Err << "halvex-cli: no frame gets a new position; nothing written (frames that have one "
                               "keep it: --replace gives them the track's)\n";
            else
                session.Err << "halvex-cli: no frame matched the track logs; nothing written\n";
            return kExitNoMatch;
        }
        if (dryRun) {
            session.Out << "Dry run: nothing written.\n";
            return kExitOk;
        }
        // A dry run never reaches this write. Its exceptions, like those of the planning, end in
        // kExitError.
        const int written = halvex::WriteFilmGeotag(session.FilmDB(), plan);
        session.Out << "Positions written: " << written << "\n";
    } catch (const std::exception &e) {
        session.Err << "Error: " << TCliPrompts::PlainText(UserErrorText(e)) << "\n";
        return kExitError;
    }
    return kExitOk;
}
