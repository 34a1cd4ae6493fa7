#pragma once

#include <QList>
#include <QPair>
#include <QSqlRecord>
#include <QString>

namespace halvex::nikon {

// A column's text; empty for a missing or NULL column.
QString FieldText(const QSqlRecord &Row, const QString &Name);

// The image-info strip of an F100 or F5 frame record as name=value pairs, in
// the order they are shown: every key but "9", which each body fills from a
// column of its own. Values may be empty (not shown).
QList<QPair<QString, QString>> ShootingDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo);

} // namespace halvex::nikon
