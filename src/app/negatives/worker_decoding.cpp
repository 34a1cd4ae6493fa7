/*
 * Builds a scan decoder that decodes each scan in a separate program and reads the file it writes,
 * so a failure shows up as ENegativeDecode for that scan alone. Each call gets its own temporary
 * folder, which QTemporaryDir removes when the call returns or throws. The steps run in a fixed
 * order: start, wait for the start, wait for the end within the limit, then check for a crash,
 * then the exit code, and only then read the output.
 */
#include "app/negatives/worker_decoding.h"

#include "images/negatives/decoded_scan_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace halvex {

using namespace negatives;

namespace {

// A 24 MP raw takes about 2 s here; a decoder that hangs must not hold the roll.
constexpr int kDecodeTimeLimitMsec = 5 * 60 * 1000;

} // namespace

QString RawDecoderProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("halvex-raw-decoder"));
}

TScanDecoder WorkerScanDecoder()
{
    return [](const QString &Path, TDecodeSize Size) {
        const QString name = QFileInfo(Path).fileName();
        QTemporaryDir dir;
        if (!dir.isValid())
            throw ENegativeDecode(QStringLiteral("%1 cannot be decoded: no temporary folder (%2).").arg(name, dir.errorString()));
        const QString out = dir.filePath(QStringLiteral("decoded.bin"));
        // The decoder is given the scan's path and the output file's path, plus "--half" for a
        // half-size decode.
        QStringList args{Path, out};
        if (Size == TDecodeSize::Half)
            args << QStringLiteral("--half");
        QProcess process;
        process.start(RawDecoderProgram(), args);
        if (!process.waitForStarted())
            throw ENegativeDecode(QStringLiteral("The raw decoder (%1) cannot be started: %2")
                                      .arg(QDir::toNativeSeparators(RawDecoderProgram()), process.errorString()));
        // On timeout the process is killed and waited for again, so it has ended before the
        // temporary folder is removed.
        if (!process.waitForFinished(kDecodeTimeLimitMsec)) {
            process.kill();
            process.waitForFinished();
            throw ENegativeDecode(QStringLiteral("%1 took the raw decoder too long; the frame is left out.").arg(name));
        }
        if (process.exitStatus() == QProcess::CrashExit)
            throw ENegativeDecode(QStringLiteral("%1 made the raw decoder crash; the frame is left out.").arg(name));
        // A nonzero exit reports the decoder's own error text when it wrote any, else a generic
        // message naming the scan.
        if (process.exitCode() != 0) {
            const QString text = QString::fromUtf8(process.readAllStandardError()).trimmed();
            throw ENegativeDecode(text.isEmpty() ? QStringLiteral("%1 could not be decoded.").arg(name) : text);
        }
        // The output must be read here, while dir still exists; its removal on return would delete
        // the file.
        return ReadDecodedScan(out);
    };
}

} // namespace halvex
