#pragma once

#include "app/library/sql_grid_model.h"
#include "cameras/camera_base.h"

#include <QLocale>

// The display text of a frames value in a column of the given format.
QVariant FormatFrameGridValue(TColumnFormat Format, const QVariant &Value, const QLocale &Locale = QLocale());

// Grid columns for a driver's frame grid layout.
QList<TGridColumn> ToGridColumns(const QList<TFrameGridColumn> &Columns);
