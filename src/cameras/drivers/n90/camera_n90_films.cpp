// Turning the N90 family's memory image into films and frames, and showing
// the stored frames.

#include "cameras/drivers/n90/camera_n90_base.h"

#include "cameras/drivers/n90/n90_protocol.h"
#include "cameras/film_writer.h"
#include "common/capture_time.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// A film is judged corrupt when a record carries 0xFF where the mode or
// compensation byte goes and one shutter code makes up more than this share
// of the film's records so far (a memory overwritten with a pattern).
constexpr int kCorruptSharePercent = 33;

// Codes 0 to 2 name a sync mode. The caller handles code 3, and any other value gives an empty
// string.
QString flashSyncText(int Sync)
{
    switch (Sync) {
    case 0:
        return QStringLiteral("Front curtain sync");
    case 1:
        return QStringLiteral("Slow");
    case 2:
        return QStringLiteral("Rear curtain sync");
    default:
        return QString();
    }
}

} // namespace

bool TCamera_N90_Base::ParseFilmData(uint8_t Level, const TBinData &Image, int &RollsAccepted,
                                     int &RollsDownloaded, bool IsN90s)
{
    const uint8_t level = Level & n90::kLevelMask;
    // Every frame record in the image has the one length that the masked level gives.
    const int recordLength = n90::FrameRecordLength(level);
    const QByteArray bytes = Image.toByteArray();
    const int size = int(bytes.size());
    auto byteAt = [&bytes](int i) { return uint8_t(bytes.at(i)); };

    TFilmWriter writer(*this);
    // Holds the film numbers committed in this parse. Only stored films enter it, and meeting one
    // of them again ends the parse, because the ring has come round to it.
    QSet<int> storedNumbers;
    int countedInThisParse = 0;
    int pos = 0;
    while (pos < size) {
        // A header needs two bytes. This is the one case in which the parse returns false.
        if (size - pos < 2)
            return false; // a film header cut in half
        // The header is the film number as two BCD bytes, low pair first. Example: 0x42 then 0x01
        // gives 1 × 100 + 42 = 142.
        const int filmNumber = BCDToByte(byteAt(pos + 1)) * 100 + BCDToByte(byteAt(pos));
        const QByteArray header = bytes.mid(pos, 2);
        pos += 2;
        if (storedNumbers.contains(filmNumber))
            return true; // the ring came round to a film read already

        const QString numberText = QString::number(filmNumber);
        // When the writer declines a film, its records are still walked so the next film's header
        // is found, but nothing is written.
        const bool storing = writer.ShouldStore(QString(), numberText);
        if (storing) {
            const QDateTime now = QDateTime::currentDateTime();
            // The start, end and download dates are all set to the download time. raw_data keeps
            // the two header bytes.
            writer.BeginFilm({{QStringLiteral("film_number"), numberText},
                              {QStringLiteral("film_number_int"), filmNumber},
                              {QStringLiteral("shoot_start_date"), now},
                              {QStringLiteral("shoot_end_date"), now},
                              {QStringLiteral("download_date"), now},
                              {QStringLiteral("raw_data"), header}});
        }

        // Frame records up to the end record (0xFF, ISO code).
        const bool checkCorruption = countedInThisParse == 0;
        QHash<uint8_t, int> shutterCounts;
        int recordsSeen = 0;
        bool corrupt = false;
        bool ended = false;
        uint8_t isoCode = 0;
        while (true) {
            // With fewer than two bytes left the film has no end record. Setting pos to size ends
            // both loops, and the film is abandoned below.
            if (size - pos < 2) {
                pos = size;
                break;
            }
            // The end record is checked before the record length because it is only two bytes,
            // shorter than a frame record.
            if (byteAt(pos) == n90::kEndOfFilm) {
                isoCode = byteAt(pos + 1);
                pos += 2;
                ended = true;
                break;
            }
            // A partial frame record at the end of the image also leaves the film unended.
            if (size - pos < recordLength) {
                pos = size;
                break;
            }
            const QByteArray record = bytes.mid(pos, recordLength);
            pos += recordLength;
            // Once a film is judged corrupt, its remaining records are skipped without being
            // stored.
            if (corrupt)
                continue; // read on to the end record so the next film is found
            if (checkCorruption) {
                const uint8_t shutter = uint8_t(record.at(0));
                ++recordsSeen;
                const int count = ++shutterCounts[shutter];
                // A record is suspect when the byte at index 2 (level N) or index 4 (full level)
                // is 0xFF.
                const bool suspect = (level == n90::kLevelN && uint8_t(record.at(2)) == 0xFF)
                                     || (level == n90::kLevelFull && uint8_t(record.at(4)) == 0xFF);
                if (suspect) {
                    int mostFrequent = count;
                    // The share uses the most frequent shutter code among all records counted so
                    // far, not only the current record's code.
                    for (int c : std::as_const(shutterCounts))
                        mostFrequent = std::max(mostFrequent, c);
                    // The share uses integer division. Example: 4 matching records out of 9 give
                    // 44 > 33, so the film is corrupt. 3 out of 9 give 33, which does not pass,
                    // and the record is stored.
                    if (mostFrequent * 100 / recordsSeen > kCorruptSharePercent) {
                        corrupt = true;
                        continue;
                    }
                }
            }
            if (storing)
                InsertFrame(writer, record, level);
        }

        // The N90s leaves one record's worth of bytes after each film. A film
        // whose end record came but whose padding is cut short is still
        // whole: it is stored, then the parse ends.
        bool paddingCut = false;
        // On the N90s the padding after a film is skipped when at least a full record's length
        // remains.
        if (IsN90s && pos < size) {
            if (size - pos < recordLength)
                paddingCut = true;
            else
                pos += recordLength;
        }

        // An unended or corrupt film is dropped and counts in neither total.
        if (!ended || corrupt) {
            if (storing)
                writer.AbandonFilm();
        } else {
            if (storing) {
                const int iso = ISOs->ValueByOEM(isoCode).AsInteger;
                // The ISO comes from the end record's code. A value that is not positive is stored
                // as null.
                writer.CommitFilm({{QStringLiteral("iso"), iso > 0 ? QVariant(iso) : QVariant()}});
                // RollsAccepted counts stored films, while RollsDownloaded below counts every
                // whole film, stored or not.
                ++RollsAccepted;
                storedNumbers.insert(filmNumber);
            }
            ++RollsDownloaded;
            ++countedInThisParse;
            if (OnFilmDataDownloadProgress)
                OnFilmDataDownloadProgress(RollsDownloaded, 0); // the count is known only at the end
        }
        // The film has been handled above. The cut-short padding leaves nothing further to read,
        // so the parse ends with success.
        if (paddingCut)
            return true;
    }
    return true;
}

// Builds one frame row. Bytes 0 and 1 (shutter and aperture) are read from every record. A record
// of at least 4 bytes adds modes and focal length, and one of at least 6 bytes adds both
// compensations. Parts the record lacks become null columns.
void TCamera_N90_Base::InsertFrame(TFilmWriter &Writer, const QByteArray &Record, uint8_t Level)
{
    const uint8_t shutter = uint8_t(Record.at(0));
    const uint8_t aperture = uint8_t(Record.at(1));
    TSQLParams columns;

    // The Bulb code has no Exif shutter speed, so that column is set to an empty string.
    if (shutter == n90::kBulb) {
        columns << qMakePair(QStringLiteral("is_bulb"), QVariant(true))
                << qMakePair(QStringLiteral("shutter_speed_exif"), QVariant(QStringLiteral("")))
                << qMakePair(QStringLiteral("shutter_speed_text"), QVariant(QStringLiteral("Bulb")));
    } else {
        const TOEMCameraValue speed = ShutterSpeeds->ValueByOEM(shutter);
        columns << qMakePair(QStringLiteral("is_bulb"), QVariant(false))
                << qMakePair(QStringLiteral("shutter_speed_exif"), QVariant(speed.EXIFString))
                << qMakePair(QStringLiteral("shutter_speed_text"), QVariant(speed.AsString));
    }

    // Codes 0 and kNoAperture both mean no known aperture. They give an empty Exif value and
    // "F--".
    if (aperture != 0 && aperture != n90::kNoAperture) {
        const TOEMCameraValue f = Apertures->ValueByOEM(aperture);
        columns << qMakePair(QStringLiteral("aperture_exif"), QVariant(f.EXIFString))
                << qMakePair(QStringLiteral("aperture_text"), QVariant(Apertures->DisplayValue(f)));
    } else {
        columns << qMakePair(QStringLiteral("aperture_exif"), QVariant(QStringLiteral("")))
                << qMakePair(QStringLiteral("aperture_text"), QVariant(QStringLiteral("F--")));
    }

    const QVariant null;
    if (Record.size() >= 4) {
        // The modes byte uses bits 0–3 for exposure mode, bits 4–5 for metering and bits 6–7 for
        // flash.
        const uint8_t modes = uint8_t(Record.at(2));
        const TOEMCameraValue focal = FocalLengths->ValueByOEM(uint8_t(Record.at(3)));
        const TOEMCameraValue metering = MeteringModes->ValueByOEM((modes >> 4) & 0x03);
        const uint32_t modeCode = modes & 0x0F;
        const TOEMCameraValue mode = ExposureModes->ValueByOEM(modeCode);
        const int flash = (modes >> 6) & 0x03;
        columns << qMakePair(QStringLiteral("focal_length_exif"), QVariant(focal.EXIFString))
                << qMakePair(QStringLiteral("focal_length_text"), QVariant(FocalLengths->DisplayValue(focal)))
                << qMakePair(QStringLiteral("metering_mode_exif"), QVariant(metering.EXIFString))
                << qMakePair(QStringLiteral("metering_mode_text"), QVariant(metering.AsString))
                << qMakePair(QStringLiteral("exposure_mode_exif"), QVariant(mode.EXIFString))
                << qMakePair(QStringLiteral("exposure_mode_text"), QVariant(mode.AsString))
                << qMakePair(QStringLiteral("exposure_mode_letter"),
                             QVariant(ExposureModes->GetShortExposureModeName(modeCode)));
        // Flash code 3 sets flash_exif to "0" with empty flash texts. Codes 0 to 2 set it to "1",
        // with the sync text and "TTL".
        if (flash == 3) {
            columns << qMakePair(QStringLiteral("flash_exif"), QVariant(QStringLiteral("0")))
                    << qMakePair(QStringLiteral("flash_sync_mode_text"), QVariant(QStringLiteral("")))
                    << qMakePair(QStringLiteral("flash_metering_mode_text"), QVariant(QStringLiteral("")));
        } else {
            columns << qMakePair(QStringLiteral("flash_exif"), QVariant(QStringLiteral("1")))
                    << qMakePair(QStringLiteral("flash_sync_mode_text"), QVariant(flashSyncText(flash)))
                    << qMakePair(QStringLiteral("flash_metering_mode_text"), QVariant(QStringLiteral("TTL")));
        }
    } else {
        // The same columns are written as nulls, so every frame row carries the same set of
        // columns.
        for (const char *name : {"focal_length_exif", "focal_length_text", "metering_mode_exif", "metering_mode_text",
                                 "exposure_mode_exif", "exposure_mode_text", "exposure_mode_letter", "flash_exif",
                                 "flash_sync_mode_text", "flash_metering_mode_text"})
            columns << qMakePair(QString::fromLatin1(name), null);
    }

    if (Record.size() >= 6) {
        // Byte 4 is exposure compensation and byte 5 is flash compensation. Both are looked up in
        // the same EV list.
        const TOEMCameraValue ev = EVs->ValueByOEM(uint8_t(Record.at(4)));
        const TOEMCameraValue flashEv = EVs->ValueByOEM(uint8_t(Record.at(5)));
        columns << qMakePair(QStringLiteral("exp_comp_exif"), QVariant(ev.EXIFString))
                << qMakePair(QStringLiteral("exp_comp_text"), QVariant(EVs->DisplayValue(ev)))
                << qMakePair(QStringLiteral("flash_exp_comp"), QVariant(EVs->DisplayValue(flashEv)));
    } else {
        columns << qMakePair(QStringLiteral("exp_comp_exif"), null)
                << qMakePair(QStringLiteral("exp_comp_text"), null)
                << qMakePair(QStringLiteral("flash_exp_comp"), null);
    }

    // The bodies have no clock.
    columns << qMakePair(QStringLiteral("frame_date"), QVariant(QDateTime::currentDateTime()))
            << qMakePair(QStringLiteral("date_origin"), QVariant(QString::fromLatin1(halvex::kDateOriginDownload)))
            << qMakePair(QStringLiteral("raw_data"), QVariant(Record));
    Writer.AddFrame(columns);
}

void TCamera_N90_Base::ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns)
{
    // The list starts empty with these three columns, and the base class then works on the list
    // that results.
    Columns.clear();
    Columns.append({QStringLiteral("Date"), QStringLiteral("frame_date"), 140, TColumnFormat::OrNA, true});
    Columns.append({QStringLiteral("Shutter"), QStringLiteral("shutter_speed_text"), 60, TColumnFormat::Plain, true});
    Columns.append({QStringLiteral("F-Num"), QStringLiteral("aperture_text"), 60, TColumnFormat::Plain, true});
    TCameraBase::ProcessFrameGridColumns(Columns);
}

void TCamera_N90_Base::FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo,
                                        QStringList &DestValues)
{
    DestValues.clear();
    // A frame with no record leaves the detail list empty.
    if (FrameInfo.isEmpty())
        return;
    auto text = [&FrameInfo](const char *field) { return FrameInfo.value(QString::fromLatin1(field)).toString(); };
    auto isNull = [&FrameInfo](const char *field) { return FrameInfo.value(QString::fromLatin1(field)).isNull(); };

    if (!isNull("exposure_mode_letter"))
        SetDetail(DestValues, QStringLiteral("exp_mode_letter"), text("exposure_mode_letter"));
    if (!isNull("flash_exif")) {
        // A non-zero flash_exif shows the flash as fired, and only then is flash compensation
        // shown.
        if (FrameInfo.value(QStringLiteral("flash_exif")).toInt() != 0) {
            SetDetail(DestValues, QStringLiteral("flash"), QStringLiteral("1"));
            SetDetail(DestValues, QStringLiteral("flash_exp_comp"), text("flash_exp_comp"));
        } else {
            SetDetail(DestValues, QStringLiteral("flash"), QStringLiteral("0"));
            RemoveDetail(DestValues, QStringLiteral("flash_exp_comp"));
        }
        SetDetail(DestValues, QStringLiteral("flash_mode"), text("flash_sync_mode_text"));
    }
    SetDetail(DestValues, QStringLiteral("1"), text("shutter_speed_text"));
    SetDetail(DestValues, QStringLiteral("2"), text("aperture_text"));
    if (!isNull("metering_mode_text"))
        SetDetail(DestValues, QStringLiteral("3"), text("metering_mode_text"));
    if (!isNull("focal_length_text"))
        SetDetail(DestValues, QStringLiteral("4"), text("focal_length_text"));
    // Compensation text equal to "M", in any letter case, is left out.
    if (!isNull("exp_comp_text") && text("exp_comp_text").compare(QLatin1String("M"), Qt::CaseInsensitive) != 0)
        SetDetail(DestValues, QStringLiteral("6"), text("exp_comp_text"));
    const QVariant iso = FilmInfo.value(QStringLiteral("iso"));
    // The ISO comes from the film record with "ISO " in front. It is left out when there is no
    // film record or the value is null.
    if (!FilmInfo.isEmpty() && !iso.isNull())
        SetDetail(DestValues, QStringLiteral("8"), QStringLiteral("ISO ") + iso.toString());
}
