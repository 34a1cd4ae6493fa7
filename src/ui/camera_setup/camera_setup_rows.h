#pragma once

// Reading catalogue rows in the camera setup window.

#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace csm_rows {

// Opacity of a dimmed entry or label.
constexpr double kDimmed = 0.4;

inline bool isNull(const QSqlRecord &Row, const char *Column)
{
    const int i = Row.indexOf(QLatin1String(Column));
    return i < 0 || Row.isNull(i);
}

inline QVariant field(const QSqlRecord &Row, const char *Column)
{
    return Row.value(QLatin1String(Column));
}

inline QList<QSqlRecord> rowsOf(QSqlQuery Query)
{
    QList<QSqlRecord> rows;
    while (Query.next())
        rows.append(Query.record());
    return rows;
}

} // namespace csm_rows
