#pragma once

#include "images/scan_write_session.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class QProcess;

// The embedder's side of the scan writer process (halvex-scan-writer):
// started on first use, in a process group of its own so that Ctrl+C meant
// for us never reaches it mid-write, and killed with its group when it
// crashes, hangs past the time limit or the run is stopped. Each of these
// fails only the file in progress, which stays as it was; the next file
// gets a new worker. Not thread-safe; one client per run.
namespace halvex {

class TScanWriterClient {
public:
    // Environment variable naming the worker to use instead of ours.
    static constexpr char kProgramVariable[] = "HALVEX_SCAN_WRITER";
    static constexpr char kProgramName[] = "halvex-scan-writer";
    static constexpr int kDefaultTimeLimitMsec = 60000;

    // HALVEX_SCAN_WRITER when set, else the worker beside the program or in
    // its library folder; empty when there is none.
    static QString Locate();

    explicit TScanWriterClient(const QString &Program);
    ~TScanWriterClient();
    TScanWriterClient(const TScanWriterClient &) = delete;
    TScanWriterClient &operator=(const TScanWriterClient &) = delete;

    void SetTimeLimitMsec(int Msec) { FTimeLimitMsec = Msec; }
    // Asked every 100 ms while the worker works: true stops it.
    void SetStopCheck(std::function<bool()> Check) { FStopCheck = std::move(Check); }

    bool Prepare(TScanWriteKind Kind, const QString &Path, TScanFacts &Facts, QString &Error);
    bool Write(const TScanMetadata &Model, QString &Error);
    // Whether the last failure was a stop asked for.
    bool WasStopped() const { return FStopped; }
    // The worker's process id, 0 when none runs.
    qint64 WorkerPid() const;

private:
    bool Exchange(const QByteArray &Request, QByteArray &Reply, QString &Error);
    bool Start(QString &Error);
    void Kill();

    QString FProgram;
    QString FPath; // the file of the current Prepare
    std::unique_ptr<QProcess> FProcess;
    qint64 FPid = 0; // its group's id, kept after it died
    QByteArray FBuffer;
    int FTimeLimitMsec = kDefaultTimeLimitMsec;
    std::function<bool()> FStopCheck;
    bool FStopped = false;
};

} // namespace halvex
