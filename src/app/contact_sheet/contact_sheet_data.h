#pragma once

#include "common/halvex_error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The film asked for does not exist; the message is the user's text.
HALVEX_DECLARE_ERROR(EContactSheet);

namespace halvex {

// One frame as a contact sheet or a sleeve shows it. Texts are display
// texts, empty when the camera recorded nothing.
struct TContactSheetFrame {
    int FrameNumber = 0;
    QString Date; // "yyyy-MM-dd HH:mm"; empty for a body without a clock until the user types one
    QString Shutter;
    QString Aperture;
    QString FocalLength;
    QString Compensation; // "+0.7 EV", "−0.3 EV" as the frame grid shows it; empty for none or zero
    QString Lens;
    QString Notes;
    bool Excluded = false;  // left out of embedding, so no scan belongs to it
    QString ImageFilename;  // the paired scan; empty when none
};

// A roll with what its sheet's header says. Film stock, exposure index and
// process stay empty in a library that does not keep them.
struct TContactSheetFilm {
    QString FilmNumber;
    QString Camera;
    QString FilmStock;
    QString ExposureIndex; // "EI 800", or the camera's "ISO 400"
    QString Process;
    QString FirstDate;     // "yyyy-MM-dd" of the first and last frame
    QString LastDate;
    // "yyyy-MM-dd" the roll was read from a body without a clock, told only
    // when no frame has a date of its own: it is no shooting date.
    QString DownloadDate;
    QString Title;         // the roll notes
    QList<TContactSheetFrame> Frames; // in frame-number order
};

// "1/250  F/8  50mm  +0.7 EV": the exposure under a frame, empty parts left out.
QString FrameDataLine(const TContactSheetFrame &Frame);

// The header's lines: "Film 12 · Nikon F5", then the film data, the dates
// (or "Downloaded 2026-12-13") and the title, each only when it has something
// to say.
QStringList ContactSheetHeaderLines(const TContactSheetFilm &Film);

// Reads the film, its frames and its scans paired by the roll's rule
// (image i belongs to the i-th included frame). Raises EContactSheet for a
// missing film, EFilmDBError when the library cannot be read.
TContactSheetFilm ReadContactSheetFilm(const QSqlDatabase &DB, qint64 FilmID);

} // namespace halvex
