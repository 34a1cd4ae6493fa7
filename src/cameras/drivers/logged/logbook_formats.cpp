#include "cameras/drivers/logged/logbook_formats.h"

namespace halvex::logbook {

TLogbookFormat DetectFormat(const QByteArray &)
{
    return TLogbookFormat::None;
}

QList<TParsedRoll> ParseLogbook(TLogbookFormat, const QByteArray &)
{
    throw ELogbookError(QStringLiteral("This is not a logbook file."));
}

} // namespace halvex::logbook
