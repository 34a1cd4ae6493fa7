// halvex-cli new-roll --camera "MAKER MODEL" [--lens L] [--stock S] [--speed N]
// [--ei N] [--frames N] [--date DATE]: a hand-logged roll for scripts; prints
// the new film's id.

#include "app/logged_rolls/new_roll.h"
#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "cli/cli_session.h"

namespace {

// The first frame's date as a script writes it; invalid when unreadable.
QDateTime ParseDate(const QString &Text)
{
    const QString text = Text.trimmed();
    // Four forms with minutes are tried, with a space or 'T' between date and time and with or
    // without seconds; the first that yields a valid QDateTime wins.
    for (const char *format : {"yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime when = QDateTime::fromString(text, QLatin1String(format));
        if (when.isValid())
            return when;
    }
    // A bare yyyy-MM-dd is taken as that day at midnight; any other text gives an invalid
    // QDateTime, which the caller reports.
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
}

} // namespace

int RunNewRollCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Adds a roll shot on a camera that records nothing, with empty frames to fill in with "
        "'halvex-cli frame'. Prints the new film's id."));
    parser.addOptions({
        {QStringLiteral("camera"), QStringLiteral("The camera, maker first: \"Olympus OM-2n\" (required)."),
         QStringLiteral("NAME")},
        {QStringLiteral("lens"), QStringLiteral("The lens of every frame."), QStringLiteral("LENS")},
        {QStringLiteral("stock"), QStringLiteral("The film stock: \"Kodak Tri-X 400\"."), QStringLiteral("STOCK")},
        {QStringLiteral("speed"), QStringLiteral("Box speed (ISO); a listed stock brings its own."),
         QStringLiteral("ISO")},
        {QStringLiteral("ei"), QStringLiteral("Exposure index, when pushed or pulled."), QStringLiteral("ISO")},
        {QStringLiteral("frames"), QStringLiteral("Number of frames (default %1).").arg(halvex::kNewRollDefaultFrames),
         QStringLiteral("N")},
        {QStringLiteral("date"), QStringLiteral("Date of the first frame: YYYY-MM-DD or YYYY-MM-DD HH:MM."),
         QStringLiteral("DATE")},
    });
    if (const std::optional<int> done = session.ParseOrHelp(parser, Args))
        return *done;
    // Positional arguments are rejected rather than ignored, so a camera name given without
    // --camera is not silently dropped.
    if (!parser.positionalArguments().isEmpty()) {
        session.Err << "halvex-cli: new-roll takes no arguments, only options\n";
        return kExitUsage;
    }
    if (!parser.isSet(QStringLiteral("camera"))) {
        session.Err << "halvex-cli: new-roll needs --camera \"MAKER MODEL\"\n";
        return kExitUsage;
    }

    halvex::TNewRoll roll;
    // SplitCameraName divides the single --camera text into the roll's maker and model fields.
    halvex::SplitCameraName(parser.value(QStringLiteral("camera")), roll.CameraMaker, roll.CameraModel);
    // Options that were not given read as empty strings through value(), so an unset lens, stock,
    // speed or EI reaches the roll empty.
    roll.Lens = parser.value(QStringLiteral("lens")).trimmed();
    roll.FilmStock = parser.value(QStringLiteral("stock")).trimmed();
    roll.BoxSpeed = parser.value(QStringLiteral("speed")).trimmed();
    roll.ExposureIndex = parser.value(QStringLiteral("ei")).trimmed();
    if (parser.isSet(QStringLiteral("frames"))) {
        bool ok = false;
        // An unreadable --frames becomes 0 instead of ending the run early. Without --frames the
        // roll keeps TNewRoll's own count.
        roll.FrameCount = parser.value(QStringLiteral("frames")).trimmed().toInt(&ok);
        if (!ok)
            roll.FrameCount = 0; // named by the check below
    }
    if (parser.isSet(QStringLiteral("date"))) {
        roll.FirstFrameDate = ParseDate(parser.value(QStringLiteral("date")));
        // An unreadable date is rejected here, echoing the text given, before CheckNewRoll sees
        // the roll.
        if (!roll.FirstFrameDate.isValid()) {
            session.Err << "halvex-cli: --date needs YYYY-MM-DD or YYYY-MM-DD HH:MM, not \""
                        << parser.value(QStringLiteral("date")) << "\"\n";
            return kExitUsage;
        }
    }
    try {
        // CheckNewRoll runs before FilmDB() is first called, so a roll it rejects with
        // ENewRollError ends as a usage error and no film is created.
        halvex::CheckNewRoll(roll);
    } catch (const ENewRollError &e) {
        session.Err << "halvex-cli: " << e.message() << "\n";
        return kExitUsage;
    }
    try {
        // Standard output gets only CreateNewRoll's return value and a line break, so a script can
        // capture the new id whole; database errors go to the error stream with kExitError.
        session.Out << halvex::CreateNewRoll(session.FilmDB(), roll) << "\n";
    } catch (const std::exception &e) {
        session.Err << "Error: " << TCliPrompts::PlainText(UserErrorText(e)) << "\n";
        return kExitError;
    }
    return kExitOk;
}
