// Nikon F6 data files: the frame-line field rules, the film line, how the
// frames end at the first bad line, duplicate films, and a whole film file
// imported the same whatever the locale's decimal separator.

#include "cameras/drivers/f6/camera_f6.h"
#include "cameras/drivers/f6/f6_data_file.h"
#include "cameras/drivers/f6/f6_text.h"
#include "cameras/test_cameras.h"
#include "common/sql_text.h"

#include <QLocale>
#include <QSqlRecord>
#include <QtTest>
#include <clocale>

using namespace halvex::f6;

namespace {

// The first line of a data file; the recognition rows show it is matched ignoring case and
// surrounding blanks, but only as the very first line.
const QString kHeader = QStringLiteral("Film speed,Film number,Camera ID");
// The column header between the film line and the frames; a frame line with these words in a field
// is taken as a header, not a frame.
const QString kFrameHeader = QStringLiteral(
    "Frame No.,Shutter speed,Aperture,Focal length,Maximum aperture,Metering system type,Exposure mode,"
    "Flash sync mode,Exposure compensation,Metered value difference,Flash exposure compensation,Flash mode,"
    "Multiple exposure,AE lock,Vibration reduction,Date,Time");

// A valid 17-field frame line, one entry per kFrameHeader column; tests replace a field by index,
// such as 1 for shutter, 3 for focal length, 15 and 16 for date and time.
QStringList baseFields(int Frame = 1)
{
    return {QString::number(Frame), QStringLiteral("250"), QStringLiteral("F5.6"), QStringLiteral("50"),
            QStringLiteral("F1.4"), QStringLiteral("Color matrix"), QStringLiteral("Programmed auto"), QString(),
            QStringLiteral("0.0"), QStringLiteral("0.0"), QStringLiteral("0.0"), QStringLiteral("None"),
            QStringLiteral("None"), QStringLiteral("AE Lock off"), QStringLiteral("VR off"),
            QStringLiteral("2005/06/14"), QStringLiteral("9:13")};
}

QString frameLine(int Frame = 1)
{
    return baseFields(Frame).join(QLatin1Char(','));
}

// Bools become true/false for the expected strings; a null QVariant becomes empty text, so an
// empty expectation matches a null column.
QString columnText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v.toString();
}

// "<absent>" differs from every expected value, so a column missing from the parser's output fails
// the compare instead of matching an empty one.
QString value(const TSQLParams &Columns, const QString &Name)
{
    for (const auto &c : Columns)
        if (c.first == Name)
            return columnText(c.second);
    return QStringLiteral("<absent>");
}

QString fixturePath()
{
    return QStringLiteral(HALVEX_TEST_SOURCE_DIR "/cameras/data/f6/N0012.TXT");
}

// Every row of a statement, each as its values joined with '|'.
QStringList rows(const TTestFilmDB &DB, const QString &SQL)
{
    QStringList out;
    QSqlQuery q(DB.db());
    if (!q.exec(SQL))
        return {QStringLiteral("error: ") + q.lastError().text()};
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// The frame columns compared across imports, in a fixed order, so whole frame rows can be compared
// as strings.
const QString kFrameColumns = QStringLiteral(
    "frame_number,lens,is_bulb,shutter_speed_exif,shutter_speed_text,aperture_exif,aperture_text,"
    "focal_length_exif,focal_length_text,metering_mode_exif,metering_mode_text,exposure_mode_exif,"
    "exposure_mode_text,exposure_mode_letter,flash_exif,flash_sync_mode_text,flash_metering_mode_text,"
    "flash_exp_comp,exp_comp_exif,exp_comp_text,ev_diff,mult_exposure,ae_lock,vr,frame_date,raw_data");

// Each instance owns a test database, a camera importing into it and a temporary folder for data
// files, so nothing carries over between test rows.
struct TImporter {
    TTestFilmDB DB;
    TCamera_F6 Camera;
    QTemporaryDir Dir;
    TImporter() { Camera.SetFilmDB(DB.db()); }

    QString write(const QString &Name, const QByteArray &Content)
    {
        const QString path = Dir.filePath(Name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(Content);
        return path;
    }
    // A data file of the given film line and frame lines (CR LF ends lines).
    QString writeFilm(const QString &FilmLine, const QStringList &Frames, const QString &Name = QStringLiteral("N0001.TXT"))
    {
        // Lines go in the order the parser expects: header, film line, frame header, frames; the
        // trailing CR LF also ends the last frame line.
        const QStringList lines = QStringList{kHeader, FilmLine, kFrameHeader} + Frames;
        return write(Name, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }
};

} // namespace

class TestF6DataFile : public QObject {
    Q_OBJECT
private slots:
    void frameLineFields_data();
    void frameLineFields();
    void lineThatIsNoFrame_data();
    void lineThatIsNoFrame();
    void frameDate_data();
    void frameDate();
    void filmLine_data();
    void filmLine();

    void importsWholeFilm();
    void importIsTheSameInEveryLocale();
    void fileRecognition_data();
    void fileRecognition();
    void framesEndAtFirstBadLine_data();
    void framesEndAtFirstBadLine();
    void invalidDateTakesImportTime();
    void duplicateFilmIsSkippedOrReplaced();
    void storagePathNeedsDataFiles();
    void reanalysisLeavesImportedFilmUnchanged();
};

void TestF6DataFile::frameLineFields_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    // The text before the first '=' names the column, the rest is its expected value.
    QTest::addColumn<QStringList>("expected"); // column=value

    // Shutter fractions are stored tenfold: 1/250 becomes 10/2500, and 2" becomes 20/10.
    QTest::newRow("fraction of a second") << 1 << "250"
        << QStringList{"is_bulb=false", "shutter_speed_exif=10/2500", "shutter_speed_text=1/250"};
    // Bulb times are in seconds: 1:05:00 is 3600 + 5 * 60 = 3900, stored over 1 and shown
    // zero-padded.
    QTest::newRow("bulb h:m:s") << 1 << "1:05:00"
        << QStringList{"is_bulb=true", "shutter_speed_exif=3900/1", "shutter_speed_text=01:05:00"};
    QTest::newRow("seconds mark") << 1 << "2\""
        << QStringList{"is_bulb=false", "shutter_speed_exif=20/10", "shutter_speed_text=2\""};
    QTest::newRow("seconds with fraction") << 1 << "1.3\""
        << QStringList{"shutter_speed_exif=13/10", "shutter_speed_text=1.3\""};
    // Hi keeps its text but gets no EXIF value.
    QTest::newRow("shutter Hi") << 1 << "Hi"
        << QStringList{"is_bulb=false", "shutter_speed_exif=", "shutter_speed_text=Hi"};
    // Values no camera writes are missing ('' like Hi/Lo), the frame stays.
    QTest::newRow("absurd shutter") << 1 << "1e300"
        << QStringList{"is_bulb=false", "shutter_speed_exif=", "shutter_speed_text="};
    QTest::newRow("zero shutter") << 1 << "0" << QStringList{"shutter_speed_exif=", "shutter_speed_text="};
    QTest::newRow("negative seconds") << 1 << "-2\"" << QStringList{"shutter_speed_exif=", "shutter_speed_text="};
    // Out-of-range values in a well-formed field, such as a negative or a 75-minute bulb, blank
    // both columns while the line still parses, unlike the malformed text in lineThatIsNoFrame.
    QTest::newRow("negative bulb time") << 1 << "-1:05:00"
        << QStringList{"is_bulb=true", "shutter_speed_exif=", "shutter_speed_text="};
    QTest::newRow("bulb minutes beyond 59") << 1 << "0:75:00"
        << QStringList{"is_bulb=true", "shutter_speed_exif=", "shutter_speed_text="};
    // An unusable aperture falls back to the F-- text, the same as "--".
    QTest::newRow("absurd aperture") << 2 << "F1e300" << QStringList{"aperture_exif=", "aperture_text=F--"};
    QTest::newRow("absurd focal length") << 3 << "1e300(28-105)"
        << QStringList{"lens=28-105mm F/1.4", "focal_length_exif=", "focal_length_text=--"};
    // A lens range too large drops the lens name but keeps focal length 50 as 500/10.
    QTest::newRow("absurd lens range") << 3 << "50(28-999999)" << QStringList{"lens=", "focal_length_exif=500/10"};
    QTest::newRow("absurd lens aperture") << 4 << "F1e300" << QStringList{"lens=50mm"};
    QTest::newRow("absurd compensation") << 8 << "1e300" << QStringList{"exp_comp_exif=", "exp_comp_text="};
    QTest::newRow("absurd difference") << 9 << "-1e300" << QStringList{"ev_diff="};

    // Apertures are tenfold too: F5.6 is 56/10, and a whole F8 is shown as F/8.0.
    QTest::newRow("aperture") << 2 << "F5.6" << QStringList{"aperture_exif=56/10", "aperture_text=F/5.6"};
    QTest::newRow("aperture whole") << 2 << "F8" << QStringList{"aperture_exif=80/10", "aperture_text=F/8.0"};
    QTest::newRow("aperture Lo") << 2 << "Lo" << QStringList{"aperture_exif=", "aperture_text=Lo"};
    QTest::newRow("no aperture") << 2 << "--" << QStringList{"aperture_exif=", "aperture_text=F--"};
    // Only an upper-case F is read; lower-case f gives no aperture, though the line still parses.
    QTest::newRow("aperture lower-case f") << 2 << "f5.6" << QStringList{"aperture_exif=", "aperture_text=F--"};

    QTest::newRow("prime lens") << 3 << "50"
        << QStringList{"lens=50mm F/1.4", "focal_length_exif=500/10", "focal_length_text=50mm"};
    // With no apertures in the zoom field, the lens name takes field 4, F1.4 in baseFields.
    QTest::newRow("zoom with no lens apertures") << 3 << "35(28-105)"
        << QStringList{"lens=28-105mm F/1.4", "focal_length_exif=350/10", "focal_length_text=35mm"};
    QTest::newRow("no focal length") << 3 << ""
        << QStringList{"lens=", "focal_length_exif=", "focal_length_text=--"};

    // Metering names match in any case, and the text is kept as written.
    QTest::newRow("metering any case") << 5 << "SPOT" << QStringList{"metering_mode_exif=3", "metering_mode_text=SPOT"};
    QTest::newRow("centre-weighted") << 5 << "Center weighted" << QStringList{"metering_mode_exif=2"};
    QTest::newRow("unknown metering") << 5 << "Average" << QStringList{"metering_mode_exif=", "metering_mode_text=Average"};

    QTest::newRow("aperture priority") << 6 << "aperture-priority auto"
        << QStringList{"exposure_mode_exif=3", "exposure_mode_text=Aperture priority", "exposure_mode_letter=A"};
    QTest::newRow("manual") << 6 << "Manual"
        << QStringList{"exposure_mode_exif=1", "exposure_mode_text=Manual", "exposure_mode_letter=M"};
    QTest::newRow("shutter priority") << 6 << "Shutter-priority auto"
        << QStringList{"exposure_mode_exif=4", "exposure_mode_text=Shutter priority", "exposure_mode_letter=S"};
    // An unknown mode yields no EXIF value or text, yet still the letter X.
    QTest::newRow("unknown mode") << 6 << "x-mode"
        << QStringList{"exposure_mode_exif=", "exposure_mode_text=", "exposure_mode_letter=X"};
    QTest::newRow("no mode") << 6 << ""
        << QStringList{"exposure_mode_exif=", "exposure_mode_text=", "exposure_mode_letter="};

    // Field 11 is the flash mode; with None, the flash compensation of field 10 (0.0 in
    // baseFields) still shows as 0.0 EV.
    QTest::newRow("no speedlight") << 11 << "None"
        << QStringList{"flash_exif=0", "flash_sync_mode_text=", "flash_metering_mode_text=", "flash_exp_comp=0.0 EV"};
    QTest::newRow("non-TTL speedlight") << 11 << "Non-TTL auto flash for optional SPEEDLIGHT"
        << QStringList{"flash_exif=1", "flash_metering_mode_text=Non-TTL auto flash"};

    // Compensation is stored tenfold as a signed fraction; a leading + is dropped from the text.
    QTest::newRow("exposure compensation") << 8 << "-0.7"
        << QStringList{"exp_comp_exif=-7/10", "exp_comp_text=-0.7 EV"};
    QTest::newRow("compensation with sign") << 8 << "+1.3"
        << QStringList{"exp_comp_exif=13/10", "exp_comp_text=1.3 EV"};
    QTest::newRow("metered difference") << 9 << "-2" << QStringList{"ev_diff=-2.0 EV"};
    QTest::newRow("flash compensation") << 10 << "+0.7" << QStringList{"flash_exp_comp=0.7 EV"};

    QTest::newRow("multiple exposure off, any case") << 12 << "NONE" << QStringList{"mult_exposure=false"};
    QTest::newRow("multiple exposure on") << 12 << "On" << QStringList{"mult_exposure=true"};
    QTest::newRow("AE lock") << 13 << "ae lock" << QStringList{"ae_lock=true"};
    // Changing field 14 leaves ae_lock false, from baseFields' "AE Lock off".
    QTest::newRow("VR on") << 14 << "VR ON" << QStringList{"vr=true", "ae_lock=false"};
    // Blanks around a field are trimmed before the number is read.
    QTest::newRow("blanks around fields") << 0 << "  7 " << QStringList{"frame_number=7"};
}

void TestF6DataFile::frameLineFields()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // Only the field under test differs from the valid line, so any change in the output comes
    // from that field.
    QStringList fields = baseFields();
    fields[field] = text;
    TSQLParams columns;
    QDateTime date;
    QVERIFY(ParseFrameLine(fields.join(QLatin1Char(',')), QDateTime::currentDateTime(), columns, date));
    for (const QString &e : expected) {
        const QString name = e.section(QLatin1Char('='), 0, 0);
        QCOMPARE(value(columns, name), e.section(QLatin1Char('='), 1));
    }
    // In every row the parser emits the full column set, not only the columns that got values.
    QCOMPARE(columns.size(), FrameColumns().size());
    // raw_data keeps the line exactly as given, blanks included.
    QCOMPARE(value(columns, QStringLiteral("raw_data")), fields.join(QLatin1Char(',')));
}

void TestF6DataFile::lineThatIsNoFrame_data()
{
    QTest::addColumn<QString>("line");
    const auto with = [](int Field, const QString &Text) {
        QStringList f = baseFields();
        f[Field] = Text;
        return f.join(QLatin1Char(','));
    };
    // Exactly 17 fields are required: 16 fields, 18 fields, or an empty 17th all fail.
    QTest::newRow("16 fields") << baseFields().mid(0, 16).join(QLatin1Char(','));
    QTest::newRow("18 fields") << frameLine() + QStringLiteral(",extra");
    QTest::newRow("17th field empty") << baseFields().mid(0, 16).join(QLatin1Char(',')) + QLatin1Char(',');
    QTest::newRow("repeated frame header") << kFrameHeader;
    // Header words inside a field, in any case, make the line a repeated header, not a frame.
    QTest::newRow("header words in any case") << with(5, QStringLiteral("the METERING System Type"));
    QTest::newRow("text as frame number") << with(0, QStringLiteral("one"));
    QTest::newRow("text as shutter") << with(1, QStringLiteral("fast"));
    // A bulb time needs three colon-separated numbers; "1:05" fails the whole line, whereas
    // well-formed but out-of-range values only blank the column.
    QTest::newRow("bulb of two parts") << with(1, QStringLiteral("1:05"));
    QTest::newRow("bulb with text") << with(1, QStringLiteral("1:xx:00"));
    QTest::newRow("text as focal length") << with(3, QStringLiteral("wide"));
    QTest::newRow("lens range of four parts") << with(3, QStringLiteral("35(28-105-200)"));
    QTest::newRow("lens apertures of three parts") << with(4, QStringLiteral("F2-F3-F4"));
    QTest::newRow("text as lens aperture") << with(4, QStringLiteral("Fast"));
    QTest::newRow("text as compensation") << with(8, QStringLiteral("plus one"));
    QTest::newRow("infinite difference") << with(10, QStringLiteral("inf"));
}

void TestF6DataFile::lineThatIsNoFrame()
{
    QFETCH(QString, line);
    // Seeded with one entry so the size check shows that a rejected line appends nothing.
    TSQLParams columns{{QStringLiteral("untouched"), 1}};
    QDateTime date;
    QVERIFY(!ParseFrameLine(line, QDateTime::currentDateTime(), columns, date));
    QCOMPARE(columns.size(), 1);
}

void TestF6DataFile::frameDate_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    // Invalid rows expect the import time passed to the parser.
    QTest::addColumn<QDateTime>("expected"); // invalid: the import time

    QTest::newRow("valid") << "2005/06/14" << "9:13" << QDateTime(QDate(2005, 6, 14), QTime(9, 13));
    // Parts after year/month/day are ignored and seconds are dropped: 23:59:30 gives 23:59.
    QTest::newRow("extra parts ignored") << "2005/6/4/x" << "23:59:30" << QDateTime(QDate(2005, 6, 4), QTime(23, 59));
    QTest::newRow("month 13, day 40") << "2005/13/40" << "9:13" << QDateTime();
    QTest::newRow("hour 24") << "2005/06/14" << "24:00" << QDateTime();
    QTest::newRow("time without minutes") << "2005/06/14" << "9" << QDateTime();
    QTest::newRow("text") << "June 14" << "9:13" << QDateTime();
}

void TestF6DataFile::frameDate()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QDateTime, expected);
    QStringList f = baseFields();
    f[15] = date;
    f[16] = time;
    // A fixed import time makes the fallback comparable: any invalid date or time yields exactly
    // this value.
    const QDateTime now(QDate(2024, 2, 29), QTime(12, 0));
    TSQLParams columns;
    QDateTime frameDate;
    QVERIFY(ParseFrameLine(f.join(QLatin1Char(',')), now, columns, frameDate));
    QCOMPARE(frameDate, expected.isValid() ? expected : now);
}

void TestF6DataFile::filmLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("speed");

    // The key is camera ID * 256 + film number: 3 * 256 + 12 = 780; in the blanks row, 0 * 256 + 1
    // = 1.
    QTest::newRow("camera ID in the high byte") << "400,12,3" << true << 780 << 400;
    QTest::newRow("blanks") << " 100 , 1 , 0 " << true << 1 << 100;
    QTest::newRow("two fields") << "400,12" << false << 0 << 0;
    QTest::newRow("four fields") << "400,12,3,1" << false << 0 << 0;
    QTest::newRow("trailing comma") << "400,12," << false << 0 << 0;
    QTest::newRow("text") << "ISO 400,12,3" << false << 0 << 0;
    // A bad film speed is kept as unknown (0) with the line still valid, whereas a bad film number
    // fails the line.
    QTest::newRow("negative speed is unknown") << "-400,12,3" << true << 780 << 0;
    QTest::newRow("absurd speed is unknown") << "2000000000,12,3" << true << 780 << 0;
    QTest::newRow("negative film number") << "400,-12,3" << false << 0 << 0;
    // 16777216 is 2^24; this camera ID makes the line invalid.
    QTest::newRow("camera ID beyond the key") << "400,12,16777216" << false << 0 << 0;
}

void TestF6DataFile::filmLine()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    TDataFileFilm film;
    QCOMPARE(ParseFilmLine(line, film), valid);
    if (valid) {
        QTEST(film.Key(), "key");
        QTEST(film.Speed, "speed");
    }
}

void TestF6DataFile::importsWholeFilm()
{
    TImporter t;
    // The film row below shows the start and end dates taken from the frames and raw_data holding
    // the film line.
    QVERIFY(t.Camera.ImportDataFromFile(fixturePath()));
    QCOMPARE(rows(t.DB, "SELECT camera_type_tag,camera_name,camera_short_name,film_number,film_number_int,iso,"
                        "frame_count,shoot_start_date,shoot_end_date,CAST(raw_data AS TEXT) FROM films"),
             QStringList{"F6|Nikon F6|F6|780|780|400|36|2005-06-14 09:13:00.000|2005-06-16 16:48:00.000|400,12,3"});
    // download_date is set at import time, so only its presence is checked.
    QVERIFY(!t.DB.scalar("SELECT download_date FROM films").isNull());

    // A zoom frame with flash, one with Bulb, and the seconds-mark frame.
    QCOMPARE(rows(t.DB, "SELECT lens,focal_length_text,focal_length_exif,shutter_speed_text,vr FROM frames "
                        "WHERE frame_number=2"),
             QStringList{"28-105mm F/3.5-4.5|35mm|350/10|1/125|0"});
    QCOMPARE(rows(t.DB, "SELECT is_bulb,shutter_speed_exif,shutter_speed_text,lens FROM frames WHERE frame_number=8"),
             QStringList{"1|3900/1|01:05:00|50mm F/1.4"});
    QCOMPARE(rows(t.DB, "SELECT flash_exif,flash_sync_mode_text,flash_metering_mode_text,flash_exp_comp,lens,"
                        "focal_length_text FROM frames WHERE frame_number=6"),
             QStringList{"65|Red eye reduction|Non-TTL auto flash|-0.7 EV||--"});
    QCOMPARE(rows(t.DB, "SELECT shutter_speed_exif,shutter_speed_text,exp_comp_text,ev_diff,ae_lock FROM frames "
                        "WHERE frame_number=7"),
             QStringList{"20/10|2\"|2.0 EV|0.3 EV|1"});
    // Exactly two frames of the fixture are multiple exposures.
    QCOMPARE(rows(t.DB, "SELECT count(*) FROM frames WHERE mult_exposure=1"), QStringList{"2"});
}

void TestF6DataFile::importIsTheSameInEveryLocale()
{
    const QString frameSQL = QStringLiteral("SELECT ") + kFrameColumns + QStringLiteral(" FROM frames ORDER BY frame_number");
    const QString filmSQL = QStringLiteral(
        "SELECT film_number,iso,frame_count,shoot_start_date,shoot_end_date,raw_data FROM films");
    // Saved so Qt's default locale can be restored after both imports.
    const QLocale previous;
    const auto importUnder = [&](const QLocale &Locale, const char *CLocale, QStringList &Films, QStringList &Frames) {
        QLocale::setDefault(Locale);
        // Each call imports into a fresh TImporter under the given Qt and C locales.
        std::setlocale(LC_ALL, CLocale); // may be missing on the machine: then Qt's locale alone differs
        TImporter t;
        QVERIFY(t.Camera.ImportDataFromFile(fixturePath()));
        Films = rows(t.DB, filmSQL);
        Frames = rows(t.DB, frameSQL);
    };
    QStringList cFilms, cFrames, deFilms, deFrames;
    importUnder(QLocale::c(), "C", cFilms, cFrames);
    // German uses a decimal comma, so any number formatting or parsing that followed the locale
    // would change the stored text.
    importUnder(QLocale(QLocale::German, QLocale::Germany), "de_DE.UTF-8", deFilms, deFrames);
    QLocale::setDefault(previous);
    // Both locales are reset before the comparisons, so a failing QCOMPARE cannot leave the German
    // locale set for later tests.
    std::setlocale(LC_ALL, "C");

    // Checking 36 rows guards against both imports failing alike and then comparing equal.
    QCOMPARE(cFrames.size(), 36);
    QCOMPARE(deFilms, cFilms);
    // Row by row, so a failure names the first frame that differs.
    for (int i = 0; i < cFrames.size(); ++i)
        QCOMPARE(deFrames.at(i), cFrames.at(i));
    // The C import's text has a decimal point, so the compared rows do contain formatted decimals.
    QVERIFY(cFrames.join(QString()).contains(QStringLiteral("|-0.7 EV|")));
}

void TestF6DataFile::fileRecognition_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("isDataFile");
    QTest::addColumn<bool>("imported");

    // After the header: film line, frame header and one frame, each ended by CR LF, so a
    // recognised file imports one film with one frame.
    const QByteArray rest = "\r\n400,12,3\r\n" + kFrameHeader.toUtf8() + "\r\n" + frameLine().toUtf8() + "\r\n";
    QTest::newRow("camera's header") << QByteArray(kHeader.toUtf8() + rest) << true << true;
    // Header recognition ignores case and blanks or tabs around the line.
    QTest::newRow("other case, blanks around") << QByteArray("  FILM SPEED,film number,Camera id \t" + rest) << true << true;
    // A UTF-8 byte-order mark and bare LF are accepted; the blank line is skipped and "x" stands
    // where the frame header goes, since the frame after it still imports.
    QTest::newRow("byte-order mark, LF only")
        << QByteArray("\xEF\xBB\xBF" + kHeader.toUtf8() + "\n400,12,3\n\nx\n" + frameLine().toUtf8()) << true << true;
    // The header must be the very first line; a blank line before it makes the file unrecognised.
    QTest::newRow("blank line before header") << QByteArray("\r\n" + kHeader.toUtf8() + rest) << false << false;
    QTest::newRow("other header") << QByteArray("Film speed,Film number" + rest) << false << false;
    // Recognition looks only at the header; a bad film line still makes the import fail with
    // nothing stored.
    QTest::newRow("bad film line")
        << QByteArray(kHeader.toUtf8() + "\r\n400,twelve,3\r\n" + frameLine().toUtf8()) << true << false;
    QTest::newRow("header alone") << kHeader.toUtf8() << true << false;
    QTest::newRow("empty file") << QByteArray() << false << false;
    QByteArray noise(64 * 1024, '\0');
    // A fixed-seed linear congruential generator, so the 64 KiB of noise is the same on every run.
    quint32 seed = 6;
    for (char &c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    QTest::newRow("random bytes") << noise << false << false;
}

void TestF6DataFile::fileRecognition()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, isDataFile);
    QFETCH(bool, imported);
    TImporter t;
    QString path = t.write(QStringLiteral("N0001.TXT"), content);
    QCOMPARE(TCamera_F6::IsFilmDataFile(path), isDataFile);
    // The call leaves the caller's path string as it was.
    QCOMPARE(path, t.Dir.filePath(QStringLiteral("N0001.TXT")));
    QCOMPARE(t.Camera.ImportDataFromFile(path), imported);
    // A successful import here stores one film and one frame; a failed one stores nothing.
    QCOMPARE(t.DB.count(QStringLiteral("films")), imported ? 1 : 0);
    QCOMPARE(t.DB.count(QStringLiteral("frames")), imported ? 1 : 0);

    // A file that does not exist is neither recognised nor imported.
    QString missing = t.Dir.filePath(QStringLiteral("missing.txt"));
    QVERIFY(!TCamera_F6::IsFilmDataFile(missing));
    QVERIFY(!t.Camera.ImportDataFromFile(missing));
}

void TestF6DataFile::framesEndAtFirstBadLine_data()
{
    QTest::addColumn<QString>("badLine");
    // Three kinds of bad line, each put where frame 3 would go.
    QStringList sixteen = baseFields(3);
    sixteen.removeLast();
    QStringList textNumber = baseFields(3);
    textNumber[8] = QStringLiteral("n/a");
    QTest::newRow("16 fields") << sixteen.join(QLatin1Char(','));
    QTest::newRow("repeated header") << kFrameHeader;
    QTest::newRow("text where a number belongs") << textNumber.join(QLatin1Char(','));
}

void TestF6DataFile::framesEndAtFirstBadLine()
{
    QFETCH(QString, badLine);
    TImporter t;
    // The blank line between frames 1 and 2 is skipped; reading stops at the bad line, so frames 4
    // and 5 never get in.
    const QString path = t.writeFilm(QStringLiteral("100,5,0"),
                                     {frameLine(1), QString(), frameLine(2), badLine, frameLine(4), frameLine(5)});
    QVERIFY(t.Camera.ImportDataFromFile(path));
    // The film still imports, with frame_count 2 counting stored frames; film line "100,5,0" gives
    // 0 * 256 + 5 = 5.
    QCOMPARE(rows(t.DB, "SELECT film_number,iso,frame_count FROM films"), QStringList{"5|100|2"});
    // The 3 unread lines in the message below are the bad line plus frames 4 and 5; the blank line
    // is not counted.
    QCOMPARE(rows(t.DB, "SELECT frame_number FROM frames ORDER BY id"), (QStringList{"1", "2"}));
    // Kept, but the user learns the film is incomplete.
    QCOMPARE(t.Camera.TakeLastErrorMessage(),
             QStringLiteral("Film 5 is incomplete: 3 line(s) of the file could not be read."));
}

void TestF6DataFile::invalidDateTakesImportTime()
{
    TImporter t;
    QStringList bad = baseFields(2);
    // Month 13, day 40 is invalid, so frame 2 falls back to the import time.
    bad[15] = QStringLiteral("2005/13/40");
    const QString path = t.writeFilm(QStringLiteral("0,7,1"), {frameLine(1), bad.join(QLatin1Char(','))});
    // One second of slack on each side brackets the import time.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(t.Camera.ImportDataFromFile(path));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QDateTime stored = halvex::dbTextToDateTime(t.DB.scalar("SELECT frame_date FROM frames WHERE frame_number=2").toString());
    QVERIFY2(stored >= before && stored <= after, qPrintable(stored.toString(Qt::ISODate)));
    // The film's end date is its last frame's date, here the fallback.
    QCOMPARE(halvex::dbTextToDateTime(t.DB.scalar("SELECT shoot_end_date FROM films").toString()), stored);
    // Film line "0,7,1": speed 0 is unknown and stored as NULL; the number is 1 * 256 + 7 = 263.
    QVERIFY(t.DB.scalar("SELECT iso FROM films").isNull()); // film speed 0
    QCOMPARE(t.DB.scalar("SELECT film_number FROM films").toString(), QStringLiteral("263"));
}

void TestF6DataFile::duplicateFilmIsSkippedOrReplaced()
{
    TImporter t;
    const QString first = t.writeFilm(QStringLiteral("400,12,3"), {frameLine(1), frameLine(2)}, QStringLiteral("N0001.TXT"));
    // Same film number and camera ID (12,3), so both files are film 780; the second has speed 100
    // and one frame.
    const QString second = t.writeFilm(QStringLiteral("100,12,3"), {frameLine(1)}, QStringLiteral("N0002.TXT"));
    QList<int> added;
    // Records each film added, across the first import and the replacement.
    t.Camera.AfterAddFilm = [&](int FilmID) { added << FilmID; };
    QVERIFY(t.Camera.ImportDataFromFile(first));

    // Without an OnFilmAlreadyExists handler the duplicate is not overwritten and the import
    // returns false.
    QVERIFY(!t.Camera.ImportDataFromFile(second)); // no handler: kept as it is
    bool allow = false;
    QString askedFor;
    t.Camera.OnFilmAlreadyExists = [&](const TFilmInfo &Info, bool &AllowOverwrite) {
        askedFor = Info.FilmNumber;
        AllowOverwrite = allow;
    };
    // The handler gets the stored film's number and declines, so the first film stays as it was.
    QVERIFY(!t.Camera.ImportDataFromFile(second));
    QCOMPARE(askedFor, QStringLiteral("780"));
    QCOMPARE(rows(t.DB, "SELECT iso,frame_count FROM films"), QStringList{"400|2"});

    allow = true;
    // Allowing overwrite replaces the film and its frames: the old two frames are gone, leaving
    // only the new one.
    QVERIFY(t.Camera.ImportDataFromFile(second));
    QCOMPARE(rows(t.DB, "SELECT iso,frame_count FROM films"), QStringList{"100|1"});
    QCOMPARE(t.DB.count(QStringLiteral("frames")), 1);
    // AfterAddFilm fired for the first import and for the replacement, not for the declined
    // attempts.
    QCOMPARE(added.size(), 2);
    // After these file imports the recent-import film count is 0 and there is no after-import
    // prompt.
    QCOMPARE(t.Camera.RecentImportNumFilms(), 0);
    QCOMPARE(t.Camera.GetExtraAfterImportPrompt(), QString());
}

void TestF6DataFile::storagePathNeedsDataFiles()
{
    QTemporaryDir dir;
    QString path = dir.path();
    // An empty folder does not count.
    QVERIFY(!TCamera_F6::CheckPathToFilmStorage(path));
    QDir(path).mkdir(QStringLiteral("sub"));
    QFile(dir.filePath(QStringLiteral("sub/N0001.TXT"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("readme.txt"))).open(QIODevice::WriteOnly);
    // readme.txt at the top level does not count either.
    QVERIFY(!TCamera_F6::CheckPathToFilmStorage(path)); // subfolders do not count
    QFile(dir.filePath(QStringLiteral("N0002.TXT"))).open(QIODevice::WriteOnly);
    // The name alone counts here: the file is empty.
    QVERIFY(TCamera_F6::CheckPathToFilmStorage(path));
    // The call leaves the caller's path string as it was.
    QCOMPARE(path, dir.path());
    QString missing = dir.filePath(QStringLiteral("gone"));
    // A folder that does not exist is rejected.
    QVERIFY(!TCamera_F6::CheckPathToFilmStorage(missing));
}

void TestF6DataFile::reanalysisLeavesImportedFilmUnchanged()
{
    TImporter t;
    // A frame line exactly as long as a long binary record.
    QStringList shortLine{"10", "8", "", "", "", "", "", "", "0", "0", "0", "", "", "", "", "", "9:01"};
    // The text line is exactly the size of a long binary record, so reparsing meets raw_data of a
    // binary record's length.
    QCOMPARE(shortLine.join(QLatin1Char(',')).size(), TCamera_F6::kLongRecordSize);
    const QString path = t.writeFilm(QStringLiteral("400,12,3"), {shortLine.join(QLatin1Char(',')), frameLine(2)});
    QVERIFY(t.Camera.ImportDataFromFile(path));
    const QString frameSQL = QStringLiteral("SELECT ") + kFrameColumns + QStringLiteral(" FROM frames ORDER BY id");
    const QStringList before = rows(t.DB, frameSQL);
    QCOMPARE(before.size(), 2);

    QSqlQuery q(t.DB.db());
    QVERIFY(q.exec(QStringLiteral("SELECT id,raw_data FROM frames ORDER BY id")));
    // ReparseFrameData returns false for each stored text frame, and the rows must stay as
    // imported.
    while (q.next())
        QVERIFY(!t.Camera.ReparseFrameData(q.value(0).toInt(), q.value(1).toByteArray()));
    // The whole-row comparison covers every column in kFrameColumns, raw_data included.
    QCOMPARE(rows(t.DB, frameSQL), before);
}

QTEST_GUILESS_MAIN(TestF6DataFile)
#include "tst_f6_data_file.moc"
