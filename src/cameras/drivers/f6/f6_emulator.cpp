/*
 * Plays the camera's side of the serial conversation. FromSpec turns a text spec into stored films
 * whose frames are packed by TF6FrameRecord::ToLong. Receive collects incoming bytes, treats a
 * speed change or a leading zero byte as the wake-up, and cuts the rest into two-byte commands for
 * Handle. Handle moves the state to Talking on the handshake and back to Asleep on the closing
 * command, answering each known command with the ack byte plus any data after a short delay. Dump
 * writes the films as long or short records.
 */
#include "cameras/drivers/f6/f6_emulator.h"

#include "emulators/emulator_registry.h"

#include <QRegularExpression>
#include <iterator>

namespace {

constexpr uint8_t kAck = 0x61;
constexpr uint8_t kEndOfFilm = 0xFD;
constexpr uint8_t kEndOfDump = 0xFE;
constexpr int kDumpHeaderSize = 11;
// Time the camera takes before it answers a command.
constexpr int kThinkMsec = 1;

// The first bytes of the commands Handle knows; Receive drops any other byte as noise.
bool isCommandStart(uint8_t b)
{
    return b == 0x93 || b == 0x95 || b == 0x81 || b == 0x91;
}

// ISO number to the F6 film-speed code (even codes 6..66 in third stops).
bool isoCode(int Iso, uint8_t &Code)
{
    static constexpr int kSpeeds[] = {6,   8,   10,  12,  16,  20,  25,  32,   40,   50,   64,   80,   100,  125,  160, 200,
                                      250, 320, 400, 500, 640, 800, 1000, 1250, 1600, 2000, 2500, 3200, 4000, 5000, 6400};
    // A code is 6 plus twice the table index: ISO 100 at index 12 gives 30, ISO 400 at index 18
    // gives 42. Any other ISO is refused.
    for (int i = 0; i < int(std::size(kSpeeds)); ++i) {
        if (kSpeeds[i] == Iso) {
            Code = uint8_t(6 + 2 * i);
            return true;
        }
    }
    return false;
}

// Frames of a described film; codes vary from frame to frame so that every
// decoding table is exercised.
QList<QByteArray> makeFrames(int Count, const QStringList &Options, const QDateTime &Start)
{
    static constexpr uint8_t kShutters[] = {48, 54, 42, 60, 36, 250};
    static constexpr uint8_t kApertures[] = {30, 24, 36, 18, 12};
    static constexpr uint8_t kZoomFocal[] = {60, 72, 80, 96, 106};
    static constexpr uint8_t kEVs[] = {0, 6, 254, 3, 250};
    static constexpr uint8_t kSyncs[] = {0, 1, 2, 3, 4, 6};
    const bool flash = Options.contains(QStringLiteral("flash"));
    const bool multi = Options.contains(QStringLiteral("multi"));
    const bool bulb = Options.contains(QStringLiteral("bulb"));
    const bool zoom = Options.contains(QStringLiteral("zoom"));
    const bool vr = Options.contains(QStringLiteral("vr"));
    QList<QByteArray> frames;
    // Metering cycles 0, 2, 0, 3 and the exposure mode 0 to 3. AE lock falls on every fifth frame,
    // a requested multiple exposure on every second frame, and a requested bulb only on the first
    // frame.
    for (int i = 0; i < Count; ++i) {
        TF6FrameRecord r;
        r.Number = uint8_t(i + 1);
        r.Shutter = kShutters[i % std::size(kShutters)];
        r.Aperture = kApertures[i % std::size(kApertures)];
        if (zoom) {
            r.FocalLength = kZoomFocal[i % std::size(kZoomFocal)];
            r.LensWide = 60;  // 28 mm
            r.LensTele = 106; // 105 mm
            r.MaxApertureWide = 44; // f/3.5
            r.MaxApertureTele = 52; // f/4.5
        }
        r.ExpComp = kEVs[i % std::size(kEVs)];
        r.EVDiff = kEVs[(i + 2) % std::size(kEVs)];
        r.Metering = uint8_t(i % 4 == 1 ? 2 : i % 4 == 3 ? 3 : 0);
        r.ExposureMode = uint8_t(i % 4);
        if (flash) {
            r.FlashMode = i % 3 == 0 ? 5 : 4;
            r.FlashSync = kSyncs[i % std::size(kSyncs)];
            r.FlashComp = kEVs[(i + 1) % std::size(kEVs)];
        }
        r.MultipleExposure = multi && i % 2 == 1;
        if (bulb && i == 0)
            r.BulbSeconds = 300;
        r.VR = vr;
        r.AELock = i % 5 == 4;
        // Frames of one film are seven minutes apart: i = 2 is Start plus 14 minutes.
        r.Taken = Start.addSecs(qint64(i) * 7 * 60);
        frames.append(r.ToLong());
    }
    return frames;
}

[[noreturn]] void badSpec(const QString &Item)
{
    throw EEmulatorSpec(QStringLiteral("F6 films: cannot use '%1' (expected long, short, clock=..., "
                                       "or KEY[/ISO]xFRAMES[+flash][+multi][+bulb][+zoom][+vr])")
                            .arg(Item));
}

} // namespace

QByteArray TF6FrameRecord::ToLong() const
{
    QByteArray r(26, '\0');
    r[0] = char(Number);
    if (BulbSeconds > 0) {
        // A bulb time fills bytes 1 and 2, with the top bit of byte 1 set: 300 s gives 0x81 and
        // 0x2C.
        r[1] = char(0x80 | ((BulbSeconds >> 8) & 0x7F));
        r[2] = char(BulbSeconds & 0xFF);
    } else {
        r[2] = char(Shutter);
    }
    r[3] = char(Aperture);
    r[4] = char(FocalLength);
    r[5] = char(LensWide);
    r[6] = char(LensTele);
    r[7] = char(MaxApertureWide);
    r[8] = char(MaxApertureTele);
    r[9] = char(EVDiff);
    r[10] = char(ExpComp);
    r[11] = char(FlashComp);
    r[12] = char(Metering);
    r[13] = char(ExposureMode);
    r[14] = char(FlashSync);
    r[15] = char(FlashMode);
    r[17] = char(MultipleExposure ? 1 : 0);
    // The year is one byte above 2000, matching FromSpec's clock range of 2000 to 2255.
    r[18] = char(Taken.date().year() - 2000);
    r[19] = char(Taken.date().month());
    r[20] = char(Taken.date().day());
    r[21] = char(Taken.time().hour());
    r[22] = char(Taken.time().minute());
    r[23] = char(AELock ? 1 : 2);
    r[24] = char(VR ? 1 : 2);
    return r;
}

QByteArray TF6FrameRecord::ToShort(const QByteArray &Long)
{
    // Short byte i is long byte kFromLong[i]. The lens, flash, time-of-day, AE lock and VR bytes
    // are dropped, and short byte 13 stays zero.
    static constexpr int kFromLong[] = {0, 1, 2, 3, 4, 9, 10, 12, 13, 17, 18, 19, 20};
    QByteArray r(14, '\0');
    for (int i = 0; i < int(std::size(kFromLong)); ++i)
        r[i] = Long.at(kFromLong[i]);
    return r;
}

TF6Emulator::TF6Emulator() = default;

std::unique_ptr<TF6Emulator> TF6Emulator::FromSpec(const QString &Spec)
{
    auto camera = std::make_unique<TF6Emulator>();
    const QString spec = Spec.trimmed().isEmpty()
        ? QStringLiteral("long;clock=2024-05-06T10:20:30;12/400x5+zoom;13/100x3+flash+multi")
        : Spec;
    static const QRegularExpression filmForm(QStringLiteral(R"(^(\d+)(?:/(\d+))?x(\d+)((?:\+[a-z]+)*)$)"));
    QDateTime start(QDate(2005, 6, 14), QTime(9, 0));
    for (const QString &rawItem : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString item = rawItem.trimmed().toLower();
        if (item == QLatin1String("long") || item == QLatin1String("short")) {
            camera->SetLongRecords(item == QLatin1String("long"));
            continue;
        }
        if (item.startsWith(QLatin1String("clock="))) {
            const QString value = item.mid(6);
            if (value == QLatin1String("invalid")) {
                camera->SetInvalidClock();
                continue;
            }
            const QDateTime clock = QDateTime::fromString(value.toUpper(), Qt::ISODate);
            if (!clock.isValid() || clock.date().year() < 2000 || clock.date().year() > 2255)
                badSpec(rawItem);
            camera->SetClock(clock);
            continue;
        }
        // "12/400x5+zoom" gives key 12, ISO code 42 and five frames with a zoom lens; without
        // "/ISO" the code is not set here. Each film's frames start one day after the previous
        // film's.
        const QRegularExpressionMatch m = filmForm.match(item);
        if (!m.hasMatch())
            badSpec(rawItem);
        const int key = m.captured(1).toInt();
        const int frames = m.captured(3).toInt();
        TF6StoredFilm film;
        if (key > 0xFFFF || frames > 250)
            badSpec(rawItem);
        film.Key = uint16_t(key);
        if (!m.captured(2).isEmpty() && !isoCode(m.captured(2).toInt(), film.ISOCode))
            badSpec(rawItem);
        const QStringList options = m.captured(4).split(QLatin1Char('+'), Qt::SkipEmptyParts);
        for (const QString &option : options)
            if (!QStringList{"flash", "multi", "bulb", "zoom", "vr"}.contains(option))
                badSpec(rawItem);
        film.Frames = makeFrames(frames, options, start);
        start = start.addDays(1);
        camera->AddFilm(film);
    }
    return camera;
}

QByteArray TF6Emulator::Dump() const
{
    QByteArray dump(kDumpHeaderSize, '\0');
    // Byte 7 of the header is 3 for long records and 1 for short; the other header bytes stay
    // zero.
    dump[7] = char(FLongRecords ? 3 : 1);
    // Each film is its key, high byte first, then its ISO code and frames, followed by kEndOfFilm
    // between films and kEndOfDump after the last. With no film, the header is followed by
    // kEndOfDump alone.
    for (int i = 0; i < FFilms.size(); ++i) {
        const TF6StoredFilm &film = FFilms.at(i);
        dump.append(char(film.Key >> 8));
        dump.append(char(film.Key & 0xFF));
        dump.append(char(film.ISOCode));
        for (const QByteArray &frame : film.Frames)
            dump.append(FLongRecords ? frame : TF6FrameRecord::ToShort(frame));
        dump.append(char(i + 1 == FFilms.size() ? kEndOfDump : kEndOfFilm));
    }
    if (FFilms.isEmpty())
        dump.append(char(kEndOfDump));
    return dump;
}

QByteArray TF6Emulator::ClockRecord() const
{
    QByteArray record(2, '\0');
    // The second byte matches the six date and time bytes appended below, whose year is stored
    // above 2000.
    record[1] = 6;
    if (FInvalidClock) {
        record.append(QByteArray::fromHex("050d28190000")); // 2005-13-40 25:00:00
        return record;
    }
    const QDateTime now = FClock.isValid() ? FClock : QDateTime::currentDateTime();
    record.append(char(now.date().year() - 2000));
    record.append(char(now.date().month()));
    record.append(char(now.date().day()));
    record.append(char(now.time().hour()));
    record.append(char(now.time().minute()));
    record.append(char(now.time().second()));
    return record;
}

void TF6Emulator::Receive(const QByteArray &Bytes)
{
    // Anything arriving at another speed is the wake-up pulse; at 9600 baud
    // the pulse reads as a zero byte (a pseudo-terminal host may notice the
    // speed change late).
    if (LineConfig().BaudRate != 9600 || (FState == TState::Asleep && Bytes.startsWith('\0'))) {
        // A wake discards any half-received command. At another speed every byte is dropped; at
        // 9600 only the leading zero is, and the rest is parsed at once.
        FState = TState::Woken;
        FPending = LineConfig().BaudRate != 9600 ? QByteArray() : Bytes.mid(1);
        if (FPending.isEmpty())
            return;
    } else {
        FPending.append(Bytes);
    }
    // A command needs two bytes, so an odd byte waits for the next call. Every pair is logged in
    // FCommands before Handle sees it, even one Handle ignores.
    while (FPending.size() >= 2) {
        if (!isCommandStart(uint8_t(FPending.at(0)))) {
            FPending.remove(0, 1); // line noise
            continue;
        }
        const uint16_t command = uint16_t((uint8_t(FPending.at(0)) << 8) | uint8_t(FPending.at(1)));
        FPending.remove(0, 2);
        FCommands.append(command);
        Handle(command);
    }
}

void TF6Emulator::Handle(uint16_t Command)
{
    const bool handshake = Command == 0x9353;
    // The handshake is heard once woken, even mid-conversation; any other command only while
    // talking. After the closing command a new wake-up and handshake are needed.
    if (handshake ? FState == TState::Asleep : FState != TState::Talking)
        return; // a sleeping camera hears nothing
    QByteArray answer(1, char(kAck));
    switch (Command) {
    case 0x9353:
        FState = TState::Talking;
        break;
    case 0x9559:
        answer.append(QByteArray::fromHex("000100"));
        break;
    case 0x9557:
        answer.append(ClockRecord());
        break;
    case 0x8155:
        answer.append(Dump());
        break;
    // Erasing drops every film, so a later dump holds only the header and kEndOfDump; FEraseCount
    // records how often this happened.
    case 0x8157:
        FFilms.clear();
        ++FEraseCount;
        break;
    case 0x9151:
        FState = TState::Asleep;
        break;
    default:
        return;
    }
    // A custom answer replaces the whole reply, ack included, and an empty one leaves the command
    // unanswered; the state change above has already happened either way.
    const auto custom = FAnswers.find(Command);
    if (custom != FAnswers.end())
        answer = custom->second;
    if (!answer.isEmpty())
        AnswerAfter(kThinkMsec, answer);
}
