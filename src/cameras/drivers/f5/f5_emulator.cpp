/*
 * Plays the F5 side of the adapter conversation for tests, built from a text spec or from raw
 * memory bytes. Receive gathers bytes at the F5 baud rate, FrameLength finds whole, checksummed
 * frames, and Handle answers them. It answers only while a conversation opened by a connect is in
 * place. Film images are built with the driver's record layout, per recording level, so that the
 * driver's unpacking can be checked against them. Every received frame is kept, and Commands lists
 * them for assertions.
 */
#include "cameras/drivers/f5/f5_emulator.h"

#include "cameras/drivers/f5/f5_protocol.h"
#include "cameras/drivers/f5/f5_values.h"
#include "emulators/emulator_registry.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// A frame left unfinished this long is line noise, not the start of a command.
constexpr int kFrameGapMsec = 200;

// The payload length each command carries; -1 for no command of the F5.
int PayloadLength(uint8_t Command)
{
    // These payload sizes let FrameLength check the length field before the whole frame has
    // arrived.
    switch (Command) {
    case f5::kProbe:
    case f5::kConnect:
    case f5::kEndConversation:
    case f5::kReadFilmData:
    case f5::kEraseFilmData:
        return 0;
    case f5::kSetCameraID:
    case f5::kReadSettings:
        return 1;
    case f5::kWriteSettings:
        return 1 + f5::kCSMBlockSize;
    default:
        return -1;
    }
}

bool IsBroadcastCommand(uint8_t Command)
{
    // These are the only commands accepted at the broadcast address; Handle rejects them at a
    // camera ID.
    return Command == f5::kProbe || Command == f5::kConnect || Command == f5::kSetCameraID;
}

uint8_t ISOCodeOf(int ISO)
{
    // This is a linear search of the F5 film-speed list by ISO number. A speed the list lacks is
    // refused with a spec error, not rounded.
    const TList_F5_ISO isos;
    for (int i = 0; i < isos.Count(); ++i)
        if (isos.At(i).AsInteger == ISO)
            return uint8_t(isos.At(i).OEMValue);
    throw EEmulatorSpec(QStringLiteral("The F5 has no film speed ISO %1").arg(ISO));
}

} // namespace

TF5Film TF5Film::Make(int Number, int FrameCount, int Level, int ISO)
{
    // The tables cycle with periods 10, 8, 5, 6, 5 and 4, so a long film mixes bulb, no-aperture,
    // flash and no-EV-difference frames at different positions.
    static const uint8_t shutters[] = {78, 72, 84, 66, f5::kBulbCode, 90, 60, 30, 108, 0};
    static const uint8_t apertures[] = {30, 36, 24, f5::kNoApertureCode, 18, 42, 12, 48};
    static const uint8_t focals[] = {80, 61, 106, 96, 68};
    static const uint8_t flashes[] = {0, 0, 1, 0, 0, 2};
    static const uint8_t evDiffs[] = {f5::kNoEVDiffCode, 0, 3, 250, 8};
    static const uint8_t compensations[] = {0, 6, 250, 0};
    // Twenty minutes apart from shortly before new year 2000: two-digit
    // years 99 and 00 in one film.
    const QDateTime start(QDate(1999, 12, 31), QTime(23, 0));

    TF5Film film;
    film.Number = uint16_t(Number);
    film.ISOCode = ISOCodeOf(ISO);
    film.Level = uint8_t(Level);
    for (int i = 0; i < FrameCount; ++i) {
        QByteArray frame(f5::kFullRecordSize, '\0');
        frame[f5::kShutterAt] = char(shutters[i % 10]);
        frame[f5::kApertureAt] = char(apertures[i % 8]);
        frame[f5::kFocalLengthAt] = char(focals[i % 5]);
        frame[f5::kFrameNumberAt] = char(uint8_t(i + 1));
        // Frame 0 is taken at 23:00:00 on the last day of 1999, with year byte 99. Frame 3 is
        // taken at 00:00:03 on the first day of 2000, with year byte 0. The added i % 60 seconds
        // make each time unique.
        const QDateTime taken = start.addSecs(qint64(i) * 20 * 60 + i % 60);
        QByteArray date;
        for (const int part : {taken.date().year() % 100, taken.date().month(), taken.date().day(),
                               taken.time().hour(), taken.time().minute(), taken.time().second()})
            date += char(part);
        frame.replace(f5::kDateAt, date.size(), date);
        // Every fourth frame has an all-blank comment, which the driver reads as NULL. The others
        // carry a Latin-1 e-acute to test the single-byte decoding.
        const QByteArray comment =
            i % 4 == 3 ? QByteArray(f5::kCommentSize - 1, ' ') : QStringLiteral("Caf\u00e9 %1").arg(i + 1).toLatin1();
        frame.replace(f5::kCommentAt, comment.size(), comment);
        frame[f5::kMeteringAt] = char(1 + i % 3);
        frame[f5::kExposureModeAt] = char(i % 4);
        frame[f5::kFlashAt] = char(flashes[i % 6]);
        frame[f5::kEVDiffAt] = char(evDiffs[i % 5]);
        frame[f5::kExpCompAt] = char(compensations[i % 4]);
        film.Frames.append(frame);
    }
    return film;
}

QByteArray TF5Film::Image() const
{
    QByteArray image;
    // The film header is the number (high byte first), the ISO code and the level, which is the
    // order that StoreFilms reads.
    image += char(uint8_t(Number >> 8));
    image += char(uint8_t(Number));
    image += char(ISOCode);
    image += char(Level);
    for (const QByteArray &frame : Frames) {
        // Level 5 packs the head of the record with the five mode bytes from the metering field,
        // the reverse of the driver's Unpack. A level above the maximum writes the full record.
        if (Level == 5)
            image += frame.left(f5::kLevel5ModesAt) + frame.mid(f5::kMeteringAt, 5);
        else
            image += frame.left(Level <= f5::kMaxLevel ? f5::kRecordSizes[Level] : f5::kFullRecordSize);
    }
    // Leaving out the end mark gives a film cut off in the middle, which the driver has to drop.
    if (Complete)
        image += QByteArray(reinterpret_cast<const char *>(f5::kEndOfFilm), 2);
    return image;
}

TF5Emulator::TF5Emulator() = default;

std::unique_ptr<TF5Emulator> TF5Emulator::FromSpec(const QString &Spec)
{
    auto emulator = std::make_unique<TF5Emulator>();
    const QStringList tokens = Spec.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
    // An empty spec gives four films at levels 4, 5, 2 and 0.
    if (tokens.isEmpty()) {
        emulator->AddFilm(TF5Film::Make(101, 36, 4, 400));
        emulator->AddFilm(TF5Film::Make(102, 24, 5, 100));
        emulator->AddFilm(TF5Film::Make(103, 12, 2, 1600));
        emulator->AddFilm(TF5Film::Make(104, 8, 0, 3200));
        return emulator;
    }
    // For example, "205x12@100/3" gives film 205 with 12 frames, ISO 100 and level 3. Any part
    // left out defaults to 36 frames, ISO 400 or level 4.
    static const QRegularExpression filmPattern(
        QStringLiteral("^(\\d{1,5})(?:x(\\d{1,2}))?(?:@(\\d{1,4}))?(?:/(\\d))?$"));
    static const QRegularExpression idPattern(QStringLiteral("^id=(\\d{1,3})$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &token : tokens) {
        if (token.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
            continue;
        const QRegularExpressionMatch id = idPattern.match(token);
        // An ID of 255 or more falls through to the film pattern, so it is reported as a bad
        // token.
        if (id.hasMatch() && id.captured(1).toInt() < 0xFF) {
            emulator->SetCameraID(uint8_t(id.captured(1).toInt()));
            continue;
        }
        const QRegularExpressionMatch m = filmPattern.match(token);
        const int level = m.captured(4).isEmpty() ? 4 : m.captured(4).toInt();
        if (!m.hasMatch() || m.captured(1).toInt() > 0xFFFF || level > f5::kMaxLevel)
            throw EEmulatorSpec(
                QStringLiteral("F5 films: cannot use '%1' (expected NxF@ISO/L, id=K or none)").arg(token));
        const int frames = m.captured(2).isEmpty() ? 36 : m.captured(2).toInt();
        const int iso = m.captured(3).isEmpty() ? 400 : m.captured(3).toInt();
        emulator->AddFilm(TF5Film::Make(m.captured(1).toInt(), frames, level, iso));
    }
    // The answer's length field is 16 bits wide.
    if (emulator->MemoryImage().size() + 2 > 0xFFFF)
        throw EEmulatorSpec(QStringLiteral("F5 films: more film data than one answer can carry"));
    return emulator;
}

void TF5Emulator::SetRawMemory(const QByteArray &Bytes)
{
    FRawMemory = Bytes;
    FHasRawMemory = true;
}

QByteArray TF5Emulator::MemoryImage() const
{
    // Raw memory, once set, replaces the films in every answer until an erase.
    if (FHasRawMemory)
        return FRawMemory;
    QByteArray image;
    for (const TF5Film &film : FFilms)
        image += film.Image();
    return image;
}

QByteArray TF5Emulator::CSMBlock(uint8_t Bank) const
{
    // A bank never written answers with the default block.
    return FBlocks.value(Bank, f5::DefaultCSMBlock());
}

QList<uint8_t> TF5Emulator::Commands() const
{
    QList<uint8_t> commands;
    // Byte 4 of a frame is its command, after the address, the mark and the two length bytes.
    for (const QByteArray &frame : FReceived)
        commands.append(uint8_t(frame.at(4)));
    return commands;
}

int TF5Emulator::FrameLength() const
{
    const auto at = [this](int i) { return uint8_t(FInput.at(i)); };
    // A first byte that is neither broadcast nor this camera's ID cannot begin a frame.
    if (at(0) != f5::kBroadcast && at(0) != FCameraID)
        return -1;
    if (FInput.size() < 2)
        return 0;
    if (at(1) != f5::kFrameMark)
        return -1;
    if (FInput.size() < 5)
        return 0;
    // The length field counts from itself through the checksum, so it is the payload plus 4. The
    // total adds the address and the mark, so a probe is 6 bytes.
    const int length = (at(2) << 8) | at(3);
    const int payload = PayloadLength(at(4));
    if (payload < 0 || length != payload + 4)
        return -1;
    const int total = length + 2;
    if (FInput.size() < total)
        return 0;
    if (f5::Checksum(FInput.left(total - 1)) != at(total - 1))
        return -1;
    return total;
}

void TF5Emulator::Receive(const QByteArray &Bytes)
{
    // Bytes sent at any other baud rate are dropped, as noise would be.
    if (LineConfig().BaudRate != f5::kBaud) {
        FInput.clear();
        return;
    }
    const qint64 now = NowMsec();
    // A pause longer than the gap throws away a partial frame, so that a stale fragment cannot
    // join the next command.
    if (FLastInputMsec >= 0 && now - FLastInputMsec > kFrameGapMsec)
        FInput.clear();
    FLastInputMsec = now;
    FInput += Bytes;
    while (!FInput.isEmpty()) {
        const int length = FrameLength();
        // Zero means the bytes so far may still become a frame, so they wait for more input.
        if (length == 0)
            return;
        if (length < 0) {
            FInput.remove(0, 1); // no frame starts here
            continue;
        }
        const QByteArray frame = FInput.left(length);
        FInput.remove(0, length);
        // The payload lies between the 5-byte head and the checksum byte.
        Handle(uint8_t(frame.at(0)), uint8_t(frame.at(4)), frame.mid(5, length - 6));
        FReceived.append(frame);
    }
}

void TF5Emulator::Handle(uint8_t Address, uint8_t Command, const QByteArray &Payload)
{
    // Broadcast commands must come to the broadcast address, and all other commands to the
    // camera's own ID. A mismatch gets no answer.
    if (IsBroadcastCommand(Command) != (Address == f5::kBroadcast))
        return;
    if (!IsBroadcastCommand(Command) && !FConnected)
        return; // no conversation open
    switch (Command) {
    case f5::kProbe:
        Answer(f5::Answer(QByteArray(1, '\0')));
        break;
    case f5::kConnect:
        FConnected = true;
        Answer(f5::Answer(QByteArray(1, char(FCameraID))));
        break;
    case f5::kSetCameraID:
        FCameraID = uint8_t(Payload.at(0));
        Answer(f5::Answer(QByteArray(1, '\0')));
        break;
    case f5::kEndConversation:
        FConnected = false;
        Answer(f5::Answer(QByteArray(1, '\0')));
        break;
    case f5::kReadSettings:
        // The payload byte selects the bank. Writes store the rest of the payload under that byte.
        Answer(f5::Answer(CSMBlock(uint8_t(Payload.at(0)))));
        break;
    case f5::kWriteSettings:
        FBlocks[uint8_t(Payload.at(0))] = Payload.mid(1);
        Answer(f5::Answer(QByteArray(1, '\0')));
        break;
    case f5::kReadFilmData: {
        // An empty memory answers with one data byte; raw memory goes as set.
        const QByteArray image = MemoryImage();
        Answer(f5::Answer(image.isEmpty() && !FHasRawMemory ? QByteArray(1, '\0') : image));
        break;
    }
    case f5::kEraseFilmData:
        // An erase empties both the films and the raw memory. FErased counts how many erases have
        // arrived.
        FFilms.clear();
        FRawMemory.clear();
        FHasRawMemory = false;
        ++FErased;
        Answer(f5::Answer(QByteArray(1, '\0')));
        break;
    default:
        break;
    }
}

void TF5Emulator::CorruptAnswer(QByteArray &Answer)
{
    // Adding 1 to the second byte changes the low byte of the length that the driver reads first,
    // and 0xFF wraps to 0.
    if (Answer.size() >= 2)
        Answer[1] = char(uint8_t(Answer.at(1)) + 1);
}
