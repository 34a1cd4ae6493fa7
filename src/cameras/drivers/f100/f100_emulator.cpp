/*
 * Emulates the F100 side of the adapter link. Receive buffers incoming bytes, skips anything that
 * cannot begin a known command, and frames each complete command by its two letters and big-endian
 * length. It passes the command to Handle, which logs it and answers through Reply with a payload
 * prefixed by its length and by "a". The memory served for "LQ" comes from films built by
 * TF100Film::Make and FromSpec, or from raw bytes given to SetRawMemory, and "EP" erases it.
 * "CQ"/"DP" read and write the 32-bit custom-settings block low byte first, and "MQ"/"NP" read and
 * write the setting byte.
 */
#include "cameras/drivers/f100/f100_emulator.h"

#include "cameras/drivers/f100/f100_values.h"
#include "emulators/emulator_registry.h"

#include <QRegularExpression>

namespace {

constexpr uint8_t kHoldsFilmDataBit = 0x10;
constexpr uint8_t kExtendedBit = 0x08;

// The commands the adapter knows and the payload length each carries.
int PayloadLength(const QByteArray &Command)
{
    // Unknown commands give -1. No received 16-bit length can equal -1, so Receive treats such a
    // start as noise.
    static const QList<QPair<QByteArray, int>> known{
        {"OQ", 0}, {"MQ", 0}, {"LQ", 0}, {"EP", 0}, {"CQ", 0}, {"DP", 4}, {"NP", 1},
    };
    for (const auto &entry : known)
        if (entry.first == Command)
            return entry.second;
    return -1;
}

// Whether Input may be the start of a known command.
bool MayStartCommand(const QByteArray &Input)
{
    // A single byte only has to match the first letter of a known command, so a lone "O" is kept
    // while the rest arrives. Empty input returns false.
    if (Input.size() >= 2)
        return PayloadLength(Input.left(2)) >= 0;
    return !Input.isEmpty() && QByteArrayLiteral("OMLECDN").contains(Input.at(0));
}

uint8_t ISOCodeOf(int ISO)
{
    // Matches on AsInteger over a freshly built ISO list; a speed not in it, such as 300, throws
    // instead of returning a code.
    const TList_F100_ISO isos;
    for (int i = 0; i < isos.Count(); ++i)
        if (isos.At(i).AsInteger == ISO)
            return uint8_t(isos.At(i).OEMValue);
    throw EEmulatorSpec(QStringLiteral("The F100 has no film speed ISO %1").arg(ISO));
}

} // namespace

TF100Film TF100Film::Make(int Number, int FrameCount, int ISO)
{
    // Codes cycle through everyday values; none uses shutter code 0xFD,
    // which the end-of-film marker would swallow.
    static const uint8_t shutters[] = {48, 42, 54, 36, 60, 30, 0xE1, 24};
    static const uint8_t apertures[] = {30, 36, 24, 18, 42, 100, 12, 48};
    static const uint8_t focals[] = {80, 61, 106, 96, 68};
    static const uint8_t flashes[] = {0, 0, 3, 0, 1, 0, 2, 3};
    static const uint8_t evDiffs[] = {0, 254, 3, 6};
    static const uint8_t compensations[] = {0, 0, 1, 255, 250};

    TF100Film film;
    // Byte 2 holds Number truncated to 8 bits, which is why FromSpec rejects numbers above 255.
    film.Header = QByteArray("\x00\x00", 2) + char(uint8_t(Number));
    film.ISOCode = ISOCodeOf(ISO);
    for (int i = 0; i < FrameCount; ++i) {
        QByteArray frame;
        // Each frame is 13 bytes, and its first 5 form the basic record that MemoryImage keeps
        // when extended records are off. Frame numbering starts at 1.
        frame += char(uint8_t(i + 1));
        frame += char(shutters[i % 8]);
        frame += char(apertures[i % 8]);
        frame += char(focals[i % 5]);
        frame += char(flashes[i % 8]);
        // Extended: a 28-105mm f/3.5-4.5 zoom reported long end first.
        frame += char(106);
        frame += char(61);
        frame += char(26);
        frame += char(22);
        frame += char(evDiffs[i % 4]);
        frame += char(compensations[i % 5]);
        frame += char(i % 2 ? 250 : 0);
        // Three small counters are packed into one byte; for i = 7 it is 1 | (3 << 2) | (2 << 4) =
        // 45.
        frame += char((i % 3) | ((i % 4) << 2) | ((i % 5) << 4));
        film.Frames.append(frame);
    }
    return film;
}

TF100Emulator::TF100Emulator() = default;

std::unique_ptr<TF100Emulator> TF100Emulator::FromSpec(const QString &Spec)
{
    auto emulator = std::make_unique<TF100Emulator>();
    // "21x36; 22@100" yields two tokens; runs of separators and leading or trailing ones produce
    // no empty tokens.
    const QStringList tokens = Spec.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
    // Only an empty notation gives the demo; "none" is a token, so it leads past this to an empty
    // film list.
    if (tokens.isEmpty()) {
        // The demo memory: four films, the last one on fast film.
        emulator->AddFilm(TF100Film::Make(21, 36, 400));
        emulator->AddFilm(TF100Film::Make(22, 24, 100));
        emulator->AddFilm(TF100Film::Make(23, 36, 1600));
        emulator->AddFilm(TF100Film::Make(24, 12, 3200));
        return emulator;
    }
    // Film number up to 3 digits, then optional "x" frames up to 2 digits and "@" ISO up to 4
    // digits. "22x24@100" gives film 22, 24 frames, ISO 100; "5" gives 36 frames at ISO 400.
    static const QRegularExpression filmPattern(QStringLiteral("^(\\d{1,3})(?:x(\\d{1,2}))?(?:@(\\d{1,4}))?$"));
    for (const QString &token : tokens) {
        // Clears bit 3 for the whole memory wherever the token appears, because MemoryImage reads
        // the setting when it serves.
        if (token.compare(QLatin1String("basic"), Qt::CaseInsensitive) == 0) {
            emulator->SetExtendedRecords(false);
            continue;
        }
        if (token.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
            continue;
        const QRegularExpressionMatch m = filmPattern.match(token);
        if (!m.hasMatch() || m.captured(1).toInt() > 255)
            throw EEmulatorSpec(QStringLiteral("F100 films: cannot use '%1' (expected NxF@ISO, basic or none)").arg(token));
        const int frames = m.captured(2).isEmpty() ? 36 : m.captured(2).toInt();
        const int iso = m.captured(3).isEmpty() ? 400 : m.captured(3).toInt();
        emulator->AddFilm(TF100Film::Make(m.captured(1).toInt(), frames, iso));
    }
    // The answer's length field is 16 bits wide.
    if (emulator->MemoryImage().size() + 1 > 0xFFFF)
        throw EEmulatorSpec(QStringLiteral("F100 films: more film data than one answer can carry"));
    return emulator;
}

void TF100Emulator::SetRawMemory(const QByteArray &Bytes)
{
    FRawMemory = Bytes;
    FHasRawMemory = true;
}

uint8_t TF100Emulator::SettingByte() const
{
    // Bit 4 is derived each time from the held flag, films or non-empty raw memory, and never
    // comes from FSetting. The default 0x08 with films reads as 0x18.
    const bool holds = FHoldsFilmData || !FFilms.isEmpty() || (FHasRawMemory && !FRawMemory.isEmpty());
    return uint8_t((FSetting & ~kHoldsFilmDataBit) | (holds ? kHoldsFilmDataBit : 0));
}

void TF100Emulator::SetExtendedRecords(bool On)
{
    FSetting = uint8_t(On ? (FSetting | kExtendedBit) : (FSetting & ~kExtendedBit));
}

QByteArray TF100Emulator::MemoryImage() const
{
    // With raw memory set, the bytes follow the spare byte unchanged and the record size is
    // ignored.
    QByteArray image(1, '\0'); // the spare byte before the first film
    if (FHasRawMemory)
        return image + FRawMemory;
    // One complete two-frame film gives 1 + 3 + 26 + 2 = 32 bytes with extended records, or 1 + 3
    // + 10 + 2 = 16 with basic ones. An incomplete film lacks the ISO code and 0xFD tail.
    const int recordSize = ExtendedRecords() ? 13 : 5;
    for (const TF100Film &film : FFilms) {
        image += film.Header;
        for (const QByteArray &frame : film.Frames)
            image += frame.left(recordSize);
        if (film.Complete) {
            image += char(film.ISOCode);
            image += char(0xFD);
        }
    }
    return image;
}

void TF100Emulator::Receive(const QByteArray &Bytes)
{
    // At any other rate, input, including a partly received command, is thrown away and nothing is
    // answered.
    if (LineConfig().BaudRate != 9600) {
        FInput.clear();
        return;
    }
    FInput += Bytes;
    for (;;) {
        // Wake bytes and anything that is no command of ours are dropped.
        while (!FInput.isEmpty() && !MayStartCommand(FInput))
            FInput.remove(0, 1);
        // Two letters and two length bytes are needed before the length can be checked.
        if (FInput.size() < 4)
            return;
        const QByteArray command = FInput.left(2);
        const int length = (uint8_t(FInput.at(2)) << 8) | uint8_t(FInput.at(3));
        // A known pair with the wrong length is a false start. Only one byte is dropped, so a real
        // command starting inside it is still found.
        if (length != PayloadLength(command)) {
            FInput.remove(0, 1);
            continue;
        }
        // A whole "DP" needs 8 bytes; until then the buffer is kept as it is.
        if (FInput.size() < 4 + length)
            return;
        const QByteArray payload = FInput.mid(4, length);
        // The command is removed before handling, and the loop then serves any further commands
        // already buffered.
        FInput.remove(0, 4 + length);
        Handle(command, payload);
    }
}

void TF100Emulator::Handle(const QByteArray &Command, const QByteArray &Payload)
{
    FCommands.append(Command);
    if (Command == "OQ") {
        Reply({});
    } else if (Command == "MQ") {
        Reply(QByteArray(1, char(SettingByte())));
    } else if (Command == "LQ") {
        Reply(MemoryImage());
    } else if (Command == "EP") {
        // Erasing clears every source that SettingByte checks, so bit 4 reads clear afterwards.
        FFilms.clear();
        FRawMemory.clear();
        FHasRawMemory = false;
        FHoldsFilmData = false;
        ++FErased;
        Reply({});
    } else if (Command == "CQ") {
        QByteArray block;
        // Low byte first: block 0x11223344 goes out as 44 33 22 11, the order "DP" reads back.
        for (int i = 0; i < 4; ++i)
            block += char(uint8_t(FCSMBlock >> (8 * i)));
        Reply(block);
    } else if (Command == "DP") {
        FCSMBlock = uint32_t(uint8_t(Payload.at(0))) | (uint32_t(uint8_t(Payload.at(1))) << 8)
                    | (uint32_t(uint8_t(Payload.at(2))) << 16) | (uint32_t(uint8_t(Payload.at(3))) << 24);
        Reply({});
    } else if (Command == "NP") {
        // Bit 4 reports the memory's state; it is not the writer's to set.
        FSetting = uint8_t(uint8_t(Payload.at(0)) & ~kHoldsFilmDataBit);
        Reply({});
    }
}

void TF100Emulator::Reply(const QByteArray &AfterAccept)
{
    // The length counts the "a", so an empty reply is 00 01 'a'.
    const QByteArray payload = QByteArrayLiteral("a") + AfterAccept;
    QByteArray frame;
    frame += char(uint8_t(payload.size() >> 8));
    frame += char(uint8_t(payload.size()));
    Answer(frame + payload);
}

void TF100Emulator::CorruptAnswer(QByteArray &Answer)
{
    // Only the low length byte changes and 0xFF wraps to 0x00. Answers shorter than two bytes are
    // left as they are.
    if (Answer.size() >= 2)
        Answer[1] = char(uint8_t(Answer.at(1)) + 1);
}
