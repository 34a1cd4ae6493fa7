// Exif Notes roll exports in CSV (_csv.txt), parsed and stored as logged rolls.

#include "logbook_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    halvex::fuzz::FuzzLogbook(&halvex::logbook::ParseExifNotesCsv, Data, Size);
    return 0;
}
