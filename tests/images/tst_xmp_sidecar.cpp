// Raw files' XMP sidecars written by the embedder: every value read back by
// ExifTool, the raw file left byte for byte, another program's properties
// kept, and failures that leave the sidecar as it was.
#include "images/exif_embedder.h"
#include "images/scan_writer_client.h"
#include "images/image_fixtures.h"
#include "images/image_roll_files.h"
#include "images/xmp_sidecar.h"
#include "support/exiftool_reader.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace halvex;

namespace {

// The values must come through unchanged despite quotes, a newline, non-ASCII letters and a title
// that begins like "type=Bag". Others are converted: aperture 56/10 reads back as FNumber 5.6, and
// altitude -2.5 as 2.5 with reference 1.
QVariantMap Frame()
{
    return {
        {QStringLiteral("lens"), QStringLiteral("AF Nikkor 85mm f/1.8D")},
        {QStringLiteral("focal_length_exif"), QStringLiteral("85")},
        {QStringLiteral("shutter_speed_exif"), QStringLiteral("1/125")},
        {QStringLiteral("aperture_exif"), QStringLiteral("56/10")},
        {QStringLiteral("metering_mode_exif"), QStringLiteral("2")},
        {QStringLiteral("exposure_mode_exif"), QStringLiteral("1")},
        {QStringLiteral("flash_exif"), QStringLiteral("1")},
        {QStringLiteral("exp_comp_exif"), QStringLiteral("1/3")},
        {QStringLiteral("exif_title"), QStringLiteral("type=Bag Harbour \"at\" dawn")},
        {QStringLiteral("exif_description"), QStringLiteral("Two lines\nof text")},
        {QStringLiteral("exif_author_name"), QStringLiteral("Zoë Brändli")},
        {QStringLiteral("exif_sublocation"), QStringLiteral("Hafen")},
        {QStringLiteral("exif_city"), QStringLiteral("Zürich")},
        {QStringLiteral("exif_state"), QStringLiteral("ZH")},
        {QStringLiteral("exif_country"), QStringLiteral("Schweiz")},
        {QStringLiteral("exif_copyright_notice"), QStringLiteral("© 2019 Zoë Brändli")},
        {QStringLiteral("exif_credit_line"), QStringLiteral("Halvex Credit")},
        {QStringLiteral("exif_keywords"), QStringLiteral("harbour; boats")},
        {QStringLiteral("latitude"), -33.8568},
        {QStringLiteral("longitude"), 151.2153},
        {QStringLiteral("altitude"), -2.5},
        {QStringLiteral("frame_date"), QStringLiteral("2019-07-01 06:30:00.000")},
        {QStringLiteral("date_origin"), QStringLiteral("camera")},
        {QStringLiteral("frame_number"), 7},
    };
}

// Make and Model go into the sidecar's tiff fields, while the raw file's own camera EXIF stays
// untouched.
TEmbedSource Source()
{
    TEmbedSource source;
    source.Frame = Frame();
    source.Film = {{QStringLiteral("camera_name"), QStringLiteral("Nikon F100")},
                   {QStringLiteral("film_stock"), QStringLiteral("Ilford HP5 Plus")},
                   {QStringLiteral("film_process"), QStringLiteral("B&W")},
                   {QStringLiteral("lab"), QStringLiteral("Fotolabor Zürich")},
                   {QStringLiteral("film_number"), QStringLiteral("31")},
                   {QStringLiteral("exposure_index"), 1600},
                   {QStringLiteral("time_zone"), QStringLiteral("Australia/Sydney")}};
    source.Make = QStringLiteral("Nikon");
    source.Model = QStringLiteral("F100");
    return source;
}

// What a raw editor leaves in a sidecar: its history (an array of
// structures), a rating, and an old title and aperture Halvex replaces.
const char kEditorSidecar[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\"\n"
    "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
    "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "    xmlns:darktable=\"http://darktable.sf.net/\"\n"
    "   exif:FNumber=\"8/1\"\n"
    "   xmp:Rating=\"4\"\n"
    "   darktable:history_end=\"2\">\n"
    "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Old title</rdf:li></rdf:Alt></dc:title>\n"
    "   <dc:subject><rdf:Bag><rdf:li>darkroom pick</rdf:li></rdf:Bag></dc:subject>\n"
    "   <darktable:history>\n"
    "    <rdf:Seq>\n"
    "     <rdf:li darktable:num=\"0\" darktable:operation=\"rawprepare\" darktable:enabled=\"1\"/>\n"
    "     <rdf:li darktable:num=\"1\" darktable:operation=\"exposure\" darktable:enabled=\"1\" darktable:params=\"0000a040\"/>\n"
    "    </rdf:Seq>\n"
    "   </darktable:history>\n"
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n";

// Returns empty bytes when the file cannot be opened.
QByteArray FileBytes(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates first, so a shorter payload replaces a longer earlier sidecar entirely.
bool WriteBytes(const QString &Path, const QByteArray &Bytes)
{
    QFile file(Path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Bytes) == Bytes.size();
}

// -warning with -s3 prints only warning values, and -a keeps duplicates. Blank lines and "OK" are
// dropped, so an empty list means ExifTool found nothing to warn about.
QStringList ValidationWarnings(const QString &Path)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"), {QStringLiteral("-validate"), QStringLiteral("-warning"),
                                               QStringLiteral("-a"), QStringLiteral("-s3"), Path});
    process.waitForFinished(60000);
    QStringList warnings;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && line.trimmed() != QLatin1String("OK"))
            warnings << line.trimmed();
    return warnings;
}

// A sidecar's properties as ExifTool reads them, without the file's own
// size and times.
QJsonObject XmpTags(const QString &Path)
{
    // System: tags hold the file's size and times, which change on every write. Dropping them lets
    // two runs be compared by content alone.
    QJsonObject tags = ReadTagsWithExifTool(Path).Numeric;
    // keys() returns a copy, so removing entries inside the loop does not disturb the iteration.
    for (const QString &key : tags.keys())
        if (key.startsWith(QLatin1String("System:")))
            tags.remove(key);
    return tags;
}

// The hidden work files a write may leave beside the sidecar.
QStringList HiddenFiles(const QString &Folder)
{
    // Unlike the scan writer test, QDir::System is not given, so only ordinary hidden files are
    // listed.
    return QDir(Folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestXmpSidecar : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;

    // Removes the raw and both sidecar name forms, so a sidecar from an earlier row cannot pass
    // for a new one.
    QString MakeRaw(const QString &Name)
    {
        const QString path = FDir.filePath(Name);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".xmp"));
        QFile::remove(SidecarPath(path, TSidecarNaming::NameXmp));
        return imagefixtures::WriteRawWithPreview(path, QSize(64, 48)) ? path : QString();
    }

private slots:
    // Here a missing scan writer skips the tests instead of failing them.
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        if (halvex::TScanWriterClient::Locate().isEmpty())
            QSKIP("the scan writer is not built");
        if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
            QSKIP("exiftool is not installed");
    }

    // A new sidecar under the chosen name holds every value; the raw file
    // and its own camera's EXIF stay as they were.
    void newSidecarHoldsEveryValue_data()
    {
        // Each row gives a naming word, the file name it must produce, and the other form, which
        // must not appear.
        QTest::addColumn<QString>("naming");
        QTest::addColumn<QString>("sidecarName");
        QTest::addColumn<QString>("otherName");
        QTest::newRow("name.ext.xmp") << "name.ext.xmp" << "scan.nef.xmp" << "scan.xmp";
        QTest::newRow("name.xmp") << "name.xmp" << "scan.xmp" << "scan.nef.xmp";
    }
    void newSidecarHoldsEveryValue()
    {
        QFETCH(QString, naming);
        QFETCH(QString, sidecarName);
        QFETCH(QString, otherName);
        const QString raw = MakeRaw(QStringLiteral("scan.nef"));
        QVERIFY(!raw.isEmpty());
        const QByteArray rawBefore = FileBytes(raw);
        // The chosen naming must give exactly the expected file name before anything is written.
        const QString sidecar = SidecarPath(raw, SidecarNamingFromWord(naming));
        QCOMPARE(QFileInfo(sidecar).fileName(), sidecarName);

        TEXIFEmbedder embedder;
        embedder.AddKeyword(QStringLiteral("halvex"));
        QVERIFY2(embedder.EmbedSidecar(Source(), raw, sidecar), qPrintable(embedder.LastErrorMessage()));
        QVERIFY(QFileInfo::exists(sidecar));
        // Only one sidecar may be created, never both name forms.
        QVERIFY(!QFileInfo::exists(FDir.filePath(otherName)));
        QCOMPARE(FileBytes(raw), rawBefore);
        QVERIFY(HiddenFiles(FDir.path()).isEmpty());

        const TExifToolTags tags = ReadTagsWithExifTool(sidecar);
        QVERIFY2(tags.Error.isEmpty(), qPrintable(tags.Error));
        // Several values are converted on the way. Flash 1 becomes FlashFired true, ISO comes from
        // the exposure index 1600, the keywords split on ";" and join "halvex" and the film stock,
        // and a July time in the Sydney zone carries +10:00, its offset outside daylight saving.
        const QList<QPair<QString, QString>> numeric = {
            {QStringLiteral("XMP-tiff:Make"), QStringLiteral("Nikon")},
            {QStringLiteral("XMP-tiff:Model"), QStringLiteral("F100")},
            {QStringLiteral("XMP-exifEX:LensModel"), QStringLiteral("AF Nikkor 85mm f/1.8D")},
            {QStringLiteral("XMP-exif:FocalLength"), QStringLiteral("85")},
            {QStringLiteral("XMP-exif:FNumber"), QStringLiteral("5.6")},
            {QStringLiteral("XMP-exif:MeteringMode"), QStringLiteral("2")},
            {QStringLiteral("XMP-exif:ExposureProgram"), QStringLiteral("1")},
            {QStringLiteral("XMP-exif:FlashFired"), QStringLiteral("true")},
            {QStringLiteral("XMP-exif:FileSource"), QStringLiteral("1")},
            {QStringLiteral("XMP-dc:Title"), QStringLiteral("type=Bag Harbour \"at\" dawn")},
            {QStringLiteral("XMP-dc:Description"), QStringLiteral("Two lines\nof text")},
            {QStringLiteral("XMP-dc:Creator"), QStringLiteral("Zoë Brändli")},
            {QStringLiteral("XMP-dc:Rights"), QStringLiteral("© 2019 Zoë Brändli")},
            {QStringLiteral("XMP-dc:Subject"), QStringLiteral("boats|halvex|harbour|Ilford HP5 Plus")},
            {QStringLiteral("XMP-photoshop:Headline"), QStringLiteral("type=Bag Harbour \"at\" dawn")},
            {QStringLiteral("XMP-iptcCore:Location"), QStringLiteral("Hafen")},
            {QStringLiteral("XMP-photoshop:City"), QStringLiteral("Zürich")},
            {QStringLiteral("XMP-photoshop:State"), QStringLiteral("ZH")},
            {QStringLiteral("XMP-photoshop:Country"), QStringLiteral("Schweiz")},
            {QStringLiteral("XMP-photoshop:Credit"), QStringLiteral("Halvex Credit")},
            {QStringLiteral("XMP-exif:GPSLatitude"), QStringLiteral("-33.8568")},
            {QStringLiteral("XMP-exif:GPSLongitude"), QStringLiteral("151.2153")},
            {QStringLiteral("XMP-exif:GPSAltitude"), QStringLiteral("2.5")},
            {QStringLiteral("XMP-exif:GPSAltitudeRef"), QStringLiteral("1")},
            {QStringLiteral("XMP-exif:DateTimeOriginal"), QStringLiteral("2019:07:01 06:30:00+10:00")},
            {QStringLiteral("XMP-exif:ISO"), QStringLiteral("1600")},
            {QStringLiteral("XMP-AnalogExif:Film"), QStringLiteral("Ilford HP5 Plus")},
            {QStringLiteral("XMP-AnalogExif:DevelopProcess"), QStringLiteral("B&W")},
            {QStringLiteral("XMP-AnalogExif:Lab"), QStringLiteral("Fotolabor Zürich")},
            {QStringLiteral("XMP-AnalogExif:RollId"), QStringLiteral("31")},
            {QStringLiteral("XMP-AnalogExif:ExposureNumber"), QStringLiteral("7")},
        };
        // Every value is checked, and the failure message names the key, the value read and the
        // value expected.
        for (const auto &[key, expected] : numeric)
            QVERIFY2(tags.Num(key) == expected,
                     qPrintable(QStringLiteral("%1: '%2', expected '%3'").arg(key, tags.Num(key), expected)));
        // These two are compared in printed form, where ExifTool writes 1/125 and a signed +1/3.
        QCOMPARE(tags.Print(QStringLiteral("XMP-exif:ExposureTime")), QStringLiteral("1/125"));
        QCOMPARE(tags.Print(QStringLiteral("XMP-exif:ExposureCompensation")), QStringLiteral("+1/3"));
        QCOMPARE(ValidationWarnings(sidecar), QStringList());

        // The raw file still names the digital camera.
        const TExifToolTags rawTags = ReadTagsWithExifTool(raw);
        // The raw file must still carry the fixture's own camera model, not the F100 written into
        // the sidecar.
        QCOMPARE(rawTags.Num(QStringLiteral("IFD0:Model")), QStringLiteral("NIKON Z 7"));
    }

    // An editor's sidecar is updated: its history, rating and keywords
    // stay, Halvex's values replace the old ones, and a second run changes
    // nothing more.
    void existingSidecarKeepsOtherProperties()
    {
        const QString raw = MakeRaw(QStringLiteral("edited.NEF"));
        const QString sidecar = SidecarPath(raw, TSidecarNaming::NameExtXmp);
        // The char array converts at its terminating zero, so the file holds exactly the XML text.
        QVERIFY(WriteBytes(sidecar, kEditorSidecar));
        const QByteArray rawBefore = FileBytes(raw);

        QJsonObject first;
        // Each run uses a fresh embedder and first reads the sidecar's keywords. The second run
        // therefore starts from what the first one wrote, and its identical result shows that
        // running again changes nothing.
        for (int run = 0; run < 2; ++run) {
            TEXIFEmbedder embedder;
            embedder.AddKeyword(QStringLiteral("halvex"));
            embedder.AddKeywords(ReadSidecarKeywords(sidecar)); // as the run does
            QVERIFY2(embedder.EmbedSidecar(Source(), raw, sidecar),
                     qPrintable(QStringLiteral("run %1: %2").arg(run).arg(embedder.LastErrorMessage())));
            if (run == 0)
                first = XmpTags(sidecar);
        }
        QCOMPARE(XmpTags(sidecar), first);
        QCOMPARE(FileBytes(raw), rawBefore);

        const TExifToolTags tags = ReadTagsWithExifTool(sidecar);
        QVERIFY2(tags.Error.isEmpty(), qPrintable(tags.Error));
        QCOMPARE(tags.Num(QStringLiteral("XMP-darktable:History_end")), QStringLiteral("2"));
        // The history as the structures it is, every field in place.
        QString error;
        // -struct returns the history as an array of objects, so each field of each entry can be
        // checked.
        const QJsonObject structured = RunExifTool({QStringLiteral("-n"), QStringLiteral("-struct")}, sidecar, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QJsonArray history = structured.value(QStringLiteral("XMP-darktable:History")).toArray();
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.at(0).toObject(),
                 QJsonObject({{"Enabled", 1}, {"Num", 0}, {"Operation", QStringLiteral("rawprepare")}}));
        QCOMPARE(history.at(1).toObject(), QJsonObject({{"Enabled", 1},
                                                        {"Num", 1},
                                                        {"Operation", QStringLiteral("exposure")},
                                                        {"Params", QStringLiteral("0000a040")}}));
        QCOMPARE(tags.Num(QStringLiteral("XMP-xmp:Rating")), QStringLiteral("4"));
        // The editor's 8/1 is replaced by the frame's 56/10, read back as 5.6.
        QCOMPARE(tags.Num(QStringLiteral("XMP-exif:FNumber")), QStringLiteral("5.6"));
        QCOMPARE(tags.Num(QStringLiteral("XMP-dc:Title")), QStringLiteral("type=Bag Harbour \"at\" dawn"));
        // The editor's "darkroom pick" sits among the five keywords from this run, and the second
        // run adds no duplicates.
        QCOMPARE(tags.Num(QStringLiteral("XMP-dc:Subject")),
                 QStringLiteral("boats|darkroom pick|halvex|harbour|Ilford HP5 Plus"));
    }

    // A sidecar that cannot be updated stays as it was and says why.
    void failuresLeaveTheSidecar()
    {
        // One embedder meets three failures in turn; each check reads the message of the failure
        // just before it.
        const QString raw = MakeRaw(QStringLiteral("fail.nef"));
        const QString sidecar = SidecarPath(raw, TSidecarNaming::NameExtXmp);
        TEXIFEmbedder embedder;

        // Unclosed XML is refused as not being XMP, and its bytes stay as written.
        QVERIFY(WriteBytes(sidecar, "<x:xmpmeta> not closed"));
        QVERIFY(!embedder.EmbedSidecar(Source(), raw, sidecar));
        QCOMPARE(embedder.LastErrorMessage(), QStringLiteral("The sidecar fail.nef.xmp is not XMP; Halvex leaves it unchanged."));
        QCOMPARE(FileBytes(sidecar), QByteArray("<x:xmpmeta> not closed"));

        QVERIFY(WriteBytes(sidecar, kEditorSidecar));
        QVERIFY(QFile::setPermissions(sidecar, QFileDevice::ReadOwner));
        // Root can write despite the permissions, so this step only runs when the file is really
        // not writable.
        if (!QFileInfo(sidecar).isWritable()) { // not for root, who may write anyway
            QVERIFY(!embedder.EmbedSidecar(Source(), raw, sidecar));
            QCOMPARE(embedder.LastErrorMessage(), QStringLiteral("The sidecar fail.nef.xmp is read-only."));
            QCOMPARE(FileBytes(sidecar), QByteArray(kEditorSidecar));
        }
        // Write permission is restored so that the later steps and the folder's cleanup find an
        // ordinary file.
        QVERIFY(QFile::setPermissions(sidecar, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        // The raw file is missing, so the embed must fail without creating a sidecar for it.
        QVERIFY(!embedder.EmbedSidecar(Source(), FDir.filePath(QStringLiteral("gone.nef")),
                                       FDir.filePath(QStringLiteral("gone.nef.xmp"))));
        QCOMPARE(embedder.LastErrorMessage(), QStringLiteral("The image file gone.nef is missing."));
        QVERIFY(!QFileInfo::exists(FDir.filePath(QStringLiteral("gone.nef.xmp"))));
        QVERIFY(HiddenFiles(FDir.path()).isEmpty());
    }
};

QTEST_MAIN(TestXmpSidecar)
#include "tst_xmp_sidecar.moc"
