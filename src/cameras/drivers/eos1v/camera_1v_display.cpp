// How the EOS-1V's frames show in the frame grid and the image-info strip.
#include "cameras/drivers/eos1v/camera_1v.h"

#include <QSqlRecord>

namespace {

// Looks up a column by name and returns it as text; a name missing from the record gives an
// invalid QVariant and so an empty string, which the `set` helper below treats as no value.
QString fieldText(const QSqlRecord &Row, const QString &Name)
{
    return Row.value(Name).toString();
}

} // namespace

// Clears the list first, so the base class only ever sees these three driver columns (date, Tv,
// Av) in this order before it adds or adjusts its own.
void TCamera_1V::ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns)
{
    Columns.clear();
    Columns.append({QStringLiteral("Date/Time"), QStringLiteral("frame_date"), 140, TColumnFormat::OrNA, true});
    Columns.append({QStringLiteral("Tv"), QStringLiteral("shutter_speed_text"), 60, TColumnFormat::Plain, true});
    Columns.append({QStringLiteral("Av"), QStringLiteral("aperture_text"), 50, TColumnFormat::Plain, true});
    TCameraBase::ProcessFrameGridColumns(Columns);
}

// Builds the key/value detail list from one frame row; the second record is not read, and an empty
// frame row leaves the list empty.
void TCamera_1V::FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &, QStringList &DestValues)
{
    DestValues.clear();
    if (FrameInfo.isEmpty())
        return;
    const auto set = [&DestValues](const QString &Name, const QString &Value) {
        if (!Value.isEmpty())
            SetDetail(DestValues, Name, Value);
    };
    const QString modeLetter = fieldText(FrameInfo, QStringLiteral("exposure_mode_letter"));
    // A non-numeric or missing flash value converts to 0, so it counts as not fired and no flash
    // compensation is shown.
    const bool flashFired = fieldText(FrameInfo, QStringLiteral("flash_exif")).toInt() != 0;
    set(QStringLiteral("exp_mode_letter"), modeLetter);
    set(QStringLiteral("flash"), flashFired ? QStringLiteral("1") : QStringLiteral("0"));
    if (flashFired)
        set(QStringLiteral("flash_exp_comp"), fieldText(FrameInfo, QStringLiteral("flash_exp_comp")));
    set(QStringLiteral("flash_mode"), fieldText(FrameInfo, QStringLiteral("flash_sync_mode_text")));
    set(QStringLiteral("1"), fieldText(FrameInfo, QStringLiteral("shutter_speed_text")));
    set(QStringLiteral("2"), fieldText(FrameInfo, QStringLiteral("aperture_text")));
    set(QStringLiteral("3"), fieldText(FrameInfo, QStringLiteral("metering_mode_text")));
    set(QStringLiteral("4"), fieldText(FrameInfo, QStringLiteral("focal_length_text")));
    // The AF/MF key is set only when the column exists and is non-null; the focus mode text is
    // added only in AF.
    const int af = FrameInfo.indexOf(QStringLiteral("focus_af_enabled"));
    if (af >= 0 && !FrameInfo.isNull(af)) {
        if (FrameInfo.value(af).toBool()) {
            set(QStringLiteral("5"), QStringLiteral("AF"));
            set(QStringLiteral("9"), fieldText(FrameInfo, QStringLiteral("focus_mode_text")));
        } else {
            set(QStringLiteral("5"), QStringLiteral("MF"));
        }
    }
    // Compared case-insensitively; in manual mode compensation shows a fixed placeholder and the
    // meter deviation flag is set instead.
    const bool manual = modeLetter.toUpper() == QLatin1String("M");
    set(QStringLiteral("6"), manual ? QStringLiteral("-.- EV") : fieldText(FrameInfo, QStringLiteral("exp_comp_text")));
    if (manual)
        set(QLatin1String(kMeterDeviationKey), QStringLiteral("1"));
    if (FrameInfo.value(QStringLiteral("mult_exposure")).toBool())
        set(QStringLiteral("7"), QStringLiteral("Mult"));
    // Shown only when the column exists and is non-null, e.g. 400 becomes "ISO 400".
    const int iso = FrameInfo.indexOf(QStringLiteral("iso"));
    if (iso >= 0 && !FrameInfo.isNull(iso))
        set(QStringLiteral("8"), QStringLiteral("ISO ") + FrameInfo.value(iso).toString());
}
