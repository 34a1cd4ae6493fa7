#pragma once

#include "common/halvex_error.h"

// Errors of the film database: template copy, opening, and film records that
// could not be created while a camera's data is stored.
HALVEX_DECLARE_ERROR(EFilmDBError);
