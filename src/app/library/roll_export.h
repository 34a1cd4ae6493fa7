#pragma once

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

// Writing a roll (one film and its frames) as a tab- or comma-separated table.
namespace halvex {

inline constexpr char kExportCompletedMessage[] = "Export completed.";
inline constexpr char kExportWriteFailedMessage[] =
    "Cannot write to this file - it may be used by another process. Please choose a different file.";

// The save dialog's file types, in order; the first is tab-separated.
QStringList RollExportFilters();
// TAB for the first file type, "," for the second.
QString RollExportSeparator(int FilterIndex);

// Every value in double quotes, joined by Separator, ended by CR LF. A quote
// inside a value is doubled so that readers keep the table's shape; line
// breaks stay inside the quotes.
QString QuoteRow(const QStringList &Values, const QString &Separator);

// FileName with the extension of the file type's mask ("*.csv" -> ".csv")
// appended unless it already ends with it (letter case ignored). An empty
// name or mask leaves the name as it is.
QString EnsureFilterExtension(const QString &FileName, const QString &FilterMask);

// The film columns and the frame columns of the table, in order.
QStringList RollExportFilmColumns();
QStringList RollExportFrameColumns();
// A frame column's heading: the name without a "_text" ending.
QString RollExportHeading(const QString &Column);

// The whole table for the film row Film (its "id" names the frames).
// EFilmDBError when the frames cannot be read.
QString BuildRollExportText(const QSqlDatabase &DB, const QSqlRecord &Film, const QString &Separator,
                            const QLocale &Locale = QLocale());

// Replaces FileName's content with Text as UTF-8 (no byte-order mark). The
// old content stays whole when writing fails. Returns why it failed, empty
// when the file was written.
QString WriteRollExportFile(const QString &FileName, const QString &Text);

} // namespace halvex
