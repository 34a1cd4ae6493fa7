/*
 * Puts rows into a test library with prepared INSERTs, and builds or checks QSqlRecord rows by
 * column name. InsertFilm and InsertFrame assemble name and value pairs, with the film defaults
 * first and extras replacing or adding to them, and hand them to InsertRow, whose returned id ties
 * frames to their film. CompareColumns and RecordOf give rows in text and record form, with NULL
 * kept apart from an empty value.
 */
#pragma once

// Films and frames written straight into a test library.

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QtTest>

using TRowValues = QList<QPair<QString, QVariant>>;

// Inserts one row; returns its id (0 and a test failure message on error).
inline qint64 InsertRow(QSqlDatabase db, const QString &table, const TRowValues &values)
{
    QStringList names;
    QStringList params;
    // Each column binds through its name upper-cased as a placeholder, e.g. film_id binds as
    // :FILM_ID.
    for (const auto &[name, value] : values) {
        names << name;
        params << QLatin1Char(':') + name.toUpper();
    }
    QSqlQuery query(db);
    // Table and column names are pasted into the SQL text, so they must be plain identifiers; only
    // the values are bound.
    query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(QLatin1Char(',')),
                                                                         params.join(QLatin1Char(','))));
    for (const auto &[name, value] : values)
        query.bindValue(QLatin1Char(':') + name.toUpper(), value);
    if (!query.exec()) {
        qWarning() << "insert into" << table << "failed:" << query.lastError().text();
        return 0;
    }
    return query.lastInsertId().toLongLong();
}

// A film with the usual columns; extra values are added or replace them.
inline qint64 InsertFilm(QSqlDatabase db, const QString &tag, const QString &shortName, const QVariant &cameraNumber,
                         const QString &filmNumber, int iso, const QString &downloadDate,
                         const TRowValues &extra = {})
{
    // film_number_int is the text read as a number: "07" gives 7, and text that is not a number
    // gives 0.
    TRowValues values = {{QStringLiteral("camera_type_tag"), tag},
                         {QStringLiteral("camera_name"), QStringLiteral("Camera ") + shortName},
                         {QStringLiteral("camera_short_name"), shortName},
                         {QStringLiteral("camera_number"), cameraNumber},
                         {QStringLiteral("film_number"), filmNumber},
                         {QStringLiteral("film_number_int"), filmNumber.toInt()},
                         {QStringLiteral("iso"), iso},
                         {QStringLiteral("download_date"), downloadDate},
                         {QStringLiteral("frame_count"), 0}};
    // A name already present is overwritten in place and keeps its column position; a new name is
    // appended, so a name repeated in extra ends with its last value.
    for (const auto &[name, value] : extra) {
        bool replaced = false;
        for (auto &entry : values) {
            if (entry.first == name) {
                entry.second = value;
                replaced = true;
            }
        }
        if (!replaced)
            values.append({name, value});
    }
    return InsertRow(db, QStringLiteral("films"), values);
}

inline qint64 InsertFrame(QSqlDatabase db, qint64 filmID, int frameNumber, const TRowValues &extra = {})
{
    TRowValues values = {{QStringLiteral("film_id"), filmID}, {QStringLiteral("frame_number"), frameNumber}};
    // Extras are appended without checking, so they must not repeat film_id or frame_number.
    values.append(extra);
    return InsertRow(db, QStringLiteral("frames"), values);
}

// Compares columns of a row with "column=value" pairs; "<NULL>" stands for
// SQL NULL.
inline void CompareColumns(const QSqlRecord &Row, const QStringList &Expected)
{
    QVERIFY(!Row.isEmpty());
    for (const QString &pair : Expected) {
        // Only the first '=' splits the pair, so "note=a=b" expects column note to read "a=b".
        const QString column = pair.section(QLatin1Char('='), 0, 0);
        const QString value = pair.section(QLatin1Char('='), 1);
        QVERIFY2(Row.indexOf(column) >= 0, qPrintable(column));
        // NULL is tested before conversion, so an empty string and NULL stay distinct.
        const QString actual = Row.isNull(column) ? QStringLiteral("<NULL>") : Row.value(column).toString();
        QVERIFY2(actual == value, qPrintable(QStringLiteral("%1: '%2', expected '%3'").arg(column, actual, value)));
    }
}

// A record as a query row would carry it; an invalid value is a NULL field.
inline QSqlRecord RecordOf(const TRowValues &Values)
{
    QSqlRecord rec;
    for (const auto &[name, value] : Values) {
        // A field needs a type even when it is NULL, so an invalid value gets Int and is cleared,
        // which makes isNull true for it.
        QSqlField field(name, value.isValid() ? value.metaType() : QMetaType(QMetaType::Int));
        if (value.isValid())
            field.setValue(value);
        else
            field.clear();
        rec.append(field);
    }
    return rec;
}
