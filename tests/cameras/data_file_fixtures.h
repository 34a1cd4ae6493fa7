/*
 * Builds small tab-separated data files with CRLF line ends for the import tests. row joins fields
 * with tabs, and the *Row builders fill the fixed columns with constant values around the few
 * parameters. The *File builders put a header and a heading line in front of the rows, and
 * writeLines or writeBytes save the result, creating parent folders as needed. records reads query
 * rows back for the checks.
 */
#pragma once

// Small data files of the Maxxum and Lumu imports, written into temporary
// folders by the tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace fixtures {

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // Any missing parent folders are created. The result is not checked, because a failure shows
    // up as a failed open.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // This returns false when the open fails or fewer bytes were written than given.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline bool writeLines(const QString &path, const QStringList &lines)
{
    // Every line ends in CRLF, the last one too: {"a","b"} gives "a\r\nb\r\n", and an empty list
    // gives "\r\n".
    return writeBytes(path, lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

inline QString row(const QStringList &fields)
{
    return fields.join(QLatin1Char('\t'));
}

// Maxxum 7: dn<body>-<film>,ISO:<iso>, a heading line, then the rows.
inline QStringList maxxum7File(const QString &header, const QStringList &rows)
{
    return QStringList{header, QStringLiteral("No.\tTv\tAv\tLens\tComp\tMode\tMetering\tFlash\tDate\tTime")} + rows;
}

inline QString maxxum7Row(int frame, const QString &shutter = QStringLiteral("250"),
                          const QString &mode = QStringLiteral("P"), const QString &date = QStringLiteral("16/4/12"))
{
    // The time is "9:" followed by the frame number padded to two digits: frame 3 gives "9:03",
    // while frame 100 gives three digits.
    return row({QString::number(frame), shutter, QStringLiteral("5.6"), QStringLiteral("50/1.4"),
                QStringLiteral("+0.7"), mode, QStringLiteral("Multi"), QStringLiteral("-"), date,
                QStringLiteral("9:%1").arg(frame, 2, 10, QLatin1Char('0'))});
}

// Maxxum 9: 19 fields; the ones the import does not read carry filler.
inline QString maxxum9Row(int frame, const QString &focus, const QString &flashMode, const QString &flashComp,
                          const QString &iso)
{
    // The parameters land at 1-based fields 8 (focus), 12 and 13 (flash mode and compensation) and
    // 15 (ISO). The date and time are fields 18 and 19, and the filler "xK" marks field K.
    return row({QString::number(frame), QStringLiteral("125"), QStringLiteral("8"), QStringLiteral("35/4"),
                QStringLiteral("0.0"), QStringLiteral("A"), QStringLiteral("Spot"), focus, QStringLiteral("x9"),
                QStringLiteral("x10"), QStringLiteral("Single"), flashMode, flashComp, QStringLiteral("x14"), iso,
                QStringLiteral("x16"), QStringLiteral("x17"), QStringLiteral("2004/7/1"),
                QStringLiteral("14:%1").arg(frame, 2, 10, QLatin1Char('0'))});
}

inline QStringList maxxum9File(const QString &header, const QStringList &rows)
{
    // The second line is placeholder text, not real column names.
    return QStringList{header, QStringLiteral("headings")} + rows;
}

// Lumu export: mark, film heading, film line, frame heading, frames.
inline QStringList lumuFile(const QString &filmLine, const QStringList &rows)
{
    // filmLine is the third line, under the fixed heading it should match.
    return QStringList{QStringLiteral("LUMU"), QStringLiteral("Film speed,Film name,Camera name"), filmLine,
                       QStringLiteral("Frame\tShutter\tAperture\tDate\tTime\tNote\tLat\tLon\tPlace\tCity\tCountry")}
        + rows;
}

inline QString lumuRow(int frame, const QString &shutter, const QString &aperture, const QString &note,
                       const QString &lat, const QString &lon)
{
    // These are eleven fields, one per column of the frame heading in lumuFile.
    return row({QString::number(frame), shutter, aperture, QStringLiteral("2023/5/20"),
                QStringLiteral("18:%1").arg(frame, 2, 10, QLatin1Char('0')), note, lat, lon,
                QStringLiteral("Pont Neuf"), QStringLiteral("Paris"), QStringLiteral("France")});
}

// Rows of a query, as records.
inline QList<QSqlRecord> records(const QSqlDatabase &db, const QString &sql)
{
    QList<QSqlRecord> result;
    QSqlQuery query(db);
    // A failing query and a query with no rows both give an empty list.
    if (!query.exec(sql))
        return result;
    while (query.next())
        result.append(query.record());
    return result;
}

} // namespace fixtures
