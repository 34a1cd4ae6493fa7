// The embedder through the scan writer: JPEG and TIFF files made here, every
// tag read back with ExifTool and compared exactly, the pixels unchanged.
#include "images/exif_embedder.h"
#include "images/scan_writer_client.h"
#include "images/exif_metadata.h"
#include "images/image_fixtures.h"
#include "images/scan_files.h"
#include "images/scan_write_session.h"
#include "support/exiftool_reader.h"

#include <QTemporaryDir>
#include <QtTest>

using halvex::TEmbedSource;
using halvex::TEXIFEmbedder;

namespace {

// Quotes, backslashes and a backslash-n typed as two characters (not a line break) must all come
// back byte for byte from XMP, IPTC and IFD0, as the checks in everyTagReadsBack require.
const QString kTitle = QStringLiteral(R"(He said "stop" \n at C:\scans\ "x")");
// Mixes CRLF and LF breaks, a tab and a trailing backslash, and has one line in the form of an
// exiv2 metadata command. It must be stored as plain text; the IFD0:Make check later expects the
// make to survive.
const QString kDescription = QStringLiteral("First line\r\nSecond line\ndel Exif.Image.Make\r\n\tindented \\ end");

// A frame with every mapped column filled.
QVariantMap FullFrame()
{
    // Values are given as text, the way the frame columns hold them. Rationals are parsed, so
    // "28/10" reads back as FNumber 2.8 and "-2/3" stays -2/3. Flash 15 splits into 1 (fired) +
    // 2*3 (return) + 8*1 (mode), which gives the XMP flash fields checked below. The frame's iso
    // 400 loses to the film's exposure index.
    return {
        {QStringLiteral("lens"), QStringLiteral("AF Nikkor 50mm f/1.4D")},
        {QStringLiteral("focal_length_exif"), QStringLiteral("50")},
        {QStringLiteral("shutter_speed_exif"), QStringLiteral("1/250")},
        {QStringLiteral("aperture_exif"), QStringLiteral("28/10")},
        {QStringLiteral("metering_mode_exif"), QStringLiteral("5")},
        {QStringLiteral("exposure_mode_exif"), QStringLiteral("3")},
        {QStringLiteral("flash_exif"), QStringLiteral("15")}, // fired, return detected
        {QStringLiteral("exp_comp_exif"), QStringLiteral("-2/3")},
        {QStringLiteral("exif_title"), kTitle},
        {QStringLiteral("exif_description"), kDescription},
        {QStringLiteral("exif_author_name"), QStringLiteral("Zoë Brändli")},
        {QStringLiteral("exif_sublocation"), QStringLiteral("Niederdorf")},
        {QStringLiteral("exif_city"), QStringLiteral("Zürich Café")},
        {QStringLiteral("exif_state"), QStringLiteral("ZH")},
        {QStringLiteral("exif_country"), QStringLiteral("Schweiz")},
        {QStringLiteral("exif_copyright_notice"), QStringLiteral("© 2016 Zoë Brändli")},
        {QStringLiteral("exif_credit_line"), QStringLiteral("Halvex Credit")},
        {QStringLiteral("exif_contact"), QStringLiteral("zoe@example.com")},
        {QStringLiteral("exif_keywords"), QStringLiteral("street, night")},
        {QStringLiteral("latitude"), 48.8584},
        {QStringLiteral("longitude"), 2.2945},
        {QStringLiteral("frame_date"), QStringLiteral("2016-04-12 14:05:09.000")},
        {QStringLiteral("date_origin"), QStringLiteral("camera")},
        {QStringLiteral("frame_number"), 12},
        {QStringLiteral("altitude"), 35.44},
        {QStringLiteral("iso"), 400},
    };
}

// The smallest film most tests need: a camera name, a roll ISO and a start date. It has no
// time_zone, so no OffsetTimeOriginal is written for it.
QVariantMap Film()
{
    // A film ISO of 100 is the value used when a frame has no ISO of its own. See the download row
    // in makeModelDateAndIso.
    return {{QStringLiteral("camera_name"), QStringLiteral("Nikon F100")},
            {QStringLiteral("iso"), 100},
            {QStringLiteral("shoot_start_date"), QStringLiteral("2016-04-01 09:00:00.000")}};
}

// A film with every film-data column filled.
QVariantMap FilmWithData()
{
    // Starts from Film(), so camera_name and the roll's start date stay. Only the film-data
    // columns are added.
    QVariantMap film = Film();
    // QMap::insert with a map overwrites matching keys. The exposure_index 800 is expected as the
    // written ISO, above box_speed and the frame's iso. film_stock also turns up as a keyword, and
    // time_zone gives the +02:00 offset for the frame's date.
    film.insert({{QStringLiteral("film_number"), QStringLiteral("27")},
                 {QStringLiteral("film_stock"), QStringLiteral("Kodak Portra 400")},
                 {QStringLiteral("film_maker"), QStringLiteral("Kodak")},
                 {QStringLiteral("box_speed"), 400},
                 {QStringLiteral("exposure_index"), 800},
                 {QStringLiteral("film_type"), QStringLiteral("Colour negative")},
                 {QStringLiteral("film_process"), QStringLiteral("C-41")},
                 {QStringLiteral("developer"), QStringLiteral("Tetenal Colortec")},
                 {QStringLiteral("developer_dilution"), QStringLiteral("1+4")},
                 {QStringLiteral("develop_time"), QStringLiteral("4:45 (push +1)")},
                 {QStringLiteral("lab"), QStringLiteral("Fotolabor Zürich")},
                 {QStringLiteral("lab_address"), QStringLiteral("Seestrasse 1, 8002 Zürich")},
                 {QStringLiteral("scanner_maker"), QStringLiteral("Plustek")},
                 {QStringLiteral("scanner_model"), QStringLiteral("OpticFilm 8200i")},
                 {QStringLiteral("time_zone"), QStringLiteral("Europe/Zurich")}});
    // Each film-data column maps to one XMP-AnalogExif tag in the numeric expectations of
    // everyTagReadsBack.
    return film;
}

// exiftool -validate's warnings, one per line.
QStringList ValidationWarnings(const QString &Path)
{
    // exiftool is run directly and must be on PATH. initTestCase skips the whole class when it is
    // not found.
    QProcess process;
    // -validate with -warning lists only the validation warnings. -a keeps duplicate warnings and
    // -s3 prints bare values, one warning per line.
    process.start(QStringLiteral("exiftool"),
                  {QStringLiteral("-validate"), QStringLiteral("-warning"), QStringLiteral("-a"), QStringLiteral("-s3"),
                   Path});
    // Waits at most 60 seconds. Whatever output is there by then is parsed, so a run that has not
    // finished gives an empty or partial list.
    process.waitForFinished(60000);
    QStringList warnings;
    // Output is split on LF. Each kept line is trimmed, so a CRLF ending does not make two
    // identical warnings differ.
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // The first line counts them ("3 Warnings (1 minor)", "OK").
        if (!line.trimmed().isEmpty() && !line.contains(QLatin1String("Warnings")) && line.trimmed() != QLatin1String("OK"))
            warnings << line.trimmed();
    }
    // Returned in exiftool's order. Callers compare it only by membership, so order and repeats do
    // not matter.
    return warnings;
}

} // namespace

// Each test embeds through TEXIFEmbedder, which needs the separately built scan writer. Results
// are read back with exiftool, or checked on the composed model before anything is written.
class TestExifEmbedder : public QObject {
    Q_OBJECT
private:
    // One folder for the whole run. Test files share it by name, so MakeImage deletes any earlier
    // file first.
    QTemporaryDir FDir;

    // Builds a fresh 96x64 marked picture. A .dng name gets a TIFF with DNG tags; any other name
    // is written by Qt in the format its extension picks.
    QString MakeImage(const QString &Name)
    {
        const QString path = FDir.path() + QLatin1Char('/') + Name;
        // Removing first makes every test start from a file with no metadata left by an earlier
        // test that used the same name.
        QFile::remove(path);
        const bool written = Name.endsWith(QLatin1String(".dng")) ? imagefixtures::WriteDng(path, QSize(96, 64))
                                                                  : imagefixtures::WriteImage(path, QSize(96, 64));
        // An empty path tells the caller the image could not be written. Some callers check this
        // with QVERIFY, others use the path directly.
        if (!written)
            return {};
        return path;
    }

    // Embeds Source into a fresh image and reads it back.
    TExifToolTags EmbedAndRead(const TEmbedSource &Source, const QString &Name = QStringLiteral("frame.jpg"))
    {
        // Each call makes a new file, so metadata from an earlier embed cannot leak into this
        // read-back.
        const QString path = MakeImage(Name);
        TEXIFEmbedder embedder;
        if (!embedder.EmbedData(Source, path)) {
            // A failed embed is reported in the same type as a successful read. Callers check
            // tags.Error once and see either the embedder's message or exiftool's.
            TExifToolTags failed;
            failed.Error = embedder.LastErrorMessage();
            return failed;
        }
        return ReadTagsWithExifTool(path);
    }

private slots:
    // A QSKIP here skips every test in the class, so none of them runs half-way without the scan
    // writer or exiftool.
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        if (halvex::TScanWriterClient::Locate().isEmpty())
            QSKIP("the scan writer is not built");
        if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
            QSKIP("exiftool is not installed");
    }

    // One row per container the embedder handles: JPEG, TIFF, and a TIFF carrying DNG tags.
    void everyTagReadsBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("JPEG") << QStringLiteral("full.jpg");
        QTest::newRow("TIFF") << QStringLiteral("full.tif");
        QTest::newRow("DNG") << QStringLiteral("full.dng");
    }

    // The full round trip: every mapped column plus every film-data column goes in, and each tag
    // is checked in every place it is written (IFD0/ExifIFD, XMP and IPTC where present).
    void everyTagReadsBack()
    {
        QFETCH(QString, name);
        const QString path = MakeImage(name);
        QVERIFY(!path.isEmpty());
        // Decoded before embedding, so the pixel comparison at the end catches any change to the
        // image data, not only to the file bytes.
        const QImage before(path);

        TEmbedSource source;
        source.Frame = FullFrame();
        source.Film = FilmWithData();
        // The driver's make and model are given, so they are written instead of a split of
        // camera_name.
        source.Make = QStringLiteral("Nikon");
        source.Model = QStringLiteral("F100");
        TEXIFEmbedder embedder;
        // A keyword added on the embedder joins the film stock and the frame's typed keywords. All
        // are written sorted without regard to case: halvex, the film stock, night, street.
        embedder.AddKeyword(QStringLiteral("halvex"));
        QVERIFY2(embedder.EmbedData(source, path), qPrintable(embedder.LastErrorMessage()));
        const TExifToolTags tags = ReadTagsWithExifTool(path);
        // A non-empty Error means exiftool could not read the file. Every tag check below would
        // then compare against missing values.
        QVERIFY2(tags.Error.isEmpty(), qPrintable(tags.Error));

        // Raw values (exiftool -n).
        const QList<QPair<QString, QString>> numeric = {
            {QStringLiteral("IFD0:Make"), QStringLiteral("Nikon")},
            {QStringLiteral("IFD0:Model"), QStringLiteral("F100")},
            {QStringLiteral("IFD0:Software"), QStringLiteral("Tessaro Halvex")},
            {QStringLiteral("ExifIFD:LensModel"), QStringLiteral("AF Nikkor 50mm f/1.4D")},
            {QStringLiteral("ExifIFD:FocalLength"), QStringLiteral("50")},
            {QStringLiteral("XMP-exif:FocalLength"), QStringLiteral("50")},
            {QStringLiteral("ExifIFD:FNumber"), QStringLiteral("2.8")},
            {QStringLiteral("XMP-exif:FNumber"), QStringLiteral("2.8")},
            {QStringLiteral("ExifIFD:MeteringMode"), QStringLiteral("5")},
            {QStringLiteral("XMP-exif:MeteringMode"), QStringLiteral("5")},
            {QStringLiteral("ExifIFD:ExposureProgram"), QStringLiteral("3")},
            {QStringLiteral("XMP-exif:ExposureProgram"), QStringLiteral("3")},
            {QStringLiteral("ExifIFD:Flash"), QStringLiteral("15")},
            {QStringLiteral("XMP-exif:FlashFired"), QStringLiteral("true")},
            {QStringLiteral("XMP-exif:FlashReturn"), QStringLiteral("3")},
            {QStringLiteral("XMP-exif:FlashMode"), QStringLiteral("1")},
            {QStringLiteral("XMP-exif:FlashFunction"), QStringLiteral("false")},
            {QStringLiteral("XMP-exif:FlashRedEyeMode"), QStringLiteral("false")},
            {QStringLiteral("XMP-dc:Title"), kTitle},
            {QStringLiteral("IPTC:Headline"), kTitle},
            {QStringLiteral("IPTC:ObjectName"), kTitle},
            {QStringLiteral("IFD0:ImageDescription"), kDescription},
            {QStringLiteral("XMP-dc:Description"), kDescription},
            {QStringLiteral("IPTC:Caption-Abstract"), kDescription},
            {QStringLiteral("XMP-dc:Creator"), QStringLiteral("Zoë Brändli")},
            {QStringLiteral("IPTC:By-line"), QStringLiteral("Zoë Brändli")},
            {QStringLiteral("IPTC:Sub-location"), QStringLiteral("Niederdorf")},
            {QStringLiteral("IPTC:City"), QStringLiteral("Zürich Café")},
            {QStringLiteral("IPTC:Province-State"), QStringLiteral("ZH")},
            {QStringLiteral("IPTC:Country-PrimaryLocationName"), QStringLiteral("Schweiz")},
            {QStringLiteral("IFD0:Copyright"), QStringLiteral("© 2016 Zoë Brändli")},
            {QStringLiteral("XMP-dc:Rights"), QStringLiteral("© 2016 Zoë Brändli")},
            {QStringLiteral("IPTC:CopyrightNotice"), QStringLiteral("© 2016 Zoë Brändli")},
            {QStringLiteral("IPTC:Credit"), QStringLiteral("Halvex Credit")},
            {QStringLiteral("IPTC:Contact"), QStringLiteral("zoe@example.com")},
            {QStringLiteral("IPTC:By-lineTitle"), QStringLiteral("<none>")},
            {QStringLiteral("IPTC:CodedCharacterSet"), QStringLiteral("\x1b%G")},
            {QStringLiteral("GPS:GPSVersionID"), QStringLiteral("2 3 0 0")},
            {QStringLiteral("XMP-exif:GPSVersionID"), QStringLiteral("2.3.0.0")},
            {QStringLiteral("GPS:GPSAltitude"), QStringLiteral("35.4")},
            {QStringLiteral("GPS:GPSAltitudeRef"), QStringLiteral("0")},
            {QStringLiteral("XMP-exif:GPSAltitude"), QStringLiteral("35.4")},
            {QStringLiteral("GPS:GPSLatitudeRef"), QStringLiteral("N")},
            {QStringLiteral("GPS:GPSLongitudeRef"), QStringLiteral("E")},
            {QStringLiteral("XMP-dc:Subject"), QStringLiteral("halvex|Kodak Portra 400|night|street")},
            {QStringLiteral("IPTC:Keywords"), QStringLiteral("halvex|Kodak Portra 400|night|street")},
            {QStringLiteral("ExifIFD:DateTimeOriginal"), QStringLiteral("2016:04:12 14:05:09")},
            {QStringLiteral("ExifIFD:OffsetTimeOriginal"), QStringLiteral("+02:00")}, // summer in Zurich
            {QStringLiteral("XMP-exif:DateTimeOriginal"), QStringLiteral("2016:04:12 14:05:09+02:00")},
            {QStringLiteral("ExifIFD:ISO"), QStringLiteral("800")}, // the exposure index
            {QStringLiteral("XMP-exif:ISO"), QStringLiteral("800")},
            {QStringLiteral("ExifIFD:FileSource"), QStringLiteral("1")},
            {QStringLiteral("XMP-AnalogExif:Film"), QStringLiteral("Kodak Portra 400")},
            {QStringLiteral("XMP-AnalogExif:FilmMaker"), QStringLiteral("Kodak")},
            {QStringLiteral("XMP-AnalogExif:FilmType"), QStringLiteral("Colour negative")},
            {QStringLiteral("XMP-AnalogExif:DevelopProcess"), QStringLiteral("C-41")},
            {QStringLiteral("XMP-AnalogExif:Developer"), QStringLiteral("Tetenal Colortec")},
            {QStringLiteral("XMP-AnalogExif:DeveloperDilution"), QStringLiteral("1+4")},
            {QStringLiteral("XMP-AnalogExif:DevelopTime"), QStringLiteral("4:45 (push +1)")},
            {QStringLiteral("XMP-AnalogExif:Lab"), QStringLiteral("Fotolabor Zürich")},
            {QStringLiteral("XMP-AnalogExif:LabAddress"), QStringLiteral("Seestrasse 1, 8002 Zürich")},
            {QStringLiteral("XMP-AnalogExif:ScannerMaker"), QStringLiteral("Plustek")},
            {QStringLiteral("XMP-AnalogExif:Scanner"), QStringLiteral("OpticFilm 8200i")},
            {QStringLiteral("XMP-AnalogExif:ExposureNumber"), QStringLiteral("12")},
            {QStringLiteral("XMP-AnalogExif:RollId"), QStringLiteral("27")},
        };
        // Nothing of the exposure stays in IFD0, where the standard does not put it.
        for (const char *tag : {"ExposureTime", "FNumber", "MeteringMode", "ExposureProgram", "Flash",
                                "ExposureCompensation", "ISO", "DateTimeOriginal"})
            QCOMPARE(tags.Num(QStringLiteral("IFD0:") + QLatin1String(tag)), QStringLiteral("<none>"));
        for (const auto &[key, expected] : numeric)
            QVERIFY2(tags.Num(key) == expected,
                     qPrintable(QStringLiteral("%1: '%2', expected '%3'").arg(key, tags.Num(key), expected)));

        // Rationals as ExifTool prints them, so they compare exactly.
        const QList<QPair<QString, QString>> printed = {
            {QStringLiteral("ExifIFD:ExposureTime"), QStringLiteral("1/250")},
            {QStringLiteral("XMP-exif:ExposureTime"), QStringLiteral("1/250")},
            {QStringLiteral("ExifIFD:ExposureCompensation"), QStringLiteral("-2/3")},
            {QStringLiteral("ExifIFD:FileSource"), QStringLiteral("Film Scanner")},
            {QStringLiteral("XMP-exif:ExposureCompensation"), QStringLiteral("-2/3")},
            {QStringLiteral("GPS:GPSLatitude"), QStringLiteral("48 deg 51' 30.20\"")},
            {QStringLiteral("GPS:GPSLongitude"), QStringLiteral("2 deg 17' 40.20\"")},
        };
        // Print gives ExifTool's formatted value. 48.8584 degrees becomes 48 deg, 0.8584*60 =
        // 51.504 so 51', and 0.504*60 = 30.24 rounded to 30.20". Longitude 2.2945 becomes 2 deg
        // 17' 40.20".
        for (const auto &[key, expected] : printed)
            QVERIFY2(tags.Print(key) == expected,
                     qPrintable(QStringLiteral("%1: '%2', expected '%3'").arg(key, tags.Print(key), expected)));

        // Embedding must not drop the DNG version that WriteDng put into IFD0.
        if (name.endsWith(QLatin1String(".dng"))) // still a DNG
            QCOMPARE(tags.Num(QStringLiteral("IFD0:DNGVersion")), QStringLiteral("1 4 0 0"));

        // Null would mean the embed broke the file for Qt's reader. Equality with the earlier
        // decode shows the pixel data was not re-encoded.
        const QImage after(path);
        QVERIFY(!after.isNull());
        QCOMPARE(after, before);
    }

    // Compose builds the metadata model without touching a file. An empty QString and a null
    // QVariant of type QString must both count as a missing column.
    void emptyAndMissingColumnsWriteNothing()
    {
        TEmbedSource source;
        source.Film = {{QStringLiteral("camera_name"), QStringLiteral("Nikon F5")}};
        source.Frame = {{QStringLiteral("exif_title"), QString()},
                        {QStringLiteral("lens"), QVariant(QMetaType(QMetaType::QString))}};
        TEXIFEmbedder embedder;
        // The frame has no date and neither frame nor film has an ISO, so no DateTimeOriginal or
        // ISO entry may be composed either.
        const halvex::TScanMetadata model = embedder.Compose(source);
        QVERIFY(!model.Find(QStringLiteral("Xmp.dc.title")));
        QVERIFY(!model.Find(QStringLiteral("Exif.Photo.LensModel")));
        QVERIFY(!model.Find(QStringLiteral("Exif.Photo.DateTimeOriginal")));
        QVERIFY(!model.Find(QStringLiteral("Exif.Photo.ISOSpeedRatings")));
        // The character set is written only together with at least one IPTC value. An empty title
        // gives none, so nothing in IPTC is written.
        QVERIFY(!model.Find(QStringLiteral("Iptc.Envelope.CharacterSet"))); // no IPTC value, no character set
    }

    // Rationals are degrees/1, minutes/1 and seconds in tenths. The sign goes into the ref letter.
    // An empty latRational marks a row where no GPS tag may be composed or written.
    void gps_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("latRational");
        QTest::addColumn<QString>("lonRational");
        QTest::addColumn<QString>("latRef"); // "<none>": no GPS tags at all
        QTest::addColumn<QString>("latPrinted");
        QTest::addColumn<QString>("lonRef");
        QTest::addColumn<QString>("lonPrinted");
        // 48.8584 becomes 48/1, 51/1 and 30.24 s, stored as 302/10. 2.2945 becomes 2/1, 17/1 and
        // 40.2 s, stored as 402/10.
        QTest::newRow("Paris") << 48.8584 << 2.2945 << "48/1 51/1 302/10" << "2/1 17/1 402/10" << "N"
                               << "48 deg 51' 30.20\"" << "E" << "2 deg 17' 40.20\"";
        // -33.8568 becomes ref S with 33/1 and 51/1; 0.408 min * 60 = 24.48 s rounds to 245/10.
        // 151.2153 becomes 151/1 and 12/1; 0.918 min * 60 = 55.08 s gives 551/10.
        QTest::newRow("Sydney") << -33.8568 << 151.2153 << "33/1 51/1 245/10" << "151/1 12/1 551/10" << "S"
                                << "33 deg 51' 24.50\"" << "E" << "151 deg 12' 55.10\"";
        // A latitude of exactly 0.0 is expected with ref S, not N. -0.5 longitude becomes W with
        // 0/1 30/1 0/10.
        QTest::newRow("zero is south") << 0.0 << -0.5 << "0/1 0/1 0/10" << "0/1 30/1 0/10" << "S"
                                       << "0 deg 0' 0.00\"" << "W" << "0 deg 30' 0.00\"";
        // A coordinate out of range drops the whole position: neither axis, nor the version ID, is
        // written.
        QTest::newRow("latitude 91") << 91.0 << 10.0 << "" << "" << "<none>" << "<none>" << "<none>" << "<none>";
        QTest::newRow("longitude 181") << 10.0 << 181.0 << "" << "" << "<none>" << "<none>" << "<none>" << "<none>";
    }

    void gps()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, latRational);
        QFETCH(QString, lonRational);
        QFETCH(QString, latRef);
        QFETCH(QString, latPrinted);
        QFETCH(QString, lonRef);
        QFETCH(QString, lonPrinted);

        TEmbedSource source;
        source.Film = Film();
        source.Frame = {{QStringLiteral("latitude"), latitude}, {QStringLiteral("longitude"), longitude}};
        TEXIFEmbedder embedder;
        const halvex::TScanMetadata model = embedder.Compose(source);
        if (latRational.isEmpty()) {
            // Writes with a prefix checks that nothing under Exif.GPSInfo. is planned, so one
            // stray GPS tag fails this.
            QVERIFY(!model.Writes(QStringLiteral("Exif.GPSInfo.")));
        } else {
            // Each rational is one string of three space-separated parts, held as a single value.
            QCOMPARE(model.Find(QStringLiteral("Exif.GPSInfo.GPSLatitude"))->Values, QStringList{latRational});
            QCOMPARE(model.Find(QStringLiteral("Exif.GPSInfo.GPSLongitude"))->Values, QStringList{lonRational});
        }

        // The same source is then embedded into a JPEG, to check that ExifTool reads the composed
        // values as the rows expect.
        const TExifToolTags tags = EmbedAndRead(source);
        QVERIFY2(tags.Error.isEmpty(), qPrintable(tags.Error));
        QCOMPARE(tags.Num(QStringLiteral("GPS:GPSLatitudeRef")), latRef);
        QCOMPARE(tags.Print(QStringLiteral("GPS:GPSLatitude")), latPrinted);
        QCOMPARE(tags.Num(QStringLiteral("GPS:GPSLongitudeRef")), lonRef);
        QCOMPARE(tags.Print(QStringLiteral("GPS:GPSLongitude")), lonPrinted);
        // GPSVersionID is expected exactly when a latitude ref is written, so the version is never
        // written without a position.
        QCOMPARE(tags.Num(QStringLiteral("GPS:GPSVersionID")), latRef == QLatin1String("<none>") ? "<none>" : "2 3 0 0");
    }

    // The columns, in order: the film's camera name, the driver's make and model, the frame date
    // and its origin, the ISO values of frame, film and box, then the expected make, model, date
    // and ISO.
    void makeModelDateAndIso_data()
    {
        QTest::addColumn<QVariant>("cameraName");
        QTest::addColumn<QString>("driverMake");
        QTest::addColumn<QString>("driverModel");
        QTest::addColumn<QVariant>("frameDate");
        QTest::addColumn<QString>("dateOrigin");
        QTest::addColumn<QVariant>("frameIso");
        QTest::addColumn<QVariant>("filmIso");
        QTest::addColumn<QVariant>("boxSpeed");
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("iso");
        // Null QVariants of a given type stand for empty database columns. They differ from an
        // absent key but must be treated the same way.
        const QVariant null(QMetaType(QMetaType::QString));
        const QVariant nullInt(QMetaType(QMetaType::Int));
        const QVariant taken(QStringLiteral("2016-04-12 14:05:09.000"));
        // The driver's names win over camera_name. The frame ISO 800 wins over the film ISO 100.
        QTest::newRow("the driver's names, recorded date, frame ISO")
            << QVariant(QStringLiteral("Canon 1V")) << "Canon" << "EOS-1V" << taken << "camera" << QVariant(800)
            << QVariant(100) << nullInt << "Canon" << "EOS-1V" << "2016:04:12 14:05:09" << "800";
        // A date from "download" is not a capture time, so none is written. With no frame ISO, the
        // film's 100 is used.
        QTest::newRow("download time only: no capture time")
            << QVariant(QStringLiteral("Nikon F100")) << "Nikon" << "F100" << taken << "download" << nullInt
            << QVariant(100) << nullInt << "Nikon" << "F100" << "<none>" << "100";
        // Without driver names, camera_name is split at its first space into make and model. Typed
        // ("user") dates are written. With neither frame nor film ISO, the box speed 200 is used.
        QTest::newRow("typed date, unknown driver splits the name, box speed")
            << QVariant(QStringLiteral("Zeiss Contax RTS")) << "" << "" << taken << "user" << nullInt << nullInt
            << QVariant(200) << "Zeiss" << "Contax RTS" << "2016:04:12 14:05:09" << "200";
        // A driver make with an empty model writes neither Make nor Model. No date and no ISO
        // values leave those tags out too.
        QTest::newRow("a light meter names no camera; no date, no ISO")
            << QVariant(QStringLiteral("Lumu Data")) << "Lumu" << "" << null << "" << nullInt << nullInt << nullInt
            << "<none>" << "<none>" << "<none>" << "<none>";
        // 30.12.1899 00:00 is what an empty date edit held: no date, even typed.
        QTest::newRow("empty typed date")
            << QVariant(QStringLiteral("Nikon F6")) << "Nikon" << "F6"
            << QVariant(QStringLiteral("1899-12-30 00:00:00.000")) << "user" << nullInt << nullInt << nullInt
            << "Nikon" << "F6" << "<none>" << "<none>";
    }

    // Runs in a TIFF, so the IFD0 and ExifIFD values are read from the container where they live
    // directly.
    void makeModelDateAndIso()
    {
        QFETCH(QVariant, cameraName);
        QFETCH(QString, driverMake);
        QFETCH(QString, driverModel);
        QFETCH(QVariant, frameDate);
        QFETCH(QString, dateOrigin);
        QFETCH(QVariant, frameIso);
        QFETCH(QVariant, filmIso);
        QFETCH(QVariant, boxSpeed);
        QFETCH(QString, make);
        QFETCH(QString, model);
        QFETCH(QString, date);
        QFETCH(QString, iso);

        TEmbedSource source;
        source.Film = {{QStringLiteral("camera_name"), cameraName},
                       {QStringLiteral("shoot_start_date"), QStringLiteral("2016-04-01 09:00:00.000")},
                       {QStringLiteral("iso"), filmIso},
                       {QStringLiteral("box_speed"), boxSpeed}};
        source.Frame = {{QStringLiteral("frame_date"), frameDate},
                        {QStringLiteral("date_origin"), dateOrigin},
                        {QStringLiteral("iso"), frameIso}};
        source.Make = driverMake;
        source.Model = driverModel;
        // The same file name is reused for every row. MakeImage deletes the earlier row's file
        // first.
        const TExifToolTags tags = EmbedAndRead(source, QStringLiteral("dates.tif"));
        QVERIFY2(tags.Error.isEmpty(), qPrintable(tags.Error));
        QCOMPARE(tags.Num(QStringLiteral("IFD0:Make")), make);
        QCOMPARE(tags.Num(QStringLiteral("IFD0:Model")), model);
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:DateTimeOriginal")), date);
        // The XMP date is compared with the same string as the EXIF one. With no zone, no offset
        // is added to it.
        QCOMPARE(tags.Num(QStringLiteral("XMP-exif:DateTimeOriginal")), date);
        // No zone on the roll: no offset.
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:OffsetTimeOriginal")), QStringLiteral("<none>"));
        // ISO is expected in the ExifIFD for every row where one of the three ISO sources is set.
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:ISO")), iso);
    }

    // libexiv2 reads "type=" and "lang=" at the start of an XMP text as
    // qualifiers; these texts must arrive as typed, in XMP and in IPTC.
    void textsThatLookLikeQualifiersStayVerbatim_data()
    {
        // Both containers are checked because XMP and IPTC sit in different places in a JPEG and
        // in a TIFF.
        QTest::addColumn<QString>("name");
        QTest::newRow("JPEG") << QStringLiteral("frame.jpg");
        QTest::newRow("TIFF") << QStringLiteral("frame.tif");
    }

    // Each text begins the way libexiv2's XMP text syntax starts a qualifier. Read that way, the
    // type or language would be taken out and the value changed.
    void textsThatLookLikeQualifiersStayVerbatim()
    {
        QFETCH(QString, name);
        // "type=Bag" would otherwise turn the title into an array value.
        const QString title = QStringLiteral("type=Bag Holiday");
        const QString description = QStringLiteral("lang=de x");
        const QString creator = QStringLiteral("type=\"Struct\"");
        TEmbedSource source;
        source.Film = Film();
        source.Frame = {{QStringLiteral("exif_title"), title},
                        {QStringLiteral("exif_description"), description},
                        {QStringLiteral("exif_author_name"), creator},
                        {QStringLiteral("exif_copyright_notice"), QStringLiteral("lang=\"fr\" ©")}};
        const TExifToolTags tags = EmbedAndRead(source, name);
        QVERIFY2(tags.Error.isEmpty(), qPrintable(tags.Error));
        const QList<QPair<QString, QString>> expected = {
            {QStringLiteral("XMP-dc:Title"), title},
            {QStringLiteral("IPTC:Headline"), title},
            {QStringLiteral("IPTC:ObjectName"), title},
            {QStringLiteral("XMP-dc:Description"), description},
            {QStringLiteral("IPTC:Caption-Abstract"), description},
            {QStringLiteral("XMP-dc:Creator"), creator},
            {QStringLiteral("IPTC:By-line"), creator},
            {QStringLiteral("XMP-dc:Rights"), QStringLiteral("lang=\"fr\" ©")},
        };
        for (const auto &[key, value] : expected)
            QVERIFY2(tags.Num(key) == value, qPrintable(QStringLiteral("%1: '%2'").arg(key, tags.Num(key))));
    }

    // Latin-1 bytes are written straight into IPTC, with no character set, in each container.
    void latin1IptcOfOtherProgramsSurvives_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("JPEG") << QStringLiteral("latin1.jpg");
        QTest::newRow("TIFF") << QStringLiteral("latin1.tif");
    }

    // Another program's IPTC in Latin-1 (no character set declared) reads
    // the same after the embedder declared UTF-8; UTF-8 text is kept as is.
    void latin1IptcOfOtherProgramsSurvives()
    {
        // exiv2 writes the bytes unchanged, so the file holds IPTC without a declared character
        // set, as other programs leave it.
        QFETCH(QString, name);
        const QString path = MakeImage(name);
        {
            auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
            image->readMetadata();
            Exiv2::IptcData &iptc = image->iptcData();
            // \xfc is a single Latin-1 byte. The expected read-back below is "Müller Scan" in
            // UTF-8.
            Exiv2::StringValue source(std::string("M\xfcller Scan"));
            iptc.add(Exiv2::IptcKey("Iptc.Application2.Source"), &source);
            // The literals are split after the hex escape. Otherwise the following 'e' would be
            // read as a further hex digit of \xdf.
            for (const char *category : {"Stra\xdf" "e", "Fl\xfc" "sse"}) {
                Exiv2::StringValue value{std::string(category)};
                iptc.add(Exiv2::IptcKey("Iptc.Application2.SuppCategory"), &value);
            }
            // Already valid UTF-8. It must not be converted a second time once UTF-8 is declared.
            Exiv2::StringValue utf8(QStringLiteral("Grüße").toUtf8().toStdString());
            iptc.add(Exiv2::IptcKey("Iptc.Application2.SpecialInstructions"), &utf8);
            image->writeMetadata();
        }
        // Reports the undeclared character set and collects the Latin-1 values. Passing them in
        // the source is what lets the embedder rewrite them as UTF-8.
        const halvex::TImageKeywords present = halvex::ReadImageKeywords(path);
        QVERIFY(!present.IptcDeclaredUtf8);
        TEmbedSource source;
        source.Film = Film();
        source.Frame = {{QStringLiteral("exif_title"), QStringLiteral("Zürich")}};
        source.Latin1Iptc = present.Latin1Iptc;
        TEXIFEmbedder embedder;
        QVERIFY2(embedder.EmbedData(source, path), qPrintable(embedder.LastErrorMessage()));
        const TExifToolTags tags = ReadTagsWithExifTool(path);
        // The embedder declares a character set whenever it writes IPTC, and that changes how the
        // older values are read.
        QCOMPARE(tags.Num(QStringLiteral("IPTC:CodedCharacterSet")), QStringLiteral("\x1b%G"));
        QCOMPARE(tags.Num(QStringLiteral("IPTC:Source")), QStringLiteral("Müller Scan"));
        // Repeated datasets come back joined with "|" in the order they were added.
        QCOMPARE(tags.Num(QStringLiteral("IPTC:SupplementalCategories")), QStringLiteral("Straße|Flüsse"));
        QCOMPARE(tags.Num(QStringLiteral("IPTC:SpecialInstructions")), QStringLiteral("Grüße"));
        QCOMPARE(tags.Num(QStringLiteral("IPTC:ObjectName")), QStringLiteral("Zürich"));
        // Declared now: a second embedding leaves the texts alone.
        QVERIFY(halvex::ReadImageKeywords(path).IptcDeclaredUtf8);
        QVERIFY(halvex::ReadImageKeywords(path).Latin1Iptc.isEmpty());
    }

    // "Sort By File Date" and the user's protection of the scan stay as they were.
    void theScanKeepsItsPermissionsAndTimes()
    {
        // A JPEG with a full frame, so the embed really rewrites the file.
        const QString path = MakeImage(QStringLiteral("times.jpg"));
        // A fixed past time in UTC, so the comparison after the embed does not depend on the local
        // zone.
        const QDateTime modified(QDate(2003, 5, 6), QTime(7, 8, 9), Qt::UTC);
        {
            QFile file(path);
            // setFileTime needs an open file. The scope closes it before the embed so no handle
            // stays open.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        // Owner read and write plus group read only, to check the embed keeps the mode and does
        // not reset it to the default.
        QVERIFY(QFile::setPermissions(path, permissions));
        TEmbedSource source;
        source.Film = Film();
        source.Frame = FullFrame();
        TEXIFEmbedder embedder;
        QVERIFY2(embedder.EmbedData(source, path), qPrintable(embedder.LastErrorMessage()));
        // Checks the embed really wrote, so the unchanged time and mode below are not just a sign
        // of an untouched file.
        QVERIFY(halvex::ReadImageKeywords(path).IptcKeywords.contains(QStringLiteral("night")));
        QCOMPARE(QFileInfo(path).lastModified().toUTC(), modified);
        // 0x7077 keeps the owner, group and other bits but clears 0x0700. Those are the ...User
        // flags, which on Unix repeat the owner bits for the current user.
        QCOMPARE(QFile::permissions(path) & 0x7077, permissions); // not the ...User flags
        // No hidden file named after the scan is left in the folder once the embed has finished.
        QCOMPARE(QDir(FDir.path()).entryList({QStringLiteral(".times.jpg.*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // CopyFileContents reports the system's error text, not a generic message.
    void writeErrorsNameTheirCause()
    {
        const QString path = MakeImage(QStringLiteral("full-disk.jpg"));
        QString error;
        // Writing to /dev/full fails with "no space left", so that text must come back.
        QVERIFY(!halvex::CopyFileContents(path, QStringLiteral("/dev/full"), error));
        QCOMPARE(error, QStringLiteral("No space left on device"));
        // A missing source must name that cause. The target name is not checked.
        QVERIFY(!halvex::CopyFileContents(FDir.path() + QStringLiteral("/none.jpg"), FDir.path() + QStringLiteral("/x"),
                                          error));
        QCOMPARE(error, QStringLiteral("No such file or directory"));
    }

    // What a photo manager's checker says of the file: nothing new, for a
    // scan without any EXIF block and for one whose scanner wrote its own.
    void noNewValidationWarnings_data()
    {
        // scannerExif adds a scanner's EXIF block before the embed. That covers both merging into
        // existing EXIF and creating a new block.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("scannerExif");
        QTest::newRow("JPEG without EXIF") << QStringLiteral("bare.jpg") << false;
        QTest::newRow("TIFF without EXIF") << QStringLiteral("bare.tif") << false;
        QTest::newRow("JPEG with the scanner's EXIF") << QStringLiteral("scanned.jpg") << true;
        QTest::newRow("TIFF with the scanner's EXIF") << QStringLiteral("scanned.tif") << true;
        QTest::newRow("DNG") << QStringLiteral("converted.dng") << false;
    }

    void noNewValidationWarnings()
    {
        QFETCH(QString, name);
        QFETCH(bool, scannerExif);
        // Files are named differently from other tests but still come fresh from MakeImage.
        const QString path = MakeImage(name);
        QVERIFY(!path.isEmpty());
        if (scannerExif) {
            // What a scanner's software writes: its names, the scan time, an
            // older Exif version, and a stale IFD0 exposure tag of an earlier run.
            auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
            image->readMetadata();
            Exiv2::ExifData &exif = image->exifData();
            exif["Exif.Image.Make"] = "Plustek";
            exif["Exif.Image.Model"] = "OpticFilm 8200i";
            exif["Exif.Photo.DateTimeDigitized"] = "2024:01:02 03:04:05";
            exif["Exif.Image.ExposureTime"] = Exiv2::URational(1, 60);
            Exiv2::DataValue version(Exiv2::undefined);
            // The Exif version bytes as a scanner writes them. The check at the end expects "0231"
            // after the embed.
            version.read("48 50 50 49");
            exif.add(Exiv2::ExifKey("Exif.Photo.ExifVersion"), &version);
            image->writeMetadata();
        }
        // Warnings the file already had are collected first, so the test fails only on warnings
        // the embed adds.
        const QStringList before = ValidationWarnings(path);

        TEmbedSource source;
        source.Frame = FullFrame();
        source.Film = FilmWithData();
        source.Make = QStringLiteral("Nikon");
        source.Model = QStringLiteral("F100");
        TEXIFEmbedder embedder;
        QVERIFY2(embedder.EmbedData(source, path), qPrintable(embedder.LastErrorMessage()));

        // Compared by membership: a warning present before and still present after is ignored.
        QStringList added;
        for (const QString &warning : ValidationWarnings(path))
            if (!before.contains(warning))
                added << warning;
        QVERIFY2(added.isEmpty(), qPrintable(added.join(QLatin1Char('\n'))));
        const TExifToolTags tags = ReadTagsWithExifTool(path);
        // The scanner's IFD0 ExposureTime must be removed, not kept next to the ExifIFD one the
        // frame writes.
        QCOMPARE(tags.Num(QStringLiteral("IFD0:ExposureTime")), QStringLiteral("<none>")); // the stale copy is gone
        // The scanner's digitising time is kept as CreateDate. The embedder adds its own values
        // next to it.
        if (scannerExif)
            QCOMPARE(tags.Num(QStringLiteral("ExifIFD:CreateDate")), QStringLiteral("2024:01:02 03:04:05"));
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:ExifVersion")), QStringLiteral("0231"));
    }

    // The separator chosen is the one used more often; on a tie, commas. Parts are trimmed, empty
    // ones dropped, duplicates removed ignoring case (first spelling kept), and the list sorted
    // ignoring case.
    void keywordLists_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("keywords");
        // Two semicolons against one comma: split at semicolons, so "sea, surf" stays one keyword.
        QTest::newRow("more semicolons") << "sky; sea, surf; boat" << QStringList{"boat", "sea, surf", "sky"};
        // One comma and one semicolon: a tie, so commas split, and "sea;surf" stays one keyword.
        QTest::newRow("commas win a tie") << "sky,sea;surf" << QStringList{"sea;surf", "sky"};
        // All three spellings collapse into the first one, "Sea".
        QTest::newRow("case-insensitive duplicates") << "Sea, sea, SEA" << QStringList{"Sea"};
        QTest::newRow("sorted without case, empty parts dropped") << " beta, ,Alpha,gamma, " << QStringList{"Alpha", "beta", "gamma"};
        QTest::newRow("blank") << "   " << QStringList{};
    }

    void keywordLists()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, keywords);
        TEXIFEmbedder embedder;
        // Keywords returns the embedder's list without any embed, so the parsing is checked on its
        // own.
        embedder.AddKeywords(typed);
        QCOMPARE(embedder.Keywords(), keywords);
    }

    // Embedding the same frame again changes nothing: an array such as the
    // creator is replaced, not extended.
    void embeddingAgainRepeatsNoValue()
    {
        // One file is embedded twice with the same source. The second run reads the first run's
        // metadata back.
        const QString path = MakeImage(QStringLiteral("again.jpg"));
        TEmbedSource source;
        source.Frame = FullFrame();
        source.Film = FilmWithData();
        // Holds the first run's numeric tags to compare with the second.
        QJsonObject first;
        for (int run = 0; run < 2; ++run) {
            // A new embedder for each run, so the second run keeps no state from the first beyond
            // the file.
            TEXIFEmbedder embedder;
            QVERIFY2(embedder.EmbedData(source, path), qPrintable(embedder.LastErrorMessage()));
            QJsonObject tags = ReadTagsWithExifTool(path).Numeric;
            // System: tags hold file facts such as times and size. Those may differ between runs
            // even when the metadata is the same.
            for (const QString &key : tags.keys())
                if (key.startsWith(QLatin1String("System:")))
                    tags.remove(key);
            if (run == 0)
                first = tags;
            else
                QCOMPARE(tags, first);
        }
        // A single creator after two runs shows the XMP array was replaced, not appended to.
        QCOMPARE(TExifToolTags::Text(first, QStringLiteral("XMP-dc:Creator")), QStringLiteral("Zoë Brändli"));
    }

    // Keywords already in the file (IPTC a, b; the Windows tag p, q) survive
    // next to the frame's own and the program's.
    void keywordsAlreadyInTheImage()
    {
        // Starts from a fresh JPEG, then writes a and b as IPTC keywords and "p;q" as XPKeywords.
        const QString path = MakeImage(QStringLiteral("keywords.jpg"));
        {
            auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
            image->readMetadata();
            Exiv2::IptcData &iptc = image->iptcData();
            // Cleared first so only the two keywords added here are in IPTC.
            iptc.clear();
            for (const char *keyword : {"a", "b"}) {
                Exiv2::StringValue value(keyword);
                iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &value);
            }
            const QString xp = QStringLiteral("p;q");
            // XPKeywords is stored as UTF-16 bytes. The bytes are taken from QString's native
            // UTF-16 and closed by a two-byte zero terminator.
            QByteArray bytes(reinterpret_cast<const char *>(xp.utf16()), xp.size() * 2);
            bytes.append('\0').append('\0');
            Exiv2::DataValue xpValue(Exiv2::unsignedByte);
            xpValue.read(reinterpret_cast<const Exiv2::byte *>(bytes.constData()), long(bytes.size()));
            image->exifData().add(Exiv2::ExifKey("Exif.Image.XPKeywords"), &xpValue);
            image->writeMetadata();
        }
        // ReadImageKeywords gives IPTC keywords as a list and the Windows tag as one string, so
        // each is passed through AddKeywords.
        const halvex::TImageKeywords present = halvex::ReadImageKeywords(path);
        QCOMPARE(present.IptcKeywords, (QStringList{"a", "b"}));
        QCOMPARE(present.XPKeywords, QStringLiteral("p;q"));

        TEmbedSource source;
        source.Film = Film();
        source.Frame = {{QStringLiteral("exif_keywords"), QStringLiteral("c, A")}};
        TEXIFEmbedder embedder;
        embedder.AddKeyword(QStringLiteral("halvex"));
        // "p;q" has a semicolon and no comma, so it splits into p and q.
        embedder.AddKeywords(present.XPKeywords);
        embedder.AddKeywords(present.IptcKeywords);
        QVERIFY2(embedder.EmbedData(source, path), qPrintable(embedder.LastErrorMessage()));
        const TExifToolTags tags = ReadTagsWithExifTool(path);
        // The frame's "c, A" adds c. "A" matches the existing "a" ignoring case and is dropped.
        // All of it is written sorted, identical in IPTC and XMP.
        QCOMPARE(tags.Num(QStringLiteral("IPTC:Keywords")), QStringLiteral("a|b|c|halvex|p|q"));
        QCOMPARE(tags.Num(QStringLiteral("XMP-dc:Subject")), QStringLiteral("a|b|c|halvex|p|q"));
        // Read again, the file gives the written list back (a second run adds nothing).
        QCOMPARE(halvex::ReadImageKeywords(path).IptcKeywords, (QStringList{"a", "b", "c", "halvex", "p", "q"}));
    }

    // Covers the three ways an embed fails: a file that is not an image, a file that does not
    // exist, and a scan writer that cannot be found.
    void failures()
    {
        // Not an image: refused, naming the file.
        const QString bogus = FDir.path() + QStringLiteral("/bogus.jpg");
        {
            QFile file(bogus);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Has a .jpg name but no JPEG content, so only the content can make the embed refuse
            // it.
            file.write("not a JPEG at all");
        }
        TEmbedSource source;
        source.Film = Film();
        source.Frame = FullFrame();
        TEXIFEmbedder embedder;
        QVERIFY(!embedder.EmbedData(source, bogus));
        QVERIFY2(embedder.LastErrorMessage().contains(QLatin1String("bogus.jpg")), qPrintable(embedder.LastErrorMessage()));
        // The message names the user's file and not the ".halvex-" file the embedder works on.
        QVERIFY(!embedder.LastErrorMessage().contains(QLatin1String(".halvex-")));
        QVERIFY(!embedder.EmbedData(source, FDir.path() + QStringLiteral("/missing.jpg")));
        // The whole message is compared, with the bare file name and not the full path.
        QCOMPARE(embedder.LastErrorMessage(), QStringLiteral("The image file missing.jpg is missing."));

        // The scan writer missing: the user's message.
        qputenv(halvex::TScanWriterClient::kProgramVariable, QFile::encodeName(FDir.path() + QStringLiteral("/none")));
        // A missing writer is found when the embedder is built. The constructor throws, so QFAIL
        // is reached only if it returns.
        try {
            TEXIFEmbedder missing;
            QFAIL("no error for a missing scan writer");
        } catch (const EEXIFEmbedder &e) {
            // The message shown to the user is the class's constant, unchanged.
            QCOMPARE(e.message(), QString::fromLatin1(TEXIFEmbedder::kMissingWriterMessage));
        }
        // Cleared so a later test, or a rerun in the same process, finds the scan writer again.
        qunsetenv(halvex::TScanWriterClient::kProgramVariable);
    }
};

// Runs the tests with a QCoreApplication and no GUI application object; QImage loading and saving
// still work.
QTEST_GUILESS_MAIN(TestExifEmbedder)
#include "tst_exif_embedder.moc"
