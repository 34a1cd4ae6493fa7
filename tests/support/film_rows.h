#pragma once

// Films and frames written straight into a test library.

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QtTest>

using TRowValues = QList<QPair<QString, QVariant>>;

// Inserts one row; returns its id (0 and a test failure message on error).
inline qint64 InsertRow(QSqlDatabase db, const QString &table, const TRowValues &values)
{
    QStringList names;
    QStringList params;
    for (const auto &[name, value] : values) {
        names << name;
        params << QLatin1Char(':') + name.toUpper();
    }
    QSqlQuery query(db);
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
    TRowValues values = {{QStringLiteral("camera_type_tag"), tag},
                         {QStringLiteral("camera_name"), QStringLiteral("Camera ") + shortName},
                         {QStringLiteral("camera_short_name"), shortName},
                         {QStringLiteral("camera_number"), cameraNumber},
                         {QStringLiteral("film_number"), filmNumber},
                         {QStringLiteral("film_number_int"), filmNumber.toInt()},
                         {QStringLiteral("iso"), iso},
                         {QStringLiteral("download_date"), downloadDate},
                         {QStringLiteral("frame_count"), 0}};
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
    values.append(extra);
    return InsertRow(db, QStringLiteral("frames"), values);
}
