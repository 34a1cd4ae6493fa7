/*
 * Writes one film and its frames as delimited text. BuildRollExportText reads the film's row, then
 * its frames in frame_number order, and turns each row into quoted fields: flags as "Yes" or "No",
 * stored date-times in the locale's format, everything else as its text. The result holds the
 * film's header and values lines, a blank line, the frame headings and one line per frame, each
 * ending in CR LF. The filter helpers map the save dialog's filter list to a format and a
 * separator, and WriteRollExportFile saves the text as UTF-8. Database failures raise
 * EFilmDBError.
 */
#include "app/library/roll_export.h"

#include "common/capture_time.h"
#include "common/film_db_errors.h"
#include "common/save_file.h"
#include "common/sql_text.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSet>

namespace halvex {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
constexpr char kFrameDateColumn[] = "frame_date";
// download_time is not read from the frames row; FrameRowValues fills it by swapping with
// frame_date.
constexpr char kDownloadTimeColumn[] = "download_time"; // no frames column: taken from frame_date

// Columns holding a flag: written as "Yes" or "No".
const QSet<QString> &BooleanColumns()
{
    static const QSet<QString> columns = {QStringLiteral("is_bulb"), QStringLiteral("mult_exposure"),
                                          QStringLiteral("ae_lock"), QStringLiteral("vr")};
    return columns;
}

// Columns holding a date-time: written in the user's format.
const QSet<QString> &DateTimeColumns()
{
    static const QSet<QString> columns = {QStringLiteral("download_date"), QStringLiteral("sync_date"),
                                          QStringLiteral("frame_date")};
    return columns;
}

QString LocaleDateTimeText(const QDateTime &DateTime, const QLocale &Locale)
{
    QString timeFormat = Locale.timeFormat(QLocale::LongFormat);
    // Removes every 't' from the long time pattern to drop the zone name; the trim below removes
    // the space left behind.
    timeFormat.remove(QLatin1Char('t')); // no time zone name
    return Locale.toString(DateTime.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           Locale.toString(DateTime.time(), timeFormat.trimmed());
}

QString ExportValue(const QString &Column, const QVariant &Value, const QLocale &Locale)
{
    // Flags are checked before nulls, so a null flag is written as "No" rather than as an empty
    // field.
    if (BooleanColumns().contains(Column))
        return !Value.isNull() && Value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (Value.isNull())
        return {};
    if (DateTimeColumns().contains(Column)) {
        // A date-time text that does not parse is not dropped; it falls through and is written as
        // stored.
        const QDateTime dateTime = dbTextToDateTime(Value.toString());
        if (dateTime.isValid())
            return LocaleDateTimeText(dateTime, Locale);
    }
    return Value.toString();
}

QStringList RowValues(const QSqlRecord &Record, const QStringList &Columns, const QLocale &Locale)
{
    QStringList values;
    for (const QString &column : Columns)
        values << ExportValue(column, Record.value(column), Locale);
    return values;
}

// A body without a clock stored the download time as the frame's date: it
// goes under download_time, and frame_date stays empty until the user types
// a date.
QStringList FrameRowValues(const QSqlRecord &Record, const QStringList &Columns, const QLocale &Locale)
{
    QStringList values;
    for (const QString &column : Columns)
        values << (column == QLatin1String(kDownloadTimeColumn) ? QString()
                                                                 : ExportValue(column, Record.value(column), Locale));
    // When date_origin does not mark a capture time, the download time read as frame_date moves
    // under download_time, and the empty text placed there moves under frame_date.
    if (!IsCaptureTime(Record.value(QStringLiteral("date_origin")).toString()))
        std::swap(values[Columns.indexOf(QLatin1String(kFrameDateColumn))],
                  values[Columns.indexOf(QLatin1String(kDownloadTimeColumn))]);
    return values;
}

} // namespace

std::optional<TRollExportFormat> RollExportFormatNamed(const QString &Name)
{
    // Matched case-insensitively; any other name gives nullopt.
    if (Name.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return TRollExportFormat::Csv;
    if (Name.compare(QLatin1String("tsv"), Qt::CaseInsensitive) == 0)
        return TRollExportFormat::Tsv;
    return std::nullopt;
}

QString RollExportFilter(TRollExportFormat Format)
{
    return Format == TRollExportFormat::Tsv ? QStringLiteral("Tab-separated files (*.txt)")
                                            : QStringLiteral("Comma-separated files (*.csv)");
}

QStringList RollExportFilters()
{
    return {RollExportFilter(TRollExportFormat::Csv), RollExportFilter(TRollExportFormat::Tsv)};
}

TRollExportFormat RollExportFormatOfFilter(int FilterIndex)
{
    // Index 1 is the TSV entry in RollExportFilters' order; any other index, -1 included, selects
    // CSV.
    return FilterIndex == 1 ? TRollExportFormat::Tsv : TRollExportFormat::Csv;
}

QString RollExportSeparator(TRollExportFormat Format)
{
    return Format == TRollExportFormat::Tsv ? QStringLiteral("\t") : QStringLiteral(",");
}

QString QuoteRow(const QStringList &Values, const QString &Separator)
{
    QStringList quoted;
    quoted.reserve(Values.size());
    // Each value is taken by copy so the replace leaves Values untouched. Every field is quoted
    // and inner quotes are doubled, so a"b becomes "a""b", in TSV as well as CSV.
    for (QString value : Values) {
        value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        quoted << QLatin1Char('"') + value + QLatin1Char('"');
    }
    return quoted.join(Separator) + kLineEnd;
}

// The extension is taken from the mask's last dot: with "*.csv", "report" becomes "report.csv",
// while "report.CSV" is left as it is. An empty name or mask, or a mask with no dot, returns the
// name unchanged.
QString EnsureFilterExtension(const QString &FileName, const QString &FilterMask)
{
    if (FileName.isEmpty() || FilterMask.isEmpty())
        return FileName;
    const int dot = FilterMask.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return FileName;
    const QString extension = FilterMask.mid(dot);
    if (FileName.endsWith(extension, Qt::CaseInsensitive))
        return FileName;
    return FileName + extension;
}

QStringList RollExportFilmColumns()
{
    return {QStringLiteral("camera_name"), QStringLiteral("camera_number"), QStringLiteral("film_number"),
            QStringLiteral("iso"),         QStringLiteral("frame_count"),   QStringLiteral("download_date"),
            QStringLiteral("sync_date"),   QStringLiteral("notes")};
}

QStringList RollExportFrameColumns()
{
    return {QStringLiteral("frame_number"),
            QStringLiteral("lens"),
            QStringLiteral("focal_length_text"),
            QStringLiteral("is_bulb"),
            QStringLiteral("shutter_speed_text"),
            QStringLiteral("aperture_text"),
            QStringLiteral("iso"),
            QStringLiteral("metering_mode_text"),
            QStringLiteral("exposure_mode_text"),
            QStringLiteral("drive_mode_text"),
            QStringLiteral("focus_mode_text"),
            QStringLiteral("flash_metering_mode_text"),
            QStringLiteral("flash_sync_mode_text"),
            QStringLiteral("flash_exp_comp"),
            QStringLiteral("exp_comp_text"),
            QStringLiteral("ev_diff"),
            QStringLiteral("mult_exposure"),
            QStringLiteral("ae_lock"),
            QStringLiteral("vr"),
            QString::fromLatin1(kFrameDateColumn),
            // Appended last, so readers that go by position keep working.
            QString::fromLatin1(kDownloadTimeColumn)};
}

// Strips a trailing "_text" ("focal_length_text" becomes "focal_length") and keeps the order of
// RollExportFrameColumns, so each heading sits above its own values.
QStringList RollExportHeadings()
{
    static const QString suffix = QStringLiteral("_text");
    QStringList headings;
    for (const QString &column : RollExportFrameColumns())
        headings << (column.endsWith(suffix) ? column.left(column.size() - suffix.size()) : column);
    return headings;
}

QString BuildRollExportText(const QSqlDatabase &DB, qint64 FilmID, TRollExportFormat Format, const QLocale &Locale)
{
    const QString separator = RollExportSeparator(Format);
    QSqlQuery film(DB);
    film.setForwardOnly(true);
    if (!film.prepare(QStringLiteral("select * from films where id=:FILM_ID")))
        throw EFilmDBError(film.lastError().text());
    film.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    if (!film.exec())
        throw EFilmDBError(film.lastError().text());
    // next() returns false both on an error and when there is no row, so the error is checked
    // first.
    if (!film.next()) {
        if (film.lastError().isValid())
            throw EFilmDBError(film.lastError().text());
        throw EFilmDBError(QStringLiteral("Film %1 is not in the library.").arg(FilmID));
    }
    const QStringList filmColumns = RollExportFilmColumns();
    // The film section's headings are the raw column names; only the frame section's headings are
    // shortened.
    QString text = QuoteRow(filmColumns, separator);
    text += QuoteRow(RowValues(film.record(), filmColumns, Locale), separator);
    // Releases the film query before the frames query runs on the same connection.
    film.finish();
    // The blank line separates the film section from the frame section.
    text += kLineEnd;

    const QStringList frameColumns = RollExportFrameColumns();
    text += QuoteRow(RollExportHeadings(), separator);
    QSqlQuery frames(DB);
    frames.setForwardOnly(true);
    if (!frames.prepare(QStringLiteral("select * from frames where film_id=:FILM_ID order by frame_number asc")))
        throw EFilmDBError(frames.lastError().text());
    frames.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    if (!frames.exec())
        throw EFilmDBError(frames.lastError().text());
    while (frames.next())
        text += QuoteRow(FrameRowValues(frames.record(), frameColumns, Locale), separator);
    // The loop stops at the end of the rows and also on an error; lastError tells the two apart.
    if (frames.lastError().isValid())
        throw EFilmDBError(frames.lastError().text());
    return text;
}

QString WriteRollExportFile(const QString &FileName, const QString &Text)
{
    // Returns error text for an empty name without touching any file; otherwise it returns
    // whatever SaveFileBytes reports.
    if (FileName.isEmpty())
        return QStringLiteral("No file name was given.");
    return SaveFileBytes(FileName, Text.toUtf8());
}

QString RollExportCompletedText(const QString &FileName)
{
    // The completion message is followed by a blank line and the path, with the platform's
    // separators.
    return QString::fromLatin1(kExportCompletedMessage) + QStringLiteral("\r\n\r\nSaved to ")
           + QDir::toNativeSeparators(FileName);
}

} // namespace halvex
