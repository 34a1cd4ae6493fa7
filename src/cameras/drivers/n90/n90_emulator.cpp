/*
 * Emulates the camera end of the N90 / N90s link over one flat byte memory. Receive buffers input,
 * and drops it after a session timeout or when the line rate differs from the emulated rate.
 * HandleOne peels wake-ups, sign-offs and packets off the front of that buffer, and HandleCommand
 * serves reads, writes and the baud change. WriteRing and ReadRingBytes wrap offsets inside a ring
 * region. The N90s subclass keeps 16-bit byte offsets in four register bytes; the N90 subclass
 * keeps word offsets in two bytes plus a wrap bit.
 */
#include "cameras/drivers/n90/n90_emulator.h"

#include "emulators/emulator_registry.h"

namespace {

uint8_t sumOf(const QByteArray &Bytes)
{
    // The packet checksum is the byte sum modulo 256; for example, 0xFF + 0x02 gives 0x01.
    uint32_t sum = 0;
    for (char c : Bytes)
        sum += uint8_t(c);
    return uint8_t(sum);
}

QByteArray ack()
{
    // The explicit length is needed because the literal holds a NUL byte, which a plain C-string
    // constructor would stop at.
    return QByteArray("\x06\x00", 2);
}

} // namespace

// --- the link ----------------------------------------------------------------

TN90EmulatorBase::TN90EmulatorBase(uint8_t ProtocolVersion, QByteArray Identification)
    : FVersion(ProtocolVersion),
      FIdentification(std::move(Identification)),
      FMemory(kMemorySize, '\0')
{
}

uint8_t TN90EmulatorBase::Peek(uint32_t Address) const
{
    // Addresses past the memory read as zero instead of failing.
    return Address < uint32_t(kMemorySize) ? uint8_t(FMemory.at(Address)) : 0;
}

QByteArray TN90EmulatorBase::PeekBytes(uint32_t Address, int Count) const
{
    // Any range not wholly inside the memory yields an empty array. Comparing Count with the
    // remaining size avoids overflowing Address + Count.
    if (Count < 0 || Address > uint32_t(kMemorySize) || Count > kMemorySize - int(Address))
        return QByteArray();
    return FMemory.mid(Address, Count);
}

void TN90EmulatorBase::Poke(uint32_t Address, uint8_t Value)
{
    // Writes past the memory are silently ignored.
    if (Address < uint32_t(kMemorySize))
        FMemory[Address] = char(Value);
}

void TN90EmulatorBase::PokeBytes(uint32_t Address, const QByteArray &Bytes)
{
    // Each byte goes through Poke, so a run crossing the memory end is cut off there.
    for (int i = 0; i < Bytes.size(); ++i)
        Poke(Address + uint32_t(i), uint8_t(Bytes.at(i)));
}

void TN90EmulatorBase::Receive(const QByteArray &Bytes)
{
    const qint64 now = NowMsec();
    // A gap longer than the timeout drops back to the low rate and discards any partial command.
    // The very first input, with FLastInputMsec still -1, never counts as a timeout.
    if (FLastInputMsec >= 0 && now - FLastInputMsec > FSessionTimeoutMsec) {
        FHighRate = false; // fell asleep: the next session starts at 1200 baud
        FInput.clear();
    }
    FLastInputMsec = now;
    // Input at a line rate other than the one the emulated camera listens at is discarded, along
    // with anything already buffered.
    if (LineConfig().BaudRate != (FHighRate ? n90::kHighBaud : n90::kLowBaud)) {
        FInput.clear(); // noise at this rate
        return;
    }
    FInput.append(Bytes);
    // Serves commands until the buffer empties or HandleOne needs more bytes.
    while (!FInput.isEmpty() && HandleOne()) {
    }
}

bool TN90EmulatorBase::HandleOne()
{
    const QByteArray wakeUp = n90::WakeUp();
    if (FInput.startsWith(wakeUp)) {
        FInput.remove(0, wakeUp.size());
        ++FWakeUps;
        Answer(FIdentification);
        return true;
    }
    // A buffer that is a prefix of the wake-up sequence waits for more bytes instead of being
    // dropped as noise.
    if (wakeUp.startsWith(FInput))
        return false;

    const uint8_t first = uint8_t(FInput.at(0));
    if (first == n90::kSignOff) {
        // A lone sign-off byte waits for a second one. A pair is echoed and returns the link to
        // the low rate; a sign-off followed by anything else is dropped alone.
        if (FInput.size() < 2)
            return false;
        if (uint8_t(FInput.at(1)) == n90::kSignOff) {
            FInput.remove(0, 2);
            Answer(QByteArray(2, char(n90::kSignOff)));
            FHighRate = false;
            return true;
        }
        FInput.remove(0, 1);
        return true;
    }
    if (first != n90::kPacketStart) {
        FInput.remove(0, 1); // noise
        return true;
    }
    // A header is nine bytes: start, version, command, three address bytes, two length bytes and a
    // framing byte that HandleCommand checks.
    if (FInput.size() < 9)
        return false;
    const auto at = [this](int i) { return uint8_t(FInput.at(i)); };
    const uint8_t command = at(2);
    // Address and length are big-endian; for example, address bytes 01 FD 44 give 0x01FD44.
    const uint32_t address = (uint32_t(at(3)) << 16) | (uint32_t(at(4)) << 8) | at(5);
    const int length = (at(6) << 8) | at(7);
    // A packet for another protocol version gets no answer. Only its start byte is dropped, so the
    // bytes after it are rescanned.
    if (at(1) != FVersion) {
        FInput.remove(0, 1);
        return true;
    }
    int packetLength = 9;
    if (command == n90::kCmdWrite) {
        // A write packet is the 8 header bytes, the data-start byte, Length data bytes, a checksum
        // and the end byte; Length 2 gives 13 bytes.
        packetLength = 8 + 1 + length + 2;
        if (FInput.size() < packetLength)
            return false;
    }
    // The packet is removed even when HandleCommand rejects it.
    HandleCommand(command, address, length, packetLength);
    FInput.remove(0, packetLength);
    return true;
}

void TN90EmulatorBase::HandleCommand(uint8_t Command, uint32_t Address, int Length, int PacketLength)
{
    const auto at = [this](int i) { return uint8_t(FInput.at(i)); };
    switch (Command) {
    case n90::kCmdRead: {
        // Address is at most 0xFFFFFF and Length at most 0xFFFF, so their sum cannot overflow 32
        // bits.
        if (at(8) != n90::kPacketEnd || Address + uint32_t(Length) > uint32_t(kMemorySize))
            return; // no answer to a malformed request
        ++FReadCommands;
        FReads.append({Address, Length});
        const QByteArray data = FMemory.mid(Address, Length);
        QByteArray packet;
        packet.append(char(n90::kDataStart));
        packet.append(data);
        packet.append(char(sumOf(data)));
        packet.append(char(n90::kPacketEnd));
        Answer(packet);
        return;
    }
    case n90::kCmdWrite: {
        // The data follows the data-start byte at offset 8.
        const QByteArray data = FInput.mid(9, Length);
        // A wrong framing byte, checksum or range means the write is neither applied nor answered.
        if (at(8) != n90::kDataStart || at(PacketLength - 1) != n90::kPacketEnd
            || at(PacketLength - 2) != sumOf(data) || Address + uint32_t(Length) > uint32_t(kMemorySize))
            return;
        ++FWriteCommands;
        PokeBytes(Address, data);
        Answer(ack());
        return;
    }
    case n90::kCmdChangeBaud:
        // Only a request naming kHighBaudAddress switches the rate; any other address is ignored.
        if (at(8) != n90::kPacketEnd || Address != n90::kHighBaudAddress)
            return;
        Answer(ack()); // sent at the old rate, then the camera switches
        FHighRate = true;
        return;
    default:
        return; // focus, release and the like are not emulated
    }
}

void TN90EmulatorBase::CorruptAnswer(QByteArray &Answer)
{
    // Inverts the second-to-last byte of a data packet, which is its checksum; for example, 0x5A
    // becomes 0xA5.
    if (Answer.size() >= 3 && uint8_t(Answer.at(0)) == n90::kDataStart)
        Answer[Answer.size() - 2] = char(~uint8_t(Answer.at(Answer.size() - 2)));
    else
        TCameraEmulator::CorruptAnswer(Answer);
}

// --- rings -------------------------------------------------------------------

void TN90EmulatorBase::WriteRing(int First, int End, int Start, const QByteArray &Bytes, int &EndOut, bool &Wrapped)
{
    // Writing wraps to First whenever the position reaches End, so End is exclusive. EndOut is the
    // position after the last byte. For example, First 10, End 20, Start 18 and four bytes write
    // 18, 19, 10 and 11, giving EndOut 12 and Wrapped true.
    int pos = Start;
    Wrapped = false;
    for (char c : Bytes) {
        Poke(n90::kDataMemory + uint32_t(pos), uint8_t(c));
        if (++pos == End) {
            pos = First;
            Wrapped = true;
        }
    }
    EndOut = pos;
}

QByteArray TN90EmulatorBase::ReadRingBytes(int First, int End, int Start, int Stop, bool Wrapped) const
{
    // Only an unwrapped ring with Start <= Stop is one run. Every other case is read as Start..End
    // followed by First..Stop.
    if (!Wrapped && Start <= Stop)
        return PeekBytes(n90::kDataMemory + uint32_t(Start), Stop - Start);
    return PeekBytes(n90::kDataMemory + uint32_t(Start), End - Start)
           + PeekBytes(n90::kDataMemory + uint32_t(First), Stop - First);
}

// --- N90s --------------------------------------------------------------------

TN90sEmulator::TN90sEmulator()
    : TN90EmulatorBase(n90::kN90sVersion, n90::N90sIdentification())
{
    SetLevel(n90::kLevelFull);
    // The ring starts empty, with both offsets at its first byte.
    SetRingPointers(n90::kN90sRingFirst, n90::kN90sRingFirst);
}

int TN90sEmulator::RingStart() const
{
    // The offsets are little-endian: low byte first.
    return Peek(n90::kRegN90sRing) | (Peek(n90::kRegN90sRing + 1) << 8);
}

int TN90sEmulator::RingEnd() const
{
    return Peek(n90::kRegN90sRing + 2) | (Peek(n90::kRegN90sRing + 3) << 8);
}

void TN90sEmulator::SetRingPointers(int Start, int End)
{
    Poke(n90::kRegN90sRing, uint8_t(Start));
    Poke(n90::kRegN90sRing + 1, uint8_t(Start >> 8));
    Poke(n90::kRegN90sRing + 2, uint8_t(End));
    Poke(n90::kRegN90sRing + 3, uint8_t(End >> 8));
}

void TN90sEmulator::StoreRingBytes(const QByteArray &Bytes, int Start)
{
    // Capacity is one byte less than the ring size, so a full ring never makes start equal end.
    const int capacity = n90::kN90sRingEnd - n90::kN90sRingFirst - 1; // start == end means empty
    if (Start < n90::kN90sRingFirst || Start >= n90::kN90sRingEnd)
        throw EEmulatorSpec(QStringLiteral("Ring start %1 is outside %2..%3")
                                .arg(Start)
                                .arg(n90::kN90sRingFirst)
                                .arg(n90::kN90sRingEnd - 1));
    if (Bytes.size() > capacity)
        throw EEmulatorSpec(QStringLiteral("The films take %1 bytes; the N90s holds %2").arg(Bytes.size()).arg(capacity));
    int end = 0;
    bool wrapped = false;
    WriteRing(n90::kN90sRingFirst, n90::kN90sRingEnd, Start, Bytes, end, wrapped);
    SetRingPointers(Start, end);
}

std::unique_ptr<TN90sEmulator> TN90sEmulator::FromSpec(const QString &Films)
{
    auto camera = std::make_unique<TN90sEmulator>();
    // Blank text gives the demo memory; parse errors surface as EEmulatorSpec from ParseFilmsSpec.
    camera->StoreFilms(Films.trimmed().isEmpty() ? n90emu::DemoMemory() : n90emu::ParseFilmsSpec(Films));
    return camera;
}

void TN90sEmulator::StoreFilms(const TN90EmuMemory &Memory)
{
    QByteArray bytes;
    for (const TN90EmuFilm &film : Memory.Films)
        bytes.append(n90emu::FilmBytes(film, Memory.Level, true));
    // A negative Start from the spec means the ring's first byte.
    StoreRingBytes(bytes, Memory.Start < 0 ? n90::kN90sRingFirst : Memory.Start);
    // The level is set after the bytes are stored, so a throw from StoreRingBytes leaves it
    // unchanged.
    SetLevel(Memory.Level);
}

QByteArray TN90sEmulator::RingContents() const
{
    const int start = RingStart();
    const int end = RingEnd();
    // An end below the start is taken as wrapped. Equal offsets yield an empty array, because the
    // single run has length zero.
    return ReadRingBytes(n90::kN90sRingFirst, n90::kN90sRingEnd, start, end, end < start);
}

// --- N90 ---------------------------------------------------------------------

TN90Emulator::TN90Emulator()
    : TN90EmulatorBase(n90::kN90Version, n90::N90Identification())
{
    SetLevel(n90::kLevelN);
    // Start and end words both begin at the first ring word.
    Poke(n90::kRegN90Ring + 1, n90::kN90RingFirstWord);
    Poke(n90::kRegN90Ring + 2, n90::kN90RingFirstWord);
}

void TN90Emulator::StoreRingBytes(const QByteArray &Bytes, int Start)
{
    // No slot is kept free here: equal words with the wrap bit set read back as a full ring.
    const int capacityWords = n90::kN90RingWords - n90::kN90RingFirstWord;
    if (Start < n90::kN90RingFirstWord || Start >= n90::kN90RingWords)
        throw EEmulatorSpec(QStringLiteral("Ring start word %1 is outside %2..%3")
                                .arg(Start)
                                .arg(n90::kN90RingFirstWord)
                                .arg(n90::kN90RingWords - 1));
    QByteArray words = Bytes;
    // An odd byte count is padded with a zero so the ring holds whole words.
    if (words.size() % 2)
        words.append('\0');
    if (words.size() / 2 > capacityWords)
        throw EEmulatorSpec(
            QStringLiteral("The films take %1 words; the N90 holds %2").arg(words.size() / 2).arg(capacityWords));
    int endByte = 0;
    bool wrapped = false;
    // Word positions are doubled into byte offsets for WriteRing, and the end byte is halved back
    // into a word.
    WriteRing(2 * n90::kN90RingFirstWord, 2 * n90::kN90RingWords, 2 * Start, words, endByte, wrapped);
    Poke(n90::kRegN90Ring + 1, uint8_t(Start));
    Poke(n90::kRegN90Ring + 2, uint8_t(endByte / 2));
    const uint8_t flags = Peek(n90::kRegN90Wrap);
    // Only the wrap bit changes; the register's other bits are kept.
    Poke(n90::kRegN90Wrap, wrapped ? uint8_t(flags | n90::kN90WrapBit) : uint8_t(flags & ~n90::kN90WrapBit));
}

std::unique_ptr<TN90Emulator> TN90Emulator::FromSpec(const QString &Films)
{
    auto camera = std::make_unique<TN90Emulator>();
    camera->StoreFilms(Films.trimmed().isEmpty() ? n90emu::DemoMemory() : n90emu::ParseFilmsSpec(Films));
    return camera;
}

void TN90Emulator::StoreFilms(const TN90EmuMemory &Memory)
{
    QByteArray bytes;
    // N90 films are stored without padding.
    for (const TN90EmuFilm &film : Memory.Films)
        bytes.append(n90emu::FilmBytes(film, Memory.Level, false));
    // A negative Start from the spec means the first ring word.
    StoreRingBytes(bytes, Memory.Start < 0 ? n90::kN90RingFirstWord : Memory.Start);
    SetLevel(Memory.Level);
}

QByteArray TN90Emulator::RingContents() const
{
    const int start = RingStart();
    const int end = RingEnd();
    // Equal words without the wrap bit mean empty. With the bit set they mean the whole ring,
    // which is read as two pieces.
    if (start == end && !RingWrapped())
        return QByteArray();
    return ReadRingBytes(2 * n90::kN90RingFirstWord, 2 * n90::kN90RingWords, 2 * start, 2 * end, RingWrapped());
}
