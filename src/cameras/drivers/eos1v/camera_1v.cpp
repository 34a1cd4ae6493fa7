/*
 * Talks to the camera over a serial line one command byte at a time and stores its rolls as films.
 * Every exchange is framed the same way: an echo of the command, optionally followed by a length
 * byte, the data and a checksum. The camera may slip in an attention byte at any time; it is
 * remembered in F4Pending and acknowledged before the next send. Probe comes before each download
 * or erase. FetchRolls reads all headers and frame records into memory, then StoreRolls groups
 * them into films and writes each frame through DecodeFrameRecord, FrameColumns and one
 * TFilmWriter.
 */
#include "cameras/drivers/eos1v/camera_1v.h"

#include "cameras/drivers/eos1v/eos1v_protocol.h"
#include "cameras/film_writer.h"
#include "common/sql_text.h"

using namespace eos1v;

namespace {

// Line settings that WakeCamera applies before it sends its first byte.
constexpr TPortConfig kLine{kBaud, TSerialPortParity::None};
constexpr int kWakeTimeoutMsec = 230;
constexpr int kCameraIDTimeoutMsec = 400;
constexpr int kFetchTimeoutMsec = 30;
constexpr int kEraseTimeoutMsec = 120;
constexpr int kWriteTimeoutMsec = 140;
constexpr int kAttentionSettleMsec = 20;
// The wait for the first bytes of an answer. The camera answers within a
// few milliseconds, but a busy computer and the adapter's USB latency can
// delay it beyond the idle time that ends an answer; a longer wait costs
// nothing when the camera answers.
constexpr int kFirstByteMsec = 200;
// What the Part passes as the expected length of a fetch answer.
constexpr int kFetchExpected = kRollHeaderSize + 3;
// The longest pause inside an answer whose length is known before the
// camera counts as gone.
constexpr int kStallMsec = 500;
// Shutter code that FrameColumns treats as bulb; the exposure time then comes from the bulb-time
// item.
constexpr uint8_t kBulbCode = 240;

// Bytes are read as unsigned so that codes above 127 keep their value.
uint8_t at(const QByteArray &Bytes, int Index)
{
    return uint8_t(Bytes.at(Index));
}

// Packed decimal: 0x23 gives 3 + 2 × 10 = 23.
uint8_t bcd(const QByteArray &Bytes, int Index)
{
    const uint8_t b = at(Bytes, Index);
    return uint8_t((b & 15) + (b >> 4) * 10);
}

// Reads frame items in their wire order; the end of the data leaves the
// rest at 0.
class TItemReader {
public:
    // Holds a reference to Data, so the array must outlive the reader; reading starts at position
    // 0.
    explicit TItemReader(const QByteArray &Data) : FData(Data) {}
    bool Skip(int Count)
    {
        FPos += Count;
        // True only while the skipped bytes lie within the data; DecodeFrameRecord relies on this
        // to return a default record for data shorter than two bytes.
        return FPos <= FData.size();
    }
    template <class T>
    void Byte(T &Out)
    {
        if (FPos < FData.size())
            Out = T(at(FData, FPos));
        // The position advances even past the end, so every later item also stays unread and keeps
        // its default.
        ++FPos;
    }
    template <class T>
    void Word(T &Out)
    {
        // Big-endian: the bytes 0x01 and 0x2C give 300. A word that would run past the end leaves
        // Out unchanged.
        if (FPos + 1 < FData.size())
            Out = T((at(FData, FPos) << 8) | at(FData, FPos + 1));
        FPos += 2;
    }
    uint8_t BCD()
    {
        uint8_t b = 0;
        if (FPos < FData.size())
            b = bcd(FData, FPos);
        ++FPos;
        return b;
    }

private:
    const QByteArray &FData;
    int FPos = 0;
};

} // namespace

TCamera_1V::TCamera_1V(TSerialPortBase *APort)
    : TCameraBase(APort)
{
    // Both camera times start at the moment of construction, and the custom-function blocks and
    // the header are zero-filled to their fixed sizes.
    const QDateTime now = QDateTime::currentDateTime();
    FCameraTime = now;
    FNewCameraTime = now;
    for (QByteArray &set : FCFNBlocks)
        set = QByteArray(kCFnSetSize, '\0');
    FPFnHeader = QByteArray(kPFnHeaderSize, '\0');
}

TCamera_1V::~TCamera_1V() = default;

// ---------------------------------------------------------------------------
// Conversation

void TCamera_1V::HandleAttention(int TimeoutMsec)
{
    TSerialPortBase &port = CheckedPort();
    // At most one byte is read. An attention byte here marks the camera as waiting, which an
    // earlier exchange may already have noted in F4Pending.
    const TBinData waiting = port.ReadResponse(TimeoutMsec, 1);
    if (waiting.Length() == 1 && waiting.GetByte(0) == kAttention)
        F4Pending = true;
    if (!F4Pending)
        return;
    // The acknowledgement is the attention byte sent back, followed by a pause before anything
    // else goes out.
    port.SendCommand(TBinData::InitWithArrayOfByte({kAttention}));
    DelayMsec(kAttentionSettleMsec);
    F4Pending = false;
}

bool TCamera_1V::Send(const QByteArray &Bytes)
{
    // A timeout of 0 only looks at what is already waiting, so every send first answers any
    // attention the camera raised.
    HandleAttention(0);
    return CheckedPort().SendCommand(TBinData::Init(Bytes));
}

QByteArray TCamera_1V::ReadAnnounced(int Count, int TimeoutMsec)
{
    // The length is known: a pause inside the answer is waited through, up
    // to a stall no working camera shows.
    TSerialPortBase &port = CheckedPort();
    QByteArray bytes;
    while (bytes.size() < Count) {
        // Each read waits at least kStallMsec and asks only for the bytes still missing. An empty
        // read ends the loop, and the caller checks the length.
        const QByteArray more = port.ReadResponse(qMax(TimeoutMsec, kStallMsec), Count - int(bytes.size())).toByteArray();
        if (more.isEmpty())
            break;
        bytes += more;
    }
    return bytes;
}

bool TCamera_1V::ExchangeCommand(uint8_t Command, int ExpectedLength, int TimeoutMsec, QByteArray &Data)
{
    Data.clear();
    if (!Send(QByteArray(1, char(Command))))
        return false;
    TSerialPortBase &port = CheckedPort();
    // The first wait is long: a busy computer and the adapter's USB latency
    // can delay the answer beyond the idle time that ends it.
    const int firstByteMsec = qMax(TimeoutMsec, kFirstByteMsec);
    // The echo and, when data follows, the length it announces, in one read;
    // only an echo without data ends in silence.
    const int head = ExpectedLength == 1 ? 1 : 2;
    // ExpectedLength only chooses between an echo-only answer (1) and one with data; its exact
    // value is never compared with what arrives.
    QByteArray answer = port.ReadResponse(firstByteMsec, head).toByteArray();
    // A leading attention byte is dropped and noted, and the head bytes it displaced are read
    // again.
    if (!answer.isEmpty() && at(answer, 0) == kAttention) {
        // The camera wants attention first; the answer follows.
        F4Pending = true;
        answer.remove(0, 1);
        answer += port.ReadResponse(firstByteMsec, head - int(answer.size())).toByteArray();
    }
    if (answer.isEmpty() || at(answer, 0) != Command)
        return false;
    // An answer that stops after the echo counts as success with empty Data, even for a command
    // that expected data; callers that need data check its size.
    if (answer.size() == 1)
        return true; // the echo alone: no data
    // Example: a length byte of 2 means two data bytes and a checksum follow, five bytes in all,
    // with the data at 2..3 and the checksum at 4.
    const int n = at(answer, 1);
    answer += ReadAnnounced(n + 1, TimeoutMsec);
    // An attention byte behind the sum stays in the line: the look before
    // the next send acknowledges it.
    if (answer.size() != n + 3)
        return false;
    const QByteArray data = answer.mid(2, n);
    // The checksum covers the data bytes only, not the echo or the length byte.
    if (Checksum(data) != at(answer, n + 2))
        return false;
    Data = data;
    return true;
}

bool TCamera_1V::WriteExchange(uint8_t Command, const QByteArray &Data)
{
    QByteArray echo;
    // The length travels in one byte, so longer data is refused before anything is sent; the
    // command itself must be answered by its echo alone.
    if (Data.size() > 255 || !ExchangeCommand(Command, 1, kWriteTimeoutMsec, echo))
        return false;
    QByteArray block(1, char(uint8_t(Data.size())));
    block += Data;
    block += char(Checksum(Data));
    if (!Send(block))
        return false;
    // An attention byte may come before the verdict; the verdict follows it.
    bool accepted = false;
    // Up to three one-byte reads: each attention byte allows one more read, the accepted code ends
    // the loop, and silence or any other byte gives up.
    for (int reads = 0; reads < 3 && !accepted; ++reads) {
        const QByteArray answer = CheckedPort().ReadResponse(qMax(kWriteTimeoutMsec, kFirstByteMsec), 1).toByteArray();
        bool attention = false;
        for (char b : answer) {
            if (uint8_t(b) == kAttention)
                attention = true;
            else if (uint8_t(b) == kAccepted)
                accepted = true;
        }
        F4Pending = F4Pending || attention;
        if (!attention)
            break;
    }
    // Any attention noted while waiting for the verdict is acknowledged before returning.
    HandleAttention(0);
    return accepted;
}

bool TCamera_1V::WakeCamera()
{
    TSerialPortBase &port = CheckedPort();
    if (!port.Configure(kLine))
        return false;
    if (!Send(QByteArray(1, char(kWake))))
        return false;
    const TBinData answer = port.ReadResponse(kWakeTimeoutMsec, 1);
    if (answer.Length() != 1)
        return false;
    // An attention byte in place of the echo still proves the camera is awake, and it is
    // acknowledged at once.
    if (answer.GetByte(0) == kAttention) {
        F4Pending = true;
        HandleAttention(0);
        return true;
    }
    return answer.GetByte(0) == kWake;
}

bool TCamera_1V::GetCameraID(uint8_t &ACameraID)
{
    QByteArray data;
    // The camera ID answer carries three data bytes; the ID is the second byte with its top bit
    // cleared, so 0x85 gives 5.
    if (!ExchangeCommand(kCameraID, 6, kCameraIDTimeoutMsec, data) || data.size() != 3)
        return false;
    ACameraID = at(data, 1) & 0x7F;
    return true;
}

bool TCamera_1V::Probe()
{
    // FCameraID is replaced only when both steps succeed, and StoreRolls writes it as each film's
    // camera_number.
    return WakeCamera() && GetCameraID(FCameraID);
}

bool TCamera_1V::ReadRollCount(int &Count)
{
    QByteArray data;
    if (!ExchangeCommand(kRollCount, 5, kFetchTimeoutMsec, data) || data.size() != 2)
        return false;
    // The count is the second of two data bytes. It serves only for progress, because FetchRolls
    // stops at the camera's end answer instead.
    Count = at(data, 1);
    return true;
}

bool TCamera_1V::DeleteFilmData()
{
    if (!Probe()) {
        FLastErrorMessage = QStringLiteral("The camera does not answer.");
        return false;
    }
    QByteArray data;
    // ExpectedLength 0 reads a two-byte head, so either the echo alone or a valid data answer
    // counts as erased.
    return ExchangeCommand(kErase, 0, kEraseTimeoutMsec, data);
}

// ---------------------------------------------------------------------------
// Download

bool TCamera_1V::FetchRolls(int Count, QList<T1VFetchedRoll> &Rolls)
{
    Rolls.clear();
    int fetched = 0;
    // The guard reports completion on every exit, including the cancellation exception, with the
    // number of rolls fetched to their end.
    struct TComplete {
        TCamera_1V &Camera;
        const int &Fetched;
        int Count;
        ~TComplete()
        {
            if (Camera.OnFilmDataDownloadProgressComplete)
                Camera.OnFilmDataDownloadProgressComplete(Fetched, Count);
        }
    } complete{*this, fetched, Count};

    if (OnFilmDataDownloadProgressStart)
        OnFilmDataDownloadProgressStart(0, Count);
    // A single zero byte is the camera's end answer, both for the list of headers and for the
    // frames of a roll.
    const QByteArray endMarker(1, '\0');
    const auto checkCancel = [this] {
        // Nothing is stored yet: stopping here leaves nothing half written.
        if (CancelRequested && CancelRequested())
            throw EImportCancelled(QStringLiteral("The import was cancelled."));
    };
    for (;;) {
        checkCancel();
        QByteArray header;
        // These limits bound memory when the camera never sends the end answer.
        if (Rolls.size() >= kMaxRollHeaders) {
            FLastErrorMessage = QStringLiteral("The camera announced more rolls than its memory can hold.");
            return false;
        }
        // An echo-only answer gives empty data and counts as a failed read.
        if (!ExchangeCommand(kNextHeader, kFetchExpected, kFetchTimeoutMsec, header) || header.isEmpty()) {
            FLastErrorMessage = QStringLiteral("Could not get roll header");
            return false;
        }
        if (header == endMarker)
            return true;
        if (header.size() != kRollHeaderSize) {
            FLastErrorMessage = QStringLiteral("Could not get roll header");
            return false;
        }
        // The roll is added as incomplete before its frames arrive, so a failure inside the frame
        // loop leaves it in Rolls marked Complete false.
        Rolls.append({header, {}, false});
        T1VFetchedRoll &roll = Rolls.last();
        for (;;) {
            checkCancel();
            if (roll.Frames.size() >= kMaxRecordsPerRoll) {
                FLastErrorMessage = QStringLiteral("The camera sent more frame records for one roll than a roll can hold.");
                return false;
            }
            QByteArray frame;
            if (!ExchangeCommand(kNextFrame, kFetchExpected, kFetchTimeoutMsec, frame) || frame.isEmpty()
                || frame.size() > kMaxFrameSize) {
                FLastErrorMessage = QStringLiteral("Could not get roll frame");
                return false;
            }
            if (frame == endMarker)
                break;
            roll.Frames.append(frame);
        }
        roll.Complete = true;
        // Only rolls that reached their end answer are counted for progress.
        ++fetched;
        if (OnFilmDataDownloadProgress)
            OnFilmDataDownloadProgress(fetched, Count);
    }
}

bool TCamera_1V::DownloadFilmData(int &RollsDownloaded, int &RollsAccepted)
{
    // The outputs are reset first, so an early failure reports 0 rolls and no interruption.
    FLastFilmDataDownloadInterrupted = false;
    RollsDownloaded = 0;
    RollsAccepted = 0;
    if (!Probe()) {
        FLastErrorMessage = QStringLiteral("The camera does not answer.");
        return false;
    }
    int count = 0;
    if (!ReadRollCount(count)) {
        FLastErrorMessage = QStringLiteral("The number of stored rolls could not be read.");
        return false;
    }
    // No stored rolls means success with both counts at 0 and no fetch.
    if (count == 0)
        return true;
    QList<T1VFetchedRoll> rolls;
    // A failed fetch still stores what arrived and returns true; the caller learns of the failure
    // from FLastFilmDataDownloadInterrupted and the error message. A cancellation raised in
    // FetchRolls passes through this call, so nothing is stored.
    if (!FetchRolls(count, rolls)) {
        FLastFilmDataDownloadInterrupted = true;
        // The roll fetched last may go on in a part not read (a film taken
        // out and reloaded): it is kept, but never taken for whole.
        if (!rolls.isEmpty())
            rolls.last().Complete = false;
    }
    StoreRolls(rolls, RollsDownloaded, RollsAccepted);
    return true;
}

void TCamera_1V::StoreRolls(const QList<T1VFetchedRoll> &Rolls, int &RollsDownloaded, int &RollsAccepted)
{
    // Film key from the header: bytes 5 and 6 are the BCD hundreds and units, and byte 7 gives the
    // thousands. For example, 0x01, 0x23 and 0x04 give key 4123 and film number "04-123".
    const auto keyOf = [](const QByteArray &Header) { return 100 * bcd(Header, 5) + bcd(Header, 6) + 1000 * bcd(Header, 7); };
    // Counted in films, as the summary counts them: a film's parts are one.
    int total = 0;
    // Only a change of key from the previous header starts a new film, so keys A, A, B make 2
    // films.
    for (int i = 0; i < Rolls.size(); ++i)
        if (i == 0 || keyOf(Rolls.at(i).Header) != keyOf(Rolls.at(i - 1).Header))
            ++total;
    int films = 0;
    struct TComplete {
        TCamera_1V &Camera;
        const int &Films;
        int Total;
        ~TComplete()
        {
            if (Camera.OnFilmDataDownloadProgressComplete)
                Camera.OnFilmDataDownloadProgressComplete(Films, Total);
        }
    } complete{*this, films, total};
    if (OnFilmDataDownloadProgressStart)
        OnFilmDataDownloadProgressStart(0, total);

    // Headers with the same key in a row are parts of one film: it is
    // whole only when every part ended with the camera's end answer.
    QList<bool> filmComplete(Rolls.size(), true);
    // Example: keys A, A, B with Complete true, false, true give filmComplete false, false, true.
    for (int first = 0; first < Rolls.size();) {
        int last = first;
        bool whole = Rolls.at(first).Complete;
        while (last + 1 < Rolls.size() && keyOf(Rolls.at(last + 1).Header) == keyOf(Rolls.at(first).Header))
            whole = whole && Rolls.at(++last).Complete;
        for (int i = first; i <= last; ++i)
            filmComplete[i] = whole;
        first = last + 1;
    }

    TFilmWriter writer(*this);
    QString filmNumber;
    bool filmWhole = true;
    // Closes the current film: an open film is marked incomplete if any part fell short, then
    // committed. A film the user chose not to store is still counted in RollsDownloaded.
    const auto finishFilm = [&] {
        if (writer.IsFilmOpen()) {
            if (!filmWhole) {
                writer.MarkIncomplete();
                AppendLastErrorMessage(QStringLiteral("Roll %1 is incomplete: %2 frame(s) were read; the rest are still "
                                                      "in the camera.")
                                           .arg(filmNumber)
                                           .arg(writer.FrameCount()));
            }
            writer.CommitFilm();
        }
        ++films;
        RollsDownloaded = films;
        // RollsAccepted is the writer's count of films stored so far.
        RollsAccepted = writer.FilmsStored();
        if (OnFilmDataDownloadProgress)
            OnFilmDataDownloadProgress(films, total);
    };

    // -1 never equals a key, so the first header always starts a film.
    int previousKey = -1;
    bool store = false;
    for (int index = 0; index < Rolls.size(); ++index) {
        const T1VFetchedRoll &roll = Rolls.at(index);
        const QByteArray &h = roll.Header;
        const int prefix = bcd(h, 7);
        const int number = 100 * bcd(h, 5) + bcd(h, 6);
        const int key = keyOf(h);
        // The item flags come from each header, so every part decodes its frames with its own
        // layout.
        const uint16_t items = DecodeItemFlags(h.mid(9, kItemsBlockSize));
        const bool continues = key == previousKey;
        QDateTime start;
        if (!continues) {
            if (previousKey >= 0)
                finishFilm();
            filmNumber = QString::asprintf("%.2d-%.3d", prefix, number);
            filmWhole = filmComplete.at(index);
            // ShouldStore is asked once per film, and every later part of the same film follows
            // that answer.
            store = writer.ShouldStore(QString(), filmNumber, filmWhole);
            // The start comes from header bytes 19 to 24 as BCD, with the year taken as 2000 plus
            // the two digits.
            const QDate day(2000 + bcd(h, 19), bcd(h, 20), bcd(h, 21));
            const QTime time(bcd(h, 22), bcd(h, 23), bcd(h, 24));
            // A start the camera got wrong is stored as unknown.
            if (day.isValid() && time.isValid())
                start = halvex::wallClockDateTime(day, time);
            if (store) {
                // An ISO of 0, which the table gives for an unknown code, is stored as NULL.
                const int iso = ISOs.ValueByOEM(at(h, 18)).AsInteger;
                writer.BeginFilm({{QStringLiteral("camera_number"), QString::number(FCameraID)},
                                  {QStringLiteral("film_number"), filmNumber},
                                  {QStringLiteral("film_number_int"), key},
                                  {QStringLiteral("iso"), iso != 0 ? QVariant(iso) : QVariant()},
                                  {QStringLiteral("shoot_start_date"), start},
                                  {QStringLiteral("download_date"), QDateTime::currentDateTime()},
                                  {QStringLiteral("raw_data"), h}});
            }
        }
        previousKey = key;
        // Resetting the last saved frame for each part keeps a frame number repeated across parts
        // from being taken for a multiple exposure.
        FLastSavedFrameID = 0;
        FLastSavedFrameNumber = 0;
        if (store)
            for (const QByteArray &frame : roll.Frames)
                SaveFrame(writer, frame, start, items);
    }
    // With no rolls at all, nothing is finished and the counts stay at 0.
    if (previousKey >= 0)
        finishFilm();
}

T1VFrameRecord TCamera_1V::DecodeFrameRecord(const QByteArray &Data, uint16_t Items)
{
    T1VFrameRecord r;
    TItemReader read(Data);
    if (!read.Skip(2))
        return r;
    read.Byte(r.FrameNumber);
    if (Items & kItemFocalLength)
        read.Word(r.FocalLength);
    if (Items & kItemSpare)
        read.Byte(r.SpareByte);
    if (Items & kItemShutter)
        read.Byte(r.Shutter);
    if (Items & kItemAperture)
        read.Byte(r.Aperture);
    if (Items & kItemFilmSpeed)
        read.Byte(r.FilmSpeed);
    if (Items & kItemEV)
        read.Byte(r.EV);
    if (Items & kItemFlashComp)
        read.Byte(r.FlashComp);
    if (Items & kItemFlash)
        read.Byte(r.Flash);
    if (Items & kItemMetering)
        read.Byte(r.Metering);
    // The exposure mode byte is present whatever the flags, and one unflagged byte follows the
    // focus item.
    read.Byte(r.ExposureMode);
    if (Items & kItemDrive)
        read.Byte(r.Drive);
    if (Items & kItemFocus)
        read.Byte(r.Focus);
    read.Skip(1);
    if (Items & kItemBulbTime)
        read.Word(r.BulbSeconds);
    if (Items & kItemDate) {
        const uint8_t year = read.BCD();
        r.Month = read.BCD();
        r.Day = read.BCD();
        // A date that is all zero was not recorded.
        if (year != 0 || r.Month != 0 || r.Day != 0)
            r.Year = uint16_t(2000 + year);
    }
    if (Items & kItemTime) {
        r.Hour = read.BCD();
        r.Minute = read.BCD();
        r.Second = read.BCD();
    }
    return r;
}

QByteArray T1VFrameRecord::ToBytes() const
{
    // Every field is written in one fixed layout, whichever items were recorded; the result
    // becomes the frames row's raw_data.
    TBinData b;
    b.WriteU8(FrameNumber);
    b.WriteU16(FocalLength);
    b.WriteU8(SpareByte);
    b.WriteU8(Shutter);
    b.WriteU8(Aperture);
    b.WriteU8(FilmSpeed);
    b.WriteU8(EV);
    b.WriteU8(FlashComp);
    b.WriteU8(Flash);
    b.WriteU8(Metering);
    b.WriteU8(ExposureMode);
    b.WriteU8(Drive);
    b.WriteU8(Focus);
    b.WriteU32(BulbSeconds);
    b.WriteU16(Year);
    b.WriteU8(Month);
    b.WriteU8(Day);
    b.WriteU8(Hour);
    b.WriteU8(Minute);
    b.WriteU8(Second);
    return b.toByteArray();
}

TSQLParams TCamera_1V::FrameColumns(const T1VFrameRecord &r, uint16_t Items, const QDateTime &FilmStart) const
{
    const QString empty = QStringLiteral("");
    TSQLParams c;
    c.append({QStringLiteral("frame_number"), int(r.FrameNumber)});

    bool isBulb = false;
    QString shutterExif = empty;
    QString shutterText = QStringLiteral("--");
    // Example: a bulb time of 3725 gives EXIF "3725/1" and text "01:02:05". Bulb without the time
    // item keeps the text "--".
    if (Items & kItemShutter) {
        if (r.Shutter == kBulbCode) {
            isBulb = true;
            if (Items & kItemBulbTime) {
                const uint32_t s = r.BulbSeconds;
                shutterExif = QString::number(s) + QStringLiteral("/1");
                shutterText = QString::asprintf("%.2u:%.2u:%.2u", s / 3600, (s / 60) % 60, s % 60);
            }
        } else {
            const TOEMCameraValue shutter = ShutterSpeeds.ValueByOEM(r.Shutter);
            shutterExif = shutter.EXIFString;
            shutterText = shutter.AsString;
        }
    }
    c.append({QStringLiteral("is_bulb"), isBulb});
    c.append({QStringLiteral("shutter_speed_exif"), shutterExif});
    c.append({QStringLiteral("shutter_speed_text"), shutterText});

    QString apertureExif = empty;
    QString apertureText = QStringLiteral("F--");
    // Codes 0 and 255 are treated as no aperture.
    if ((Items & kItemAperture) && r.Aperture != 0 && r.Aperture != 255) {
        const TOEMCameraValue aperture = Apertures.ValueByOEM(r.Aperture);
        apertureExif = aperture.EXIFString;
        apertureText = Apertures.DisplayValue(aperture);
    }
    c.append({QStringLiteral("aperture_exif"), apertureExif});
    c.append({QStringLiteral("aperture_text"), apertureText});

    c.append({QStringLiteral("iso"),
              (Items & kItemFilmSpeed) ? QVariant(ISOs.ValueByOEM(r.FilmSpeed).AsInteger) : QVariant()});

    // Example: 50 gives "500/10" and "50mm"; a focal length of 0 counts as not recorded.
    const bool hasFocal = (Items & kItemFocalLength) && r.FocalLength != 0;
    c.append({QStringLiteral("focal_length_exif"), hasFocal ? QString::number(10 * r.FocalLength) + QStringLiteral("/10") : empty});
    c.append({QStringLiteral("focal_length_text"), hasFocal ? QString::number(r.FocalLength) + QStringLiteral("mm") : QStringLiteral("--")});

    // Metering left unrecorded is stored as NULL values, not as empty strings.
    QVariant meteringExif, meteringText;
    if (Items & kItemMetering) {
        const TOEMCameraValue metering = MeteringModes.ValueByOEM(r.Metering);
        meteringExif = metering.EXIFString;
        meteringText = metering.AsString;
    }
    c.append({QStringLiteral("metering_mode_exif"), meteringExif});
    c.append({QStringLiteral("metering_mode_text"), meteringText});

    // The exposure mode is decoded even without a flag, because its byte is always read. Its first
    // letter, upper-cased, decides further down how the EV item is read.
    const TOEMCameraValue mode = ExposureModes.ValueByOEM(r.ExposureMode);
    const QString letter = mode.AsString.left(1).toUpper();
    c.append({QStringLiteral("exposure_mode_exif"), mode.EXIFString});
    c.append({QStringLiteral("exposure_mode_text"), mode.AsString});
    c.append({QStringLiteral("exposure_mode_letter"), letter});

    // Only the low seven bits select the drive mode.
    c.append({QStringLiteral("drive_mode_text"),
              (Items & kItemDrive) ? DriveModes.ValueByOEM(r.Drive & 0x7F).AsString : empty});

    QVariant afEnabled;
    QString focusText = empty;
    if (Items & kItemFocus) {
        // A clear 0x10 bit means autofocus is on. The low three bits give 2 for One Shot and 4 for
        // AI-Servo, and any other value leaves no text.
        afEnabled = (r.Focus & 0x10) == 0;
        if ((r.Focus & 7) == 2)
            focusText = QStringLiteral("One Shot");
        else if ((r.Focus & 7) == 4)
            focusText = QStringLiteral("AI-Servo");
    }
    c.append({QStringLiteral("focus_af_enabled"), afEnabled});
    c.append({QStringLiteral("focus_mode_text"), focusText});

    // Without the flash item, EXIF flash stays "0" with no metering text. With it, a low nibble of
    // 8 or 10 means the flash fired, and anything else gives "No flash".
    QString flashExif = QStringLiteral("0");
    QString flashMetering = empty;
    if (Items & kItemFlash) {
        switch (r.Flash & 0x0F) {
        case 8:
            flashExif = QStringLiteral("1");
            flashMetering = QStringLiteral("TTL Auto Flash");
            break;
        case 10:
            flashExif = QStringLiteral("1");
            flashMetering = QStringLiteral("Non-TTL Auto Flash");
            break;
        default:
            flashMetering = QStringLiteral("No flash");
            break;
        }
    }
    c.append({QStringLiteral("flash_exif"), flashExif});
    c.append({QStringLiteral("flash_sync_mode_text"), empty});
    c.append({QStringLiteral("flash_metering_mode_text"), flashMetering});
    c.append({QStringLiteral("flash_exp_comp"),
              (Items & kItemFlashComp) ? EVs.DisplayValue(EVs.ValueByOEM(r.FlashComp)) : empty});

    QString compExif = empty;
    QString compText = empty;
    QVariant evDiff;
    if (Items & kItemEV) {
        // In manual mode the camera records the metered difference, not a
        // compensation.
        if (letter == QLatin1String("M")) {
            // ev_diff stays NULL outside manual mode and when the EV item is absent.
            evDiff = EVs.DisplayValue(EVs.ValueByOEM(r.EV));
            // The compensation shown for manual mode is the table's entry for code 0.
            const TOEMCameraValue none = EVs.ValueByOEM(0);
            compExif = none.EXIFString;
            compText = EVs.DisplayValue(none);
        } else {
            const TOEMCameraValue comp = EVs.ValueByOEM(r.EV);
            compExif = comp.EXIFString;
            compText = EVs.DisplayValue(comp);
        }
    }
    c.append({QStringLiteral("exp_comp_exif"), compExif});
    c.append({QStringLiteral("exp_comp_text"), compText});
    c.append({QStringLiteral("ev_diff"), evDiff});

    // A frame without a date of its own (items not recorded, or a date the
    // camera got wrong) takes the roll's start.
    QDateTime frameDate = FilmStart;
    // Without the date item the year is 0, which QDate rejects, so the roll start is kept. A valid
    // day with an invalid time becomes midnight.
    const QDate day((Items & kItemDate) ? r.Year : 0, r.Month, r.Day);
    if (day.isValid()) {
        const QTime time((Items & kItemTime) ? r.Hour : 0, r.Minute, r.Second);
        frameDate = halvex::wallClockDateTime(day, time.isValid() ? time : QTime(0, 0));
    }
    c.append({QStringLiteral("frame_date"), frameDate});
    c.append({QStringLiteral("raw_data"), r.ToBytes()});
    return c;
}

bool TCamera_1V::SaveFrame(TFilmWriter &Writer, const QByteArray &Data, const QDateTime &FilmStart, uint16_t Items)
{
    const T1VFrameRecord record = DecodeFrameRecord(Data, Items);
    // Both trackers must be set, so neither the first frame of a part nor frame number 0 ever
    // counts as a repeat.
    if (FLastSavedFrameID != 0 && FLastSavedFrameNumber != 0 && record.FrameNumber == FLastSavedFrameNumber) {
        // The same frame again: a multiple exposure on one frame of film.
        ExecFilmSQL(QStringLiteral("UPDATE frames SET mult_exposure=1 WHERE id=:ID"),
                    {{QStringLiteral("ID"), FLastSavedFrameID}});
        // False means no row was added for this record.
        return false;
    }
    // AddFrame's id is kept for a later multiple-exposure update.
    FLastSavedFrameID = Writer.AddFrame(FrameColumns(record, Items, FilmStart));
    FLastSavedFrameNumber = record.FrameNumber;
    return true;
}
