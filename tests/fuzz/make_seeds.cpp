// Writes the seed corpora of the harnesses into a tests/fuzz folder: clean
// downloads recorded from the emulators (in the replay port's stream form),
// memory images and records for the direct decoders, and data files built
// like the tests build them. Run by hand when a protocol or a format
// changes: fuzz_make_seeds <tests/fuzz>.

#include "fuzz_support.h"

#include "cameras/camera_class_list.h"
#include "cameras/data_file_fixtures.h"
#include "cameras/logbook_fixtures.h"
#include "cameras/drivers/eos1v/eos1v_emulator.h"
#include "cameras/drivers/f5/f5_emulator.h"
#include "cameras/drivers/f6/f6_emulator.h"
#include "cameras/drivers/n90/n90_emulator_films.h"
#include "csm/csm_preset.h"
#include "emulators/emulator_registry.h"
#include "emulators/virtual_port.h"
#include "images/image_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace halvex::fuzz;

namespace {

// Set in main from the command line before any seed is written; each corpus is a subfolder of it.
QString GRoot;

// Creates the corpus folder on demand and overwrites a seed of the same name. Any failure ends the
// program with status 1.
void Write(const QString &Corpus, const QString &Name, const QByteArray &Bytes)
{
    QDir().mkpath(GRoot + QLatin1Char('/') + Corpus);
    QFile file(GRoot + QLatin1Char('/') + Corpus + QLatin1Char('/') + Name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Bytes) != Bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// A virtual port that keeps every answer in the replay stream form.
class TRecordingPort : public TVirtualSerialPort {
public:
    using TVirtualSerialPort::TVirtualSerialPort;
    // Every answer, empty ones included, is appended with its two-byte count, so a TReplayPort
    // later hands the driver the same answers in the same order.
    TBinData ReadResponse(int TimeoutMsec, int ExpectedLength) override
    {
        TBinData answer = TVirtualSerialPort::ReadResponse(TimeoutMsec, ExpectedLength);
        AppendReplayAnswer(Stream, answer.toByteArray());
        return answer;
    }
    // Grows across the whole probe and download of one recording.
    QByteArray Stream;
};

// A clean probe and download from the emulator of Tag with Films.
QByteArray RecordDownload(const QString &Tag, const QString &Films)
{
    const QString name = QStringLiteral("sim:") + Tag;
    TRecordingPort port(halvex::CreateEmulator(Tag, Films), name);
    int downloaded = 0, accepted = 0;
    // Emptied first so that accepted counts only this download's films, which still land in the
    // scratch library.
    ResetLibrary();
    std::unique_ptr<TCameraBase> camera = TCameraClassList().ClassByTag(Tag)->Create(&port);
    camera->SetFilmDB(Library());
    // The port must be open before Probe. A download that stores no film counts as a failure,
    // because such a seed would never reach the film decoding.
    if (!port.Open(name) || !camera->Probe() || !camera->DownloadFilmData(downloaded, accepted) || accepted == 0) {
        std::fprintf(stderr, "%s: no clean download to record\n", qPrintable(Tag));
        std::exit(1);
    }
    return port.Stream;
}

// Joins with CRLF and adds one more at the end, so {"a","b"} becomes "a\r\nb\r\n".
QByteArray Lines(const QStringList &Lines)
{
    return Lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

void DownloadSeeds()
{
    struct TSeed {
        const char *Corpus;
        const char *Tag;
        const char *Films;
        char Mode;   // the harness's first byte; 0 when it has none
        const char *Name;
    };
    const TSeed seeds[] = {
        {"n90", "N90s", "", 1, "download_n90s_demo"},
        {"n90", "N90", "", 0, "download_n90_demo"},
        {"n90", "N90s", "level=E;3:2@400", 1, "download_n90s_level_e"},
        {"f100", "F100", "", 0, "download_demo"},
        {"f100", "F100", "basic;5x2@100", 0, "download_basic"},
        {"f5", "F5", "", 0, "download_demo"},
        {"f6", "F6", "", 0, "download_demo"},
        {"f6", "F6", "short;12/100x2", 0, "download_short"},
        {"eos1v", "1V", "", 0, "download_demo"},
        {"eos1v", "1V", "10-002x2+split;10-003x1+basic+bulb=30", 0, "download_split_basic"},
    };
    for (const TSeed &seed : seeds) {
        QByteArray bytes = RecordDownload(QLatin1String(seed.Tag), QLatin1String(seed.Films));
        // The F100 harness reads its whole input as answers, so its seeds get no mode byte. The
        // others are prefixed with Mode; for example, the N90s seeds get 1, which sets bit 0 and
        // leaves bit 1 clear, so the harness replays the download.
        if (QLatin1String(seed.Corpus) != QLatin1String("f100"))
            bytes.prepend(seed.Mode);
        Write(QLatin1String(seed.Corpus), QLatin1String(seed.Name), bytes);
    }
}

void DecoderSeeds()
{
    // N90 / N90s memory images: mode, level, the films as stored.
    for (const bool n90s : {false, true}) {
        for (const uint8_t level : {n90::kLevelE, n90::kLevelN, n90::kLevelFull}) {
            QByteArray image;
            // 2 sets bit 1 (direct decoding) for the N90, and 3 adds bit 0 for the N90s. The next
            // byte is the level the harness passes to ParseFilmData.
            image.append(char(n90s ? 3 : 2));
            image.append(char(level));
            image += n90emu::FilmBytes(n90emu::SampleFilm(12, 3, level), level, n90s);
            // Two films are appended so the decoder has to walk past one film into the next.
            image += n90emu::FilmBytes(n90emu::SampleFilm(13, 1, level, 15), level, n90s);
            Write(QStringLiteral("n90"), QStringLiteral("image_%1_level%2").arg(n90s ? "n90s" : "n90").arg(level),
                  image);
        }
    }
    // F5: the data of the shooting-data answer.
    Write(QStringLiteral("f5"), QStringLiteral("memory_demo"), QByteArray(1, 1) + TF5Emulator::FromSpec({})->MemoryImage());
    // F6: one long and one short record.
    const QByteArray record = TF6FrameRecord().ToLong();
    // 3 sets bit 0 (direct decoding) and bit 1 (long form). The harness drops any record whose
    // size differs from that form's size.
    Write(QStringLiteral("f6"), QStringLiteral("record_long"), QByteArray(1, 3) + record);
    // 1 selects the short form, which the harness expands before decoding.
    Write(QStringLiteral("f6"), QStringLiteral("record_short"), QByteArray(1, 1) + TF6FrameRecord::ToShort(record));
    // EOS-1V: fetched rolls in the harness's form.
    QByteArray rolls(1, 1);
    for (const T1VEmuRoll &roll : {T1VEmuRoll::Make(10, 2, 2), T1VEmuRoll::Make(10, 3, 1, 72, 0x0001)}) {
        rolls += roll.Header();
        // The frame count and each frame length are single bytes, so only values up to 255 read
        // back unchanged.
        rolls.append(char(roll.Frames.size()));
        for (const T1VEmuFrame &frame : roll.Frames) {
            const QByteArray data = frame.Data(roll.Items);
            rolls.append(char(data.size()));
            rolls += data;
        }
        // Bit 0 set marks the roll complete.
        rolls.append(char(1));
    }
    Write(QStringLiteral("eos1v"), QStringLiteral("rolls"), rolls);
}

void DataFileSeeds()
{
    using namespace fixtures;
    QFile f6(QStringLiteral(HALVEX_TEST_SOURCE_DIR "/cameras/data/f6/N0012.TXT"));
    // The F6 seed is a checked-in test file; if it cannot be opened, the program exits with status
    // 1 and prints nothing.
    if (!f6.open(QIODevice::ReadOnly))
        std::exit(1);
    Write(QStringLiteral("f6_data_file"), QStringLiteral("N0012.TXT"), f6.readAll());

    // The first byte picks the model in the harness: 0 for the Maxxum 7, 1 for the Maxxum 9.
    Write(QStringLiteral("maxxum"), QStringLiteral("maxxum7"),
          QByteArray(1, 0)
              + Lines(maxxum7File(QStringLiteral("dn1-0012,ISO:100"),
                                  {maxxum7Row(1), maxxum7Row(2, QStringLiteral("bulb"), QStringLiteral("M")),
                                   row({"3", "1\"", "8", "28/2.8", "0.0", "a", "ave", "-", "16/4/13", "10:00"})})));
    Write(QStringLiteral("maxxum"), QStringLiteral("maxxum9"),
          QByteArray(1, 1)
              + Lines(maxxum9File(QStringLiteral("DNO-0034"), {maxxum9Row(1, "M", "off", "", "0"),
                                                                maxxum9Row(2, "s", "rear", "+0.5", "400")})));
    // The Lumu harness has no mode byte. The rows vary in shutter form and in their last fields,
    // including empty, quoted and non-numeric ones.
    Write(QStringLiteral("lumu"), QStringLiteral("roll"),
          Lines(lumuFile(QStringLiteral("400\tPortra\tLeica M6"),
                         {lumuRow(1, "1/250", "F8", "first", "48.8566", "2.3522"),
                          lumuRow(2, "2\"", "F2.8", "", "", ""), lumuRow(3, "BULB", "F16", "\"quoted\"", "x", "1")})));

    TCSMPresetData preset;
    // The description holds '=' and a non-ASCII letter, so the key=value writing and the encoding
    // are both exercised.
    preset.SetValue(QStringLiteral("filetype"), QLatin1String(TCSMPresetData::kFileType));
    preset.SetValue(QStringLiteral("camera"), QStringLiteral("F5"));
    preset.SetValue(QStringLiteral("name"), QStringLiteral("Landscape"));
    preset.SetValue(QStringLiteral("description"), QStringLiteral("Mirror lock-up, = and ü"));
    preset.SetValue(QStringLiteral("data"), EncodePresetData(QByteArray(15, '\x21')));
    Write(QStringLiteral("csm_preset"), QStringLiteral("f5_block"), preset.ToBytes());
    // Only data changes, to a four-byte block; the other keys are written again as set above.
    preset.SetValue(QStringLiteral("data"), EncodePresetData(QByteArray("\x01\x02\x03\x04", 4)));
    Write(QStringLiteral("csm_preset"), QStringLiteral("short_block"), preset.ToBytes());
}

// The logbook exports the tests write, one seed per format and version.
void LogbookSeeds()
{
    using namespace fixtures;
    // Corpus names match the harness folders, with one seed for each fixture version.
    Write(QStringLiteral("exif_notes_json"), QStringLiteral("current"), exifNotesJson(TExifNotesVersion::Current));
    Write(QStringLiteral("exif_notes_json"), QStringLiteral("v1_21"), exifNotesJson(TExifNotesVersion::V1_21));
    Write(QStringLiteral("exif_notes_json"), QStringLiteral("v1_19"), exifNotesJson(TExifNotesVersion::V1_19));
    Write(QStringLiteral("exif_notes_csv"), QStringLiteral("current"), exifNotesCsv());
    Write(QStringLiteral("exif_notes_csv"), QStringLiteral("before_1_15"), exifNotesCsv(true));
    Write(QStringLiteral("film_rolls"), QStringLiteral("two_rolls"), filmRollsXml());
    Write(QStringLiteral("lightme"), QStringLiteral("two_reels"), lightmeJson());
}

// Small scans and a sidecar for the scan writer.
void ScanWriterSeeds()
{
    // The fixture helpers write to paths, so images go to a temporary folder, are read back as
    // bytes, and the folder is then removed.
    const QString folder = QDir::tempPath() + QStringLiteral("/halvex-scan-seeds");
    QDir().mkpath(folder);
    // A file that cannot be read yields an empty QByteArray, and so an empty seed.
    auto bytes = [](const QString &Path) {
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString jpeg = folder + QStringLiteral("/seed.jpg");
    const QString tiff = folder + QStringLiteral("/seed.tif");
    const QString dng = folder + QStringLiteral("/seed.dng");
    if (!imagefixtures::WriteImage(jpeg, QSize(16, 12)) || !imagefixtures::WriteImage(tiff, QSize(16, 12))
        || !imagefixtures::WriteDng(dng, QSize(16, 12))) {
        std::fprintf(stderr, "cannot write the scan seeds\n");
        std::exit(1);
    }
    Write(QStringLiteral("scan_writer"), QStringLiteral("jpeg"), bytes(jpeg));
    Write(QStringLiteral("scan_writer"), QStringLiteral("tiff"), bytes(tiff));
    Write(QStringLiteral("scan_writer"), QStringLiteral("dng"), bytes(dng));
    QDir(folder).removeRecursively();
    // Starts with neither the JPEG nor the TIFF header, so the scan-writer harness treats it as
    // XMP. It already holds a title, a subject bag and a rating, which the model's own title and
    // subject then meet.
    Write(QStringLiteral("scan_writer"), QStringLiteral("sidecar"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
          "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
          "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\"><dc:subject><rdf:Bag><rdf:li>pick</rdf:li>"
          "</rdf:Bag></dc:subject><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Old</rdf:li></rdf:Alt></dc:title>"
          "</rdf:Description></rdf:RDF></x:xmpmeta>\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Exactly one argument, the corpus root, is required; otherwise the program exits with status
    // 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <tests/fuzz folder>\n");
        return 2;
    }
    // The application comes first, because Library(), used by RecordDownload, needs Qt's SQL
    // support.
    InitOnce();
    GRoot = QString::fromLocal8Bit(argv[1]);
    // Each step exits on its own failure, so a later corpus is never written after an earlier one
    // has failed.
    DownloadSeeds();
    DecoderSeeds();
    DataFileSeeds();
    LogbookSeeds();
    ScanWriterSeeds();
    return 0;
}
