/*
 * Reads one film, its frames and their paired scans from the library database into display
 * structs, and formats the sheet's header and exposure lines. ReadContactSheetFilm runs the film
 * query, then the film-stock query, then the frames in frame-number order, working out the roll's
 * first and last shooting day or a download date as it goes. Scans are attached last, by the
 * stored pairing's frame index. Helpers turn null and "--" into empty text and format stored
 * dates. A missing film raises EContactSheet, and a failed query raises EFilmDBError.
 */
#include "app/contact_sheet/contact_sheet_data.h"

#include "app/library/frame_grid_columns.h"
#include "app/scans/image_roll_store.h"
#include "common/capture_time.h"
#include "common/film_db_errors.h"
#include "common/sql_text.h"
#include "images/frame_matching.h"
#include "images/image_roll_files.h"

#include <QSqlError>
#include <QSqlQuery>

namespace halvex {

namespace {

// A compensation of zero ("0.0", "+0.0 EV") is no compensation.
bool IsZero(const QString &Compensation)
{
    bool ok = false;
    // "EV" is stripped before parsing: "+0.0 EV" becomes "+0.0", which is 0.0 and so true; text
    // that does not parse counts as nonzero and is kept.
    const double value = QString(Compensation).remove(QStringLiteral("EV")).trimmed().toDouble(&ok);
    return ok && value == 0.0;
}

// Some drivers write "--" where the camera recorded nothing.
QString Shown(const QVariant &Value)
{
    // Null becomes empty, other values are trimmed, and a bare "--" also becomes empty.
    const QString text = Value.isNull() ? QString() : Value.toString().trimmed();
    return text == QLatin1String("--") ? QString() : text;
}

QString DateText(const QVariant &Value, const QString &Format)
{
    if (Value.isNull())
        return {};
    const QDateTime dateTime = dbTextToDateTime(Value.toString());
    // A stored text that does not parse as a date is shown as stored instead of being dropped.
    return dateTime.isValid() ? dateTime.toString(Format) : Value.toString();
}

QSqlQuery Run(const QSqlDatabase &DB, const QString &Sql, qint64 FilmID)
{
    QSqlQuery query(DB);
    // Forward-only because each result is read once in order.
    query.setForwardOnly(true);
    if (!query.prepare(Sql))
        throw EFilmDBError(query.lastError().text());
    if (FilmID != 0)
        query.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    if (!query.exec())
        throw EFilmDBError(query.lastError().text());
    return query;
}

// The film data columns arrive with a later library upgrade; until then the
// header goes without them. This is the one place that reads them.
void ReadFilmStockData(const QSqlDatabase &DB, qint64 FilmID, TContactSheetFilm &Film)
{
    QSqlQuery row = Run(DB,
                        QStringLiteral("SELECT film_stock, box_speed, exposure_index, film_process FROM films "
                                       "WHERE id=:FILM_ID"),
                        FilmID);
    // With no row the film keeps the values ReadContactSheetFilm already set.
    if (!row.next())
        return;
    Film.FilmStock = Shown(row.value(0));
    const QString boxSpeed = Shown(row.value(1));
    // The box speed is appended only to a named stock that lacks it: "Portra" and "400" give
    // "Portra 400", while "Portra 400" stays as it is.
    if (!boxSpeed.isEmpty() && !Film.FilmStock.isEmpty() && !Film.FilmStock.contains(boxSpeed))
        Film.FilmStock += QLatin1Char(' ') + boxSpeed;
    const QString exposureIndex = Shown(row.value(2));
    // Runs after the film query, so an exposure index replaces the camera's "ISO" text.
    if (!exposureIndex.isEmpty())
        Film.ExposureIndex = QStringLiteral("EI ") + exposureIndex;
    Film.Process = Shown(row.value(3));
}

} // namespace

QString FrameDataLine(const TContactSheetFrame &Frame)
{
    QStringList parts;
    // Fixed order of shutter, aperture, focal length and compensation, joined by two spaces.
    for (const QString &part : {Frame.Shutter, Frame.Aperture, Frame.FocalLength, Frame.Compensation})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral("  "));
}

QStringList ContactSheetHeaderLines(const TContactSheetFilm &Film)
{
    QStringList lines;
    // FilmNumber "12" and Camera "F5" give "Film 12 · F5"; the number line is always present.
    QString first = QStringLiteral("Film ") + Film.FilmNumber;
    if (!Film.Camera.isEmpty())
        first += QStringLiteral(" \u00b7 ") + Film.Camera;
    lines << first;
    QStringList film;
    for (const QString &part : {Film.FilmStock, Film.ExposureIndex, Film.Process})
        if (!part.isEmpty())
            film << part;
    // One date when the last day is empty or equal to the first; "Downloaded" plus the date only
    // when no shooting date exists.
    QString dates = Film.FirstDate;
    if (!Film.LastDate.isEmpty() && Film.LastDate != Film.FirstDate)
        dates += QStringLiteral(" \u2013 ") + Film.LastDate;
    if (dates.isEmpty() && !Film.DownloadDate.isEmpty())
        dates = QStringLiteral("Downloaded ") + Film.DownloadDate;
    if (!dates.isEmpty())
        film << dates;
    if (!film.isEmpty())
        lines << film.join(QStringLiteral(" \u00b7 "));
    if (!Film.Title.isEmpty())
        lines << Film.Title;
    return lines;
}

TContactSheetFilm ReadContactSheetFilm(const QSqlDatabase &DB, qint64 FilmID)
{
    QSqlQuery filmQuery = Run(DB,
                              QStringLiteral("SELECT film_number, camera_name, camera_number, iso, notes, "
                                             "shoot_start_date, shoot_end_date FROM films WHERE id=:FILM_ID"),
                              FilmID);
    if (!filmQuery.next())
        throw EContactSheet(QStringLiteral("There is no film with the id %1.").arg(FilmID));
    TContactSheetFilm film;
    film.FilmNumber = Shown(filmQuery.value(0));
    film.Camera = Shown(filmQuery.value(1));
    const QString cameraNumber = Shown(filmQuery.value(2));
    if (!cameraNumber.isEmpty())
        film.Camera += QStringLiteral(" #") + cameraNumber;
    // The ISO is shown only when it is positive.
    if (!filmQuery.value(3).isNull() && filmQuery.value(3).toInt() > 0)
        film.ExposureIndex = QStringLiteral("ISO ") + filmQuery.value(3).toString();
    film.Title = Shown(filmQuery.value(4));
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    const QString shootStart = DateText(filmQuery.value(5), dateFormat);
    const QString shootEnd = DateText(filmQuery.value(6), dateFormat);
    // The film query is finished before the film-stock and frame queries run on the same
    // connection.
    filmQuery.finish();
    ReadFilmStockData(DB, FilmID, film);

    QSqlQuery frames = Run(DB,
                           QStringLiteral("SELECT frame_number, frame_date, shutter_speed_text, aperture_text, "
                                          "focal_length_text, exp_comp_text, exp_comp_exif, date_origin, lens, "
                                          "comment, exif_title, sync FROM frames WHERE film_id=:FILM_ID "
                                          "ORDER BY frame_number, id"),
                           FilmID);
    QString firstDate;
    QString lastDate;
    bool sawDownloadTime = false;
    while (frames.next()) {
        TContactSheetFrame frame;
        frame.FrameNumber = frames.value(0).toInt();
        const QString date = DateText(frames.value(1), QStringLiteral("yyyy-MM-dd HH:mm"));
        // Only a capture-time origin gives the frame its date; otherwise the first nonempty date
        // becomes the roll's download day (the first 10 characters, "yyyy-MM-dd") and the frame
        // stays undated.
        if (IsCaptureTime(frames.value(7).toString())) {
            frame.Date = date;
        } else if (!date.isEmpty() && film.DownloadDate.isEmpty()) {
            film.DownloadDate = date.left(10);
            sawDownloadTime = true;
        }
        frame.Shutter = Shown(frames.value(2));
        frame.Aperture = Shown(frames.value(3));
        frame.FocalLength = Shown(frames.value(4));
        // What the camera recorded as compensation, which embedding writes;
        // a manual frame's meter deviation is no compensation.
        frame.Compensation = FormatCompensation(frames.value(6), Shown(frames.value(5)));
        // A zero compensation is cleared, so it adds nothing to the exposure line.
        if (IsZero(frame.Compensation))
            frame.Compensation.clear();
        frame.Lens = Shown(frames.value(8));
        frame.Notes = Shown(frames.value(9));
        // Without a comment, the EXIF title serves as the note.
        if (frame.Notes.isEmpty())
            frame.Notes = Shown(frames.value(10));
        // A sync of 0 marks the frame as left out of embedding.
        frame.Excluded = frames.value(11).toInt() == 0;
        // Days in "yyyy-MM-dd" form sort as text in date order, so plain string comparison finds
        // the earliest and latest day.
        const QString day = frame.Date.left(10);
        if (!day.isEmpty()) {
            if (firstDate.isEmpty() || day < firstDate)
                firstDate = day;
            if (lastDate.isEmpty() || day > lastDate)
                lastDate = day;
        }
        film.Frames << frame;
    }
    // A read error partway through the rows is raised instead of returning a short list.
    if (frames.lastError().isValid())
        throw EFilmDBError(frames.lastError().text());
    // A clockless body's roll dates are its download time too: never shown as shooting dates.
    film.FirstDate = !firstDate.isEmpty() || sawDownloadTime ? firstDate : shootStart;
    film.LastDate = !lastDate.isEmpty() || sawDownloadTime ? lastDate : shootEnd;
    // Once a shooting day exists, the download day is not shown.
    if (!film.FirstDate.isEmpty())
        film.DownloadDate.clear();

    // Scans, paired as the image roll pairs them; both lists are in the same frame order.
    const TRollPairing pairing = TImageRollStore(DB).StoredPairing(FilmID);
    for (const TPairedImage &image : pairing.Images)
        if (image.FrameIndex >= 0 && image.FrameIndex < film.Frames.size())
            film.Frames[image.FrameIndex].ImageFilename = image.ImageFilename;
    return film;
}

} // namespace halvex
