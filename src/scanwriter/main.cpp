// halvex-scan-writer: writes scans and sidecars for an embedding run, fed
// over its standard input. A crash here costs one image, never the program.
#include "images/scan_writer_worker.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return halvex::ServeScanWriter(0, 1);
}
