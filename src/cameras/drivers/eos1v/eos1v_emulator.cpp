/*
 * Plays the camera end of the 1V serial link: a spec string builds rolls of synthetic frames,
 * which Parts() cuts into header-plus-frames parts. Receive() reads incoming bytes, hands
 * single-byte commands to HandleCommand() and gathers the length-prefixed block that follows a
 * write command for HandleBlock(); every reply goes out through Answer(). The roll count command
 * snapshots the parts into FFetchParts and resets the cursor, so header and frame fetches only
 * walk data after a count. Attention bytes can be injected by command index through FAttentions,
 * and FUnacknowledged tracks how many still await an echoed attention.
 */
#include "cameras/drivers/eos1v/eos1v_emulator.h"

#include "cameras/drivers/eos1v/eos1v_protocol.h"
#include "cameras/drivers/eos1v/eos1v_values.h"
#include "emulators/emulator_registry.h"

#include <QRegularExpression>

using namespace eos1v;

namespace {

// Size of the "full" token: 100 rolls of 36 frames, all with prefix 1.
constexpr int kFullMemoryRolls = 100;
constexpr int kFullMemoryFrames = 36;

// Packs two decimal digits into nibbles, e.g. 59 gives 5*16+9 = 0x59; only meaningful for 0..99,
// which is why years are sent minus 2000.
uint8_t toBCD(int v)
{
    return uint8_t((v / 10) * 16 + (v % 10));
}

// Write commands are those whose payload arrives afterwards as a block; any byte whose high nibble
// equals kWritePFnData counts, one per low-nibble index.
bool isWriteCommand(uint8_t b)
{
    switch (b) {
    case 0xD2: case 0xD6: case 0xD8: case 0xDA: case kWriteCameraID: case kWriteClock:
    case kWritePFnHeader: case kWritePFnHeader2: case kSelectItems: case kWriteItems:
        return true;
    default:
        return (b & 0xF0) == kWritePFnData;
    }
}

// Receive drops any byte that is neither a read nor a write command once the camera is awake.
bool isReadCommand(uint8_t b)
{
    switch (b) {
    case kWake: case kCameraID: case kRollCount: case kErase: case kNextHeader: case kNextFrame:
    case kReadClock: case kReadPFnHeader: case 0xD1: case 0xD5: case 0xD7: case 0xD9: case kReadItems:
        return true;
    default:
        return (b & 0xF0) == kReadPFnData;
    }
}

// Exact match on the integer ISO in the 1V list; an ISO not in the list throws, so a spec like
// "@123" is rejected.
uint8_t isoCodeOf(int ISO)
{
    const TList_1V_ISO isos;
    for (int i = 0; i < isos.Count(); ++i)
        if (isos.At(i).AsInteger == ISO)
            return uint8_t(isos.At(i).OEMValue);
    throw EEmulatorSpec(QStringLiteral("The 1V has no film speed ISO %1").arg(ISO));
}

// Maps a CFn read or write command to its set index 0..3, or -1; used both to answer reads and to
// store written blocks.
int cfnSetOf(uint8_t Command)
{
    for (int set = 0; set < 4; ++set)
        if (kReadCFnSet[set] == Command || kWriteCFnSet[set] == Command)
            return set;
    return -1;
}

} // namespace

// Each field is emitted only when its item bit is set, so the record length follows Items; the
// number, exposure mode and the zero byte after focus are always present.
QByteArray T1VEmuFrame::Data(uint16_t Items) const
{
    QByteArray d(2, '\0'); // two leading bytes the program does not decode
    d += char(Number);
    if (Items & kItemFocalLength) {
        // Focal length goes high byte first, e.g. 135 gives 0x00 0x87.
        d += char(uint8_t(FocalLength >> 8));
        d += char(uint8_t(FocalLength));
    }
    if (Items & kItemSpare)
        d += '\0';
    if (Items & kItemShutter)
        d += char(Shutter);
    if (Items & kItemAperture)
        d += char(Aperture);
    if (Items & kItemFilmSpeed)
        d += char(FilmSpeed);
    if (Items & kItemEV)
        d += char(EV);
    if (Items & kItemFlashComp)
        d += char(FlashComp);
    if (Items & kItemFlash)
        d += char(Flash);
    if (Items & kItemMetering)
        d += char(Metering);
    d += char(ExposureMode);
    if (Items & kItemDrive)
        d += char(Drive);
    if (Items & kItemFocus)
        d += char(Focus);
    d += '\0';
    if (Items & kItemBulbTime) {
        d += char(uint8_t(BulbSeconds >> 8));
        d += char(uint8_t(BulbSeconds));
    }
    // A frame without a valid time stamp still emits the date and time bytes if selected, but as
    // zeros.
    const bool dated = Taken.isValid();
    if (Items & kItemDate) {
        d += char(dated ? toBCD(Taken.date().year() - 2000) : 0);
        d += char(dated ? toBCD(Taken.date().month()) : 0);
        d += char(dated ? toBCD(Taken.date().day()) : 0);
    }
    if (Items & kItemTime) {
        d += char(dated ? toBCD(Taken.time().hour()) : 0);
        d += char(dated ? toBCD(Taken.time().minute()) : 0);
        d += char(dated ? toBCD(Taken.time().second()) : 0);
    }
    return d;
}

// Values repeat by frame index modulo each table's length, so lengths differ and combinations
// vary; e.g. i = 8 gives focal 85, shutter 52, aperture 24.
T1VEmuRoll T1VEmuRoll::Make(int Prefix, int Number, int Count, uint8_t ISOCode, uint16_t Items)
{
    static const uint8_t shutters[] = {52, 48, 56, 44, 60, 40, 64, 36};
    static const uint8_t apertures[] = {20, 24, 16, 28, 12, 32, 8};
    static const uint16_t focals[] = {50, 35, 85, 24, 135, 200};
    static const uint8_t meterings[] = {32, 64, 16, 128};
    static const uint8_t modes[] = {16, 32, 64, 128, 8, 64};
    static const uint8_t drives[] = {8, 64, 0x81, 2, 16};
    static const uint8_t focuses[] = {2, 4, 0x12};
    static const uint8_t flashes[] = {2, 8, 10, 2, 2};
    static const uint8_t evs[] = {0, 3, 253, 8, 13, 0, 243};
    static const uint8_t flashComps[] = {0, 4, 252};

    T1VEmuRoll roll;
    roll.Prefix = Prefix;
    roll.Number = Number;
    roll.ISOCode = ISOCode;
    roll.Items = Items;
    // Start day follows the roll number, e.g. roll 3 starts 2004-05-04 09:00, and frame i+1 is
    // stamped i+1 minutes later.
    roll.Start = QDateTime(QDate(2004, 5, 1).addDays(Number % 365), QTime(9, 0));
    for (int i = 0; i < Count; ++i) {
        T1VEmuFrame f;
        f.Number = uint8_t(i + 1);
        f.FocalLength = focals[i % 6];
        f.Shutter = shutters[i % 8];
        f.Aperture = apertures[i % 7];
        f.FilmSpeed = ISOCode;
        f.EV = evs[i % 7];
        f.FlashComp = flashComps[i % 3];
        f.Flash = flashes[i % 5];
        f.Metering = meterings[i % 4];
        f.ExposureMode = modes[i % 6];
        f.Drive = drives[i % 5];
        f.Focus = focuses[i % 3];
        f.Taken = roll.Start.addSecs(60 * (i + 1));
        roll.Frames.append(f);
    }
    return roll;
}

// Bytes not set here stay zero; the roll number is split into two BCD bytes, e.g. 123 gives 0x01
// then 0x23.
QByteArray T1VEmuRoll::Header() const
{
    QByteArray h(kRollHeaderSize, '\0');
    h[5] = char(toBCD(Number / 100));
    h[6] = char(toBCD(Number % 100));
    h[7] = char(toBCD(Prefix));
    // The item flags written here tell the reader which fields each frame record holds, so they
    // must match the Items passed to Data().
    h.replace(9, kItemsBlockSize, EncodeItemFlags(Items));
    h[18] = char(ISOCode);
    h[19] = char(toBCD(Start.date().year() - 2000));
    h[20] = char(toBCD(Start.date().month()));
    h[21] = char(toBCD(Start.date().day()));
    h[22] = char(toBCD(Start.time().hour()));
    h[23] = char(toBCD(Start.time().minute()));
    h[24] = char(toBCD(Start.time().second()));
    return h;
}

// Each CFn set starts as 0x11 bytes with byte 9 set to 1; the PFn header is zeroed and the items
// block selects dated records.
T1VEmulator::T1VEmulator()
{
    for (QByteArray &set : FCFnSets) {
        set = QByteArray(kCFnSetSize, char(0x11));
        set[9] = char(0x01);
    }
    FPFnHeader = QByteArray(kPFnHeaderSize, '\0');
    FItemsBlock = EncodeItemFlags(kItemsWithDate);
}

std::unique_ptr<T1VEmulator> T1VEmulator::FromSpec(const QString &Spec)
{
    auto emulator = std::make_unique<T1VEmulator>();
    // Tokens are split on semicolons or whitespace; an empty spec falls back to four sample rolls.
    QStringList tokens = Spec.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        tokens = QStringList{QStringLiteral("01-001x36"), QStringLiteral("01-002x24@400+multi"),
                             QStringLiteral("01-003x36@1600+split+bulb=3725"), QStringLiteral("01-004x12+basic")};
    // "01-003x36@1600+split+bulb=3725" matches as prefix 1, roll 3, 36 frames, ISO 1600 and flags
    // "+split+bulb=3725".
    static const QRegularExpression rollPattern(
        QStringLiteral("^(\\d{1,2})-(\\d{1,3})(?:x(\\d{1,3}))?(?:@(\\d{1,4}))?((?:\\+[a-z]+(?:=\\d+)?)*)$"));
    const auto refuse = [](const QString &Token) {
        return EEmulatorSpec(QStringLiteral("1V films: cannot use '%1' (expected PP-RRRxF@ISO+flags, full, none, "
                                            "id=N or clock=yyyy-MM-ddThh:mm:ss)")
                                 .arg(Token));
    };
    for (const QString &token : tokens) {
        if (token.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
            continue;
        if (token.compare(QLatin1String("full"), Qt::CaseInsensitive) == 0) {
            for (int i = 1; i <= kFullMemoryRolls; ++i)
                emulator->AddRoll(T1VEmuRoll::Make(1, i, kFullMemoryFrames));
            continue;
        }
        if (token.startsWith(QLatin1String("id="))) {
            bool ok = false;
            const int id = token.mid(3).toInt(&ok);
            // The ID must fit in 7 bits because the ID answer sets bit 7 on top of it.
            if (!ok || id < 0 || id > 0x7F)
                throw refuse(token);
            emulator->SetCameraID(uint8_t(id));
            continue;
        }
        if (token.startsWith(QLatin1String("clock="))) {
            const QDateTime clock = QDateTime::fromString(token.mid(6), Qt::ISODate);
            if (!clock.isValid())
                throw refuse(token);
            emulator->SetClock(clock);
            continue;
        }
        const QRegularExpressionMatch m = rollPattern.match(token);
        if (!m.hasMatch())
            throw refuse(token);
        // Missing frame count means 36, missing ISO means 100.
        const int frames = m.captured(3).isEmpty() ? 36 : m.captured(3).toInt();
        if (frames < 1 || frames > 99)
            throw refuse(token);
        const uint8_t iso = isoCodeOf(m.captured(4).isEmpty() ? 100 : m.captured(4).toInt());
        T1VEmuRoll roll = T1VEmuRoll::Make(m.captured(1).toInt(), m.captured(2).toInt(), frames, iso);
        for (const QString &flag : m.captured(5).split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
            if (flag == QLatin1String("basic")) {
                roll.Items = kItemsWithoutDate;
            } else if (flag == QLatin1String("split")) {
                // The second part begins at (frames+1)/2, e.g. 36 gives 18 and 25 gives 13, so
                // Parts() emits two headers for this roll.
                roll.SplitAt = (frames + 1) / 2;
            } else if (flag == QLatin1String("multi") && frames >= 2) {
                const T1VEmuFrame second = roll.Frames.at(1);
                roll.Frames.insert(2, second); // frame 2 exposed twice
            } else if (flag.startsWith(QLatin1String("multi="))) {
                // Every frame exposed N times: one record per exposure.
                const int exposures = flag.mid(6).toInt();
                if (exposures < 1 || exposures > 99)
                    throw refuse(token);
                // Works on the current list, so e.g. 12 frames with multi=3 gives 36 records, and
                // a later flag sees the expanded list.
                QList<T1VEmuFrame> records;
                for (const T1VEmuFrame &frame : roll.Frames)
                    for (int i = 0; i < exposures; ++i)
                        records.append(frame);
                roll.Frames = records;
            } else if (flag.startsWith(QLatin1String("bulb="))) {
                // Only the first frame gets the bulb shutter code and the duration, capped at
                // 65535 seconds; the seconds are sent only if the roll's items include bulb time.
                roll.Frames[0].Shutter = 240;
                roll.Frames[0].BulbSeconds = uint16_t(qMin(flag.mid(5).toInt(), 0xFFFF));
            } else {
                throw refuse(token);
            }
        }
        emulator->AddRoll(roll);
    }
    // Checked after all tokens because split rolls add a second header and the count answer holds
    // the number in one byte.
    if (emulator->HeaderCount() > 255)
        throw EEmulatorSpec(QStringLiteral("1V films: more roll headers than the camera counts (255)"));
    return emulator;
}

// Builds the full part list, raw overrides included, just to count it.
int T1VEmulator::HeaderCount() const
{
    return int(Parts().size());
}

// Frames go into one part per roll, or two when SplitAt falls inside the roll, both sharing the
// roll header; FRawAnswers then overrides by (part, frame), where frame -1 means the header and
// out-of-range places are ignored.
QList<T1VEmulator::TPart> T1VEmulator::Parts() const
{
    QList<TPart> parts;
    for (const T1VEmuRoll &roll : FRolls) {
        const QByteArray header = roll.Header();
        TPart part{header, {}};
        for (int i = 0; i < roll.Frames.size(); ++i) {
            // SplitAt 0 or at least the frame count never triggers, so the roll stays one part.
            if (i == roll.SplitAt && i > 0) {
                parts.append(part);
                part = TPart{header, {}};
            }
            part.Frames.append(roll.Frames.at(i).Data(roll.Items));
        }
        parts.append(part);
    }
    for (const auto &[place, data] : FRawAnswers) {
        if (place.first < 0 || place.first >= parts.size())
            continue;
        TPart &part = parts[place.first];
        if (place.second < 0)
            part.Header = data;
        else if (place.second < part.Frames.size())
            part.Frames[place.second] = data;
    }
    return parts;
}

void T1VEmulator::Receive(const QByteArray &Bytes)
{
    // At any other baud rate the bytes are dropped and a pending block is abandoned.
    if (LineConfig().BaudRate != kBaud) {
        FBlockCommand = 0;
        FBlock.clear();
        return; // noise at this rate
    }
    for (char c : Bytes) {
        const uint8_t b = uint8_t(c);
        // A pending block is length byte n, n data bytes and a checksum, n+2 bytes in all; e.g. a
        // clock write is 06, six BCD bytes, checksum.
        if (FBlockCommand != 0) {
            // An attention echo before the block's length byte acknowledges one pending attention
            // and is not taken as the length.
            if (FBlock.isEmpty() && b == kAttention && FUnacknowledged > 0) {
                --FUnacknowledged;
                FReceived.append(b);
                continue;
            }
            FBlock += char(b);
            const int n = uint8_t(FBlock.at(0));
            if (FBlock.size() < n + 2)
                continue;
            const uint8_t command = FBlockCommand;
            const QByteArray data = FBlock.mid(1, n);
            const bool intact = Checksum(data) == uint8_t(FBlock.at(n + 1));
            FBlockCommand = 0;
            FBlock.clear();
            // The block is cleared either way; a checksum mismatch is answered with a single zero
            // byte.
            if (intact)
                HandleBlock(command, data);
            else
                Answer(QByteArray(1, '\0'));
            continue;
        }
        // Outside a block an attention byte is logged and acknowledges one pending attention, if
        // any.
        if (b == kAttention) {
            FReceived.append(b);
            if (FUnacknowledged > 0)
                --FUnacknowledged;
            continue;
        }
        if (b == kWake)
            FAwake = true;
        // Until a wake byte has been seen, every command is ignored.
        if (!FAwake || !(isReadCommand(b) || isWriteCommand(b)))
            continue; // not for this camera
        FReceived.append(b);
        HandleCommand(b);
    }
}

// Frames a reply as echoed command, one length byte, data and checksum; data longer than 255 bytes
// would not fit the length byte.
QByteArray T1VEmulator::DataAnswer(uint8_t Command, const QByteArray &Data) const
{
    QByteArray answer(1, char(Command));
    answer += char(uint8_t(Data.size()));
    answer += Data;
    answer += char(Checksum(Data));
    return answer;
}

// Advances to the next part and restarts its frames; past the last part the data is a single zero
// byte.
QByteArray T1VEmulator::FetchHeader()
{
    ++FPart;
    FFrame = 0;
    if (FPart >= FFetchParts.size())
        return QByteArray(1, '\0');
    return FFetchParts.at(FPart).Header;
}

// Before any header fetch (FPart -1) or after the last frame of the part, the data is a single
// zero byte.
QByteArray T1VEmulator::FetchFrame()
{
    if (FPart < 0 || FPart >= FFetchParts.size() || FFrame >= FFetchParts.at(FPart).Frames.size())
        return QByteArray(1, '\0');
    return FFetchParts.at(FPart).Frames.at(FFrame++);
}

void T1VEmulator::HandleCommand(uint8_t Command)
{
    // Every command handled takes the next index, which keys FAttentions.
    const int index = FCommands++;
    QByteArray answer;
    switch (Command) {
    case kWake:
        answer = QByteArray(1, char(kWake));
        break;
    case kCameraID:
        // Bit 7 of the ID byte is not part of the ID.
        answer = DataAnswer(Command, QByteArray("\x00", 1) + char(0x80 | FCameraID) + '\0');
        break;
    case kRollCount:
        // Later roll changes are not seen by fetches until the next count.
        FFetchParts = Parts();
        FPart = -1;
        FFrame = 0;
        answer = DataAnswer(Command, QByteArray(1, '\0') + char(uint8_t(FFetchParts.size())));
        break;
    case kNextHeader:
    case kNextFrame: {
        // The place is what the fetch would return next; on a match nothing is sent and the cursor
        // does not move, so a retry hits the same place again.
        const std::pair<int, int> place{Command == kNextHeader ? FPart + 1 : FPart,
                                        Command == kNextHeader ? -1 : FFrame};
        if (place == FFailAt)
            return; // the camera keeps silent
        answer = DataAnswer(Command, Command == kNextHeader ? FetchHeader() : FetchFrame());
        break;
    }
    // Clears rolls, overrides and the fetch snapshot; FErased counts erases.
    case kErase:
        FRolls.clear();
        FRawAnswers.clear();
        FFetchParts.clear();
        FPart = -1;
        ++FErased;
        answer = QByteArray(1, char(Command));
        break;
    case kReadClock: {
        QByteArray clock;
        const QDate d = FClock.date();
        const QTime t = FClock.time();
        // Six BCD bytes, year minus 2000 through seconds.
        for (int v : {d.year() - 2000, d.month(), d.day(), t.hour(), t.minute(), t.second()})
            clock += char(toBCD(v));
        answer = DataAnswer(Command, clock);
        break;
    }
    case kReadPFnHeader:
        answer = DataAnswer(Command, FPFnHeader);
        break;
    case kReadItems:
        answer = DataAnswer(Command, FItemsBlock);
        break;
    default:
        // A set 0 read carries one extra 0x02 byte after the stored set.
        if (cfnSetOf(Command) >= 0 && !isWriteCommand(Command)) {
            const int set = cfnSetOf(Command);
            answer = DataAnswer(Command, set == 0 ? FCFnSets[0] + char(0x02) : FCFnSets[set]);
        } else if ((Command & 0xF0) == kReadPFnData) {
            const auto found = FPFnData.find(uint8_t(Command & 15));
            // An unset PFn index is answered by the bare command byte with no data.
            answer = found != FPFnData.end() ? DataAnswer(Command, found->second) : QByteArray(1, char(Command));
        } else if (isWriteCommand(Command)) {
            // The write command is echoed and Receive now collects its block.
            FBlockCommand = Command;
            FBlock.clear();
            answer = QByteArray(1, char(Command));
        }
        break;
    }

    const auto attention = FAttentions.find(index);
    // An Instead attention goes before this answer, an After one after it; a Before entry for the
    // next index is sent after this answer, ahead of the next command.
    if (attention != FAttentions.end() && attention->second != T1VAttention::Before) {
        if (attention->second == T1VAttention::Instead)
            answer.prepend(char(kAttention));
        else
            answer.append(char(kAttention));
        ++FUnacknowledged;
    }
    Answer(answer);
    const auto next = FAttentions.find(index + 1);
    if (next != FAttentions.end() && next->second == T1VAttention::Before) {
        Answer(QByteArray(1, char(kAttention)));
        ++FUnacknowledged;
    }
}

// Checks the block against the command's expected size; accepted writes are logged in FWrites and
// answered with kAccepted, others with a zero byte.
void T1VEmulator::HandleBlock(uint8_t Command, const QByteArray &Data)
{
    bool accepted = true;
    const int set = cfnSetOf(Command);
    if (set >= 0) {
        // A longer CFn block is cut to the set size; a shorter one is refused.
        accepted = Data.size() >= kCFnSetSize;
        if (accepted)
            FCFnSets[set] = Data.left(kCFnSetSize);
    } else if (Command == kWriteCameraID) {
        accepted = Data.size() == 1;
        if (accepted)
            FCameraID = uint8_t(Data.at(0)) & 0x7F;
    } else if (Command == kWriteClock) {
        // Decodes one BCD byte, e.g. 0x59 gives 9 + 5*10 = 59; an impossible date or time such as
        // month 13 makes the write refused.
        const auto bcd = [&Data](int i) { return (uint8_t(Data.at(i)) & 15) + (uint8_t(Data.at(i)) >> 4) * 10; };
        accepted = Data.size() == 6;
        if (accepted) {
            const QDateTime clock(QDate(2000 + bcd(0), bcd(1), bcd(2)), QTime(bcd(3), bcd(4), bcd(5)));
            accepted = clock.isValid();
            if (accepted)
                FClock = clock;
        }
    } else if (Command == kWritePFnHeader || Command == kWritePFnHeader2) {
        accepted = Data.size() >= kPFnHeaderSize;
        if (accepted)
            FPFnHeader = Data.left(kPFnHeaderSize);
    } else if ((Command & 0xF0) == kWritePFnData) {
        // PFn data of any length is stored and always accepted.
        FPFnData[uint8_t(Command & 15)] = Data;
    } else if (Command == kSelectItems) {
        // 0x10 selects 0 and 0x20 selects 1; until a selection is made, an items write is refused.
        accepted = Data.size() == 1 && (Data.at(0) == 0x10 || Data.at(0) == 0x20);
        if (accepted)
            FSelectedItems = Data.at(0) == 0x10 ? 0 : 1;
    } else if (Command == kWriteItems) {
        // The block follows its selection.
        accepted = Data.size() == kItemsBlockSize && FSelectedItems >= 0;
        if (accepted)
            FItemsBlock = Data;
    }
    if (accepted)
        FWrites.append(Command);
    Answer(QByteArray(1, char(accepted ? kAccepted : 0x00)));
}
