/*
 * Runs the worker's request loop over raw file descriptors. It gathers bytes until TakeFrame
 * yields a whole request, then answers Prepare and Write through one TScanWriteSession kept across
 * requests, so a Write acts on what the preceding Prepare read. It returns 0 when input ends, 1
 * when an answer cannot be written and 2 on an oversized frame.
 */
#include "images/scan_writer_worker.h"

#include "images/scan_write_session.h"
#include "images/scan_writer_protocol.h"

#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#else
#include <io.h>
#endif

namespace halvex {

namespace {

bool WriteAll(int Fd, const QByteArray &Bytes)
{
    const char *data = Bytes.constData();
    qsizetype left = Bytes.size();
    while (left > 0) {
        const auto n = ::write(Fd, data, size_t(left));
        // Interrupted writes are retried; a write of zero bytes counts as failure so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

int ServeScanWriter(int InFd, int OutFd, const TScanWriterHooks &Hooks)
{
    TScanWriteSession session;
    QByteArray buffer;
    char chunk[64 * 1024];
    int writes = 0;
    for (;;) {
        QByteArray payload;
        bool oversized = false;
        while (!TakeFrame(buffer, payload, oversized)) {
            if (oversized)
                return 2;
            const auto n = ::read(InFd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return 0; // the run ended
            buffer.append(chunk, qsizetype(n));
        }
        TScanWriterOp op{};
        TScanWriteKind kind{};
        QString path;
        TScanMetadata model;
        QByteArray reply;
        if (!ReadRequest(payload, op, kind, path, model)) {
            // An unreadable request still gets an answer, so the client reports it instead of
            // waiting.
            reply = Reply(false, QStringLiteral("The scan writer received a request it cannot read."));
        } else if (op == TScanWriterOp::Prepare) {
            TScanFacts facts;
            QString error;
            const bool ok = session.Prepare(kind, path, facts, error);
            reply = Reply(ok, error, facts);
        } else {
            // The counter advances only when a hook is set.
            if (Hooks.BeforeWrite)
                Hooks.BeforeWrite(++writes, session.Target(), session.WorkPath());
            QString error;
            const bool ok = session.Write(model, error);
            reply = Reply(ok, error);
        }
        if (!WriteAll(OutFd, Frame(reply)))
            return 1;
    }
}

} // namespace halvex
