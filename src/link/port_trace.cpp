/*
 * Writes one timestamped line per port event to a trace file named by an environment variable.
 * Each TPortTrace gets a TPortTraceFile from ForPath, which keeps a registry by path, so every
 * trace naming the same path shares one file and one mutex. Each event method first checks that a
 * file is held; Write then builds "time name tag rest" and hands the line to WriteLine.
 */
#include "link/port_trace.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <chrono>
#include <mutex>

// One open trace file, shared by every port that traces into it.
class TPortTraceFile {
public:
    explicit TPortTraceFile(const QString &Path) : FFile(Path)
    {
        // The file is opened for appending, so lines from earlier runs are kept; the header is
        // written only when the open succeeds.
        if (FFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            WriteLine(QStringLiteral("# Halvex port trace started %1")
                          .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)));
    }
    bool IsOpen() const { return FFile.isOpen(); }
    void WriteLine(const QString &Line)
    {
        // The lock keeps lines from different ports or threads from mixing, and flushing each line
        // keeps the file current if the program stops.
        std::lock_guard lock(FMutex);
        FFile.write(Line.toUtf8());
        FFile.write("\n");
        FFile.flush();
    }

    static std::shared_ptr<TPortTraceFile> ForPath(const QString &Path)
    {
        static std::mutex registryMutex;
        // The registry holds weak pointers and so never keeps a file open itself. When the last
        // trace lets go, the file closes, and a later ForPath for that path opens it again with a
        // new header line.
        static QHash<QString, std::weak_ptr<TPortTraceFile>> files;
        std::lock_guard lock(registryMutex);
        if (auto existing = files.value(Path).lock())
            return existing;
        auto file = std::make_shared<TPortTraceFile>(Path);
        // A file that fails to open is not registered, so the next trace tries again; the nullptr
        // leaves the calling trace inactive.
        if (!file->IsOpen())
            return nullptr;
        files.insert(Path, file);
        return file;
    }

private:
    std::mutex FMutex;
    QFile FFile;
};

namespace {

QString timestamp()
{
    using namespace std::chrono;
    // Local time to the second comes from the milliseconds, and the six-digit microsecond
    // remainder is zero-padded: a remainder of 512 prints as ".000512".
    const qint64 usec = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(usec / 1000);
    return QStringLiteral("%1.%2").arg(t.toString(QStringLiteral("HH:mm:ss"))).arg(usec % 1000000, 6, 10, QLatin1Char('0'));
}

QString hex(const QByteArray &Bytes)
{
    // The bytes 0x01 0x0A give "01 0A".
    return QString::fromLatin1(Bytes.toHex(' ').toUpper());
}

const char *parityName(TSerialPortParity Parity)
{
    switch (Parity) {
    case TSerialPortParity::None: return "none";
    case TSerialPortParity::Odd: return "odd";
    case TSerialPortParity::Even: return "even";
    case TSerialPortParity::Mark: return "mark";
    case TSerialPortParity::Space: return "space";
    }
    // Reached only for a value outside the five enumerators.
    return "invalid";
}

QString result(bool Ok)
{
    return Ok ? QStringLiteral("ok") : QStringLiteral("FAILED");
}

} // namespace

TPortTrace::TPortTrace()
{
    const QString path = qEnvironmentVariable(EnvironmentVariable());
    if (!path.isEmpty())
        FFile = TPortTraceFile::ForPath(path);
}

TPortTrace::~TPortTrace() = default;

void TPortTrace::Opened(const QString &Name, bool Ok)
{
    // The name is kept even without a file, so it is set before any later line.
    FPortName = Name;
    if (FFile)
        Write(QStringLiteral("OPEN"), result(Ok));
}

void TPortTrace::Configured(const TPortConfig &Config, bool Ok)
{
    if (FFile)
        Write(QStringLiteral("CONF"), QStringLiteral("%1 %2 %3")
                                          .arg(Config.BaudRate)
                                          .arg(QLatin1String(parityName(Config.Parity)), result(Ok)));
}

void TPortTrace::Closed()
{
    if (FFile)
        Write(QStringLiteral("CLOSE"), QString());
}

void TPortTrace::Sent(const QByteArray &Bytes, bool Ok)
{
    if (FFile)
        Write(QStringLiteral("TX"), Ok ? hex(Bytes) : hex(Bytes) + QStringLiteral(" FAILED"));
}

void TPortTrace::Received(const QByteArray &Bytes)
{
    // Empty reads leave no line.
    if (FFile && !Bytes.isEmpty())
        Write(QStringLiteral("RX"), hex(Bytes));
}

void TPortTrace::Note(const QString &Text)
{
    if (FFile)
        Write(QStringLiteral("NOTE"), Text);
}

void TPortTrace::Write(const QString &What, const QString &Rest)
{
    // "-" stands in the line until a port name is known.
    const QString name = FPortName.isEmpty() ? QStringLiteral("-") : FPortName;
    QString line = timestamp() + QLatin1Char(' ') + name + QLatin1Char(' ') + What;
    if (!Rest.isEmpty())
        line += QLatin1Char(' ') + Rest;
    // FFile is dereferenced without a check, so every caller tests it first.
    FFile->WriteLine(line);
}
