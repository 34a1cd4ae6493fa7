#pragma once

#include "cameras/camera_base.h"
#include "cli/cli_exit_codes.h"

#include <memory>

class TCliSession;

// Finds the adapter and the camera as the import does, with the messages on
// standard error. Returns kExitOk with Camera set, or the exit code to end with.
TCliExitCode DetectCamera(TCliSession &Session, std::unique_ptr<TCameraBase> &Camera, bool WithFilmDB);
