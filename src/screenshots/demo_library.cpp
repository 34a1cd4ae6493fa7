/*
 * Builds a demo film library by driving the main window's own actions, as a user would. Three
 * emulated camera imports run one after another, each chosen by setting the adapter environment
 * variable before triggering "Import Data" and waiting for the task to end. Two data files are
 * then written to a folder and imported with the folder chooser replaced so no dialog opens. SQL
 * updates add notes and spread the import dates. A final count of distinct camera tags decides
 * success.
 */
#include "screenshots/demo_library.h"

#include "app/adapter_port.h"
#include "ui/shell/main_window.h"
#include "ui/import/file_import_controller.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace {

// Runs the event loop until Done is true. Each pass processes events for at most 20 ms. Done is
// checked before the deadline, so a condition that is already true returns true even with a zero
// timeout.
bool WaitFor(const std::function<bool()> &Done, int TimeoutMsec)
{
    QDeadlineTimer deadline(TimeoutMsec);
    while (!Done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Truncates and writes the lines joined by CRLF plus a trailing CRLF. False when the file cannot
// be opened or nothing was written.
bool WriteLines(const QString &Path, const QStringList &Lines)
{
    QFile file(Path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(Lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n") > 0;
}

// A Maxxum 7 memory-card file of one roll.
QStringList Maxxum7Roll()
{
    // Two header lines, then ten frames. Both arrays below must hold at least ten entries.
    QStringList lines{QStringLiteral("dn1-0012,ISO:100"),
                      QStringLiteral("No.\tTv\tAv\tLens\tComp\tMode\tMetering\tFlash\tDate\tTime")};
    const char *const shutter[] = {"250", "125", "500", "60", "1000", "30", "250", "2000", "125", "15"};
    const char *const aperture[] = {"5.6", "8", "4", "11", "2.8", "16", "5.6", "2", "8", "22"};
    // Chained arg calls fill %1, then %2 to %5, then %6 as a two-digit minute. For example, i=3
    // gives frame 4, Tv 60, Av 11, comp +0.7 (3 % 3 == 0), mode P, time 9:19.
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("%1\t%2\t%3\t50/1.4\t%4\t%5\tMulti\t-\t16/4/12\t9:%6")
                     .arg(i + 1)
                     .arg(QLatin1String(shutter[i]), QLatin1String(aperture[i]),
                          i % 3 == 0 ? QStringLiteral("+0.7") : QStringLiteral("0.0"),
                          i % 2 == 0 ? QStringLiteral("A") : QStringLiteral("P"))
                     .arg(10 + i * 3, 2, 10, QLatin1Char('0'));
    return lines;
}

// A Lumu light-meter export of one roll with places.
QStringList LumuRoll()
{
    QStringList lines{QStringLiteral("LUMU"), QStringLiteral("Film speed,Film name,Camera name"),
                      QStringLiteral("400\tPortra 400\tLeica M6"),
                      QStringLiteral("Frame\tShutter\tAperture\tDate\tTime\tNote\tLat\tLon\tPlace\tCity\tCountry")};
    const char *const notes[] = {"Harbour at dawn", "Market stalls", "Old bridge", "Cafe window", "Tram stop"};
    // %6 appears twice and both take i. For example, i=2 gives frame 3, 1/60, F2.8, 18:19, "Old
    // bridge", lat 38.72, lon -9.142.
    for (int i = 0; i < 5; ++i)
        lines << QStringLiteral("%1\t1/%2\tF%3\t2023/5/20\t18:%4\t%5\t38.7%6\t-9.14%6\tAlfama\tLisbon\tPortugal")
                     .arg(i + 1)
                     .arg(QList<int>{250, 125, 60, 500, 250}.at(i))
                     .arg(QStringList{"5.6", "8", "2.8", "4", "11"}.at(i))
                     .arg(5 + i * 7, 2, 10, QLatin1Char('0'))
                     .arg(QLatin1String(notes[i]))
                     .arg(i);
    return lines;
}

} // namespace

bool BuildDemoLibrary(THalvexMainForm &Window, const QString &DataFileFolder, QString &Error)
{
    for (const char *tag : {"F100", "N90s", "F6"}) {
        // The variable is set before each trigger, so every import talks to the emulated camera of
        // that tag.
        qputenv(TAdapterPort::EnvironmentVariable(), QByteArray("sim:") + tag);
        Window.findChild<QAction *>(QStringLiteral("actImportData"))->trigger();
        // Waits up to 120 s per import. On a timeout the error names the camera tag.
        if (!WaitFor([&Window] { return !Window.IsTaskRunning(); }, 120000)) {
            Error = QStringLiteral("The %1 import did not end.").arg(QLatin1String(tag));
            return false;
        }
    }
    // Cleared once the camera imports are done, ahead of the folder import.
    qunsetenv(TAdapterPort::EnvironmentVariable());

    // The mkpath result is not checked here. A folder that cannot be made shows up as a write
    // failure below.
    QDir().mkpath(DataFileFolder);
    if (!WriteLines(DataFileFolder + QStringLiteral("/DM7_0012.txt"), Maxxum7Roll())
        || !WriteLines(DataFileFolder + QStringLiteral("/lumu_lisbon.txt"), LumuRoll())) {
        Error = QStringLiteral("Cannot write the demo data files.");
        return false;
    }
    // Replacing the chooser makes the folder import take DataFileFolder without a dialog. It is
    // reset to nullptr right after the trigger.
    Window.FileImport()->DataFolderChooser = [DataFileFolder] { return DataFileFolder; };
    Window.findChild<QAction *>(QStringLiteral("actImportDataFromFolder"))->trigger();
    Window.FileImport()->DataFolderChooser = nullptr;

    QSqlQuery q(Window.dbConnFilmData);
    // These update results are not checked. Only the camera count below can fail the build.
    q.exec(QStringLiteral("UPDATE films SET notes='Summer holiday, Ektar 100' WHERE id=(SELECT min(id) FROM films)"));
    q.exec(QStringLiteral("UPDATE films SET notes='Street, pushed one stop' WHERE camera_type_tag='N90s'"));
    q.exec(QStringLiteral("UPDATE films SET sync_date=download_date WHERE camera_type_tag IN ('N90s', 'LUMU')"));
    // Imported over a few weeks, the first film last.
    q.exec(QStringLiteral("UPDATE films SET download_date=datetime(download_date, '-' || "
                          "(((SELECT max(id) FROM films) - id) * 9) || ' days')"));

    QSqlQuery count(Window.dbConnFilmData);
    // Fails when the query fails, returns no row, or finds fewer than three distinct camera tags.
    if (!count.exec(QStringLiteral("SELECT count(DISTINCT camera_type_tag) FROM films")) || !count.next()
        || count.value(0).toInt() < 3) {
        Error = QStringLiteral("The demo library has films of fewer than three cameras.");
        return false;
    }
    return true;
}
