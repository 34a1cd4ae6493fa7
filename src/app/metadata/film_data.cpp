/*
 * Maps the roll's film-data fields to films columns, turns typed text into storable values, and
 * reads and writes those columns. kFields is the one table that Columns, FindFilmDataField and
 * FilmDataFields all use. SaveFilmData calls ReadFilmData first and sends only the values that
 * differ from what is stored. Any value it writes also clears sync_date in the same statement.
 */
#include "app/metadata/film_data.h"

#include "common/capture_time.h"
#include "common/film_db_errors.h"
#include "common/film_db_query.h"

#include <QSqlQuery>
#include <QStringList>

namespace halvex {

namespace {

// Only the entries with Integer true, the two speeds, go through the number check in
// FilmDataValue. time_zone is the one text field with a check of its own. Each column name also
// serves as its bind name in SaveFilmData.
const QList<TFilmDataField> kFields = {
    {"film_stock", "stock", "Film Stock", false},
    {"film_maker", "maker", "Film Maker", false},
    {"box_speed", "box", "Box Speed", true},
    {"exposure_index", "ei", "Exposure Index", true},
    {"film_type", "type", "Film Type", false},
    {"film_process", "process", "Process", false},
    {"developer", "developer", "Developer", false},
    {"developer_dilution", "dilution", "Dilution", false},
    {"develop_time", "time", "Development Time", false},
    {"lab", "lab", "Lab", false},
    {"lab_address", "lab_address", "Lab Address", false},
    {"scanner_maker", "scanner_maker", "Scanner Maker", false},
    {"scanner_model", "scanner", "Scanner", false},
    {"time_zone", "zone", "Time Zone", false},
};



// Gives the columns in kFields order. ReadFilmData pairs result column i with name i, so the
// SELECT list and the names must both come from here.
QStringList Columns()
{
    QStringList columns;
    for (const TFilmDataField &field : kFields)
        columns << QLatin1String(field.Column);
    return columns;
}

// Stored values compare as text; NULL only equals NULL.
bool Same(const QVariant &A, const QVariant &B)
{
    // A NULL never equals an empty string. A stored 100 and a given "100" count as the same value.
    if (A.isNull() || B.isNull())
        return A.isNull() && B.isNull();
    return A.toString() == B.toString();
}

} // namespace

const QList<TFilmDataField> &FilmDataFields()
{
    return kFields;
}

const TFilmDataField *FindFilmDataField(const QString &KeyOrColumn)
{
    // Either the script key or the column name matches, and the first matching entry wins. The
    // pointer refers into the static kFields, so it stays valid.
    for (const TFilmDataField &field : kFields)
        if (KeyOrColumn.compare(QLatin1String(field.Key), Qt::CaseInsensitive) == 0
            || KeyOrColumn.compare(QLatin1String(field.Column), Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

QVariant FilmDataValue(const TFilmDataField &Field, const QString &Text)
{
    const QString text = Text.trimmed();
    if (text.isEmpty())
        return Field.Integer ? QVariant(QMetaType(QMetaType::Int)) : QVariant(QMetaType(QMetaType::QString));
    if (Field.Integer) {
        bool ok = false;
        const int value = text.toInt(&ok);
        // "  400 " trims to 400 and is returned as a number. "0", "70000" and "400.5" all throw,
        // naming the field's caption.
        if (!ok || value < 1 || value > 65535)
            throw EFilmDataError(QStringLiteral("%1 must be a whole number from 1 to 65535, not \"%2\".")
                                     .arg(QLatin1String(Field.Caption), text));
        return value;
    }
    // Only time_zone text is checked, through IsValidTimeZone. Every other text field is stored
    // trimmed and unchecked.
    if (QLatin1String(Field.Column) == QLatin1String("time_zone") && !IsValidTimeZone(text))
        throw EFilmDataError(
            QStringLiteral("\"%1\" is no time zone. Type an offset such as +02:00 or a zone name such as Europe/Zurich.")
                .arg(text));
    return text;
}

QVariantMap ReadFilmData(const QSqlDatabase &DB, qint64 FilmID)
{
    QSqlQuery query =
        PrepareFilmQuery(DB, QStringLiteral("SELECT %1 FROM films WHERE id=:ID").arg(Columns().join(QLatin1Char(','))));
    query.bindValue(QStringLiteral(":ID"), FilmID);
    ExecFilmQuery(query);
    // A film id with no row is reported as missing. It does not return an empty map.
    if (!query.next())
        throw EFilmDBError(QStringLiteral("Film %1 is not in the library.").arg(FilmID));
    QVariantMap values;
    const QStringList columns = Columns();
    for (int i = 0; i < columns.size(); ++i)
        values.insert(columns.at(i), query.value(i));
    return values;
}

bool SaveFilmData(const QSqlDatabase &DB, qint64 FilmID, const QVariantMap &Values)
{
    // Reading first both confirms that the film exists and provides the stored values to compare
    // against.
    const QVariantMap stored = ReadFilmData(DB, FilmID);
    QStringList assignments;
    QVariantMap changed;
    for (auto it = Values.cbegin(); it != Values.cend(); ++it) {
        const TFilmDataField *field = FindFilmDataField(it.key());
        // An unknown key throws before any statement runs, so a bad key leaves the film untouched.
        if (!field)
            throw EFilmDBError(QStringLiteral("Films have no column %1.").arg(it.key()));
        const QString column = QLatin1String(field->Column);
        // Unchanged values are skipped. A save that changes nothing issues no UPDATE and leaves
        // sync_date as it was.
        if (Same(stored.value(column), it.value()))
            continue;
        assignments << column + QStringLiteral("=:") + column;
        changed.insert(column, it.value());
    }
    if (changed.isEmpty())
        return false;

    // Clearing sync_date in the same statement marks the film as needing embedding again.
    QSqlQuery update = PrepareFilmQuery(DB, QStringLiteral("UPDATE films SET %1,sync_date=NULL WHERE id=:ID")
                                       .arg(assignments.join(QLatin1Char(','))));
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        update.bindValue(QLatin1Char(':') + it.key(), it.value());
    update.bindValue(QStringLiteral(":ID"), FilmID);
    ExecFilmQuery(update);
    return true;
}

} // namespace halvex
