#pragma once

// Drawing shared by the contact sheet and the sleeve pages; private to this
// folder.

#include "app/contact_sheet/contact_sheet_data.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace halvex::contactsheet {

QFont SheetFont(double PointSize, bool Bold = false);
// Height the header's lines take at Width.
double HeaderHeight(const TContactSheetFilm &Film);
void DrawHeader(QPainter &Painter, const QRectF &Box, const TContactSheetFilm &Film);
void DrawFooter(QPainter &Painter, const QRectF &Box, int Page, int PageCount);
// The size, not below MinPointSize, at which Text fits Width.
double FittedPointSize(QPainter &Painter, const QString &Text, QFont Font, double Width, double MinPointSize);
// Text shrunk down to MinPointSize to fit Box, then elided.
void DrawFittedText(QPainter &Painter, const QRectF &Box, const QString &Text, QFont Font, double MinPointSize,
                    Qt::Alignment Align);

// The sleeve's single page.
void DrawSleevePage(QPainter &Painter, const QRectF &Content, const TContactSheetFilm &Film);

} // namespace halvex::contactsheet
