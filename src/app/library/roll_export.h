#pragma once

#include <QLocale>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// Writing a roll (one film and its frames) as comma- or tab-separated text in
// two blocks: the film's column names and values, an empty line, then the
// frame headings and a line per frame. Users' scripts read this layout.
namespace halvex {

inline constexpr char kExportCompletedMessage[] = "Export completed.";
inline constexpr char kExportWriteFailedMessage[] =
    "Cannot write to this file - it may be used by another process. Please choose a different file.";

enum class TRollExportFormat { Csv, Tsv };

// "csv" or "tsv", letter case ignored; nothing for any other name.
std::optional<TRollExportFormat> RollExportFormatNamed(const QString &Name);
// The save dialog's file type of Format: "Comma-separated files (*.csv)".
QString RollExportFilter(TRollExportFormat Format);
// The save dialog's file types, in order; the first, comma-separated, is the default.
QStringList RollExportFilters();
// The format of the save dialog's file type at FilterIndex (the default for
// an index out of range).
TRollExportFormat RollExportFormatOfFilter(int FilterIndex);
// "," or TAB.
QString RollExportSeparator(TRollExportFormat Format);

// Every value in double quotes, joined by Separator, ended by CR LF. A quote
// inside a value is doubled (RFC 4180) so that readers keep the table's
// shape; line breaks stay inside the quotes.
QString QuoteRow(const QStringList &Values, const QString &Separator);

// FileName with the extension of the file type's mask ("*.csv" -> ".csv")
// appended unless it already ends with it (letter case ignored). An empty
// name or mask leaves the name as it is.
QString EnsureFilterExtension(const QString &FileName, const QString &FilterMask);

// The film block's columns (also its heading line) and the frame columns, in order.
QStringList RollExportFilmColumns();
QStringList RollExportFrameColumns();
// The frame block's heading line: the frame columns without a "_text" ending.
QStringList RollExportHeadings();

// The whole text of film FilmID; a film without frames ends after the frame
// headings. EFilmDBError when the film is not in the library or the database
// cannot be read.
QString BuildRollExportText(const QSqlDatabase &DB, qint64 FilmID, TRollExportFormat Format,
                            const QLocale &Locale = QLocale());

// Replaces FileName's content with Text as UTF-8 (no byte-order mark). The
// old content stays whole when writing fails. Returns why it failed, empty
// when the file was written.
QString WriteRollExportFile(const QString &FileName, const QString &Text);

// "Export completed." with the file the roll went to.
QString RollExportCompletedText(const QString &FileName);

} // namespace halvex
