#pragma once

// Films for the N90 / N90s emulators: a compact description, sample frame
// records, the bytes a camera stores for a film, and the text notation of
// halvex-camsim's --films.

#include "cameras/drivers/n90/n90_protocol.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One film in the camera's memory.
struct TN90EmuFilm {
    int Number = 1;           // 0..9999
    QList<QByteArray> Frames; // one record each, of the memory's level length
    uint8_t IsoCode = 12;     // ISO 100
};

// What the data memory holds: the recording level and the films, written
// into the ring from Start (-1: the ring's first position).
struct TN90EmuMemory {
    uint8_t Level = n90::kLevelFull;
    int Start = -1;
    QList<TN90EmuFilm> Films;
};

namespace n90emu {

// A plausible record at a level: shutter, aperture, modes, focal length
// and compensation vary with Index; never looks like an end record.
QByteArray SampleFrame(int Index, uint8_t Level);
TN90EmuFilm SampleFilm(int Number, int FrameCount, uint8_t Level, uint8_t IsoCode = 12);

// Header (film number in BCD, last two digits first), the records, the end
// record (0xFF, ISO code) and, when Padded (N90s), one record of padding.
// Raises EEmulatorSpec for a record of the wrong length or starting 0xFF.
QByteArray FilmBytes(const TN90EmuFilm &Film, uint8_t Level, bool Padded);

// --films notation, items separated by ';':
//   level=E|N|_      recording level (default _)
//   start=N          ring start (byte offset on the N90s, word on the N90)
//   NUM:COUNT[@ISO]  film NUM with COUNT sample frames, film speed ISO
//   NUM:HEX,HEX,...[@ISO]  film with these frame records in hex
// Raises EEmulatorSpec with the offending item.
TN90EmuMemory ParseFilmsSpec(const QString &Spec);

// The memory behind "sim:N90s" / "sim:N90": two short films at level "_".
TN90EmuMemory DemoMemory();

// The ISO code of a film speed; -1 when the camera has none.
int IsoCodeOf(int FilmSpeed);

} // namespace n90emu
