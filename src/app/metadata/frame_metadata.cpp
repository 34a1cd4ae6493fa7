/*
 * Builds and runs the UPDATE statements behind the frames' typed metadata. Parameters are named
 * after their columns, so column names go into the SQL text and values are bound.
 * SaveFrameMetadata uses BuildFrameMetadataUpdateSQL and binds the id of the condition it chose.
 * CopyFrameMetadata reads one frame's columns and writes them into a list of frames. Errors come
 * from PrepareFilmQuery and ExecFilmQuery.
 */
#include "app/metadata/frame_metadata.h"

#include "common/capture_time.h"
#include "common/film_db_query.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace halvex {

// "a\r\n\r\nb," becomes "a,,b," after the breaks are replaced, then "a,b," once the runs collapse,
// then "a,b" without the trailing comma.
QString CleanUpKeywords(const QString &Text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\r|\n"));
    static const QRegularExpression commaRuns(QStringLiteral("[,]+"));
    static const QRegularExpression trailingComma(QStringLiteral(",$"));
    static const QRegularExpression leadingComma(QStringLiteral("^,"));
    QString text = Text;
    text.replace(lineBreaks, QStringLiteral(","));
    // Runs collapse only after breaks become commas, so an empty line leaves no empty keyword.
    // Because runs are already single, removing one comma at each end is enough.
    text.replace(commaRuns, QStringLiteral(","));
    text.replace(trailingComma, QString());
    text.replace(leadingComma, QString());
    return text;
}

// Columns are pasted into the statement, so each must be a real frames column name. With both ids
// zero there is no WHERE, and the statement changes every row.
QString BuildFrameMetadataUpdateSQL(const QStringList &Columns, qint64 FrameID, qint64 FilmID)
{
    QStringList assignments;
    for (const QString &column : Columns)
        assignments << column + QStringLiteral("=:") + column;
    QString sql = QStringLiteral("UPDATE frames SET ") + assignments.join(QLatin1Char(','));
    // FrameID takes precedence: when both ids are given, FilmID is ignored.
    if (FrameID != 0)
        sql += QStringLiteral("\nWHERE id=:id");
    else if (FilmID != 0)
        sql += QStringLiteral("\nWHERE film_id=:film_id");
    return sql;
}

void SaveFrameMetadata(const QSqlDatabase &DB, const TColumnValues &Given, qint64 FrameID, qint64 FilmID)
{
    if (Given.isEmpty())
        return;
    // A date the user typed is a capture time, whatever the body recorded.
    TColumnValues Values = Given;
    // date_origin is added after the given columns, so it takes part in the same statement as the
    // date.
    for (const auto &[column, value] : Given)
        if (column == QLatin1String("frame_date"))
            Values.append({QStringLiteral("date_origin"), QString::fromLatin1(kDateOriginUser)});
    QStringList columns;
    for (const auto &[column, value] : Values)
        columns << column;
    QSqlQuery query = PrepareFilmQuery(DB, BuildFrameMetadataUpdateSQL(columns, FrameID, FilmID));
    for (const auto &[column, value] : Values)
        query.bindValue(QLatin1Char(':') + column, value);
    // Binds the id for the same condition that BuildFrameMetadataUpdateSQL chose. With both ids
    // zero nothing more is bound.
    if (FrameID != 0)
        query.bindValue(QStringLiteral(":id"), FrameID);
    else if (FilmID != 0)
        query.bindValue(QStringLiteral(":film_id"), FilmID);
    ExecFilmQuery(query);
}

void CopyFrameMetadata(const QSqlDatabase &DB, const QStringList &Columns, qint64 SourceFrameID,
                       const QList<qint32> &TargetFrameIDs)
{
    // With no targets or no columns, not even the source frame is read.
    if (TargetFrameIDs.isEmpty() || Columns.isEmpty())
        return;
    QSqlQuery source =
        PrepareFilmQuery(DB, QStringLiteral("SELECT %1 FROM frames WHERE id=:ID").arg(Columns.join(QLatin1Char(','))));
    source.bindValue(QStringLiteral(":ID"), SourceFrameID);
    ExecFilmQuery(source);
    if (!source.next())
        return; // the source frame is gone: nothing to copy
    TColumnValues values;
    for (int i = 0; i < Columns.size(); ++i)
        values.append({Columns.at(i), source.value(i)}); // NULL stays NULL, a number a number
    source.finish();

    QStringList assignments;
    for (const QString &column : Columns)
        assignments << column + QStringLiteral("=:") + column;
    QStringList ids;
    // Target ids are whole numbers written into the statement text. Only the copied values are
    // bound as parameters.
    for (qint32 id : TargetFrameIDs)
        ids << QString::number(id);
    QSqlQuery update = PrepareFilmQuery(DB, QStringLiteral("UPDATE frames SET ") + assignments.join(QLatin1Char(',')) +
                                       QStringLiteral(" WHERE id IN (") + ids.join(QLatin1Char(',')) +
                                       QLatin1Char(')'));
    for (const auto &[column, value] : values)
        update.bindValue(QLatin1Char(':') + column, value);
    ExecFilmQuery(update);
}

void ClearAllEmbeddedStates(const QSqlDatabase &DB)
{
    // Clears sync_date on every film, so every film counts as needing embedding again.
    QSqlQuery query = PrepareFilmQuery(DB, QStringLiteral("UPDATE films SET sync_date=NULL"));
    ExecFilmQuery(query);
}

} // namespace halvex
