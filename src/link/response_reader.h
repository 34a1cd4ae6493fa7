#pragma once

#include "link/bin_data.h"

#include <QByteArray>
#include <functional>

namespace halvex {

// Reads at most MaxBytes of what is waiting, without blocking; false when the
// read itself fails.
using TReadSome = std::function<bool(int MaxBytes, QByteArray &Out)>;

// The answer-collecting loop every port shares: reads until TimeoutMsec of
// inactivity, counted in 2 ms waits (time spent reading does not count; the
// line is looked at every quarter millisecond within a wait, so bytes are
// taken as they arrive), or
// until ExpectedLength bytes (when > 0) are in. TimeoutMsec 0 is one read of
// what is waiting. The result may be shorter or longer than expected.
TBinData CollectResponse(int TimeoutMsec, int ExpectedLength, const TReadSome &ReadSome);

} // namespace halvex
