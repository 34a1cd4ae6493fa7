/*
 * Builds emulated film memory for the N90 emulators. ParseFilmsSpec reads a semicolon-separated
 * text of level=, start= and NUMBER:FRAMES[@ISO] items. parseFilm turns each film item into a
 * generated sample film or into explicit hex frame records. FilmBytes lays a film out as a BCD
 * film number, its frame records, the end-of-film marker and the ISO code. SampleFrame cycles
 * through fixed value tables, so generated frames vary with their index.
 */
#include "cameras/drivers/n90/n90_emulator_films.h"

#include "emulators/emulator_registry.h"

#include <QStringList>

namespace n90emu {
namespace {

uint8_t toBCD(int v)
{
    // Packs two decimal digits, so 47 becomes 0x47; callers pass only 0..99.
    return uint8_t((v / 10) * 16 + v % 10);
}

// 1/60 .. 1/2000 s, f/2.8 .. f/16, 28 .. 100 mm, -1 .. +1 EV.
constexpr uint8_t kShutters[] = {48, 52, 56, 60, 44, 64, 40, 68};
constexpr uint8_t kApertures[] = {30, 36, 24, 42, 18, 48};
constexpr uint8_t kExposureModes[] = {3, 1, 2, 0};
constexpr uint8_t kMeteringModes[] = {2, 0, 1};
constexpr uint8_t kFocalLengths[] = {80, 72, 104, 60};
constexpr uint8_t kCompensations[] = {0, 6, 250, 0};

constexpr int kFilmSpeeds[] = {6,   8,   10,  12,  16,   20,   25,   32,   40,   50,   64,
                               80,  100, 125, 160, 200,  250,  320,  400,  500,  640,  800,
                               1000, 1250, 1600, 2000, 2500, 3200, 4000, 5000, 6400};

template <typename T, size_t N>
T pick(const T (&values)[N], int index)
{
    // Wraps the index around the table; index 9 in an eight-entry table picks entry 1.
    return values[size_t(index) % N];
}

uint8_t parseLevel(const QString &Text)
{
    // E, N and _ name the levels. Anything else must be a number from 0 to 255, parsed with base 0
    // so 0x-prefixed hex is accepted.
    if (Text == QLatin1String("E"))
        return n90::kLevelE;
    if (Text == QLatin1String("N"))
        return n90::kLevelN;
    if (Text == QLatin1String("_"))
        return n90::kLevelFull;
    bool ok = false;
    const int raw = Text.toInt(&ok, 0);
    if (!ok || raw < 0 || raw > 255)
        throw EEmulatorSpec(QStringLiteral("Unknown recording level '%1' (E, N or _)").arg(Text));
    return uint8_t(raw);
}

int parseNumber(const QString &Text, int Max, const QString &Item)
{
    bool ok = false;
    const int n = Text.toInt(&ok);
    if (!ok || n < 0 || n > Max)
        throw EEmulatorSpec(QStringLiteral("Bad number '%1' in '%2'").arg(Text, Item));
    return n;
}

TN90EmuFilm parseFilm(const QString &Item, uint8_t Level)
{
    // Text before the first colon is the film number; the rest holds the frames, optionally
    // followed by @ and a film speed.
    const QString numberText = Item.section(QLatin1Char(':'), 0, 0).trimmed();
    QString rest = Item.section(QLatin1Char(':'), 1).trimmed();
    // Code 12 is the index of 100 in kFilmSpeeds.
    uint8_t iso = 12;
    const int at = int(rest.indexOf(QLatin1Char('@')));
    if (at >= 0) {
        // The speed must appear in kFilmSpeeds; for example, @400 gives code 18.
        const int code = IsoCodeOf(parseNumber(rest.mid(at + 1).trimmed(), 6400, Item));
        if (code < 0)
            throw EEmulatorSpec(QStringLiteral("No such film speed in '%1'").arg(Item));
        iso = uint8_t(code);
        rest = rest.left(at).trimmed();
    }
    const int number = parseNumber(numberText, 9999, Item);
    bool isCount = false;
    // A plain number after the colon is a frame count for a generated film, as in 7:12@400. Empty
    // text fails toInt and so gives a film with no frames.
    const int count = rest.toInt(&isCount);
    if (isCount) {
        if (count < 0 || count > 255)
            throw EEmulatorSpec(QStringLiteral("Bad frame count in '%1'").arg(Item));
        return SampleFilm(number, count, Level, iso);
    }
    TN90EmuFilm film;
    film.Number = number;
    film.IsoCode = iso;
    // Otherwise the rest is a comma list of hex frame records. The size check also catches odd or
    // non-hex digits that fromHex would skip.
    for (const QString &hex : rest.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QByteArray record = QByteArray::fromHex(hex.trimmed().toLatin1());
        if (record.size() * 2 != hex.trimmed().size() || record.size() != n90::FrameRecordLength(Level))
            throw EEmulatorSpec(QStringLiteral("Frame record '%1' in '%2' is not %3 bytes of hex")
                                    .arg(hex.trimmed(), Item)
                                    .arg(n90::FrameRecordLength(Level)));
        film.Frames.append(record);
    }
    return film;
}

} // namespace

int IsoCodeOf(int FilmSpeed)
{
    // A linear search that returns -1 for a speed not in the table.
    for (int code = 0; code < int(std::size(kFilmSpeeds)); ++code)
        if (kFilmSpeeds[code] == FilmSpeed)
            return code;
    return -1;
}

QByteArray SampleFrame(int Index, uint8_t Level)
{
    const int length = n90::FrameRecordLength(Level);
    QByteArray record;
    record.append(char(pick(kShutters, Index)));
    record.append(char(pick(kApertures, Index)));
    // Which fields are added depends on the record length: shutter and aperture always, the mode
    // byte and focal length from four bytes, and compensation plus a zero byte from six.
    if (length >= 4) {
        const int flash = Index % 7 == 6 ? 0 : 3; // now and then a front-curtain flash
        // Exposure mode goes in the low bits, metering from bit 4 and the flash value in bits 6
        // and 7.
        record.append(char(pick(kExposureModes, Index) | (pick(kMeteringModes, Index) << 4) | (flash << 6)));
        record.append(char(pick(kFocalLengths, Index)));
    }
    if (length >= 6) {
        record.append(char(pick(kCompensations, Index)));
        record.append(char(0));
    }
    return record;
}

TN90EmuFilm SampleFilm(int Number, int FrameCount, uint8_t Level, uint8_t IsoCode)
{
    TN90EmuFilm film;
    film.Number = Number;
    film.IsoCode = IsoCode;
    // The table index is offset by the film number, so each film starts at a different point in
    // the cycle.
    for (int i = 0; i < FrameCount; ++i)
        film.Frames.append(SampleFrame(i + Number, Level));
    return film;
}

QByteArray FilmBytes(const TN90EmuFilm &Film, uint8_t Level, bool Padded)
{
    if (Film.Number < 0 || Film.Number > 9999)
        throw EEmulatorSpec(QStringLiteral("Film number %1 is not four digits").arg(Film.Number));
    const int length = n90::FrameRecordLength(Level);
    QByteArray bytes;
    // The low two digits come first: film 1234 becomes 0x34 then 0x12.
    bytes.append(char(toBCD(Film.Number % 100)));
    bytes.append(char(toBCD(Film.Number / 100)));
    for (const QByteArray &record : Film.Frames) {
        // A record starting with the end-of-film marker would end the film early, so it is
        // refused.
        if (record.size() != length || uint8_t(record.at(0)) == n90::kEndOfFilm)
            throw EEmulatorSpec(QStringLiteral("Frame record %1 of film %2 does not fit the level")
                                    .arg(QString::fromLatin1(record.toHex()))
                                    .arg(Film.Number));
        bytes.append(record);
    }
    bytes.append(char(n90::kEndOfFilm));
    bytes.append(char(Film.IsoCode));
    if (Padded)
        bytes.append(QByteArray(length, '\0'));
    return bytes;
}

TN90EmuMemory ParseFilmsSpec(const QString &Spec)
{
    TN90EmuMemory memory;
    // The level applies to every film: read it first wherever it stands.
    QStringList films;
    // Films are only collected here and parsed after the loop, so a level= item placed after them
    // still applies; with several level= items, the last one wins.
    for (const QString &raw : Spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        if (item.startsWith(QLatin1String("level="))) {
            memory.Level = parseLevel(item.mid(6).trimmed());
        } else if (item.startsWith(QLatin1String("start="))) {
            // The start is bounded only by 0xFFFF here; StoreRingBytes checks it against the ring.
            memory.Start = parseNumber(item.mid(6).trimmed(), 0xFFFF, item);
        } else if (item.contains(QLatin1Char(':'))) {
            films.append(item);
        } else {
            throw EEmulatorSpec(QStringLiteral("Cannot read '%1' (level=, start= or NUMBER:FRAMES[@ISO])").arg(item));
        }
    }
    for (const QString &item : std::as_const(films))
        memory.Films.append(parseFilm(item, memory.Level));
    return memory;
}

TN90EmuMemory DemoMemory()
{
    TN90EmuMemory memory;
    memory.Level = n90::kLevelFull;
    // The demo holds two films, 101 with 12 frames at ISO 100 and 102 with 24 frames at ISO 400.
    memory.Films.append(SampleFilm(101, 12, memory.Level, uint8_t(IsoCodeOf(100))));
    memory.Films.append(SampleFilm(102, 24, memory.Level, uint8_t(IsoCodeOf(400))));
    return memory;
}

} // namespace n90emu
