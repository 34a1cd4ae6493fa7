// halvex-scan-writer: writes scans and sidecars for an embedding run, fed
// over its standard input. A crash here costs one image, never the program.
#include "images/scan_writer_worker.h"

// No application object: nothing here needs one, and the worker's memory
// is measured against the scans it writes.
int main()
{
    return halvex::ServeScanWriter(0, 1);
}
