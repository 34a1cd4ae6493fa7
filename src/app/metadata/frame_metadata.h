#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The descriptive metadata the user types for frames (title, keywords, date,
// location, rights), kept in columns of the frames table. Statements raise
// EFilmDBError with the database's text when they fail.
namespace halvex {

using TColumnValues = QList<QPair<QString, QVariant>>;

// Keywords stay one comma-separated line: line breaks become commas, runs of
// commas one comma, and a comma at either end goes. Spaces stay (the
// embedder trims each keyword).
QString CleanUpKeywords(const QString &Text);

// "UPDATE frames SET a=:a,b=:b" and on a new line the condition: the frame
// FrameID, else the frames of FilmID, else none (every frame of every film).
QString BuildFrameMetadataUpdateSQL(const QStringList &Columns, qint64 FrameID, qint64 FilmID);
// Runs that statement with one parameter per column, named like it. Saving
// frame_date marks it as typed by the user (date_origin).
void SaveFrameMetadata(const QSqlDatabase &DB, const TColumnValues &Values, qint64 FrameID, qint64 FilmID);

// Copies the columns' values of frame SourceFrameID, as text, into the
// frames TargetFrameIDs (none: nothing happens).
void CopyFrameMetadata(const QSqlDatabase &DB, const QStringList &Columns, qint64 SourceFrameID,
                       const QList<qint32> &TargetFrameIDs);

// Every film counts as not embedded.
void ClearAllEmbeddedStates(const QSqlDatabase &DB);

} // namespace halvex
