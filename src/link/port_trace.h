#pragma once

#include "link/serial_port_base.h"

#include <QByteArray>
#include <QString>
#include <memory>

class TPortTraceFile;

// Writes a timestamped hex trace of a port's traffic to the file named by
// HALVEX_PORT_TRACE (looked up when the trace object is made). Every port
// implementation owns one; without the variable each call costs a test of
// one pointer. Lines look like
//   14:02:07.361512 sim:F100 TX 01 02 0A
// and several ports (and threads) may write the same file.
class TPortTrace {
public:
    TPortTrace();
    ~TPortTrace();

    bool IsActive() const { return FFile != nullptr; }
    void SetPortName(const QString &Name) { FPortName = Name; }

    void Opened(const QString &Name, bool Ok);
    void Configured(const TPortConfig &Config, bool Ok);
    void Closed();
    void Sent(const QByteArray &Bytes, bool Ok);
    void Received(const QByteArray &Bytes);
    void Note(const QString &Text);

    static const char *EnvironmentVariable() { return "HALVEX_PORT_TRACE"; }

private:
    void Write(const QString &What, const QString &Rest);

    std::shared_ptr<TPortTraceFile> FFile;
    QString FPortName;
};
