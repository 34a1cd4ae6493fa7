#include "cameras/drivers/f5/camera_f5.h"

#include "cameras/drivers/nikon/nikon_image_details.h"

#include "cameras/drivers/f5/f5_protocol.h"
#include "cameras/film_writer.h"
#include "common/capture_time.h"
#include "common/sql_text.h"

using halvex::nikon::FieldText;

namespace {

constexpr int kIdleTimeoutMsec = 50;
constexpr int kDeleteConnectTimeoutMsec = 150;
constexpr int kShortAnswer = 3;
// The longest pause inside an answer of known length before the camera
// counts as gone.
constexpr int kStallMsec = 500;

uint8_t ByteAt(const QByteArray &Bytes, int Index)
{
    return uint8_t(Bytes.at(Index));
}

// Reads Count bytes from Data at Pos; false (Pos unchanged) when fewer remain.
bool Take(const QByteArray &Data, int &Pos, int Count, QByteArray &Out)
{
    if (Data.size() - Pos < Count)
        return false;
    Out = Data.mid(Pos, Count);
    Pos += Count;
    return true;
}

// A record of any level spread into the level-4 layout, absent fields 0.
QByteArray Unpack(const QByteArray &Record, int Level)
{
    QByteArray full(f5::kFullRecordSize, '\0');
    if (Level == 5) {
        full.replace(0, f5::kLevel5ModesAt, Record.left(f5::kLevel5ModesAt));
        full.replace(f5::kMeteringAt, 5, Record.mid(f5::kLevel5ModesAt, 5));
    } else {
        full.replace(0, Record.size(), Record);
    }
    return full;
}

// Year bytes 0-90 are 2000-2090, 91-99 are 1991-1999; anything else, or a
// day or time that does not exist, is no date.
QDateTime RecordDate(const QByteArray &Record)
{
    const int yy = ByteAt(Record, f5::kDateAt);
    if (yy > 99)
        return {};
    const QDate day(yy <= 90 ? 2000 + yy : 1900 + yy, ByteAt(Record, f5::kDateAt + 1), ByteAt(Record, f5::kDateAt + 2));
    const QTime time(ByteAt(Record, f5::kDateAt + 3), ByteAt(Record, f5::kDateAt + 4), ByteAt(Record, f5::kDateAt + 5));
    if (!day.isValid() || !time.isValid())
        return {};
    return halvex::wallClockDateTime(day, time);
}

// The comment: single-byte Latin-1 characters up to the first zero, the
// field's last byte taken as the terminator, trimmed of blanks and control
// characters; NULL when nothing is left.
QVariant RecordComment(const QByteArray &Record)
{
    QByteArray bytes = Record.mid(f5::kCommentAt, f5::kCommentSize - 1);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    qsizetype first = 0, last = bytes.size();
    while (first < last && uint8_t(bytes.at(first)) <= 0x20)
        ++first;
    while (last > first && uint8_t(bytes.at(last - 1)) <= 0x20)
        --last;
    if (first == last)
        return QVariant(QMetaType::fromType<QString>());
    return QString::fromLatin1(bytes.mid(first, last - first));
}

QVariant Null()
{
    return QVariant(QMetaType::fromType<QString>());
}

// A column's text; empty for NULL (whose value may still convert to "0").
} // namespace

TCamera_F5::TCamera_F5(TSerialPortBase *APort)
    : TCameraBase(APort)
    , FCSMBlock(f5::DefaultCSMBlock())
{
}

TCamera_F5::~TCamera_F5() = default;

// ---------------------------------------------------------------------------
// Conversation

QByteArray TCamera_F5::BuildCommand(uint8_t Address, uint8_t Command, const QByteArray &Payload)
{
    return f5::Frame(Address, Command, Payload);
}

bool TCamera_F5::ExchangeCommand(const QByteArray &Frame, int ExpectedLength, QByteArray &Data, QByteArray *Cut)
{
    Data.clear();
    if (Cut)
        Cut->clear();
    TSerialPortBase &port = CheckedPort();
    int timeout = kIdleTimeoutMsec;
    if (TempTimeout >= 1) {
        timeout = TempTimeout;
        TempTimeout = 0;
    }
    if (!port.Configure({f5::kBaud, TSerialPortParity::Even}))
        return false;
    if (!port.SendCommand(TBinData::Init(Frame)))
        return false;
    // The first two bytes give the answer's whole length: the rest is read
    // by it, so a pause inside the answer is waited through (up to a stall
    // no working camera shows), and no answer ends on a silence.
    QByteArray answer = port.ReadResponse(timeout, 2).toByteArray();
    if (answer.size() == 1) // the answer has begun: a pause inside its length too
        answer += port.ReadResponse(qMax(timeout, kStallMsec), 1).toByteArray();
    if (answer.size() < 2)
        return false;
    const int length = (ByteAt(answer, 0) << 8) | ByteAt(answer, 1);
    // A command with a known answer length takes no other.
    if (ExpectedLength > 0 && length != ExpectedLength)
        return false;
    while (answer.size() < length) {
        const QByteArray more = port.ReadResponse(qMax(timeout, kStallMsec), length - int(answer.size())).toByteArray();
        if (more.isEmpty())
            break;
        answer += more;
    }
    // A read until idle may be answered with no data at all; every other
    // answer carries at least one byte.
    if (Cut && answer.size() < length)
        *Cut = answer.mid(2);
    if (answer.size() < (ExpectedLength == 0 ? 2 : 3) || length != answer.size())
        return false;
    Data = answer.mid(2);
    return true;
}

bool TCamera_F5::ExchangeCommand(const QByteArray &Frame, int ExpectedLength)
{
    QByteArray data;
    return ExchangeCommand(Frame, ExpectedLength, data);
}

bool TCamera_F5::Probe()
{
    return ExchangeCommand(BuildCommand(f5::kBroadcast, f5::kProbe), kShortAnswer);
}

bool TCamera_F5::ConnectCamera()
{
    QByteArray data;
    if (!ExchangeCommand(BuildCommand(f5::kBroadcast, f5::kConnect), kShortAnswer, data))
        return false;
    FCameraID = ByteAt(data, 0);
    // A camera without an ID is given 1, which it keeps.
    if (FCameraID == 0 && SetCameraID(1))
        FCameraID = 1;
    return true;
}

bool TCamera_F5::EndConversation()
{
    return ExchangeCommand(BuildCommand(FCameraID, f5::kEndConversation), kShortAnswer);
}

bool TCamera_F5::SetCameraID(uint8_t ID)
{
    return ExchangeCommand(BuildCommand(f5::kBroadcast, f5::kSetCameraID, QByteArray(1, char(ID == 0 ? 1 : ID))),
                           kShortAnswer);
}

bool TCamera_F5::DeleteFilmData()
{
    TempTimeout = kDeleteConnectTimeoutMsec;
    bool erased = false;
    try {
        erased = ConnectCamera() && ExchangeCommand(BuildCommand(FCameraID, f5::kEraseFilmData), kShortAnswer);
    } catch (...) {
        TempTimeout = 0;
        throw;
    }
    TempTimeout = 0;
    const bool closed = EndConversation();
    return erased && closed;
}

// ---------------------------------------------------------------------------
// Download

bool TCamera_F5::DownloadFilmData(int &RollsDownloaded, int &RollsAccepted)
{
    RollsDownloaded = 0;
    RollsAccepted = 0;
    FLastFilmDataDownloadInterrupted = false;
    int downloaded = 0;
    TFilmWriter writer(*this);
    bool read = false;
    try {
        QByteArray data, cut;
        if (!ConnectCamera())
            FLastErrorMessage = QStringLiteral("The camera does not answer.");
        else if (!ExchangeCommand(BuildCommand(FCameraID, f5::kReadFilmData), 0, data, &cut))
            FLastErrorMessage = QStringLiteral("The film data could not be read.");
        else
            read = true;
        if (read) {
            StoreFilms(data, writer, downloaded);
        } else if (!cut.isEmpty()) {
            // The memory comes as one answer: when it ends early (a pulled
            // cable), the films it holds whole are kept, the cut one is not.
            FLastFilmDataDownloadInterrupted = true;
            StoreFilms(cut, writer, downloaded);
        }
    } catch (...) {
        RollsDownloaded = downloaded;
        RollsAccepted = writer.FilmsStored();
        try {
            EndConversation();
        } catch (...) {
            // Unwinding already; the first error is the one that matters.
        }
        throw;
    }
    RollsDownloaded = downloaded;
    RollsAccepted = writer.FilmsStored();
    const bool closed = EndConversation();
    if (read && !closed)
        FLastErrorMessage = QStringLiteral("The camera did not end the conversation.");
    return read && closed;
}

void TCamera_F5::StoreFilms(const QByteArray &Data, TFilmWriter &Writer, int &Downloaded)
{
    const QByteArray endOfFilm(reinterpret_cast<const char *>(f5::kEndOfFilm), 2);
    int pos = 0;
    while (pos < Data.size()) {
        QByteArray header;
        // Fewer bytes than a header are no film: an emptied memory answers
        // with one byte, and a few bytes may follow the last film.
        if (!Take(Data, pos, f5::kFilmHeaderSize, header))
            return;
        const int filmNumber = (ByteAt(header, 0) << 8) | ByteAt(header, 1);
        const int level = ByteAt(header, 3);
        // Checked before the duplicate question: a film that cannot be read
        // is not worth asking about.
        if (level > f5::kMaxLevel) {
            FLastFilmDataDownloadInterrupted = true;
            FLastErrorMessage = QStringLiteral("Film %1 has an unknown recording level; it and the films after it "
                                               "were not stored.")
                                    .arg(filmNumber);
            return;
        }

        const QString filmNumberText = QString::number(filmNumber);
        const bool store = Writer.ShouldStore(QString::number(FCameraID), filmNumberText);
        if (store) {
            Writer.BeginFilm({{QStringLiteral("camera_number"), QString::number(FCameraID)},
                              {QStringLiteral("film_number"), filmNumberText},
                              {QStringLiteral("film_number_int"), filmNumber},
                              {QStringLiteral("iso"), ISOs.ValueByOEM(ByteAt(header, 2)).AsInteger},
                              {QStringLiteral("download_date"), QDateTime::currentDateTime()},
                              {QStringLiteral("raw_data"), header}});
        }

        bool ended = false;
        QDateTime firstDate, lastDate;
        for (;;) {
            if (Data.size() - pos < 2)
                break;
            if (Data.mid(pos, 2) == endOfFilm) {
                pos += 2;
                ended = true;
                break;
            }
            QByteArray record;
            if (!Take(Data, pos, f5::kRecordSizes[level], record))
                break;
            if (store) {
                const QDateTime date = SaveFrame(Writer, Unpack(record, level), level);
                if (!firstDate.isValid())
                    firstDate = date;
                lastDate = date;
            }
        }

        if (!ended) {
            // The data ends inside this film: nothing of it is kept, and
            // what is left is no film header.
            Writer.AbandonFilm();
            FLastFilmDataDownloadInterrupted = true;
            FLastErrorMessage = QStringLiteral("The camera's data ended inside film %1; that film was not stored.")
                                    .arg(filmNumberText);
            return;
        }
        if (store) {
            const bool dated = firstDate.isValid() && lastDate.isValid();
            Writer.CommitFilm({{QStringLiteral("shoot_start_date"), dated ? firstDate : QDateTime()},
                               {QStringLiteral("shoot_end_date"), dated ? lastDate : QDateTime()}});
        }
        ++Downloaded;
        if (OnFilmDataDownloadProgress)
            OnFilmDataDownloadProgress(Downloaded, 0); // the count is known only at the end
    }
}

TCamera_F5::TFlashInfo TCamera_F5::DecodeFlash(const QByteArray &Record)
{
    if (ByteAt(Record, f5::kFlashAt) == 0)
        return {QStringLiteral("0"), QStringLiteral(""), QStringLiteral("")};
    return {QStringLiteral("1"), QStringLiteral("Rear"), QStringLiteral("")};
}

QDateTime TCamera_F5::SaveFrame(TFilmWriter &Writer, const QByteArray &Record, int Level)
{
    TSQLParams row;
    row.append({QStringLiteral("frame_number"), int(ByteAt(Record, f5::kFrameNumberAt))});

    const uint8_t shutterCode = ByteAt(Record, f5::kShutterAt);
    if (shutterCode == f5::kBulbCode) {
        row.append({QStringLiteral("is_bulb"), true});
        row.append({QStringLiteral("shutter_speed_exif"), QStringLiteral("")});
        row.append({QStringLiteral("shutter_speed_text"), QStringLiteral("Bulb")});
    } else {
        const TOEMCameraValue shutter = ShutterSpeeds.ValueByOEM(shutterCode);
        row.append({QStringLiteral("is_bulb"), false});
        row.append({QStringLiteral("shutter_speed_exif"), shutter.EXIFString});
        row.append({QStringLiteral("shutter_speed_text"), shutter.AsString});
    }

    const uint8_t apertureCode = ByteAt(Record, f5::kApertureAt);
    if (apertureCode == 0 || apertureCode == f5::kNoApertureCode) {
        row.append({QStringLiteral("aperture_exif"), QStringLiteral("")});
        row.append({QStringLiteral("aperture_text"), QStringLiteral("F--")});
    } else {
        const TOEMCameraValue aperture = Apertures.ValueByOEM(apertureCode);
        row.append({QStringLiteral("aperture_exif"), aperture.EXIFString});
        row.append({QStringLiteral("aperture_text"), Apertures.DisplayValue(aperture)});
    }

    const TOEMCameraValue focal = FocalLengths.ValueByOEM(ByteAt(Record, f5::kFocalLengthAt));
    row.append({QStringLiteral("focal_length_exif"), focal.EXIFString});
    row.append({QStringLiteral("focal_length_text"), FocalLengths.DisplayValue(focal)});

    QVariant meteringExif = Null(), meteringText = Null(), modeExif = Null(), modeText = Null(),
             modeLetter = Null(), flashExif = Null(), flashSync = Null(), flashMetering = Null(),
             compExif = Null(), compText = Null(), evDiff = Null();
    if (Level == 4 || Level == 5) {
        const TOEMCameraValue metering = MeteringModes.ValueByOEM(ByteAt(Record, f5::kMeteringAt));
        const TOEMCameraValue mode = ExposureModes.ValueByOEM(ByteAt(Record, f5::kExposureModeAt));
        meteringExif = metering.EXIFString;
        meteringText = metering.AsString;
        modeExif = mode.EXIFString;
        modeText = mode.AsString;
        modeLetter = mode.AsString.left(1).toUpper();
        const TFlashInfo flash = DecodeFlash(Record);
        flashExif = flash.EXIF;
        flashSync = flash.SyncText;
        flashMetering = flash.MeteringText;
        const TOEMCameraValue comp = EVs.ValueByOEM(ByteAt(Record, f5::kExpCompAt));
        compExif = comp.EXIFString;
        compText = EVs.DisplayValue(comp);
        const uint8_t diffCode = ByteAt(Record, f5::kEVDiffAt);
        evDiff = EVs.DisplayValue(EVs.ValueByOEM(diffCode == f5::kNoEVDiffCode ? 0 : diffCode));
    }
    row.append({QStringLiteral("metering_mode_exif"), meteringExif});
    row.append({QStringLiteral("metering_mode_text"), meteringText});
    row.append({QStringLiteral("exposure_mode_exif"), modeExif});
    row.append({QStringLiteral("exposure_mode_text"), modeText});
    row.append({QStringLiteral("exposure_mode_letter"), modeLetter});
    row.append({QStringLiteral("flash_exif"), flashExif});
    row.append({QStringLiteral("flash_sync_mode_text"), flashSync});
    row.append({QStringLiteral("flash_metering_mode_text"), flashMetering});
    row.append({QStringLiteral("exp_comp_exif"), compExif});
    row.append({QStringLiteral("exp_comp_text"), compText});
    row.append({QStringLiteral("ev_diff"), evDiff});

    const bool hasComment = Level == 3 || Level == 4;
    row.append({QStringLiteral("comment"), hasComment ? RecordComment(Record) : Null()});

    // Levels without a clock are dated by the download; a broken date is
    // stored as missing rather than failing the whole download.
    const bool hasDate = Level >= 2 && Level <= 4;
    const QDateTime date = hasDate ? RecordDate(Record) : QDateTime::currentDateTime();
    row.append({QStringLiteral("frame_date"), date});
    if (!hasDate)
        row.append({QStringLiteral("date_origin"), QString::fromLatin1(halvex::kDateOriginDownload)});
    row.append({QStringLiteral("raw_data"), Record});
    Writer.AddFrame(row);
    return date;
}

// ---------------------------------------------------------------------------
// Frame grid and image details

void TCamera_F5::ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns)
{
    Columns.clear();
    Columns.append({QStringLiteral("Date/Time"), QStringLiteral("frame_date"), 140, TColumnFormat::OrNA, true});
    Columns.append({QStringLiteral("Shutter"), QStringLiteral("shutter_speed_text"), 60, TColumnFormat::Plain, true});
    Columns.append({QStringLiteral("F-Num"), QStringLiteral("aperture_text"), 60, TColumnFormat::Plain, true});
    TCameraBase::ProcessFrameGridColumns(Columns);
}

void TCamera_F5::FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo, QStringList &DestValues)
{
    DestValues.clear();
    if (FrameInfo.isEmpty())
        return;
    const auto set = [&DestValues](const QString &Name, const QString &Value) {
        if (!Value.isEmpty())
            SetDetail(DestValues, Name, Value);
    };
    for (const auto &[name, value] : halvex::nikon::ShootingDetails(FrameInfo, FilmInfo))
        set(name, value);
    set(QStringLiteral("9"), FieldText(FrameInfo, QStringLiteral("comment")));
}
