#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// A roll shot on a camera that records nothing, as the photographer logged
// it: typed into "New Roll..." or read from a phone logbook's export. Texts
// are as typed or logged and go through logged_values.h when stored; empty
// means unknown. TCamera_Logged::StoreRoll writes it as one film.
struct TLoggedFrame {
    int Number = 0; // 0: the one after the previous frame
    QString Shutter;      // "1/125", "2\"", "B"
    QString Aperture;     // "2.8", "f2.8"
    QString FocalLength;  // "50"
    QString Compensation; // "+1/3", "-1 1/2"
    QString Lens;
    QString Note;
    std::optional<bool> Flash;
    QDateTime Date; // local capture time (wall clock); invalid when not logged
    std::optional<double> Latitude;
    std::optional<double> Longitude;
};

struct TLoggedRoll {
    // Identity against duplicates: the roll's name or number in its logbook.
    // Empty: the next free number among the logged rolls.
    QString FilmNumber;
    QString CameraMake;  // "Olympus"; may be empty
    QString CameraModel; // "OM-2n"
    QString FilmStock;   // full name: "Kodak Tri-X 400"
    QString FilmMaker;   // "Kodak"
    QString FilmType;    // one of app/film_stocks.h's type texts, or empty
    QString FilmProcess; // "C-41", "E-6", "B&W", ...
    int BoxSpeed = 0;      // 0: unknown
    int ExposureIndex = 0; // 0: unknown (the box speed is used)
    QString Notes;
    QDateTime Loaded;   // local; invalid when unknown
    QDateTime Unloaded; // local; invalid when unknown
    // Where the roll came from ("Exif Notes", a file's name), kept in
    // films.raw_data for the record; may be empty.
    QByteArray Source;
    QList<TLoggedFrame> Frames;

    // "Olympus OM-2n": camera_name, which embedding splits at the first blank
    // into EXIF Make and Model.
    QString CameraName() const;
};
