#pragma once

// What every harness shares: a Qt core application, a scratch film library,
// the fuzz input as a file, and a serial port that answers from the input.

#include "cameras/camera_base.h"
#include "link/serial_port_base.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace halvex::fuzz {

// Sets up the application object once; call first in every harness.
void InitOnce();

// A film library for the whole run (a copy of the shipped template, brought
// up to date like the program's own), emptied between inputs so that no
// input sees another one's films.
QSqlDatabase Library();
void ResetLibrary();

// Runs the driver's image-info strip over every stored frame, as the window
// does when a frame is selected: decoded values must display too.
void ShowStoredFrames(TCameraBase &Camera);

// Runs a driver operation as the import flow does: the program's own errors
// that a driver raises on impossible data (a frame date that cannot be) are
// the user's message, so Raised is set and the result is false; a database
// error is a finding and passes on.
bool GuardDriverErrors(const std::function<bool()> &Operation, bool &Raised);

// Library invariants after any import, however it ended: every stored film
// holds exactly the frames its frame_count says (no partial film), no
// transaction is left open and the database is intact. Aborts otherwise.
void CheckLibrary();

// Probe and download of the driver of Tag over a TReplayPort answering from
// Answers, then the library checks and the image-info strip of every frame.
void ReplayDownload(const QString &Tag, const QByteArray &Answers);

// Writes the input to a file of the given name in a scratch folder; returns
// its path.
QString WriteInputFile(const uint8_t *Data, size_t Size, const QString &Name);

// A data file as the file import reads it: written under Name, recognised,
// imported into the scratch library, then checked.
template <class TCamera>
void ImportDataFile(const uint8_t *Data, size_t Size, const QString &Name)
{
    QString path = WriteInputFile(Data, Size, Name); // IsFilmDataFile takes it by reference
    if (!TCamera::IsFilmDataFile(path))
        return;
    TCamera camera;
    camera.SetFilmDB(Library());
    camera.ImportDataFromFile(path);
    camera.TakeLastErrorMessage();
    CheckLibrary();
    ShowStoredFrames(camera);
}

// A serial line whose camera answers from a byte stream: every read takes a
// two-byte big-endian count and then that many bytes (at most as many as the
// read expects, fewer at the end). Once the stream is used up, reads come
// back empty and sends fail, as on a dead line.
class TReplayPort : public TSerialPortBase {
public:
    explicit TReplayPort(QByteArray Answers) : FAnswers(std::move(Answers)) {}

    bool Enumerate(QStringList &Ports) override;
    bool Open(const QString &) override { return true; }
    bool Configure(const TPortConfig &) override { return true; }
    bool Close() override { return true; }
    bool SendCommand(const TBinData &) override { return FPos < FAnswers.size(); }
    TBinData ReadResponse(int TimeoutMsec, int ExpectedLength) override;

private:
    QByteArray Take(qsizetype Count);

    QByteArray FAnswers;
    qsizetype FPos = 0;
};

// Appends one answer the way TReplayPort reads it back (for seed files).
void AppendReplayAnswer(QByteArray &Stream, const QByteArray &Answer);

} // namespace halvex::fuzz
