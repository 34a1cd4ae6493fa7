#pragma once

// The frame statement builders live with the other SQL text helpers, where
// the camera drivers can reach them too.
#include "common/sql_text.h"

using halvex::BuildFrameInsertSQL;
using halvex::BuildFrameUpdateSQL;
