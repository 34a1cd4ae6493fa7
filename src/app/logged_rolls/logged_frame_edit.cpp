/*
 * Reads and writes the editable fields of one frame of a hand-logged roll. ReadFrameEditValues
 * turns stored columns into the text a user types, keyed by kFields' keys. SaveFrameEditValues
 * goes the other way: it requires a film of the logged camera type, converts every value through
 * logged::FrameValueColumns, keeps only columns whose stored value differs, and writes them and
 * the film's shooting span in one transaction. Bindable turns date-times into the library's stored
 * text before binding, and FindFrameEditField and FrameIDOf let scripts name a field and a frame
 * by number.
 */
#include "app/logged_rolls/logged_frame_edit.h"

#include "app/logged_rolls/new_roll.h"
#include "cameras/camera_class_list.h"
#include "cameras/drivers/logged/logged_values.h"
#include "common/film_db_errors.h"
#include "common/film_db_query.h"
#include "common/sql_text.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace halvex {

namespace {

// The list's order is the page's order, and its keys also make up the error that lists the known
// keys.
const QList<TFrameEditField> kFields = {
    {"shutter", "Shutter", "1/125, 2\", B"},
    {"aperture", "Aperture", "8, f2.8"},
    {"focal_length", "Focal Length", "50mm"},
    {"lens", "Lens", "Zuiko 50mm f/1.8"},
    {"compensation", "Compensation", "+1/3, -1 1/2"},
    {"flash", "Flash", "yes or no"},
    {"date", "Date and Time", "2024-05-01 09:20"},
    {"note", "Note", "any text"},
    {"latitude", "Latitude", "60.16952"},
    {"longitude", "Longitude", "24.93545"},
};

// Seconds are shown only when they are non-zero: 09:20:00 gives "2024-05-01 09:20" and 09:20:15
// gives "2024-05-01 09:20:15". Stored text that does not parse as a date is shown as it is.
QString DateText(const QVariant &Stored)
{
    if (Stored.isNull())
        return {};
    const QDateTime when = dbTextToDateTime(Stored.toString());
    if (!when.isValid())
        return Stored.toString();
    return when.toString(when.time().second() != 0 ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                    : QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString NumberText(const QVariant &Stored)
{
    // The number has at most 10 significant digits, so 60.16952 reads back as "60.16952".
    return Stored.isNull() ? QString() : QString::number(Stored.toDouble(), 'g', 10);
}

// Stored values compare as text; NULL only equals NULL.
bool Same(const QVariant &A, const QVariant &B)
{
    if (A.isNull() || B.isNull())
        return A.isNull() && B.isNull();
    // A bool compared with a stored integer counts as 0 or 1.
    if (A.metaType().id() == QMetaType::Bool || B.metaType().id() == QMetaType::Bool)
        return A.toInt() == B.toInt();
    // Stored date text is parsed before comparing, so the same moment written differently does not
    // count as a change.
    if (A.metaType().id() == QMetaType::QDateTime || B.metaType().id() == QMetaType::QDateTime) {
        const QDateTime a = A.metaType().id() == QMetaType::QDateTime ? A.toDateTime() : dbTextToDateTime(A.toString());
        const QDateTime b = B.metaType().id() == QMetaType::QDateTime ? B.toDateTime() : dbTextToDateTime(B.toString());
        return a == b;
    }
    return A.toString() == B.toString();
}

// Date-times as the library stores them, as the drivers' statements bind them.
QVariant Bindable(const QVariant &Value)
{
    if (Value.metaType().id() != QMetaType::QDateTime)
        return Value;
    const QDateTime when = Value.toDateTime();
    // An invalid date-time binds as a null string, which clears the column.
    return when.isValid() ? QVariant(dateTimeToDbText(when)) : QVariant(QMetaType::fromType<QString>());
}

QSqlRecord ReadFrame(const QSqlDatabase &DB, qint64 FrameID)
{
    // The join brings the film's camera type tag, so saving can check the film without a second
    // query.
    QSqlQuery query = PrepareFilmQuery(
        DB, QStringLiteral("SELECT f.*,films.camera_type_tag FROM frames f JOIN films ON films.id=f.film_id WHERE f.id=:ID"));
    query.bindValue(QStringLiteral(":ID"), FrameID);
    ExecFilmQuery(query);
    if (!query.next())
        throw EFilmDBError(QStringLiteral("The frame is no longer in the library."));
    return query.record();
}

} // namespace

const QList<TFrameEditField> &FrameEditFields()
{
    return kFields;
}

const TFrameEditField *FindFrameEditField(const QString &Key)
{
    for (const TFrameEditField &field : kFields)
        if (Key.compare(QLatin1String(field.Key), Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

bool IsLoggedFilm(const QSqlDatabase &DB, qint64 FilmID)
{
    QSqlQuery query = PrepareFilmQuery(DB, QStringLiteral("SELECT camera_type_tag FROM films WHERE id=:ID"));
    query.bindValue(QStringLiteral(":ID"), FilmID);
    ExecFilmQuery(query);
    if (!query.next())
        throw EFilmDBError(QStringLiteral("Film %1 is not in the library.").arg(FilmID));
    return SameCameraTypeTag(query.value(0).toString(), LoggedCameraTypeTag());
}

QMap<QString, QString> ReadFrameEditValues(const QSqlDatabase &DB, qint64 FrameID)
{
    const QSqlRecord frame = ReadFrame(DB, FrameID);
    const auto text = [&](const char *Column) { return frame.value(QLatin1String(Column)).toString(); };
    QMap<QString, QString> values;
    values.insert(QStringLiteral("shutter"), text("shutter_speed_text"));
    values.insert(QStringLiteral("aperture"), text("aperture_text"));
    values.insert(QStringLiteral("focal_length"), text("focal_length_text"));
    values.insert(QStringLiteral("lens"), text("lens"));
    values.insert(QStringLiteral("compensation"), text("exp_comp_text"));
    const QVariant flash = frame.value(QStringLiteral("flash_exif"));
    // An empty or NULL flash value gives empty text; otherwise bit 0 decides, so 1 gives "yes" and
    // 0 gives "no".
    values.insert(QStringLiteral("flash"), flash.isNull() || text("flash_exif").isEmpty()
                                               ? QString()
                                               : (flash.toInt() & 1) != 0 ? QStringLiteral("yes") : QStringLiteral("no"));
    values.insert(QStringLiteral("date"), DateText(frame.value(QStringLiteral("frame_date"))));
    values.insert(QStringLiteral("note"), text("exif_description"));
    values.insert(QStringLiteral("latitude"), NumberText(frame.value(QStringLiteral("latitude"))));
    values.insert(QStringLiteral("longitude"), NumberText(frame.value(QStringLiteral("longitude"))));
    return values;
}

bool SaveFrameEditValues(const QSqlDatabase &DB, qint64 FrameID, const QMap<QString, QString> &Values)
{
    // Reading first throws when the frame is gone and supplies the film's id and camera type tag.
    const QSqlRecord frame = ReadFrame(DB, FrameID);
    const qint64 filmID = frame.value(QStringLiteral("film_id")).toLongLong();
    if (!SameCameraTypeTag(frame.value(QStringLiteral("camera_type_tag")).toString(), LoggedCameraTypeTag()))
        throw EFrameEditError(QStringLiteral("The camera recorded this frame; its shooting data stays as it is."));

    // Every value is converted before anything is written.
    TSQLParams columns;
    for (auto it = Values.cbegin(); it != Values.cend(); ++it) {
        const TFrameEditField *field = FindFrameEditField(it.key());
        if (!field) {
            QStringList keys;
            for (const TFrameEditField &known : kFields)
                keys << QLatin1String(known.Key);
            throw EFrameEditError(QStringLiteral("\u201C%1\u201D is not a frame value; use one of: %2.")
                                      .arg(it.key(), keys.join(QStringLiteral(", "))));
        }
        try {
            // One key may give several columns, all collected before anything is written.
            columns << logged::FrameValueColumns(QLatin1String(field->Key), it.value());
        } catch (const ELoggedValue &e) {
            throw EFrameEditError(QStringLiteral("%1: %2").arg(QLatin1String(field->Caption), e.message()));
        }
    }
    QStringList assignments;
    TSQLParams changed;
    bool dateChanged = false;
    // Only columns that differ from the stored row go into SET. When none differ, the function
    // returns false with no transaction and the film is left untouched.
    for (const auto &[column, value] : columns) {
        if (Same(frame.value(column), value))
            continue;
        // The column name serves as both the column and its placeholder.
        assignments << column + QStringLiteral("=:") + column;
        changed.append({column, value});
        dateChanged = dateChanged || column == QLatin1String("frame_date");
    }
    if (changed.isEmpty())
        return false;

    // DB is const, so a copy made from it, which shares its connection, opens the transaction.
    if (!QSqlDatabase(DB).transaction())
        throw EFilmDBError(DB.lastError().text());
    try {
        QSqlQuery update = PrepareFilmQuery(
            DB, QStringLiteral("UPDATE frames SET %1 WHERE id=:FRAME_ID").arg(assignments.join(QLatin1Char(','))));
        for (const auto &[column, value] : changed)
            update.bindValue(QLatin1Char(':') + column, Bindable(value));
        update.bindValue(QStringLiteral(":FRAME_ID"), FrameID);
        ExecFilmQuery(update);
        // The roll's shooting span follows its typed dates.
        QSqlQuery film = PrepareFilmQuery(
            DB, dateChanged ? QStringLiteral("UPDATE films SET sync_date=NULL,"
                                             "shoot_start_date=(SELECT min(frame_date) FROM frames WHERE film_id=:ID),"
                                             "shoot_end_date=(SELECT max(frame_date) FROM frames WHERE film_id=:ID) "
                                             "WHERE id=:ID")
                            : QStringLiteral("UPDATE films SET sync_date=NULL WHERE id=:ID"));
        // The one bound :ID serves every place it appears, and sync_date is cleared on any change.
        film.bindValue(QStringLiteral(":ID"), filmID);
        ExecFilmQuery(film);
    } catch (...) {
        // Any failure rolls back both updates.
        QSqlDatabase(DB).rollback();
        throw;
    }
    if (!QSqlDatabase(DB).commit()) {
        // The commit's error text is taken before the rollback can replace it.
        const QString error = DB.lastError().text();
        QSqlDatabase(DB).rollback();
        throw EFilmDBError(error);
    }
    return true;
}

qint64 FrameIDOf(const QSqlDatabase &DB, qint64 FilmID, int FrameNumber)
{
    QSqlQuery query =
        PrepareFilmQuery(DB, QStringLiteral("SELECT id FROM frames WHERE film_id=:FILM_ID AND frame_number=:N"));
    query.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    query.bindValue(QStringLiteral(":N"), FrameNumber);
    ExecFilmQuery(query);
    if (!query.next())
        throw EFrameEditError(QStringLiteral("Film %1 has no frame %2.").arg(FilmID).arg(FrameNumber));
    return query.value(0).toLongLong();
}

} // namespace halvex
