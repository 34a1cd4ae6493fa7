/*
 * Talks to a Nikon F6 over a serial line and stores its shooting data. Each conversation opens
 * with WakeCamera (a 600-baud pulse, then the 0x93 0x53 handshake answered by a lone "a").
 * ExchangeCommand sends two-byte commands and strips the leading ack, and EndConversation closes
 * the conversation. DownloadFilmData reads the whole dump in one exchange and walks it film by
 * film through headers, records and end marks. Each frame goes through SaveFrame and DecodeFrame
 * into a TFilmWriter, and a film that is cut short is abandoned. ReparseFrameData reuses SaveFrame
 * to rewrite one stored frame from its raw record.
 */
#include "cameras/drivers/f6/camera_f6.h"

#include "common/film_db_errors.h"
#include "cameras/drivers/f6/f6_text.h"
#include "cameras/film_writer.h"
#include "common/sql_text.h"

#include <QSqlQuery>
#include <iterator>

using namespace halvex::f6;

namespace {

constexpr uint8_t kAck = 0x61;        // "a" in front of every answer
constexpr uint8_t kEndOfFilm = 0xFD;
constexpr uint8_t kEndOfDump = 0xFE;
// The dump opens with 11 bytes before the first film header. Byte 7 picks short or long records,
// and byte 11 is either the first film header or, for an empty camera, the end-of-dump mark.
constexpr int kDumpHeaderSize = 11;
constexpr int kFilmHeaderSize = 3;
constexpr uint8_t kLongRecordFormat = 3; // dump header byte 7

// Both line settings use even parity and differ only in speed. The 600-baud setting serves only to
// send the wake pulse.
constexpr TPortConfig kWakeLine{600, TSerialPortParity::Even};
constexpr TPortConfig kLine{9600, TSerialPortParity::Even};
// Pause after the wake pulse before switching to 9600 baud and sending the handshake.
constexpr int kWakeSettleMsec = 180;
constexpr int kHandshakeTimeoutMsec = 200;
// The dump streams without pause once it starts; the camera may think a
// little longer before its first byte.
constexpr int kDumpStartMsec = 1000;
// Once dump bytes are flowing, 100 ms of silence is taken as the end of the dump.
constexpr int kDumpTimeoutMsec = 100;
// Short answers end as soon as their expected length is in; the wait only
// runs out for a camera that says less, so it can allow for a busy computer
// and the adapter's USB latency.
constexpr int kCommandTimeoutMsec = 200;
// Bytes right behind the handshake's "a" arrive with it.
constexpr int kTrailingBytesMsec = 20;

// Reads a byte as unsigned, so codes above 0x7F compare and shift as 0..255 rather than as
// negative chars.
uint8_t at(const QByteArray &Record, int Index)
{
    return uint8_t(Record.at(Index));
}

} // namespace

TCamera_F6::TCamera_F6(TSerialPortBase *APort)
    : TCameraBase(APort)
{
}

TCamera_F6::~TCamera_F6() = default;

// ---- protocol ---------------------------------------------------------------

bool TCamera_F6::WakeCamera()
{
    TSerialPortBase &port = CheckedPort();
    // A zero byte at 600 baud is a long low pulse at the camera's speed: its
    // wake-up signal.
    if (!port.Configure(kWakeLine) || !port.SendCommand(TBinData::InitWithArrayOfByte({0x00})))
        return false;
    DelayMsec(kWakeSettleMsec);
    // A failed configure or send at either speed ends the wake-up with false before any handshake
    // byte is read.
    if (!port.Configure(kLine) || !port.SendCommand(TBinData::InitWithArrayOfByte({0x93, 0x53})))
        return false;
    // Waits at most 200 ms, and only for the single ack byte.
    const TBinData answer = port.ReadResponse(kHandshakeTimeoutMsec, 1);
    if (answer.Length() != 1 || answer.GetByte(0) != kAck)
        return false;
    // The handshake is the single "a": anything behind it is not an F6 (and
    // would otherwise be taken for the next command's answer).
    return port.ReadResponse(kTrailingBytesMsec, 0).Length() == 0;
}

// Sends the two command bytes and reads the answer. On success AnswerData holds the answer without
// its ack; on any failure it is left empty. Short answers are read up to ExpectedLength. The dump
// (0x81 0x55) has no length, so the read waits up to 1 s for its first byte and then gathers bytes
// until 100 ms pass without any.
bool TCamera_F6::ExchangeCommand(uint8_t Command1, uint8_t Command2, int ExpectedLength, TBinData &AnswerData)
{
    // Cleared first, so a caller never sees an earlier answer after a failure.
    AnswerData = TBinData();
    TSerialPortBase &port = CheckedPort();
    if (!port.SendCommand(TBinData::InitWithArrayOfByte({Command1, Command2})))
        return false;
    const bool isDump = Command1 == 0x81 && Command2 == 0x55;
    TBinData answer;
    if (isDump) {
        answer = port.ReadResponse(kDumpStartMsec, 1);
        if (answer.Length() > 0)
            answer.Append(port.ReadResponse(kDumpTimeoutMsec, 0));
    } else {
        answer = port.ReadResponse(kCommandTimeoutMsec, ExpectedLength);
    }
    // An empty answer fails, and so does one that does not start with the ack, even if data
    // follows.
    if (answer.Length() == 0 || answer.GetByte(0) != kAck)
        return false;
    // Drops the ack: "a" followed by eight bytes leaves those eight, which is the length
    // ReadCameraClock checks.
    AnswerData = TBinData::Init(answer.toByteArray().mid(1));
    return true;
}

bool TCamera_F6::EndConversation()
{
    // The answer lands in FDumpResponse and is checked only for its ack.
    return ExchangeCommand(0x91, 0x51, 1, FDumpResponse);
}

bool TCamera_F6::ReadCameraClock()
{
    TBinData data;
    // Both exchanges must succeed. The first answer is overwritten, and only the second one's
    // bytes are parsed.
    if (!ExchangeCommand(0x95, 0x59, 4, data) || !ExchangeCommand(0x95, 0x57, 9, data))
        return false;
    FCameraDateTime = QDateTime();
    // Only byte 1 equal to 6 and equal to the count of bytes after byte 1 is accepted. For
    // example, 8 data bytes pass as 2 + 6. Bytes 2..7 are then year since 2000, month, day, hour,
    // minute and second, so a year byte of 5 gives 2005.
    if (data.Length() > 2 && data.Length() == data.GetByte(1) + 2 && data.GetByte(1) == 6) {
        const QDate day(2000 + data.GetByte(2), data.GetByte(3), data.GetByte(4));
        const QTime time(data.GetByte(5), data.GetByte(6), data.GetByte(7));
        // An impossible or malformed clock leaves FCameraDateTime invalid but still returns true,
        // so a probe does not depend on the clock being set.
        if (day.isValid() && time.isValid())
            FCameraDateTime = QDateTime(day, time);
    }
    return true;
}

bool TCamera_F6::Probe()
{
    // Succeeds only if the wake-up, both clock exchanges and the closing exchange all get their
    // ack.
    return WakeCamera() && ReadCameraClock() && EndConversation();
}

bool TCamera_F6::DeleteFilmData()
{
    if (!WakeCamera())
        return false;
    // The erase command is 0x81 0x57; its ack alone counts as success.
    const bool erased = ExchangeCommand(0x81, 0x57, 1, FDumpResponse);
    EndConversation(); // whatever the erase gave; the erase decides the result
    return erased;
}

// ---- download ---------------------------------------------------------------

QByteArray TCamera_F6::ExpandShortRecord(const QByteArray &Short)
{
    // Long positions of short bytes 0..12; short byte 13 has no place.
    static constexpr int kLongIndex[] = {0, 1, 2, 3, 4, 9, 10, 12, 13, 17, 18, 19, 20};
    // Long positions not fed stay zero, including those of a short record shorter than 13 bytes.
    // Short bytes 5..8 land on the long bytes DecodeFrame reads as EV difference, compensation,
    // metering and exposure mode. Bytes 10..12 land on the date. Long bytes 5-8, 11, 14-16 and
    // 21-24 stay zero, and DecodeFrame reads them only for long records.
    QByteArray record(kLongRecordSize, '\0');
    for (int i = 0; i < int(std::size(kLongIndex)) && i < Short.size(); ++i)
        record[kLongIndex[i]] = Short.at(i);
    return record;
}

// Byte 15, the flash metering mode, decides whether the flash fired, and any code other than 0, 4
// or 5 counts as fired. Only then is byte 14, the sync mode, read. EXIF Flash is 1 for fired and
// 65 for fired with red-eye reduction. With no flash the sync text stays empty.
TCamera_F6::TFlash TCamera_F6::DecodeFlash(const QByteArray &Record)
{
    TFlash flash;
    switch (at(Record, 15)) {
    case 0:
        flash.MeteringModeText = QStringLiteral("No flash");
        flash.Exif = QStringLiteral("0");
        return flash;
    case 4:
        flash.MeteringModeText = QStringLiteral("Non-TTL Auto flash");
        break;
    case 5:
        flash.MeteringModeText = QStringLiteral("TTL Auto flash");
        break;
    default:
        flash.MeteringModeText = QStringLiteral("Flash on");
        break;
    }
    flash.Exif = QStringLiteral("1");
    switch (at(Record, 14)) {
    case 0:
        flash.SyncModeText = QStringLiteral("Front curtain sync");
        break;
    case 1:
        flash.SyncModeText = QStringLiteral("Red eye reduction");
        flash.Exif = QStringLiteral("65");
        break;
    case 2:
        flash.SyncModeText = QStringLiteral("Slow sync");
        break;
    case 3:
        flash.SyncModeText = QStringLiteral("Red eye reduction/Slow sync");
        flash.Exif = QStringLiteral("65");
        break;
    case 4:
        flash.SyncModeText = QStringLiteral("Rear curtain sync");
        break;
    case 6:
        flash.SyncModeText = QStringLiteral("Rear curtain sync/Slow sync");
        break;
    default:
        flash.SyncModeText = QStringLiteral("Unknown");
        break;
    }
    return flash;
}

// Expects a record already in the long layout and appends named columns in a fixed order. When
// IsLong is false, items short records lack come as Absent(). FrameDate receives the frame's date
// for the caller's film start and end dates. Throws ECamera_F6 on a wrong size or an impossible
// date.
TSQLParams TCamera_F6::DecodeFrame(bool IsLong, const QByteArray &Record, QDateTime &FrameDate) const
{
    if (Record.size() != kLongRecordSize)
        throw ECamera_F6(QStringLiteral("A frame record must be %1 bytes long").arg(kLongRecordSize));
    TSQLParams c;
    c.append({QStringLiteral("frame_number"), int(at(Record, 0))});

    if (IsLong) {
        const int f1 = FFocalLengths.ValueByOEM(at(Record, 5)).AsInteger;
        const int f2 = FFocalLengths.ValueByOEM(at(Record, 6)).AsInteger;
        // The lens aperture bytes are looked up at half their value, rounding down: a byte of 9
        // looks up code 4.
        const double a1 = FApertures.ValueByOEM(at(Record, 7) / 2).AsDouble;
        const double a2 = FApertures.ValueByOEM(at(Record, 8) / 2).AsDouble;
        c.append({QStringLiteral("lens"), LensText(f1, f2, a1, a2)});
    } else {
        c.append({QStringLiteral("lens"), Absent()});
    }

    if (at(Record, 1) != 0) {
        // A nonzero byte 1 marks Bulb, and the low 7 bits of byte 1 with byte 2 give the exposure
        // in seconds. For example, 0x81 0x2C gives 1*256+44 = 300 s: EXIF "300/1", passed to HMS
        // as 0 h, 5 min, 0 s.
        const int seconds = (at(Record, 1) & 0x7F) * 256 + at(Record, 2);
        c.append({QStringLiteral("is_bulb"), true});
        c.append({QStringLiteral("shutter_speed_exif"), QString::number(seconds) + QStringLiteral("/1")});
        c.append({QStringLiteral("shutter_speed_text"), HMS(seconds / 3600, (seconds / 60) % 60, seconds % 60)});
    } else {
        const TOEMCameraValue shutter = FShutterSpeeds.ValueByOEM(at(Record, 2));
        c.append({QStringLiteral("is_bulb"), false});
        c.append({QStringLiteral("shutter_speed_exif"), shutter.EXIFString});
        c.append({QStringLiteral("shutter_speed_text"), shutter.AsString});
    }

    // A byte 3 of 0 or 128 records no aperture. It is shown as F-- with an empty EXIF value.
    if (at(Record, 3) == 0 || at(Record, 3) == 128) {
        c.append({QStringLiteral("aperture_exif"), QString()});
        c.append({QStringLiteral("aperture_text"), QStringLiteral("F--")});
    } else {
        const TOEMCameraValue aperture = FApertures.ValueByOEM(at(Record, 3));
        c.append({QStringLiteral("aperture_exif"), aperture.EXIFString});
        c.append({QStringLiteral("aperture_text"), FApertures.DisplayValue(aperture)});
    }

    const TOEMCameraValue focal = FFocalLengths.ValueByOEM(at(Record, 4));
    c.append({QStringLiteral("focal_length_exif"), focal.EXIFString});
    c.append({QStringLiteral("focal_length_text"), FFocalLengths.DisplayValue(focal)});

    const TOEMCameraValue metering = FMeteringModes.ValueByOEM(at(Record, 12));
    c.append({QStringLiteral("metering_mode_exif"), metering.EXIFString});
    c.append({QStringLiteral("metering_mode_text"), metering.AsString});
    const TOEMCameraValue exposure = FExposureModes.ValueByOEM(at(Record, 13));
    c.append({QStringLiteral("exposure_mode_exif"), exposure.EXIFString});
    c.append({QStringLiteral("exposure_mode_text"), exposure.AsString});
    // The upper-cased first letter of the mode text; FillImageDetails compares it with "M" to
    // detect manual mode.
    c.append({QStringLiteral("exposure_mode_letter"), exposure.AsString.left(1).toUpper()});

    if (IsLong) {
        const TFlash flash = DecodeFlash(Record);
        c.append({QStringLiteral("flash_exif"), flash.Exif});
        c.append({QStringLiteral("flash_sync_mode_text"), flash.SyncModeText});
        c.append({QStringLiteral("flash_metering_mode_text"), flash.MeteringModeText});
        // Flash compensation at byte 11 goes through the same EV list as the metered difference
        // and exposure compensation.
        c.append({QStringLiteral("flash_exp_comp"), FEVs.DisplayValue(FEVs.ValueByOEM(at(Record, 11)))});
    } else {
        c.append({QStringLiteral("flash_exif"), QStringLiteral("0")});
        c.append({QStringLiteral("flash_sync_mode_text"), Absent()});
        c.append({QStringLiteral("flash_metering_mode_text"), Absent()});
        c.append({QStringLiteral("flash_exp_comp"), Absent()});
    }

    const TOEMCameraValue expComp = FEVs.ValueByOEM(at(Record, 10));
    c.append({QStringLiteral("exp_comp_exif"), expComp.EXIFString});
    c.append({QStringLiteral("exp_comp_text"), FEVs.DisplayValue(expComp)});
    c.append({QStringLiteral("ev_diff"), FEVs.DisplayValue(FEVs.ValueByOEM(at(Record, 9)))});

    c.append({QStringLiteral("mult_exposure"), at(Record, 17) != 0});
    // AE lock and VR read as set whenever their byte is anything but 2.
    c.append({QStringLiteral("ae_lock"), IsLong ? QVariant(at(Record, 23) != 2) : Absent()});
    c.append({QStringLiteral("vr"), IsLong ? QVariant(at(Record, 24) != 2) : Absent()});

    // Bytes 18-20 are year since 2000, month and day. Short records carry no time, so midnight is
    // used. An impossible date throws, which ReparseFrameData turns into false.
    const QDate day(2000 + at(Record, 18), at(Record, 19), at(Record, 20));
    const QTime time = IsLong ? QTime(at(Record, 21), at(Record, 22), 0) : QTime(0, 0);
    if (!day.isValid() || !time.isValid())
        throw ECamera_F6(QStringLiteral("Frame %1 has an invalid date or time").arg(at(Record, 0)));
    FrameDate = halvex::wallClockDateTime(day, time);
    c.append({QStringLiteral("frame_date"), FrameDate});
    KeepEmptyTexts(c);
    return c;
}

// With FrameID 0 the columns go to Writer as a new frame of its open film. Otherwise the stored
// frame with that id is updated in place, and Writer is not used. Short records are expanded
// before decoding, but the raw bytes are stored as received.
QDateTime TCamera_F6::SaveFrame(TFilmWriter *Writer, int FrameID, bool IsLong, const QByteArray &Record)
{
    // Needs either a writer or an id; with neither, the frame has nowhere to go.
    if (!Writer && FrameID == 0)
        throw ECamera_F6(QStringLiteral("Film and frame ID cannot be zero"));
    QDateTime frameDate;
    TSQLParams columns = DecodeFrame(IsLong, IsLong ? Record : ExpandShortRecord(Record), frameDate);
    // A short record keeps its own 14 bytes, so that re-analysis reads it
    // as short again and does not take the absent long-only items for set.
    columns.append({QStringLiteral("raw_data"), Record});
    if (FrameID == 0) {
        Writer->AddFrame(columns);
        return frameDate;
    }
    TSQLParams params;
    QStringList names;
    for (const auto &column : columns) {
        names << column.first;
        // Each column is bound under its upper-cased name, and the id under ID for the WHERE
        // clause.
        params.append({column.first.toUpper(), column.second});
    }
    params.append({QStringLiteral("ID"), FrameID});
    ExecFilmSQL(BuildFrameUpdateSQL(names) + QStringLiteral(" WHERE id=:ID "), params);
    return frameDate;
}

// Returns false only when the camera does not wake or no usable dump comes back. A dump cut short
// still returns true, with FLastFilmDataDownloadInterrupted set. RollsDownloaded counts films
// whose end mark was read, and RollsAccepted counts those the writer stored.
bool TCamera_F6::DownloadFilmData(int &RollsDownloaded, int &RollsAccepted)
{
    int downloaded = 0;
    RollsDownloaded = RollsAccepted = 0;
    FLastFilmDataDownloadInterrupted = false;
    if (!WakeCamera()) {
        FLastErrorMessage = QStringLiteral("The camera does not answer.");
        return false;
    }
    TBinData dump;
    bool received = false;
    // EndConversation runs whether the exchange threw or not, so the camera is not left inside a
    // conversation.
    try {
        received = ExchangeCommand(0x81, 0x55, 0, dump);
    } catch (...) {
        EndConversation();
        throw;
    }
    EndConversation();

    // The dump carries no length: only its end mark tells a whole dump from
    // a cut one. A dump cut anywhere is never taken for an empty camera.
    const QByteArray data = dump.toByteArray();
    // Nothing beyond the header means neither a film nor an end mark arrived, so this is a
    // failure, not an empty camera.
    if (!received || data.size() <= kDumpHeaderSize) {
        FLastErrorMessage = QStringLiteral("The film data could not be read.");
        return false;
    }
    // An end-of-dump mark right after the header is the empty camera: success with no films.
    if (at(data, kDumpHeaderSize) == kEndOfDump) {
        FRecentImportNumFilms = 0;
        return true;
    }

    // Byte 7 equal to 3 selects long records for every film in the dump.
    const bool isLong = uint8_t(data.at(7)) == kLongRecordFormat;
    const int recordSize = isLong ? kLongRecordSize : kShortRecordSize;
    int pos = kDumpHeaderSize;
    TFilmWriter writer(*this);

    const auto endInterrupted = [&](const QString &Message) {
        FLastFilmDataDownloadInterrupted = true;
        FLastErrorMessage = Message;
        RollsDownloaded = downloaded;
        RollsAccepted = writer.FilmsStored();
        FRecentImportNumFilms = downloaded;
        return true;
    };
    for (;;) {
        if (data.size() - pos < kFilmHeaderSize)
            return endInterrupted(QStringLiteral("The camera's data ended inside a film header."));
        const QByteArray header = data.mid(pos, kFilmHeaderSize);
        pos += kFilmHeaderSize;
        // The film number is big-endian from header bytes 0-1, so 01 2C gives 300. Byte 2 is the
        // ISO code.
        const int key = (at(header, 0) << 8) | at(header, 1);
        const QString filmNumber = QString::number(key);

        // Films the writer declines are still walked, so pos reaches the next film, but their
        // frames are neither decoded nor stored.
        const bool store = writer.ShouldStore(QString(), filmNumber);
        if (store) {
            // An ISO code the table maps to 0 is stored as a null int.
            const int iso = FISOs.ValueByOEM(at(header, 2)).AsInteger;
            writer.BeginFilm({{QStringLiteral("film_number"), filmNumber},
                              {QStringLiteral("film_number_int"), key},
                              {QStringLiteral("iso"), iso != 0 ? QVariant(iso) : QVariant(QMetaType::fromType<int>())},
                              {QStringLiteral("download_date"), QDateTime::currentDateTime()},
                              {QStringLiteral("raw_data"), header}});
        }

        QDateTime startDate;
        QDateTime endDate;
        int marker = -1;
        // Each step either consumes a one-byte end mark or takes one whole record of the dump's
        // size.
        while (pos < data.size()) {
            const uint8_t first = at(data, pos);
            if (first == kEndOfFilm || first == kEndOfDump) {
                marker = first;
                ++pos;
                break;
            }
            if (data.size() - pos < recordSize) {
                pos = int(data.size()); // a cut-off record ends the data
                break;
            }
            const QByteArray record = data.mid(pos, recordSize);
            pos += recordSize;
            if (store) {
                const QDateTime frameDate = SaveFrame(&writer, 0, isLong, record);
                if (!startDate.isValid())
                    startDate = frameDate;
                endDate = frameDate;
            }
        }

        // Only a film closed by a mark is committed, with the dates of its first and last stored
        // frames as its shooting span.
        if (marker >= 0) {
            if (store)
                writer.CommitFilm({{QStringLiteral("shoot_start_date"), startDate},
                                   {QStringLiteral("shoot_end_date"), endDate}});
            ++downloaded;
            if (OnFilmDataDownloadProgress)
                OnFilmDataDownloadProgress(downloaded, 0); // the count is known only at the end
        } else {
            // The data ended inside this film: keep nothing of it.
            if (store)
                writer.AbandonFilm();
            return endInterrupted(
                QStringLiteral("The camera's data ended inside film %1; that film was not stored.").arg(filmNumber));
        }

        // An end-of-film mark as the last byte means the end-of-dump mark never came. The films so
        // far stay stored, but the download counts as interrupted.
        if (marker == kEndOfFilm && pos >= data.size())
            return endInterrupted(QStringLiteral("The camera's data ended after film %1.").arg(filmNumber));
        if (marker == kEndOfDump) {
            RollsDownloaded = downloaded;
            RollsAccepted = writer.FilmsStored();
            FRecentImportNumFilms = downloaded;
            return true;
        }
    }
}

// ---- re-analysis ------------------------------------------------------------

bool TCamera_F6::IsFileImportedFrame(int FrameID)
{
    // Returns true, meaning the frame is not to be rewritten, when no row matches the id or when
    // the film's raw_data is not the 3-byte header a download stores.
    QSqlQuery &query = ExecFilmSQL(
        QStringLiteral("SELECT films.raw_data FROM frames JOIN films ON frames.film_id=films.id WHERE frames.id=:ID"),
        {{QStringLiteral("ID"), FrameID}});
    // A frame that is not there cannot be rewritten either.
    const bool fileImported = !query.next() || query.value(0).toByteArray().size() != kFilmHeaderSize;
    // Ends the active result so the query returned by ExecFilmSQL can be run again.
    query.finish();
    return fileImported;
}

bool TCamera_F6::ReparseFrameData(int FrameID, const QByteArray &FrameData)
{
    // The size alone picks the layout: only the exact long or short record length is taken.
    if (FrameData.size() != kLongRecordSize && FrameData.size() != kShortRecordSize)
        return false;
    try {
        // Downloaded films keep the 3 header bytes; a data file's film keeps
        // its film line, and its frames hold text that may by chance be as
        // long as a record.
        if (IsFileImportedFrame(FrameID))
            return false;
        SaveFrame(nullptr, FrameID, FrameData.size() == kLongRecordSize, FrameData);
        return true;
    } catch (const EFilmDBError &) {
        throw; // the library failed, not the record: the user must hear it
    } catch (...) {
        // Decoding failures, such as a record with an impossible date, just report the frame as
        // not reparsed.
        return false;
    }
}

// ---- presentation -----------------------------------------------------------

QString TCamera_F6::GetExtraAfterImportPrompt()
{
    // The note appears only after an import that walked at least one film, whether stored or not.
    if (FRecentImportNumFilms <= 0)
        return QString();
    return QStringLiteral("\r\n\r\nNOTE: After import Nikon F6 rear screen may show 80% completion. "
                          "This is normal for F6 and will not affect further operation.");
}

void TCamera_F6::ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns)
{
    // Drops whatever columns came in and puts date, focal length and flash first, then passes the
    // list to the base class.
    Columns.clear();
    Columns.append({QStringLiteral("Date/Time"), QStringLiteral("frame_date"), 140, TColumnFormat::LocalDateTime, true});
    Columns.append({QStringLiteral("FL"), QStringLiteral("focal_length_text"), 60, TColumnFormat::Plain, true});
    Columns.append({QStringLiteral("Flash"), QStringLiteral("flash_exif"), 60, TColumnFormat::FlashOnOff, true});
    TCameraBase::ProcessFrameGridColumns(Columns);
}

// Fills the detail slots from the stored frame columns. Because set skips empty values, absent
// items leave their slot unset. Slots 1-9 take shutter, aperture, metering, focal length, VR, EV,
// multiple exposure, ISO and lens.
void TCamera_F6::FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo, QStringList &DestValues)
{
    DestValues.clear();
    if (FrameInfo.isEmpty())
        return;
    const auto text = [&](const char *Column) { return FrameInfo.value(QLatin1String(Column)).toString(); };
    const auto set = [&](const QString &Name, const QString &Value) {
        if (!Value.isEmpty())
            SetDetail(DestValues, Name, Value);
    };
    const QString letter = text("exposure_mode_letter");
    // Any nonzero EXIF flash code counts as fired, so 65 (red-eye) does too.
    const bool flashFired = text("flash_exif").toInt() != 0;
    set(QStringLiteral("exp_mode_letter"), letter);
    set(QStringLiteral("flash"), flashFired ? QStringLiteral("1") : QStringLiteral("0"));
    if (flashFired)
        set(QStringLiteral("flash_exp_comp"), text("flash_exp_comp"));
    set(QStringLiteral("flash_mode"), text("flash_sync_mode_text"));
    set(QStringLiteral("1"), text("shutter_speed_text"));
    set(QStringLiteral("2"), text("aperture_text"));
    set(QStringLiteral("3"), text("metering_mode_text"));
    set(QStringLiteral("4"), text("focal_length_text"));
    if (FrameInfo.value(QStringLiteral("vr")).toBool())
        set(QStringLiteral("5"), QStringLiteral("VR"));
    // In manual mode slot 6 shows the metered difference instead of compensation, and the
    // meter-deviation key is set whenever that difference is present.
    const bool manual = letter.toUpper() == QLatin1String("M");
    set(QStringLiteral("6"), manual ? text("ev_diff") : text("exp_comp_text"));
    if (manual && !text("ev_diff").isEmpty())
        set(QLatin1String(kMeterDeviationKey), QStringLiteral("1"));
    if (FrameInfo.value(QStringLiteral("mult_exposure")).toBool())
        set(QStringLiteral("7"), QStringLiteral("Mult"));
    set(QStringLiteral("8"), QStringLiteral("ISO ") + QString::number(FilmInfo.value(QStringLiteral("iso")).toInt()));
    set(QStringLiteral("9"), text("lens"));
}
