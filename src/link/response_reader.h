#pragma once

#include "link/bin_data.h"

#include <QByteArray>
#include <atomic>
#include <functional>

namespace halvex {

// Takes at most MaxBytes of what has arrived, without waiting; false when the
// line is gone (adapter unplugged, terminal closed).
using TReadSome = std::function<bool(int MaxBytes, QByteArray &Out)>;
// Sleeps until bytes may have arrived or Msec have passed, whichever comes
// first; false when the line is gone. Returning early is allowed.
using TWaitForBytes = std::function<bool(int Msec)>;

// The answer-collecting loop every port shares: reads until TimeoutMsec of
// inactivity (measured from the last byte taken, or from the start), or until
// ExpectedLength bytes (when > 0) are in. Each wait is one sleep for the time
// left, so an idle line costs no processor time. TimeoutMsec 0 is one read of
// what is waiting. The result may be shorter or longer than expected.
// A raised Stop ends the read within a fraction of a second with what came.
// LineLost (when given) is set when the line went away during the read.
TBinData CollectResponse(int TimeoutMsec, int ExpectedLength, const TReadSome &ReadSome,
                         const TWaitForBytes &WaitForBytes, const std::atomic<bool> *Stop,
                         bool *LineLost = nullptr);

} // namespace halvex
