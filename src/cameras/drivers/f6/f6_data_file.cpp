/*
 * Reads the camera's comma-separated film files: the header check, the film line into a
 * TDataFileFilm, and each frame line into a list of frames columns plus the frame's date-time. The
 * small readers below append their columns in turn to one local list. Those needing a number throw
 * TNotANumber on text, which ParseFrameLine catches to reject the whole line, while a number that
 * parses but lies outside the bounds only leaves its columns empty. Outputs are written only after
 * a line has parsed in full, so a rejected line leaves the caller's values unchanged.
 */
#include "cameras/drivers/f6/f6_data_file.h"

#include "cameras/drivers/f6/f6_text.h"
#include "common/sql_text.h"

#include <cmath>

namespace halvex::f6 {

namespace {

// Field positions as ParseFrameLine reads them: 0 frame number, 1 shutter, 2 aperture, 3 lens
// range, 4 lens apertures, 5 metering, 6 exposure mode, 7 flash sync, 8 exposure compensation, 9
// EV difference, 10 flash compensation, 11 flash mode, 12 multiple exposure, 13 AE lock, 14 VR, 15
// date, 16 time.
constexpr int kFrameFields = 17;

// Bounds of plausible values. A value outside them is stored as missing: it
// would only turn into a garbage rational, and one bad field must not cost
// the frame or the film.
constexpr double kMaxFocalLength = 10000;  // mm
constexpr double kMaxAperture = 1000;      // f-number
constexpr double kMaxShutterValue = 1e5;   // seconds, or the denominator of 1/v
constexpr int kMaxBulbHours = 999;
constexpr double kMaxEV = 100;             // compensations and differences
constexpr int kMaxFilmSpeed = 100000;      // ISO
// TDataFileFilm::Key shifts the ID left by 8 bits: 0x7FFFFF << 8 is 0x7FFFFF00, while 0x800000
// would already overflow a 32-bit int.
constexpr int kMaxCameraID = 0x7FFFFF;     // shifted into the film key

// Both bounds are inclusive; a NaN fails both comparisons and so is never plausible.
bool plausible(double v, double Low, double High)
{
    return v >= Low && v <= High;
}

// A field that must be a number is not one: the line is no frame.
struct TNotANumber {};

// Throws so that a reader nested inside ParseFrameLine's try block can abandon the whole line at
// once; integer below does the same for whole numbers.
double number(const QString &Field)
{
    double v = 0;
    if (!ReadNumber(Field, v))
        throw TNotANumber{};
    return v;
}

int integer(const QString &Field)
{
    int v = 0;
    if (!ReadInteger(Field, v))
        throw TNotANumber{};
    return v;
}

bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A rational in tenths: 5.6 gives RoundEven(56.0) = 56 and so "56/10".
QString tenths(double v)
{
    return QString::number(RoundEven(v * 10)) + QStringLiteral("/10");
}

// The lens as read from fields 3 and 4; a zero in any member means that part was missing or out of
// range. L1 and L2 take the range ends, A1 and A2 the two apertures.
struct TLens {
    double FocalLength = 0; // the focal length used
    int L1 = 0;
    int L2 = 0;
    double A1 = 0;
    double A2 = 0;
};

// "50" or "35(28-105)"; false for a range that is not three parts.
bool readLensRange(const QString &Field, TLens &Lens)
{
    if (Field.contains(QLatin1Char('-'))) {
        // "35(28-105)" must come out as exactly three parts, the focal length used and the two
        // range ends; any other count, or a part that is no number, rejects the line.
        const QStringList parts = SplitFields(Field, QStringLiteral("(-)"));
        if (parts.size() != 3)
            return false;
        Lens.FocalLength = number(parts.at(0));
        Lens.L1 = integer(parts.at(1));
        Lens.L2 = integer(parts.at(2));
    } else if (!Field.isEmpty()) {
        // A single number is a fixed lens: "50" gives both range ends and the focal length used as
        // 50.
        Lens.L1 = Lens.L2 = integer(Field);
        Lens.FocalLength = Lens.L1;
    }
    // An empty field falls through with zeros. A zero focal length later shows as "--", and a
    // range end below 1 clears both ends.
    if (!plausible(Lens.FocalLength, 0, kMaxFocalLength))
        Lens.FocalLength = 0;
    if (!plausible(Lens.L1, 1, kMaxFocalLength) || !plausible(Lens.L2, 1, kMaxFocalLength))
        Lens.L1 = Lens.L2 = 0; // no lens text
    return true;
}

// "F1.4" or "F3.5-F4.5"; the letter in front is not checked.
bool readLensApertures(const QString &Field, TLens &Lens)
{
    if (Field.contains(QLatin1Char('-'))) {
        const QStringList parts = SplitFields(Field, QStringLiteral("-"));
        if (parts.size() != 2)
            return false;
        Lens.A1 = number(parts.at(0).mid(1));
        Lens.A2 = number(parts.at(1).mid(1));
    } else if (!Field.isEmpty()) {
        Lens.A1 = Lens.A2 = number(Field.mid(1));
    }
    // Either aperture out of range, including the zeros left by an empty field, clears both.
    if (!plausible(Lens.A1, 0.1, kMaxAperture) || !plausible(Lens.A2, 0.1, kMaxAperture))
        Lens.A1 = Lens.A2 = 0; // the lens text without apertures
    return true;
}

// Bulb "h:m:s", "Hi"/"Lo", seconds with the seconds mark, or 1/v s.
bool readShutter(const QString &Field, TSQLParams &Columns)
{
    // A bulb time such as "0:05:00" stores "300/1". is_bulb is appended before the range check, so
    // a time with minutes above 59 still marks the frame as bulb, only with an empty speed.
    if (Field.contains(QLatin1Char(':'))) {
        const QStringList parts = SplitFields(Field, QStringLiteral(":"));
        if (parts.size() != 3)
            return false;
        const int h = integer(parts.at(0));
        const int m = integer(parts.at(1));
        const int s = integer(parts.at(2));
        Columns.append({QStringLiteral("is_bulb"), true});
        if (!plausible(h, 0, kMaxBulbHours) || !plausible(m, 0, 59) || !plausible(s, 0, 59)) {
            Columns.append({QStringLiteral("shutter_speed_exif"), QString()});
            Columns.append({QStringLiteral("shutter_speed_text"), QString()});
            return true;
        }
        Columns.append({QStringLiteral("shutter_speed_exif"), QString::number(qint64(h) * 3600 + m * 60 + s) + QStringLiteral("/1")});
        Columns.append({QStringLiteral("shutter_speed_text"), HMS(h, m, s)});
        return true;
    }
    Columns.append({QStringLiteral("is_bulb"), false});
    if (Field == QLatin1String("Hi") || Field == QLatin1String("Lo")) {
        Columns.append({QStringLiteral("shutter_speed_exif"), QString()});
        Columns.append({QStringLiteral("shutter_speed_text"), Field});
        return true;
    }
    const double v = number(QString(Field).remove(QLatin1Char('"')));
    // Zero or negative times and absurd ones make the shutter speed missing.
    if (!plausible(v, 1e-3, kMaxShutterValue) || RoundEven(v * 10) == 0) {
        Columns.append({QStringLiteral("shutter_speed_exif"), QString()});
        Columns.append({QStringLiteral("shutter_speed_text"), QString()});
        return true;
    }
    // With the seconds mark the value is seconds: 2" gives "20/10". Without it the value is a
    // denominator: "250" gives "10/2500" and "1/250". The zero test above keeps that denominator
    // nonzero, as 0.004 would round to 0.
    if (Field.contains(QLatin1Char('"'))) {
        Columns.append({QStringLiteral("shutter_speed_exif"), tenths(v)});
        Columns.append({QStringLiteral("shutter_speed_text"), Field});
    } else {
        Columns.append({QStringLiteral("shutter_speed_exif"), QStringLiteral("10/") + QString::number(RoundEven(v * 10))});
        Columns.append({QStringLiteral("shutter_speed_text"), QStringLiteral("1/") + Field});
    }
    return true;
}

void readAperture(const QString &Field, TSQLParams &Columns)
{
    double v = 0;
    // A field without the leading F, or whose rest is no number, leaves v at 0 and takes the
    // missing path; unlike the shutter, an unreadable aperture never rejects the line.
    if (Field.startsWith(QLatin1Char('F')) && !ReadNumber(Field.mid(1), v))
        v = 0;
    if (v > 0 && v <= kMaxAperture) {
        Columns.append({QStringLiteral("aperture_exif"), tenths(v)});
        Columns.append({QStringLiteral("aperture_text"), QStringLiteral("F/") + OneDecimal(v)});
        return;
    }
    Columns.append({QStringLiteral("aperture_exif"), QString()});
    const bool hiLo = Field == QLatin1String("Hi") || Field == QLatin1String("Lo");
    Columns.append({QStringLiteral("aperture_text"), hiLo ? Field : QStringLiteral("F--")});
}

void readFocalLength(double f, TSQLParams &Columns)
{
    if (f <= 0.1 || f > kMaxFocalLength) {
        Columns.append({QStringLiteral("focal_length_exif"), QString()});
        Columns.append({QStringLiteral("focal_length_text"), QStringLiteral("--")});
        return;
    }
    const qint64 whole = RoundEven(f);
    Columns.append({QStringLiteral("focal_length_exif"), tenths(f)});
    // A value within 0.1 of a whole number shows without decimals: 50 gives "50mm" and exif
    // "500/10", while 35.5 keeps one decimal.
    Columns.append({QStringLiteral("focal_length_text"),
                    (std::fabs(f - double(whole)) < 0.1 ? QString::number(whole) : OneDecimal(f)) + QStringLiteral("mm")});
}

void readMetering(const QString &Field, TSQLParams &Columns)
{
    QString exif;
    // Only these three names get a code, matched whole and without case; any other text is still
    // kept as the mode text, with an empty code.
    if (same(Field, "Spot"))
        exif = QStringLiteral("3");
    else if (same(Field, "Color matrix"))
        exif = QStringLiteral("5");
    else if (same(Field, "Center weighted"))
        exif = QStringLiteral("2");
    Columns.append({QStringLiteral("metering_mode_exif"), exif});
    Columns.append({QStringLiteral("metering_mode_text"), Field});
}

void readExposureMode(const QString &Field, TSQLParams &Columns)
{
    // Only the first letter counts, in any case: "a" and "Aperture" both give "3" and "Aperture
    // priority". An unknown or empty letter leaves code and text empty but still stores the
    // letter.
    const QString letter = Field.toUpper().left(1);
    QString exif;
    QString text;
    if (letter == QLatin1String("A")) {
        exif = QStringLiteral("3");
        text = QStringLiteral("Aperture priority");
    } else if (letter == QLatin1String("M")) {
        exif = QStringLiteral("1");
        text = QStringLiteral("Manual");
    } else if (letter == QLatin1String("P")) {
        exif = QStringLiteral("2");
        text = QStringLiteral("Program");
    } else if (letter == QLatin1String("S")) {
        exif = QStringLiteral("4");
        text = QStringLiteral("Shutter priority");
    }
    Columns.append({QStringLiteral("exposure_mode_exif"), exif});
    Columns.append({QStringLiteral("exposure_mode_text"), text});
    Columns.append({QStringLiteral("exposure_mode_letter"), letter});
}

void readFlash(const QString &SyncField, const QString &ModeField, TSQLParams &Columns)
{
    // Unless the mode field names the optional speedlight, the exif is "0" and the sync field is
    // ignored. Red-eye sync gives "65" instead of "1", and the metering text becomes one of two
    // fixed names.
    if (!ModeField.toLower().contains(QLatin1String("optional speedlight"))) {
        Columns.append({QStringLiteral("flash_exif"), QStringLiteral("0")});
        Columns.append({QStringLiteral("flash_sync_mode_text"), QString()});
        Columns.append({QStringLiteral("flash_metering_mode_text"), QString()});
        return;
    }
    const bool redEye = SyncField.startsWith(QLatin1String("Red eye"), Qt::CaseInsensitive);
    const bool ttl = ModeField.startsWith(QLatin1String("TTL auto flash"), Qt::CaseInsensitive);
    Columns.append({QStringLiteral("flash_exif"), redEye ? QStringLiteral("65") : QStringLiteral("1")});
    Columns.append({QStringLiteral("flash_sync_mode_text"), SyncField});
    Columns.append({QStringLiteral("flash_metering_mode_text"),
                    ttl ? QStringLiteral("TTL auto flash") : QStringLiteral("Non-TTL auto flash")});
}

// Date "yyyy/m/d" and time "h:m"; Now when they do not form a valid moment.
QDateTime readDateTime(const QString &DateField, const QString &TimeField, const QDateTime &Now)
{
    // Extra parts are ignored, while fewer parts or any non-integer part give Now; the seconds are
    // always zero.
    const QStringList date = SplitFields(DateField, QStringLiteral("/"));
    const QStringList time = SplitFields(TimeField, QStringLiteral(":"));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    if (date.size() < 3 || time.size() < 2 || !ReadInteger(date.at(0), y) || !ReadInteger(date.at(1), mo)
        || !ReadInteger(date.at(2), d) || !ReadInteger(time.at(0), h) || !ReadInteger(time.at(1), mi))
        return Now;
    const QDate day(y, mo, d);
    const QTime clock(h, mi, 0);
    // An impossible date such as 2005/2/30 also gives Now, so the frame keeps a date rather than
    // failing.
    if (!day.isValid() || !clock.isValid())
        return Now;
    return halvex::wallClockDateTime(day, clock);
}

} // namespace

QString DataFileHeader()
{
    return QStringLiteral("Film speed,Film number,Camera ID");
}

bool IsDataFileHeader(const QString &Line)
{
    return Line.trimmed().compare(DataFileHeader(), Qt::CaseInsensitive) == 0;
}

bool ParseFilmLine(const QString &Line, TDataFileFilm &Film)
{
    const QStringList fields = SplitFields(Line, QStringLiteral(","));
    TDataFileFilm film;
    if (fields.size() != 3 || !ReadInteger(fields.at(0), film.Speed) || !ReadInteger(fields.at(1), film.Number)
        || !ReadInteger(fields.at(2), film.CameraID))
        return false;
    // The number and the body make the film's key: no sense to be made of
    // them out of range. A speed out of range is only unknown.
    if (film.Number < 0 || !plausible(film.CameraID, 0, kMaxCameraID))
        return false;
    // An out-of-range speed becomes 0, which ImportDataFromFile stores as a null iso.
    if (!plausible(film.Speed, 0, kMaxFilmSpeed))
        film.Speed = 0;
    Film = film;
    return true;
}

bool ParseFrameLine(const QString &Line, const QDateTime &Now, TSQLParams &Columns, QDateTime &FrameDate)
{
    QStringList f = SplitFields(Line, QStringLiteral(","));
    if (f.size() != kFrameFields)
        return false;
    for (QString &field : f)
        field = field.trimmed();
    // A repeated frame header has text where the metering mode goes. Treating it as no frame ends
    // the import there, and ImportDataFromFile counts it and every later line as unread.
    if (f.at(5).toLower().contains(QLatin1String("metering system type")))
        return false;

    try {
        TSQLParams columns;
        columns.append({QStringLiteral("frame_number"), integer(f.at(0))});

        TLens lens;
        if (!readLensRange(f.at(3), lens) || !readLensApertures(f.at(4), lens))
            return false;
        const QString lensText = LensText(lens.L1, lens.L2, lens.A1, lens.A2);
        columns.append({QStringLiteral("lens"), lensText});

        if (!readShutter(f.at(1), columns))
            return false;
        readAperture(f.at(2), columns);
        readFocalLength(lens.FocalLength, columns);
        readMetering(f.at(5), columns);
        readExposureMode(f.at(6), columns);
        readFlash(f.at(7), f.at(11), columns);

        // An EV value beyond any camera's range is missing, not a garbage rational.
        const auto ev = [](double v) {
            return plausible(v, -kMaxEV, kMaxEV) ? OneDecimal(v) + QStringLiteral(" EV") : QString();
        };
        // A non-number here rejects the line like any required field. A number beyond ±100 EV only
        // leaves its columns empty; 0.7 gives exif "7/10".
        const double expComp = number(f.at(8));
        const bool expCompKnown = plausible(expComp, -kMaxEV, kMaxEV);
        columns.append({QStringLiteral("flash_exp_comp"), ev(number(f.at(10)))});
        columns.append({QStringLiteral("exp_comp_exif"), expCompKnown ? tenths(expComp) : QString()});
        columns.append({QStringLiteral("exp_comp_text"), ev(expComp)});
        columns.append({QStringLiteral("ev_diff"), ev(number(f.at(9)))});

        // Any text but "None", an empty field included, marks a multiple exposure, whereas AE lock
        // and VR need their exact words.
        columns.append({QStringLiteral("mult_exposure"), !same(f.at(12), "None")});
        columns.append({QStringLiteral("ae_lock"), same(f.at(13), "AE Lock")});
        columns.append({QStringLiteral("vr"), same(f.at(14), "VR on")});

        const QDateTime frameDate = readDateTime(f.at(15), f.at(16), Now);
        columns.append({QStringLiteral("frame_date"), frameDate});
        columns.append({QStringLiteral("raw_data"), Line.toLocal8Bit()});

        KeepEmptyTexts(columns);
        Columns = columns;
        FrameDate = frameDate;
        return true;
    } catch (const TNotANumber &) {
        return false;
    }
}

} // namespace halvex::f6
