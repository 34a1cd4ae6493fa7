// Lightme Logbook JSON exports (frames grouped by reel), parsed and stored as logged rolls.

#include "logbook_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    halvex::fuzz::FuzzLogbook(&halvex::logbook::ParseLightmeJson, Data, Size);
    return 0;
}
