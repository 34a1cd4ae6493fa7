/*
 * Builds a frame grid's columns from a driver's column list and formats frame values for display.
 * ToGridColumns walks a fixed catalogue so that every body gets the same columns in one order. A
 * catalogue column that the driver lays out takes the driver's width and format and is shown; the
 * others are hidden with a width of 60. Driver columns outside the catalogue come next, and the
 * include column is appended last and shown. The helpers format compensations as signed EV with
 * one decimal and positions as degrees with a hemisphere letter.
 */
#include "app/library/frame_grid_columns.h"

#include "app/library/date_time_formatter.h"
#include "common/capture_time.h"
#include "common/sql_text.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace {

// The columns of every frame grid, in their order.
struct TCatalogueColumn {
    const char *Field;
    const char *Header;
    TColumnFormat Format; // when the driver does not lay the column out
};

// The order of this table is the grid's order; a driver field is matched by exact name, and one
// with any other name ends up among the extra columns.
constexpr TCatalogueColumn kCatalogue[] = {
    {"frame_number", "#", TColumnFormat::Plain},
    {"frame_date", "Date/Time", TColumnFormat::LocalDateTime},
    {"shutter_speed_text", "Shutter", TColumnFormat::Plain},
    {"aperture_text", "Aperture", TColumnFormat::Plain},
    {"focal_length_text", "Focal Length", TColumnFormat::Plain},
    {"exp_comp_text", "Exp. Comp.", TColumnFormat::Plain},
    {"flash_exif", "Flash", TColumnFormat::FlashOnOff},
    {"lens", "Lens", TColumnFormat::Plain},
    {"latitude", kLatitudeHeader, TColumnFormat::Plain},
    {"longitude", kLongitudeHeader, TColumnFormat::Plain},
};
// Kept out of kCatalogue so that it can be appended after the driver's extra columns.
constexpr TCatalogueColumn kIncludeColumn = {"sync", "Include", TColumnFormat::IncludeFlag};

// Accepts a signed fraction, mixed number or decimal, with an optional "EV"; anything else gives
// nullopt. Trace: "+1 1/3 EV" becomes "+1 1/3" and matches the fraction pattern with sign "+",
// whole 1 and 1/3, giving about 1.333. "±0" becomes "0" and parses as a decimal. A zero
// denominator gives nullopt rather than infinity.
std::optional<double> ParseEV(const QString &Text)
{
    QString text = Text.trimmed();
    if (text.endsWith(QLatin1String("EV"), Qt::CaseInsensitive))
        text.chop(2);
    text = text.trimmed();
    // Turns the true minus sign that FormatSignedEV writes back into a hyphen, so its own output
    // parses again.
    text.replace(QChar(0x2212), QLatin1Char('-'));
    text.replace(QChar(0x00B1), QString()); // "±0"
    static const QRegularExpression rational(QStringLiteral(R"(^([+-]?)(?:(\d+)\s+)?(\d+)/(\d+)$)"));
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    if (const QRegularExpressionMatch m = rational.match(text); m.hasMatch()) {
        const double denominator = m.captured(4).toDouble();
        if (denominator == 0)
            return std::nullopt;
        const double value = m.captured(2).toDouble() + m.captured(3).toDouble() / denominator;
        // The sign covers the whole mixed number: "-1 1/3" gives -(1 + 1/3), not -1 + 1/3.
        return m.captured(1) == QLatin1String("-") ? -value : value;
    }
    if (decimal.match(text).hasMatch())
        return text.toDouble();
    return std::nullopt;
}

QString FormatDegrees(double Degrees, char Positive, char Negative)
{
    // The magnitude is written with four decimals and the sign becomes the letter: -12.5 with 'N'
    // and 'S' gives "12.5000° S". Zero takes the positive letter.
    return QStringLiteral("%1\u00B0 %2")
        .arg(std::abs(Degrees), 0, 'f', 4)
        .arg(QLatin1Char(Degrees < 0 ? Negative : Positive));
}

QVariant FormatFrameDate(TColumnFormat Format, const QVariant &Value)
{
    // Only OrNA turns a null into "N/A"; every other format shows an empty cell. A non-null value
    // is formatted as a stored date-time whatever the format is.
    if (Value.isNull())
        return Format == TColumnFormat::OrNA ? QStringLiteral("N/A") : QString();
    return TDateTimeFormatter::FormatStoredDateTime(Value.toString());
}

// The grid column of a catalogue field; Driver is the driver's own column
// for it, when it lays one out.
TGridColumn CatalogueColumn(const TCatalogueColumn &Entry, const TFrameGridColumn *Driver)
{
    const QString field = QLatin1String(Entry.Field);
    const QString header = QLatin1String(Entry.Header);
    // Columns the driver does not lay out get width 60 and start hidden.
    TGridColumn column{header, field, Driver ? Driver->Width : 60};
    column.HiddenByDefault = !Driver;
    if (Driver && Driver->Header != header)
        column.HeaderToolTip = Driver->Header; // the body's own term
    // The driver's format replaces the catalogue's default.
    const TColumnFormat format = Driver ? Driver->Format : Entry.Format;

    // Field-specific cases are tested before the format cases, so these fields get their own
    // display even when their format would pick a generic one.
    if (field == QLatin1String("frame_date")) {
        // A body without a clock left the download time: say so, so it
        // is not taken for the time the picture was taken.
        column.DisplayInRow = [format](const QVariant &value, const TSqlGridModel &model, int row) -> QVariant {
            const QVariant text = FormatFrameDate(format, value);
            // date_origin is read from the same row; a date that came from the download gets the
            // "Downloaded " prefix.
            if (!value.isNull() &&
                model.Value(row, QStringLiteral("date_origin")).toString() ==
                    QLatin1String(halvex::kDateOriginDownload))
                return QStringLiteral("Downloaded ") + text.toString();
            return text;
        };
    } else if (field == QLatin1String("exp_comp_text")) {
        // The stored rational is exact; the text is each body's own writing.
        column.DisplayInRow = [](const QVariant &value, const TSqlGridModel &model, int row) -> QVariant {
            if (value.isNull())
                return QString();
            // Passes the row's exp_comp_exif so that FormatCompensation can prefer the exact
            // rational over this text.
            return FormatCompensation(model.Value(row, QStringLiteral("exp_comp_exif")), value);
        };
    } else if (field == QLatin1String("latitude") || field == QLatin1String("longitude")) {
        const bool latitude = field == QLatin1String("latitude");
        column.Display = [latitude](const QVariant &value) -> QVariant {
            if (value.isNull())
                return QString();
            return latitude ? FormatLatitude(value.toDouble()) : FormatLongitude(value.toDouble());
        };
    } else if (format == TColumnFormat::FlashOnOff) {
        column.Display = [](const QVariant &value) -> QVariant {
            // A null would otherwise read as "Flash On", because its empty text is not "0"; here
            // it shows an empty cell instead.
            return value.isNull() ? QVariant(QString()) : FormatFrameGridValue(TColumnFormat::FlashOnOff, value);
        };
    } else if (format != TColumnFormat::Plain) {
        column.Display = [format](const QVariant &value) { return FormatFrameGridValue(format, value); };
    }
    return column;
}

} // namespace

// IncludeFlag and FlashOnOff compare the value's text with "0": a 0 counts as off, and any other
// text, an empty one included, counts as on.
QVariant FormatFrameGridValue(TColumnFormat Format, const QVariant &Value, const QLocale &Locale)
{
    switch (Format) {
    case TColumnFormat::Plain:
        return Value;
    case TColumnFormat::IncludeFlag:
        return Value.toString() == QLatin1String("0") ? QStringLiteral("-") : QStringLiteral("Y");
    case TColumnFormat::OrNA:
        return Value.isNull() ? QVariant(QStringLiteral("N/A")) : Value;
    case TColumnFormat::LocalDateTime:
        if (Value.isNull())
            return QString();
        return TDateTimeFormatter::FormatStoredDateTime(Value.toString(), Locale);
    case TColumnFormat::FlashOnOff:
        return Value.toString() == QLatin1String("0") ? QStringLiteral("None") : QStringLiteral("Flash On");
    }
    // Reached only for a value outside the listed enumerators.
    return Value;
}

QList<TGridColumn> ToGridColumns(const QList<TFrameGridColumn> &Columns)
{
    // A linear search that returns the first column with a matching field, as a pointer into
    // Columns. It is used only within this call, and CatalogueColumn copies what it needs from it.
    const auto driverColumn = [&Columns](const char *Field) -> const TFrameGridColumn * {
        for (const TFrameGridColumn &column : Columns)
            if (column.Field == QLatin1String(Field))
                return &column;
        return nullptr;
    };
    QList<TGridColumn> grid;
    for (const TCatalogueColumn &entry : kCatalogue)
        grid.append(CatalogueColumn(entry, driverColumn(entry.Field)));
    // A column of a driver's own beyond the catalogue keeps its header.
    for (const TFrameGridColumn &column : Columns) {
        // A driver column for "sync" or for any catalogue field is already placed, so it is not
        // added again as an extra.
        const bool known = column.Field == QLatin1String(kIncludeColumn.Field) ||
                           std::any_of(std::begin(kCatalogue), std::end(kCatalogue), [&column](const auto &entry) {
                               return column.Field == QLatin1String(entry.Field);
                           });
        if (!known) {
            TGridColumn extra{column.Header, column.Field, column.Width};
            if (column.Format != TColumnFormat::Plain) {
                const TColumnFormat format = column.Format;
                // Extra columns get only the generic formatting, without the null handling the
                // catalogue's flash column adds.
                extra.Display = [format](const QVariant &value) { return FormatFrameGridValue(format, value); };
            }
            grid.append(extra);
        }
    }
    TGridColumn include = CatalogueColumn(kIncludeColumn, driverColumn(kIncludeColumn.Field));
    // Shown even when the driver lays out no include column, where CatalogueColumn would have
    // hidden it.
    include.HiddenByDefault = false;
    grid.append(include);
    return grid;
}

QString FormatSignedEV(double Value)
{
    // Rounds to tenths before testing, so the sign and the zero case follow the shown value: -0.04
    // rounds to zero and gives "0.0 EV" rather than a negative zero, and 2/3 gives "+0.7 EV".
    const double rounded = std::round(Value * 10) / 10;
    if (rounded == 0)
        return QStringLiteral("0.0 EV");
    const QString magnitude = QString::number(std::abs(rounded), 'f', 1);
    return (rounded > 0 ? QStringLiteral("+") : QString(QChar(0x2212))) + magnitude + QStringLiteral(" EV");
}

QString FormatSignedEVText(const QString &Text)
{
    const std::optional<double> value = ParseEV(Text);
    // Text that does not parse comes back exactly as given.
    return value ? FormatSignedEV(*value) : Text;
}

QString FormatCompensation(const QVariant &Exif, const QVariant &Text)
{
    // A stored rational that does not parse falls back to the text, as a null one does.
    const std::optional<double> exact = Exif.isNull() ? std::nullopt : ParseEV(Exif.toString());
    if (exact)
        return FormatSignedEV(*exact);
    return Text.isNull() ? QString() : FormatSignedEVText(Text.toString().trimmed());
}

QString FormatLatitude(double Degrees)
{
    return FormatDegrees(Degrees, 'N', 'S');
}

QString FormatLongitude(double Degrees)
{
    return FormatDegrees(Degrees, 'E', 'W');
}
