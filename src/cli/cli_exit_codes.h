#pragma once

// Exit codes of halvex-cli, in one place so scripts can rely on them.
enum TCliExitCode {
    kExitOk = 0,
    kExitError = 1,     // an error occurred (database, file, camera conversation)
    kExitUsage = 2,     // unknown command or option
    kExitNoAdapter = 3, // no adapter found, or it could not be opened
    kExitNoCamera = 4,  // the adapter is there but no camera answered
    kExitCancelled = 5, // stopped by Ctrl+C or SIGTERM; the films stored (images embedded) before stay
    kExitNoMatch = 6,   // geotag: the track logs gave no frame a position; nothing written
};
