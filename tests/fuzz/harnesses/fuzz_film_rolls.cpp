// Film Rolls XML exports (several rolls a file), parsed and stored as logged rolls.

#include "logbook_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    halvex::fuzz::FuzzLogbook(&halvex::logbook::ParseFilmRollsXml, Data, Size);
    return 0;
}
