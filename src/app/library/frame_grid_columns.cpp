#include "app/library/frame_grid_columns.h"

#include "common/capture_time.h"
#include "common/sql_text.h"

QVariant FormatFrameGridValue(TColumnFormat Format, const QVariant &Value, const QLocale &Locale)
{
    switch (Format) {
    case TColumnFormat::Plain:
        return Value;
    case TColumnFormat::IncludeFlag:
        return Value.toString() == QLatin1String("0") ? QStringLiteral("-") : QStringLiteral("Y");
    case TColumnFormat::OrNA:
        return Value.isNull() ? QVariant(QStringLiteral("N/A")) : Value;
    case TColumnFormat::LocalDateTime: {
        if (Value.isNull())
            return QString();
        const QDateTime taken = halvex::dbTextToDateTime(Value.toString());
        if (!taken.isValid())
            return Value.toString();
        return Locale.toString(taken.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
               Locale.toString(taken.time(), QLocale::ShortFormat);
    }
    case TColumnFormat::FlashOnOff:
        return Value.toString() == QLatin1String("0") ? QStringLiteral("None") : QStringLiteral("Flash On");
    }
    return Value;
}

QList<TGridColumn> ToGridColumns(const QList<TFrameGridColumn> &Columns)
{
    QList<TGridColumn> grid;
    for (const TFrameGridColumn &column : Columns) {
        TGridColumn gridColumn{column.Header, column.Field, column.Width, {}, {}};
        if (column.Format != TColumnFormat::Plain) {
            const TColumnFormat format = column.Format;
            gridColumn.Display = [format](const QVariant &value) { return FormatFrameGridValue(format, value); };
        }
        if (column.Field == QLatin1String("frame_date")) {
            // A body without a clock left the download time: say so, so it
            // is not taken for the time the picture was taken.
            const TColumnFormat format = column.Format;
            gridColumn.DisplayInRow = [format](const QVariant &value, const TSqlGridModel &model, int row) -> QVariant {
                if (!value.isNull()
                    && model.Value(row, QStringLiteral("date_origin")).toString()
                           == QLatin1String(halvex::kDateOriginDownload))
                    return QStringLiteral("Downloaded ")
                           + FormatFrameGridValue(TColumnFormat::LocalDateTime, value).toString();
                return FormatFrameGridValue(format, value);
            };
        }
        grid.append(gridColumn);
    }
    return grid;
}
