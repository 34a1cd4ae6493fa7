#pragma once

#include <QString>
#include <QStringList>

namespace halvex {

// How one run of the exiv2 program ended.
struct TToolRun {
    bool Started = false;
    bool TimedOut = false;  // stopped after the time limit
    bool Crashed = false;   // ended by a signal
    int ExitCode = -1;
    QString StartError;     // why it could not be started
    QString Errors;         // its standard error output, trimmed

    bool ExitedZero() const { return Started && !TimedOut && !Crashed && ExitCode == 0; }
};

// Runs a program in a process group of its own, so that Ctrl+C or SIGTERM
// meant for us never reaches it in the middle of a write; after the time
// limit the whole group is killed.
TToolRun RunToolInOwnGroup(const QString &Program, const QStringList &Arguments, int TimeLimitMsec);

// The lines of exiv2's error output that mean something was not written
// (anything but its warnings and notes).
QStringList Exiv2FailureLines(const QString &Errors);

} // namespace halvex
