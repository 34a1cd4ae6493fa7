#pragma once

#include "cameras/camera_base.h"

#include <QDateTime>
#include <QString>

// The comma-separated file the Nikon F6 writes for each film:
//   Film speed,Film number,Camera ID      header (any case, blanks around)
//   400,12,3                              film line
//   Frame number,Shutter speed,...        frame header, skipped
//   1,250,F5.6,35(28-105),F3.5-F4.5,...   17 fields per frame
namespace halvex::f6 {

QString DataFileHeader();
bool IsDataFileHeader(const QString &Line);

struct TDataFileFilm {
    int Speed = 0;
    int Number = 0;
    int CameraID = 0;
    // The film number the program stores: number OR camera ID << 8.
    int Key() const { return Number | (CameraID << 8); }
};

// Exactly three integers; false otherwise.
bool ParseFilmLine(const QString &Line, TDataFileFilm &Film);

// Decodes one frame line into the frames columns (frame_number .. raw_data,
// without film_id) and the frame's date-time. False when the line is no
// frame: not 17 fields, a repeated header line, or text where a number
// belongs. An invalid date takes Now.
bool ParseFrameLine(const QString &Line, const QDateTime &Now, TSQLParams &Columns, QDateTime &FrameDate);

} // namespace halvex::f6
