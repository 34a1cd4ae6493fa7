/*
 * Drives the camera through a port that takes two-letter commands and answers with a length, an
 * acceptance byte and data. ExchangeCommand carries every conversation; the download reads the
 * whole film memory in one answer, walks it film by film and frame by frame, and hands each
 * decoded frame row to a TFilmWriter. DecodeFrame turns the basic record and the optional extended
 * record into named columns, and ReparseFrameData reuses it to rewrite a stored frame. Custom
 * settings live in two local bit blocks, a 32-bit custom block and a one-byte film data setting,
 * addressed by each function's FFnDataInt and sent to or read from the camera as whole blocks.
 */
#include "cameras/drivers/f100/camera_f100.h"

#include "common/film_db_errors.h"
#include "cameras/csm_statements.h"
#include "cameras/drivers/nikon/nikon_image_details.h"
#include "cameras/drivers/nikon/nikon_frame_columns.h"
#include "cameras/film_writer.h"
#include "common/capture_time.h"

#include <QSqlField>

using halvex::nikon::FieldText;

namespace {

// Third byte of every answer; any other byte there fails the exchange.
constexpr uint8_t kAccepted = 0x61; // "a"
// Idle gap in milliseconds that ends an ordinary answer.
constexpr int kIdleTimeoutMsec = 50;
constexpr int kDataIdleTimeoutMsec = 200; // "LQ": the camera pauses while it gathers its memory

// Shown by SaveCSMToCamera when the custom block was sent but the film data setting write then
// failed.
const QString kFilmDataNotWritten = QStringLiteral(
    "Custom settings were saved, but shooting data settings could not be modified. Please make sure no film is "
    "loaded in the camera, then try again.");

uint8_t ByteAt(const QByteArray &Bytes, int Index)
{
    // Cast to unsigned so bytes above 127 read as 128..255 rather than as negative chars.
    return uint8_t(Bytes.at(Index));
}

// Reads Count bytes from Data at Pos; false (Pos at the end) when fewer remain.
bool Take(const QByteArray &Data, int &Pos, int Count, QByteArray &Out)
{
    // Setting Pos to the end on failure makes the download's outer loop stop at its next test.
    if (Data.size() - Pos < Count) {
        Pos = int(Data.size());
        return false;
    }
    Out = Data.mid(Pos, Count);
    Pos += Count;
    return true;
}

struct TCSMAddress {
    uint32_t Mask;
    int Shift;
    bool FilmData;
};

TCSMAddress DecodeAddress(int32_t DataInt)
{
    // FFnDataInt packs the address: bits 0-1 the field width in bits, bits 2-6 its shift, bit 7
    // whether it lives in the film data setting byte. 0x0E gives width 2, shift 3 and mask 0x18 in
    // the custom block; width 0 gives an empty mask.
    const int width = DataInt & 3;
    const int shift = (DataInt >> 2) & 31;
    return {((1u << width) - 1u) << shift, shift, (DataInt & 0x80) != 0};
}

} // namespace

TCamera_F100::TCamera_F100(TSerialPortBase *APort)
    : TCameraBase(APort)
{
}

TCamera_F100::~TCamera_F100() = default;

// ---------------------------------------------------------------------------
// Adapter conversation

TBinData TCamera_F100::BuildCommand(const char *Command, const QByteArray &Payload)
{
    // Layout: the two command letters, the payload length as a big-endian 16-bit word, then the
    // payload; "OQ" with no payload is 'O' 'Q' 0 0.
    TBinData frame;
    frame.Write(Command, 2);
    frame.WriteU16_BE(uint16_t(Payload.size()));
    frame.Append(Payload);
    // Rewound to its first byte before it is handed to the port.
    frame.SetPosition(0);
    return frame;
}

bool TCamera_F100::ExchangeCommand(const TBinData &Command, QByteArray &Payload, QByteArray *Cut)
{
    // Both outputs are cleared first, so every false return leaves them empty except the Cut of a
    // short answer.
    Payload.clear();
    if (Cut)
        Cut->clear();
    TSerialPortBase &port = CheckedPort();
    // Every exchange reconfigures the port to 9600 baud, even parity, and sends a lone 0x00 20 ms
    // ahead of the command.
    if (!port.Configure({9600, TSerialPortParity::Even}))
        return false;
    if (!port.SendCommand(TBinData::InitWithArrayOfByte({0x00})))
        return false;
    DelayMsec(20);
    if (!port.SendCommand(Command))
        return false;

    const bool isDataRead = Command.GetBytes(0, 2) == QByteArrayLiteral("LQ");
    const QByteArray answer = port.ReadResponse(isDataRead ? kDataIdleTimeoutMsec : kIdleTimeoutMsec, 0).toByteArray();
    if (answer.size() < 3)
        return false;
    // The first two bytes give, big-endian, the count of the bytes after them, the acceptance byte
    // included.
    const int length = (ByteAt(answer, 0) << 8) | ByteAt(answer, 1);
    if (ByteAt(answer, 2) != kAccepted)
        return false;
    // Only an answer shorter than announced fills Cut, from the acceptance byte on; a longer one
    // fails with Cut empty.
    if (Cut && answer.size() < length + 2)
        *Cut = answer.mid(2);
    // Example: 00 02 61 05 announces 2 and has size 4, so Payload is "a" followed by 05; the
    // acceptance byte stays at Payload[0].
    if (answer.size() != length + 2)
        return false;
    Payload = answer.mid(2);
    return true;
}

bool TCamera_F100::ExchangeCommand(const char *Command, QByteArray &Payload, const QByteArray &Arguments)
{
    return ExchangeCommand(BuildCommand(Command, Arguments), Payload);
}

bool TCamera_F100::Probe()
{
    QByteArray payload;
    // True when the camera accepts an "OQ" exchange; its payload is ignored.
    return ExchangeCommand("OQ", payload);
}

bool TCamera_F100::DeleteFilmData()
{
    QByteArray payload;
    return ExchangeCommand("EP", payload);
}

bool TCamera_F100::ReadFilmDataSetting(uint8_t &Setting)
{
    QByteArray payload;
    // The answer must be the acceptance byte plus exactly one setting byte.
    if (!ExchangeCommand("MQ", payload) || payload.size() != 2)
        return false;
    Setting = ByteAt(payload, 1);
    return true;
}

TFilmDataWriteCheckResult TCamera_F100::VerifyCanWriteFilmDataSetting()
{
    uint8_t setting = 0;
    if (!ReadFilmDataSetting(setting))
        return TFilmDataWriteCheckResult::NoConnection;
    // A set kHoldsFilmDataBit blocks the write; a failed read reports NoConnection instead.
    if (setting & kHoldsFilmDataBit)
        return TFilmDataWriteCheckResult::CannotWriteWithFilmData;
    return TFilmDataWriteCheckResult::CanWrite;
}

bool TCamera_F100::WriteFilmDataSetting()
{
    // Checks the camera again, one more "MQ" exchange, before sending "NP" with the single film
    // data setting byte.
    if (VerifyCanWriteFilmDataSetting() != TFilmDataWriteCheckResult::CanWrite)
        return false;
    QByteArray payload;
    if (!ExchangeCommand("NP", payload, QByteArray(1, char(FFilmDataSettingBlock))))
        return false;
    // Only an accepted write clears the pending change.
    FFilmDataSettingChanged = false;
    return true;
}

// ---------------------------------------------------------------------------
// Download

bool TCamera_F100::DownloadFilmData(int &RollsDownloaded, int &RollsAccepted)
{
    // Outputs and the interrupted flag are reset first, so an early failure leaves no stale
    // counts.
    RollsDownloaded = 0;
    RollsAccepted = 0;
    FLastFilmDataDownloadInterrupted = false;

    QByteArray payload;
    if (!ExchangeCommand("OQ", payload)) {
        FLastErrorMessage = QStringLiteral("The camera does not answer.");
        return false;
    }
    uint8_t setting = 0;
    if (!ReadFilmDataSetting(setting)) {
        FLastErrorMessage = QStringLiteral("The shooting data setting could not be read.");
        return false;
    }
    // The extended bit fixes the frame size for the whole parse: each frame is a basic record,
    // followed by an extended record when it is set.
    const bool hasExtended = (setting & kExtendedRecordBit) != 0;

    // A cut or garbled answer is a failed read, never an empty camera: the
    // user would be told there is nothing, and an erase would follow.
    QByteArray data, cut;
    const bool whole = ExchangeCommand(BuildCommand("LQ", QByteArray()), data, &cut);
    if (!whole) {
        FLastErrorMessage = QStringLiteral("The film data could not be read.");
        // A cut answer of two bytes or fewer holds no film: the download fails with nothing kept.
        if (cut.size() <= 2)
            return false;
        // The memory comes as one answer: when it ends early (a pulled
        // cable), the films it holds whole are kept, the download fails.
        data = cut;
        FLastFilmDataDownloadInterrupted = true;
    }
    // Only the acceptance and spare bytes: an accepted answer with no films, a successful empty
    // download.
    if (data.size() <= 2)
        return true;

    int downloaded = 0;
    TFilmWriter writer(*this);
    int pos = 2; // past the "a" and one byte the program does not use
    while (pos < data.size()) {
        QByteArray header;
        // Each film starts with a three-byte header whose third byte is the film number.
        if (!Take(data, pos, 3, header)) {
            FLastFilmDataDownloadInterrupted = true;
            FLastErrorMessage = QStringLiteral("The camera's data ended inside a film header.");
            break;
        }
        const int filmNumber = ByteAt(header, 2);
        const QString filmNumberText = QString::number(filmNumber);
        // Films the writer declines are still parsed, so that pos moves past their frames, but
        // none of their rows reaches the writer.
        const bool store = writer.ShouldStore(QString(), filmNumberText);
        if (store) {
            // Start, end and download dates all take the same download time.
            const QDateTime now = QDateTime::currentDateTime();
            writer.BeginFilm({{QStringLiteral("film_number"), filmNumberText},
                              {QStringLiteral("film_number_int"), filmNumber},
                              {QStringLiteral("shoot_start_date"), now},
                              {QStringLiteral("shoot_end_date"), now},
                              {QStringLiteral("download_date"), now},
                              {QStringLiteral("raw_data"), header}});
        }

        bool endOfFilm = false;
        uint8_t isoCode = 0;
        while (pos < data.size()) {
            // A single leftover byte cannot hold the end marker, so the film counts as cut.
            if (data.size() - pos < 2) {
                pos = int(data.size());
                break;
            }
            // The end of a film is a byte pair whose second byte is kEndOfFilm and whose first is
            // the film's ISO code; it is tested before every frame, so a film may have no frames.
            if (ByteAt(data, pos + 1) == kEndOfFilm) {
                isoCode = ByteAt(data, pos);
                pos += 2;
                endOfFilm = true;
                break;
            }
            QByteArray basic;
            QByteArray extended;
            // A frame cut short leaves endOfFilm false, and the film is dropped below.
            if (!Take(data, pos, kBasicRecordSize, basic))
                break;
            if (hasExtended && !Take(data, pos, kExtendedRecordSize, extended))
                break;
            if (store)
                writer.AddFrame(DecodeFrame(basic, extended, hasExtended, QDateTime::currentDateTime()));
        }

        if (!endOfFilm) {
            // The memory ended inside this film: nothing of it is kept.
            writer.AbandonFilm();
            // The walk stops here: bytes after a cut film are not parsed.
            FLastFilmDataDownloadInterrupted = true;
            FLastErrorMessage = QStringLiteral("The camera's data ended inside film %1; that film was not stored.")
                                    .arg(filmNumberText);
            break;
        }
        // The ISO code is only known at the end marker, so the ISO column is added at commit.
        if (store)
            writer.CommitFilm({{QStringLiteral("iso"), ISOs.ValueByOEM(isoCode).AsInteger}});
        ++downloaded;
        if (OnFilmDataDownloadProgress)
            OnFilmDataDownloadProgress(downloaded, 0); // the count is known only at the end
    }

    RollsDownloaded = downloaded;
    RollsAccepted = writer.FilmsStored();
    // RollsDownloaded counts every film parsed to its end marker and RollsAccepted those the
    // writer stored; after a cut answer the result is false even though whole films from it were
    // stored.
    return whole;
}

// ---------------------------------------------------------------------------
// Frame decoding

TCamera_F100::TFlashInfo TCamera_F100::DecodeFlash(bool HasExtended, const QByteArray &Basic,
                                                   const QByteArray &Extended)
{
    TFlashInfo flash;
    // Basic byte 4 is the flash code: 0 is no flash and leaves SyncText null; 1 is Manual, 3 TTL
    // and any other nonzero code Unknown.
    const uint8_t fired = ByteAt(Basic, 4);
    if (fired == 0) {
        flash.EXIF = QStringLiteral("0");
        flash.MeteringText = QStringLiteral("No flash");
        return flash;
    }
    flash.EXIF = QStringLiteral("1");
    switch (fired) {
    case 1: flash.MeteringText = QStringLiteral("Manual"); break;
    case 3: flash.MeteringText = QStringLiteral("TTL"); break;
    default: flash.MeteringText = QStringLiteral("Unknown"); break;
    }
    // The sync mode is bits 4-6 of extended byte 7; without an extended record it is 0, front
    // curtain.
    const int sync = HasExtended ? (ByteAt(Extended, 7) >> 4) & 7 : 0;
    switch (sync) {
    case 0: flash.SyncText = QStringLiteral("Front curtain sync"); break;
    case 1: flash.SyncText = QStringLiteral("Slow"); break;
    case 2: flash.SyncText = QStringLiteral("Rear curtain sync"); break;
    case 3:
        flash.SyncText = QStringLiteral("Red-Eye");
        // The red-eye modes replace the EXIF text "1" with "65".
        flash.EXIF = QStringLiteral("65");
        break;
    case 4:
        flash.SyncText = QStringLiteral("Red-Eye Slow");
        flash.EXIF = QStringLiteral("65");
        break;
    default: flash.SyncText = QStringLiteral("Unknown"); break;
    }
    return flash;
}

QString TCamera_F100::LensText(const QByteArray &Extended) const
{
    // Extended bytes 0 and 1 are the two focal-length codes, bytes 2 and 3 the two aperture codes.
    const int f1 = FocalLengths.ValueByOEM(ByteAt(Extended, 0)).AsInteger;
    const int f2 = FocalLengths.ValueByOEM(ByteAt(Extended, 1)).AsInteger;
    if (f1 == 0 || f2 == 0)
        return QStringLiteral(""); // known to be unknown: empty, not NULL
    // Focal lengths 70 and 24, in either order, give "24-70mm"; equal ones give a single number
    // such as "50mm".
    QString lens = f1 == f2 ? QString::number(f1)
                            : QStringLiteral("%1-%2").arg(qMin(f1, f2)).arg(qMax(f1, f2));
    lens += QStringLiteral("mm");

    const double a1 = Apertures.ValueByOEM(ByteAt(Extended, 2)).AsDouble;
    const double a2 = Apertures.ValueByOEM(ByteAt(Extended, 3)).AsDouble;
    // Without both apertures the text is the focal length alone.
    if (a1 == 0 || a2 == 0)
        return lens;
    // The brighter aperture first; a constant-aperture zoom shows one value.
    if (a1 < a2)
        lens += QString::asprintf(" F/%.1f-%.1f", a1, a2);
    else if (a1 > a2 && f1 > f2)
        lens += QString::asprintf(" F/%.1f-%.1f", a2, a1);
    else
        lens += QString::asprintf(" F/%.1f", a1);
    // Example: 24-70 with apertures 2.8 and 2.8 gives "24-70mm F/2.8"; 3.5 and 4.5 give "24-70mm
    // F/3.5-4.5".
    return lens;
}

TSQLParams TCamera_F100::DecodeFrame(const QByteArray &Basic, const QByteArray &Extended, bool HasExtended,
                                     const QDateTime &FrameDate)
{
    TSQLParams row;
    // Basic record: byte 0 frame number, 1 shutter code, 2 aperture code, 3 focal-length code, 4
    // flash code.
    row.append({QStringLiteral("frame_number"), int(ByteAt(Basic, 0))});
    // Without an extended record the lens is NULL; with one it is text, possibly empty.
    row.append({QStringLiteral("lens"), HasExtended ? QVariant(LensText(Extended)) : QVariant()});

    const uint8_t shutterCode = ByteAt(Basic, 1);
    // Bulb frames store an empty EXIF shutter value instead of a table lookup.
    if (shutterCode == kBulbCode) {
        row.append({QStringLiteral("is_bulb"), true});
        row.append({QStringLiteral("shutter_speed_exif"), QStringLiteral("")});
        row.append({QStringLiteral("shutter_speed_text"), QStringLiteral("Bulb")});
    } else {
        const TOEMCameraValue shutter = ShutterSpeeds.ValueByOEM(shutterCode);
        row.append({QStringLiteral("is_bulb"), false});
        row.append({QStringLiteral("shutter_speed_exif"), shutter.EXIFString});
        row.append({QStringLiteral("shutter_speed_text"), shutter.AsString});
    }

    const uint8_t apertureCode = ByteAt(Basic, 2);
    // Aperture codes 0 and 100 give no f-number: an empty EXIF value and the text "F--".
    if (apertureCode == 0 || apertureCode == 100) {
        row.append({QStringLiteral("aperture_exif"), QStringLiteral("")});
        row.append({QStringLiteral("aperture_text"), QStringLiteral("F--")});
    } else {
        const TOEMCameraValue aperture = Apertures.ValueByOEM(apertureCode);
        row.append({QStringLiteral("aperture_exif"), aperture.EXIFString});
        row.append({QStringLiteral("aperture_text"), Apertures.DisplayValue(aperture)});
    }

    const TOEMCameraValue focal = FocalLengths.ValueByOEM(ByteAt(Basic, 3));
    row.append({QStringLiteral("focal_length_exif"), focal.EXIFString});
    row.append({QStringLiteral("focal_length_text"), FocalLengths.DisplayValue(focal)});

    // These stay null QVariants when the frame has no extended record, and go into the row as
    // null.
    QVariant meteringExif, meteringText, modeExif, modeText, modeLetter, flashComp, compExif, compText, evDiff;
    if (HasExtended) {
        // Extended byte 7 holds metering in bits 0-1 and exposure mode in bits 2-3 (DecodeFlash
        // reads bits 4-6); bytes 4, 5 and 6 are the EV difference, the exposure and the flash
        // compensation.
        const uint8_t modes = ByteAt(Extended, 7);
        const TOEMCameraValue metering = MeteringModes.ValueByOEM(modes & 3);
        const TOEMCameraValue mode = ExposureModes.ValueByOEM((modes >> 2) & 3);
        meteringExif = metering.EXIFString;
        meteringText = metering.AsString;
        modeExif = mode.EXIFString;
        modeText = mode.AsString;
        // The mode letter is the first character of the mode text, upper-cased.
        modeLetter = mode.AsString.left(1).toUpper();
        flashComp = EVs.DisplayValue(EVs.ValueByOEM(ByteAt(Extended, 6)));
        const TOEMCameraValue comp = EVs.ValueByOEM(ByteAt(Extended, 5));
        compExif = comp.EXIFString;
        compText = EVs.DisplayValue(comp);
        evDiff = EVs.DisplayValue(EVs.ValueByOEM(ByteAt(Extended, 4)));
    }
    row.append({QStringLiteral("metering_mode_exif"), meteringExif});
    row.append({QStringLiteral("metering_mode_text"), meteringText});
    row.append({QStringLiteral("exposure_mode_exif"), modeExif});
    row.append({QStringLiteral("exposure_mode_text"), modeText});
    row.append({QStringLiteral("exposure_mode_letter"), modeLetter});

    const TFlashInfo flash = DecodeFlash(HasExtended, Basic, Extended);
    row.append({QStringLiteral("flash_exif"), flash.EXIF});
    // A null sync text (no flash) is stored as an empty string.
    row.append({QStringLiteral("flash_sync_mode_text"), flash.SyncText.isNull() ? QStringLiteral("") : flash.SyncText});
    row.append({QStringLiteral("flash_metering_mode_text"), flash.MeteringText});
    row.append({QStringLiteral("flash_exp_comp"), flashComp});
    row.append({QStringLiteral("exp_comp_exif"), compExif});
    row.append({QStringLiteral("exp_comp_text"), compText});
    row.append({QStringLiteral("ev_diff"), evDiff});
    row.append({QStringLiteral("frame_date"), FrameDate});
    // The body has no clock: the date is the download's.
    row.append({QStringLiteral("date_origin"), QString::fromLatin1(halvex::kDateOriginDownload)});
    // The record is kept as read, so ReparseFrameData can decode it again.
    row.append({QStringLiteral("raw_data"), HasExtended ? Basic + Extended : Basic});
    return row;
}

bool TCamera_F100::ReparseFrameData(int FrameID, const QByteArray &FrameData)
{
    try {
        // FrameID 0 or a record shorter than a basic record is refused before any SQL runs.
        if (FrameID == 0 || FrameData.size() < kBasicRecordSize)
            return false;
        // Anything longer than a basic record must hold a whole extended record; bytes past it are
        // ignored.
        const bool hasExtended = FrameData.size() > kBasicRecordSize;
        if (hasExtended && FrameData.size() < kBasicRecordSize + kExtendedRecordSize)
            return false;
        const QByteArray basic = FrameData.left(kBasicRecordSize);
        const QByteArray extended = hasExtended ? FrameData.mid(kBasicRecordSize, kExtendedRecordSize) : QByteArray();

        // The record holds no date: the frame is dated by this decoding,
        // and says so (date_origin), like a download.
        TSQLParams params;
        // Every column that DecodeFrame yields goes into the update, with its value bound under
        // the upper-cased column name; the ID parameter selects the row.
        QStringList columns;
        for (const auto &column : DecodeFrame(basic, extended, hasExtended, QDateTime::currentDateTime())) {
            columns << column.first;
            params.append({column.first.toUpper(), column.second});
        }
        params.append({QStringLiteral("ID"), FrameID});
        QSqlQuery &query = ExecFilmSQL(BuildFrameUpdateSQL(columns) + QStringLiteral(" WHERE id=:ID "), params);
        // True only when a row changed, so an unknown FrameID gives false.
        const bool written = query.numRowsAffected() > 0;
        query.finish();
        return written;
    } catch (const EFilmDBError &) {
        throw; // the library failed, not the record: the user must hear it
    } catch (...) {
        // Any other exception only makes this record fail.
        return false;
    }
}

// ---------------------------------------------------------------------------
// Frame grid and image details

void TCamera_F100::ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns)
{
    // The list is rebuilt: the three exposure columns come first, then whatever the base class
    // adds.
    Columns.clear();
    Columns.append({QStringLiteral("FL"), QStringLiteral("focal_length_text"), 60, TColumnFormat::Plain, true});
    Columns.append({QStringLiteral("Shutter"), QStringLiteral("shutter_speed_text"), 60, TColumnFormat::Plain, true});
    Columns.append({QStringLiteral("F-Num"), QStringLiteral("aperture_text"), 60, TColumnFormat::Plain, true});
    TCameraBase::ProcessFrameGridColumns(Columns);
}

void TCamera_F100::FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo, QStringList &DestValues)
{
    DestValues.clear();
    if (FrameInfo.isEmpty())
        return;
    // Empty values are skipped, so they never appear as blank details.
    const auto set = [&DestValues](const QString &Name, const QString &Value) {
        if (!Value.isEmpty())
            SetDetail(DestValues, Name, Value);
    };
    // The shared shooting details come first, then the lens as detail "9".
    for (const auto &[name, value] : halvex::nikon::ShootingDetails(FrameInfo, FilmInfo))
        set(name, value);
    set(QStringLiteral("9"), FieldText(FrameInfo, QStringLiteral("lens")));
}

// ---------------------------------------------------------------------------
// Custom settings

bool TCamera_F100::ResetCSMBlock()
{
    // Zeroed even without a settings query, so a missing query leaves every custom bit 0.
    FCSMBlock = 0;
    if (!FCSMQuery)
        return true;
    QSqlQuery &query = ExecCSMSQL(
        QString::fromLatin1(csm_sql::kDefaultValues),
        {{QStringLiteral("CTAG"), GetCameraTypeTag()}});
    // Each default row of this camera type is written into the local blocks; film data settings
    // are skipped, so FFilmDataSettingBlock and its change flag stay as they were.
    while (query.next()) {
        TCSMFunction function = TCSMFunction::Init(query.record());
        function.SetAsInteger(query.value(QStringLiteral("value_data_int")).toInt());
        if (!IsFilmDataSetting(function))
            WriteCSMFunction(function);
    }
    query.finish();
    return true;
}

bool TCamera_F100::IsFilmDataSetting(const TCSMFunction &CSMFunction)
{
    // Bit 7 of FFnDataInt, the same bit DecodeAddress reads as FilmData.
    return (CSMFunction.FFnDataInt & 0x80) != 0;
}

bool TCamera_F100::ReadCSMFunction(TCSMFunction &CSMFunction)
{
    const TCSMAddress address = DecodeAddress(CSMFunction.FFnDataInt);
    uint32_t value = 0;
    if (address.FilmData) {
        // The film data setting is one byte, so shifts of 8 or more are refused.
        if (address.Shift >= 8)
            return false;
        value = (FFilmDataSettingBlock & address.Mask) >> address.Shift;
    } else {
        // With mask 0x18 and shift 3, a block holding 0x08 reads as 1.
        value = (FCSMBlock & address.Mask) >> address.Shift;
    }
    CSMFunction.SetAsInteger(int32_t(value));
    return true;
}

bool TCamera_F100::WriteCSMFunction(TCSMFunction &CSMFunction)
{
    const TCSMAddress address = DecodeAddress(CSMFunction.FFnDataInt);
    // The value is shifted into place and cut to the mask: 5 into mask 0x18 stores 0x08, which
    // reads back as 1.
    const uint32_t bits = address.Mask & (uint32_t(CSMFunction.FAsInteger) << address.Shift);
    if (address.FilmData) {
        if (address.Shift >= 8)
            return false;
        FFilmDataSettingBlock = uint8_t(bits | (FFilmDataSettingBlock & ~address.Mask));
        // Only film data writes mark a pending change; SaveCSMToCamera sends that byte only while
        // the flag is set.
        FFilmDataSettingChanged = true;
    } else {
        FCSMBlock = bits | (FCSMBlock & ~address.Mask);
    }
    return true;
}

bool TCamera_F100::GetCSMBlock(TBinData &CSM)
{
    CSM = TBinData();
    CSM.WriteU32(FCSMBlock);
    CSM.SetPosition(0);
    return true;
}

bool TCamera_F100::SetCSMBlock(const TBinData &CSM)
{
    // Only exactly four bytes are accepted; byte 0 is the least significant.
    if (CSM.Length() != 4)
        return false;
    FCSMBlock = uint32_t(CSM.GetByte(0)) | (uint32_t(CSM.GetByte(1)) << 8) | (uint32_t(CSM.GetByte(2)) << 16)
                | (uint32_t(CSM.GetByte(3)) << 24);
    return true;
}

bool TCamera_F100::LoadCSMFromCamera()
{
    QByteArray payload;
    if (!ExchangeCommand("CQ", payload))
        return false;
    // The first payload byte is the acceptance byte, so the "CQ" payload must be five bytes for
    // SetCSMBlock to take the rest.
    if (!SetCSMBlock(TBinData::Init(payload.mid(1))))
        return false;
    uint8_t setting = 0;
    if (!ReadFilmDataSetting(setting))
        return false;
    // The film data byte read from the camera replaces the local one, and no change is pending.
    FFilmDataSettingBlock = setting;
    FFilmDataSettingChanged = false;
    return true;
}

bool TCamera_F100::SaveCSMToCamera()
{
    TBinData block;
    if (!GetCSMBlock(block) || block.Length() != 4)
        return false;
    QByteArray payload;
    // The custom block goes first with "DP"; the film data setting follows only when it has
    // changed and the camera can take it.
    if (!ExchangeCommand("DP", payload, block.toByteArray()))
        return false;
    // When the camera holds film data or does not answer the check, the film data change is
    // skipped, its flag stays set and the save still returns true.
    if (FFilmDataSettingChanged && VerifyCanWriteFilmDataSetting() == TFilmDataWriteCheckResult::CanWrite) {
        if (!WriteFilmDataSetting()) {
            FLastErrorMessage = kFilmDataNotWritten;
            return false;
        }
    }
    return true;
}
