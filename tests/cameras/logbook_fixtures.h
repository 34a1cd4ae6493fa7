/*
 * Builds, as bytes, logbook exports that tests parse. One roll comes out in three JSON dialects
 * chosen by TExifNotesVersion, and the same roll as CSV with an older variant. There is also a
 * two-roll XML document and a JSON array of frames from two reels. exifNotesJson switches
 * enumeration spellings and key names through one helper and leaves out fields by version, while
 * lightmeJson puts together lightmeEntry calls. Everything is plain concatenation, so all JSON,
 * CSV and XML quoting is written out in the literals.
 */
#pragma once

// Logbook exports as the phone apps write them, built by the tests (and the
// fuzz seeds): Exif Notes JSON of each version and CSV, Film Rolls XML,
// Lightme Logbook JSON.

#include <QByteArray>
#include <QString>

namespace fixtures {

enum class TExifNotesVersion {
    Current, // 1.22 on: camel-case enumerations, rollId, favorite, labels
    V1_21,   // upper snake case, no rollId, isPreadded, favorite and labels
    V1_19,   // as 1.21 without favorite and labels, and with dates left out
};

// The roll "Harbour walk": an Olympus OM-2n, Kodak Tri-X 400 at EI 400, two
// frames (1/125 f/8 50 mm with a position and a lens; 2" f/2.8 -1/3 with a
// note and flash).
inline QByteArray exifNotesJson(TExifNotesVersion Version)
{
    // Current alone selects camel-case values, the rollId key and the isPreAdded spelling. Only
    // V1_19 is undated.
    const bool current = Version == TExifNotesVersion::Current;
    const bool dated = Version != TExifNotesVersion::V1_19;
    // e picks the spelling by version: e("BWNegative", "BW_NEGATIVE") gives "BW_NEGATIVE" for
    // V1_21 and V1_19. "MM35" is the same either way.
    const auto e = [&](const char *Camel, const char *Snake) { return QByteArray(current ? Camel : Snake); };
    QByteArray json = "{\n  \"id\": 12, \"name\": \"Harbour walk\",";
    // V1_19 leaves out the roll's date and unloaded fields and the second frame's date. The first
    // frame keeps its date in every version.
    if (dated)
        json += " \"date\": \"2024-05-01T09:15\", \"unloaded\": \"2024-05-03T18:40\",";
    json += "\n  \"note\": \"Bright day\",\n"
            "  \"camera\": { \"id\": 3, \"make\": \"Olympus\", \"model\": \"OM-2n\", \"shutterIncrements\": \""
        + e("Full", "FULL") + "\",\n    \"exposureCompIncrements\": \"" + e("Third", "THIRD")
        + "\", \"format\": \"" + e("MM35", "MM35") + "\" },\n"
        + "  \"iso\": 400, \"format\": \"" + e("MM35", "MM35") + "\", \"archived\": false,";
    // Going by this test, favorite and labels are written for V1_21 as well as Current.
    if (Version != TExifNotesVersion::V1_19)
        json += " \"favorite\": false, \"labels\": [ { \"id\": 1, \"name\": \"City\", \"rollCount\": 3 } ],";
    json += "\n  \"filmStock\": { \"id\": 41, \"make\": \"Kodak\", \"model\": \"Tri-X 400\", \"iso\": 400,\n"
            "    \"type\": \"" + e("BWNegative", "BW_NEGATIVE") + "\", \"process\": \"" + e("BWNegative", "BW_NEGATIVE")
        + "\", \"" + e("isPreAdded", "isPreadded") + "\": true },\n  \"frames\": [\n";
    // The roll id is 12, and frames repeat it only in Current. Otherwise each frame goes straight
    // from id to count.
    const QByteArray rollId = current ? "\"rollId\": 12, " : "";
    json += "    { \"id\": 101, " + rollId + "\"count\": 1, \"date\": \"2024-05-01T09:20\", \"shutter\": \"1/125\", "
            "\"aperture\": \"8\",\n      \"location\": { \"latitude\": 60.16952, \"longitude\": 24.93545 }, "
            "\"focalLength\": 50,\n      \"noOfExposures\": 1, \"flashUsed\": false, \"lightSource\": \""
        + e("Sunny", "SUNNY") + "\",\n"
        + "      \"lens\": { \"id\": 7, \"make\": \"Olympus\", \"model\": \"Zuiko 50mm f/1.8\", \"minFocalLength\": 50,\n"
          "        \"maxFocalLength\": 50, \"apertureIncrements\": \"" + e("Half", "HALF") + "\" },\n"
        + "      \"filters\": [ { \"id\": 2, \"make\": \"Hoya\", \"model\": \"Yellow K2\" } ] },\n";
    json += "    { \"id\": 102, " + rollId + "\"count\": 2, ";
    if (dated)
        json += "\"date\": \"2024-05-01T21:05:30\", ";
    // In C++, "\\\"" puts \" into the JSON, so the decoded shutter is 2 followed by a quote
    // character. "\\n" likewise becomes an escaped newline inside the note.
    json += "\"shutter\": \"2\\\"\", \"aperture\": \"2.8\",\n"
            "      \"note\": \"Tripod, bridge\\nlong exposure\", \"exposureComp\": \"-1/3\", \"noOfExposures\": 1, "
            "\"flashUsed\": true,\n      \"lightSource\": \"" + e("Unknown", "UNKNOWN") + "\" }\n  ]\n}\n";
    return json;
}

// The same roll as the CSV export. Pre115: one "Added:" line and dates
// without leading zeros, as before version 1.15.
inline QByteArray exifNotesCsv(bool Pre115 = false)
{
    // The CSV starts with "Key: value" lines ahead of the column heading.
    QByteArray csv = "Roll name: Harbour walk\n";
    // The older variant has a single Added line and no unloaded or developed lines.
    if (Pre115)
        csv += "Added: 2024-5-1 9:15\n";
    else
        csv += "Loaded on: 2024-05-01 09:15\nUnloaded on: 2024-05-03 18:40\nDeveloped on: \n";
    // The Notes value runs onto a second, unprefixed line. The heading that follows names 15
    // columns.
    csv += "Film stock: Kodak Tri-X 400\nISO: 400\nFormat: 35 mm\nPush/pull: \nCamera: Olympus OM-2n\n"
           "Serial number: \nNotes: Bright day\nsecond line of the note\nArtist name: Jane Doe\nCopyright: \n"
           "Frame Count,Date,Lens,Lens serial number,Shutter,Aperture,Focal length,Exposure compensation,Notes,"
           "No of exposures,Filter,Location,Address,Flash,Light source\n";
    // Without leading zeros, the older dates have single-digit months, days and hours.
    csv += Pre115 ? "1,2024-5-1 9:20," : "1,2024-05-01 09:20,";
    // The location field is quoted, and its literal quote marks are doubled as CSV requires. The
    // filter field holds make and model together.
    csv += "Olympus Zuiko 50mm f/1.8,,1/125,f8,50,,,1,Hoya Yellow K2,"
           "\"60\xC2\xB0 10' 10.272\"\" N 24\xC2\xB0 56' 7.62\"\" E\",,false,Sunny\n";
    csv += Pre115 ? "2,2024-5-1 21:05," : "2,2024-05-01 21:05,";
    // The lens is quoted because it contains a comma, while the shutter value 2" is unquoted. The
    // notes field is quoted, spans a raw newline and contains doubled quotes. Counting fields
    // gives 15, matching the heading.
    csv += "\"Zuiko 28mm, f/3.5\",,2\",f2.8,,+1 1/3,\"Tripod, bridge\nsaid \"\"hold still\"\"\",1,,,,true,Unknown\n";
    return csv;
}

// Two rolls in one file with the app's namespace; roll 2 holds "Av" and
// "Tv" placeholders, an offset, a zone-less time and a bare date.
inline QByteArray filmRollsXml()
{
    // Every element sits in the default namespace declared on the root. Roll 1 uses UTC times and
    // self-closing empty elements, and its frame 2 is dated before the roll's load time. Roll 2
    // has a +02:00 offset, an empty unload, and "Av" and "Tv" where the shutter and aperture go.
    // It also has a fraction without a zone, a bare date, a 0,0 position and a negative latitude.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<data xmlns=\"http://www.filmrolls.app/schema\">\n"
           "  <cameras><camera>Nikon FM2</camera><camera>Leica M6</camera></cameras>\n"
           "  <lenses><lens>Nikkor 50mm f/1.4</lens></lenses>\n"
           "  <accessories><accessory>Yellow filter</accessory></accessories>\n"
           "  <filmRolls>\n"
           "    <filmRoll>\n"
           "      <title>Ilford HP5 Plus</title><speed>800</speed><camera>Nikon FM2</camera>\n"
           "      <load>2016-05-13T08:00:00Z</load><unload>2016-05-20T18:00:00Z</unload><note>R-17</note>\n"
           "      <frames>\n"
           "        <frame><number>1</number><lens>Nikkor 50mm f/1.4</lens><aperture>5.6</aperture>\n"
           "          <shutterSpeed>1/500</shutterSpeed><compensation>+1/3</compensation><accessory>Yellow filter</accessory>\n"
           "          <date>2016-05-13T14:12:40Z</date><latitude>52.52</latitude><longitude>13.405</longitude><note>Gate</note></frame>\n"
           "        <frame><number>2</number><lens/><aperture>11</aperture><shutterSpeed>2</shutterSpeed><compensation/>\n"
           "          <accessory/><date>2016-01-10T10:00:00Z</date><latitude/><longitude/><note/></frame>\n"
           "      </frames>\n"
           "    </filmRoll>\n"
           "    <filmRoll>\n"
           "      <title>Kodak Portra 400</title><speed>400</speed><camera>Leica M6</camera>\n"
           "      <load>2016-06-01T09:00:00+02:00</load><unload/><note/>\n"
           "      <frames>\n"
           "        <frame><number>1</number><lens/><aperture>4</aperture><shutterSpeed>Av</shutterSpeed>\n"
           "          <compensation/><accessory/><date>2016-06-01T16:12:40+02:00</date><latitude>0</latitude><longitude>0</longitude><note/></frame>\n"
           "        <frame><number>2</number><lens/><aperture>Tv</aperture><shutterSpeed>1/60</shutterSpeed>\n"
           "          <compensation>-1</compensation><accessory/><date>2016-06-02T07:30:15.250</date><latitude/><longitude/><note/></frame>\n"
           "        <frame><number>3</number><lens/><aperture/><shutterSpeed/><compensation/><accessory/>\n"
           "          <date>2016-06-03</date><latitude>-33.8568</latitude><longitude>151.2153</longitude><note/></frame>\n"
           "      </frames>\n"
           "    </filmRoll>\n"
           "  </filmRolls>\n"
           "</data>\n";
}

// One Lightme frame entry of reel Reel.
inline QByteArray lightmeEntry(const QByteArray &Reel, int Number, const QByteArray &Date, const QByteArray &Exposure,
                               const QByteArray &FNumber, const QByteArray &Gps, const QByteArray &Notes)
{
    // ImageUniqueId is Reel, "_" and Number. ExposureTime and FNumber go in unquoted, as JSON
    // numbers, and Gps goes in as given, possibly empty. "\\/" is JSON's escaped slash, and
    // UserComment packs the roll notes and load date as lines separated by \n.
    return "  {\n    \"SourceFile\": \"*.jpg\", \"ImageNumber\": " + QByteArray::number(Number) + ", \"ReelName\": \"" + Reel
        + "\", \"ImageUniqueId\": \"" + Reel + "_" + QByteArray::number(Number) + "\",\n"
        + "    \"DateTimeOriginal\": \"" + Date + "\", \"ExposureTime\": " + Exposure + ", \"FNumber\": " + FNumber
        + ", \"FocalLength\": 35, \"FocalLengthIn35mmFormat\": 35,\n" + Gps
        + "    \"ISO\": 200, \"ISOSpeed\": 200, \"SensitivityType\": 3, \"Make\": \"Voigtl\xC3\xA4nder\", "
          "\"Model\": \"Bessa R2M (Voigtl\xC3\xA4nder)\",\n"
          "    \"LensMake\": \"Voigtl\xC3\xA4nder\", \"LensModel\": \"Color-Skopar 35mm f\\/2.5 (CS35)\",\n"
          "    \"DocumentName\": \"Ilford SFX 200\", \"SpectralSensitivity\": \"Ilford SFX 200\", "
          "\"Description\": \"Ilford SFX 200 (135)\",\n    \"Notes\": \"" + Notes + "\", \"FileSource\": 1, "
          "\"Software\": \"Lightme Logbook\",\n"
          "    \"UserComment\": \"roll_notes: Red filter\\ndev_notes: \\nload_date: 30 Apr 2022 at 17:57\\nunload_date: \"\n  }";
}

// Two reels whose frames are interleaved and out of order.
inline QByteArray lightmeJson()
{
    // The north block puts its hemisphere in both the value and the Ref fields. The south block
    // has values without a hemisphere, so only the South and West refs give the sign. Each "\\\""
    // is an escaped quote marking seconds.
    const QByteArray north = "    \"GPSLatitude\": \"57deg 42' 3\\\" N\", \"GPSLatitudeRef\": \"North\", "
                             "\"GPSLongitude\": \"11deg 58' 12\\\" E\", \"GPSLongitudeRef\": \"East\",\n";
    const QByteArray south = "    \"GPSLatitude\": \"33deg 51' 24.48\\\"\", \"GPSLatitudeRef\": \"South\", "
                             "\"GPSLongitude\": \"70deg 30' 0\\\"\", \"GPSLongitudeRef\": \"West\",\n";
    // The entries come in the order A1 frame 2, B7 frame 1, A1 frame 1, B7 frame 2, so grouping by
    // ReelName and ordering by ImageNumber recovers each reel's frames 1 and 2. The exposures
    // 0.008 and 0.0166666667 are 1/125 and about 1/60. The third entry has neither position nor
    // notes.
    return "[\n" + lightmeEntry("A1", 2, "2022:05:01 12:00:05", "0.008", "5.6", north, "Harbour") + ",\n"
        + lightmeEntry("B7", 1, "2022:06:10 08:30:00", "2", "16", south, "Dunes") + ",\n"
        + lightmeEntry("A1", 1, "2022:05:01 11:58:00", "0.5", "8", "", "") + ",\n"
        + lightmeEntry("B7", 2, "2022:06:10 08:31:00", "0.0166666667", "2.5", "", "Second") + "\n]\n";
}

} // namespace fixtures
