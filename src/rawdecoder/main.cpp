// halvex-raw-decoder SCAN OUT [--half]: decodes one scan of a negative (raw,
// DNG or 16-bit TIFF) into camera-linear RGB and hands it over in OUT. Runs
// as its own process, so a file that crashes the raw decoder costs one frame.
// Exit 0 on success; 1 with the user's text on standard error otherwise.

#include "images/negatives/decoded_scan_file.h"
#include "images/negatives/scan_reading.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

using namespace halvex::negatives;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != QLatin1String("--half"))) {
        std::fputs("usage: halvex-raw-decoder SCAN OUT [--half]\n", stderr);
        return 2;
    }
    // Tests stand for a file that crashes the decoder.
    if (qEnvironmentVariable("HALVEX_RAW_DECODER_CRASH") == QFileInfo(args[0]).fileName())
        std::abort();
    try {
        const TCameraImage image = ReadNegativeScan(args[0], args.size() == 3 ? TDecodeSize::Half : TDecodeSize::Full);
        WriteDecodedScan(image, args[1]);
    } catch (const ENegativeDecode &e) {
        std::fputs(e.message().toUtf8().constData(), stderr);
        return 1;
    }
    return 0;
}
