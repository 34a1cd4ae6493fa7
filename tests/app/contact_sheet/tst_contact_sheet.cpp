// Contact sheets and sleeve indexes of a roll, read back with poppler's
// tools: pages, paper, the text in order, the pictures as the PDF holds them.
#include "app/contact_sheet/contact_sheet_data.h"
#include "app/contact_sheet/contact_sheet_writer.h"
#include "app/library/film_database.h"
#include "images/image_fixtures.h"
#include "support/contact_sheet_roll.h"
#include "support/file_size_limit.h"
#include "support/pdf_reader.h"
#include "support/test_env.h"

#include <QtTest>

using namespace halvex;

namespace {

// Cancels once Limit pictures are placed.
class TCancelAfter : public TContactSheetProgress {
public:
    explicit TCancelAfter(int Limit) : FLimit(Limit) {}
    void Progress(int Done, int Total) override
    {
        FDone = Done;
        FTotal = Total;
    }
    bool CancelRequested() override { return FDone >= FLimit; }
    void ScanUnreadable(const QString &ImageFilename) override { FUnreadable << QFileInfo(ImageFilename).fileName(); }
    int FDone = 0;
    int FTotal = 0;
    QStringList FUnreadable;

private:
    int FLimit;
};

struct TPdfImage {
    int Width = 0;
    int Height = 0;
    QString Encoding;
    int XPpi = 0;
};

// pdfimages -list: one row per placed picture, in drawing order.
QList<TPdfImage> PdfImages(const QString &Pdf)
{
    QList<TPdfImage> images;
    const QStringList lines = pdfreader::Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), Pdf})
                                  .value_or(QString())
                                  .split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(2)) {
        const QStringList cells = line.simplified().split(QLatin1Char(' '));
        if (cells.size() < 14)
            continue;
        images.append({cells[3].toInt(), cells[4].toInt(), cells[8], cells[12].toInt()});
    }
    return images;
}

} // namespace

class TestContactSheet : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    QTemporaryDir FOut;
    qint64 FFilm = 0;

    QSqlDatabase Db() { return FConnection->db(); }
    QString OutFile(const QString &Name) { return FOut.filePath(Name); }

private slots:
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            openUserFilmDatabase(uniqueConnectionName(QStringLiteral("sheet"))));
        // Larger than a cell at 300 dpi, so the sheet has to downsample.
        FFilm = contactroll::MakeRoll(Db(), FData->root() + QStringLiteral("/scans"), QSize(1200, 800));
        QVERIFY(FFilm != 0);
    }
    void cleanup()
    {
        FConnection.reset();
        FData.reset();
    }

    // The roll as the sheet sees it: the pairing of scans with included
    // frames, and what the header says.
    void readsTheRoll()
    {
        const TContactSheetFilm film = ReadContactSheetFilm(Db(), FFilm);
        QCOMPARE(film.Frames.size(), contactroll::kFrames);
        QStringList paired;
        for (const TContactSheetFrame &frame : film.Frames) {
            QCOMPARE(frame.Excluded, contactroll::IsExcluded(frame.FrameNumber));
            paired << (frame.ImageFilename.isEmpty() ? QStringLiteral("-") : QFileInfo(frame.ImageFilename).baseName());
        }
        // Excluded frames take no scan; the frames after them move up one.
        QCOMPARE(paired.mid(0, 7), QStringList({"scan01", "scan02", "scan03", "scan04", "-", "scan05", "scan06"}));
        QCOMPARE(paired.mid(18, 3), QStringList({"scan18", "-", "scan19"}));
        QCOMPARE(paired.last(), QStringLiteral("-"));
        QCOMPARE(film.Frames[contactroll::kNoteFrame - 1].Notes, contactroll::kNote);
        QCOMPARE(FrameDataLine(film.Frames[3]), contactroll::DataLine(4));

        QCOMPARE(ContactSheetHeaderLines(film),
                 QStringList({QStringLiteral("Film 12 \u00b7 Nikon F100 #2417"),
                              QStringLiteral("ISO 400 \u00b7 2024-06-21 \u2013 2024-06-28"), contactroll::kTitle}));
        QVERIFY_THROWS_EXCEPTION(EContactSheet, ReadContactSheetFilm(Db(), FFilm + 100));
    }

    // The film's stock, exposure index and process join the header.
    void filmDataInTheHeader()
    {
        QSqlQuery query(Db());
        QVERIFY(query.exec(QStringLiteral("UPDATE films SET film_stock='Kodak Tri-X', box_speed=400, "
                                          "exposure_index=1600, film_process='HC-110 B, +2' WHERE id=%1")
                               .arg(FFilm)));
        const QStringList lines = ContactSheetHeaderLines(ReadContactSheetFilm(Db(), FFilm));
        QCOMPARE(lines.value(1), QStringLiteral("Kodak Tri-X 400 \u00b7 EI 1600 \u00b7 HC-110 B, +2 \u00b7 "
                                                "2024-06-21 \u2013 2024-06-28"));
    }

    void contactSheet_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("pageSize");
        // A whole roll on one page, as the darkroom prints it.
        QTest::newRow("A4, six") << "a4" << 6 << 1 << "595 x 842 pts (A4)";
        QTest::newRow("Letter, six") << "letter" << 6 << 1 << "612 x 792 pts (letter)";
        QTest::newRow("A4, four") << "a4" << 4 << 3 << "595 x 842 pts (A4)";
    }
    void contactSheet()
    {
        QFETCH(QString, paper);
        QFETCH(int, columns);
        QFETCH(int, pages);
        QFETCH(QString, pageSize);
        TContactSheetOptions options;
        options.Paper = *ContactPaperFromName(paper);
        options.Columns = columns;
        const QString pdf = OutFile(QStringLiteral("sheet.pdf"));
        TCancelAfter progress(1000);
        QCOMPARE(WriteContactSheet(ReadContactSheetFilm(Db(), FFilm), options, pdf, &progress),
                 TContactSheetResult::Completed);
        QCOMPARE(progress.FDone, 33);
        QCOMPARE(progress.FTotal, 33);

        QCOMPARE(pdfreader::Info(pdf, QStringLiteral("Pages")).toInt(), pages);
        QCOMPARE(pdfreader::Info(pdf, QStringLiteral("Page size")), pageSize);
        const QString text = pdfreader::Text(pdf);
        QVERIFY2(text.contains(contactroll::kTitle), qPrintable(text.left(400)));
        QStringList captions;
        for (int n = 1; n <= contactroll::kFrames; ++n)
            captions << QString::number(n) + QLatin1Char('\n') + contactroll::DataLine(n).simplified();
        const int wrong = pdfreader::FirstOutOfOrder(text, captions);
        QVERIFY2(wrong < 0, qPrintable(QStringLiteral("frame %1 in: %2").arg(wrong + 1).arg(text)));
        QCOMPARE(text.count(QStringLiteral("excluded")), 2);
        QCOMPARE(text.count(QStringLiteral("no scan")), 1);
        QVERIFY(!text.contains(contactroll::kNote)); // notes belong to the sleeve
        // Fonts travel with the file, so another machine shows the same letters.
        const QStringList fonts =
            pdfreader::Run(QStringLiteral("pdffonts"), {pdf}).value_or(QString()).split(QLatin1Char('\n')).mid(2);
        const QRegularExpression flags(QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
        int embedded = 0;
        for (const QString &font : fonts) {
            if (font.trimmed().isEmpty())
                continue;
            QCOMPARE(flags.match(font).captured(1), QStringLiteral("yes"));
            ++embedded;
        }
        QVERIFY(embedded > 0);

        // Every scan, downsampled to the cell at no more than 300 dpi and kept
        // as a JPEG; the one with orientation 6 stands upright.
        const QList<TPdfImage> images = PdfImages(pdf);
        QCOMPARE(images.size(), 33);
        for (int i = 0; i < images.size(); ++i) {
            QCOMPARE(images[i].Encoding, QStringLiteral("jpeg"));
            QVERIFY2(images[i].XPpi <= 300 && images[i].XPpi >= 250, qPrintable(QString::number(images[i].XPpi)));
            QCOMPARE(images[i].Width < images[i].Height, i == contactroll::kRotatedFrame - 1);
            QVERIFY(images[i].Width < 1200 / 2);
        }
    }

    // Turned clockwise: the red top-left corner of the scan ends top right.
    void rotatedScanTurnedClockwise()
    {
        const QString pdf = OutFile(QStringLiteral("sheet.pdf"));
        WriteContactSheet(ReadContactSheetFilm(Db(), FFilm), {}, pdf);
        QVERIFY(pdfreader::Run(QStringLiteral("pdfimages"),
                               {QStringLiteral("-j"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                QStringLiteral("1"), pdf, OutFile(QStringLiteral("img"))}));
        const QImage rotated(OutFile(QStringLiteral("img-%1.jpg").arg(contactroll::kRotatedFrame - 1, 3, 10,
                                                                       QLatin1Char('0'))));
        QVERIFY(!rotated.isNull());
        QVERIFY(rotated.width() < rotated.height());
        const QColor topRight = rotated.pixelColor(rotated.width() * 3 / 4, rotated.height() / 4);
        const QColor topLeft = rotated.pixelColor(rotated.width() / 4, rotated.height() / 4);
        QVERIFY2(topRight.red() > 200 && topRight.green() < 80, qPrintable(topRight.name()));
        QVERIFY2(!(topLeft.red() > 200 && topLeft.green() < 80), qPrintable(topLeft.name()));
    }

    // One page whatever the paper holds: frame number, date, shutter,
    // aperture, focal length, lens and notes on one line per frame.
    void sleeve()
    {
        TContactSheetOptions options;
        options.Sleeve = true;
        options.Paper = TContactPaper::Letter;
        const QString pdf = OutFile(QStringLiteral("sleeve.pdf"));
        QCOMPARE(WriteContactSheet(ReadContactSheetFilm(Db(), FFilm), options, pdf), TContactSheetResult::Completed);
        QCOMPARE(pdfreader::Info(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
        QCOMPARE(pdfreader::Info(pdf, QStringLiteral("Page size")), QStringLiteral("612 x 792 pts (letter)"));
        QVERIFY(PdfImages(pdf).isEmpty());
        const QString text = pdfreader::Text(pdf);
        QVERIFY(text.contains(contactroll::kTitle));
        QStringList rows;
        for (int n = 1; n <= contactroll::kFrames; ++n) {
            QString row = QStringLiteral("%1 2024-06-%2 %3:15 ").arg(n).arg(n < 18 ? 21 : 28).arg(10 + n % 8);
            row += QStringList{contactroll::Shutter(n), contactroll::Aperture(n), contactroll::Focal(n),
                               QStringLiteral("AF Nikkor %1mm").arg(n < 18 ? 35 : 85)}
                       .join(QLatin1Char(' '));
            if (n == contactroll::kNoteFrame)
                row += QLatin1Char(' ') + contactroll::kNote;
            rows << row + QLatin1Char('\n');
        }
        const int wrong = pdfreader::FirstOutOfOrder(text, rows);
        QVERIFY2(wrong < 0, qPrintable(QStringLiteral("row %1 in: %2").arg(wrong + 1).arg(text)));
    }

    // Cancelled midway: nothing new on disk, an older file of that name
    // untouched.
    void cancelLeavesNoFile_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("older file") << true;
    }
    void cancelLeavesNoFile()
    {
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
        if (existing) {
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older sheet");
        }
        TCancelAfter progress(5);
        QCOMPARE(WriteContactSheet(ReadContactSheetFilm(Db(), FFilm), {}, pdf, &progress),
                 TContactSheetResult::Cancelled);
        QCOMPARE(progress.FDone, 5);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 existing ? QStringList{QStringLiteral("sheet.pdf")} : QStringList());
        if (existing) {
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("older sheet"));
        }
    }

    // A scan the decoder cannot read keeps its place, marked, and the rest
    // of the sheet is made.
    void unreadableScan()
    {
        QFile scan(FData->root() + QStringLiteral("/scans/scan05.jpg"));
        QVERIFY(scan.open(QIODevice::WriteOnly | QIODevice::Truncate));
        scan.write("not a picture");
        scan.close();
        const QString pdf = OutFile(QStringLiteral("sheet.pdf"));
        QCOMPARE(WriteContactSheet(ReadContactSheetFilm(Db(), FFilm), {}, pdf), TContactSheetResult::Completed);
        QCOMPARE(PdfImages(pdf).size(), 32);
        // Frame 6 holds the fifth scan (frame 5 is excluded).
        QVERIFY(pdfreader::Text(pdf).contains(QStringLiteral("unreadable\n6\n")));
    }

    // A camera scan is drawn from its preview, not from the tiny first
    // image a raw file holds; an unreadable one is a frame without a picture.
    void cameraScansShowTheirPreview()
    {
        QTemporaryDir dir;
        const QString raw = dir.filePath(QStringLiteral("scan.nef"));
        QVERIFY(imagefixtures::WriteRawWithPreview(raw, QSize(800, 600)));
        const QImage picture = LoadContactImage(raw, QSize(400, 400));
        QCOMPARE(picture.size(), QSize(400, 300));
        QVERIFY(imagefixtures::IsReddish(imagefixtures::ColourAt(picture, 0.25, 0.25)));

        const QString bare = dir.filePath(QStringLiteral("bare.nef"));
        QFile unknown(bare);
        QVERIFY(unknown.open(QIODevice::WriteOnly));
        unknown.write("a raw format libexiv2 does not know");
        unknown.close();
        QVERIFY(LoadContactImage(bare, QSize(400, 400)).isNull());
    }

    // A full disk under the sheet: the older file stays byte for byte, no
    // temporary is left beside it, and the message gives the system's cause.
    void fullDiskKeepsTheOlderSheet()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
        const QByteArray older("older sheet");
        {
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write(older) == older.size());
        }
        const TContactSheetFilm film = ReadContactSheetFilm(Db(), FFilm);
        QString message;
        {
            TFileSizeLimit full(64 * 1024); // the sheet takes several times that
            if (!full.Active())
                QSKIP("this system refuses a file size limit");
            try {
                WriteContactSheet(film, {}, pdf);
            } catch (const EContactSheet &e) {
                message = e.message();
            }
        }
        QVERIFY2(message.contains(QStringLiteral("File too large")), qPrintable(message));
        QVERIFY(message.contains(QDir::toNativeSeparators(pdf)));
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), older);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sheet.pdf")});
    }

    // One compensation text on the sheet: signed with a true minus and its
    // unit, as the frame grid shows it. A manual frame's meter deviation is
    // no compensation: the sheet prints what embedding writes.
    void compensationAsTheGridShowsIt()
    {
        QSqlQuery query(Db());
        QVERIFY(query.exec(QStringLiteral("UPDATE frames SET exposure_mode_letter='M', ev_diff='+1.0 EV', "
                                          "exp_comp_exif='0/10', exp_comp_text='0.0 EV' WHERE film_id=%1 AND "
                                          "frame_number=9")
                               .arg(FFilm)));
        const QString pdf = OutFile(QStringLiteral("sheet.pdf"));
        QCOMPARE(WriteContactSheet(ReadContactSheetFilm(Db(), FFilm), {}, pdf), TContactSheetResult::Completed);
        const QString text = pdfreader::Text(pdf);
        QVERIFY2(text.contains(QStringLiteral("6\n1/250 F/5.6 35mm \u22120.3 EV\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("4\n1/250 F/8 35mm +0.7 EV\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("9\n1/125 F/5.6 35mm\n")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("1.0 EV")));
        QVERIFY(!text.contains(QStringLiteral("-0.3")));
    }

    // A body without a clock left the download time: it is no shooting
    // date, on the sheet's header, its captions or the sleeve, until the
    // user types one.
    void downloadTimesAreNoShootingDates()
    {
        QSqlQuery query(Db());
        QVERIFY(query.exec(QStringLiteral("UPDATE frames SET date_origin='download', frame_date='2024-07-02 "
                                          "19:04:00' WHERE film_id=%1").arg(FFilm)));
        QVERIFY(query.exec(QStringLiteral("UPDATE films SET shoot_start_date='2024-07-02 19:04:00', "
                                          "shoot_end_date='2024-07-02 19:04:00' WHERE id=%1").arg(FFilm)));
        TContactSheetFilm film = ReadContactSheetFilm(Db(), FFilm);
        QCOMPARE(ContactSheetHeaderLines(film).value(1), QStringLiteral("ISO 400 \u00b7 Downloaded 2024-07-02"));
        TContactSheetOptions options;
        options.Sleeve = true;
        const QString pdf = OutFile(QStringLiteral("sleeve.pdf"));
        QCOMPARE(WriteContactSheet(film, options, pdf), TContactSheetResult::Completed);
        QString text = pdfreader::Text(pdf);
        QVERIFY2(text.contains(QStringLiteral("ISO 400 \u00b7 Downloaded 2024-07-02\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\n1 1/125 F/8 35mm AF Nikkor 35mm\n")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("19:04")));

        // A date the user typed is the roll's only shooting date.
        QVERIFY(query.exec(QStringLiteral("UPDATE frames SET date_origin='user', frame_date='2024-06-29 08:30:00' "
                                          "WHERE film_id=%1 AND frame_number=2").arg(FFilm)));
        film = ReadContactSheetFilm(Db(), FFilm);
        QCOMPARE(ContactSheetHeaderLines(film).value(1), QStringLiteral("ISO 400 \u00b7 2024-06-29"));
        QCOMPARE(film.Frames[0].Date, QString());
        QCOMPARE(film.Frames[1].Date, QStringLiteral("2024-06-29 08:30"));
    }

    // The sleeve's column headings in one size, whatever their length.
    void sleeveHeadingsInOneSize()
    {
        TContactSheetOptions options;
        options.Sleeve = true;
        options.Paper = TContactPaper::Letter;
        const QString pdf = OutFile(QStringLiteral("sleeve.pdf"));
        QCOMPARE(WriteContactSheet(ReadContactSheetFilm(Db(), FFilm), options, pdf), TContactSheetResult::Completed);
        // pdftotext -bbox: one <word> per word with its box; a word's height is its font's.
        const QString boxes =
            pdfreader::Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}).value_or(QString());
        static const QRegularExpression word(
            QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
        QMap<QString, double> heights;
        for (const QRegularExpressionMatch &m : word.globalMatch(boxes)) {
            const QString text = m.captured(5);
            if (!heights.contains(text))
                heights[text] = m.captured(4).toDouble() - m.captured(2).toDouble();
        }
        const QStringList headings{"Frame", "Date", "Shutter", "Aperture", "Focal", "length", "Lens", "Notes"};
        for (const QString &heading : headings) {
            QVERIFY2(heights.contains(heading), qPrintable(heading + " missing in " + boxes.left(2000)));
            QVERIFY2(qAbs(heights[heading] - heights["Frame"]) < 0.01,
                     qPrintable(QStringLiteral("%1: %2, Frame: %3").arg(heading).arg(heights[heading]).arg(heights["Frame"])));
        }
    }

    // After the sheet: the file it went to, and how many scans it drew "unreadable".
    void savedTextCountsUnreadableScans()
    {
        for (const char *name : {"/scans/scan05.jpg", "/scans/scan09.jpg"}) {
            QFile scan(FData->root() + QLatin1String(name));
            QVERIFY(scan.open(QIODevice::WriteOnly | QIODevice::Truncate));
            scan.write("not a picture");
        }
        TCancelAfter progress(1000);
        const QString pdf = OutFile(QStringLiteral("sheet.pdf"));
        QCOMPARE(WriteContactSheet(ReadContactSheetFilm(Db(), FFilm), {}, pdf, &progress),
                 TContactSheetResult::Completed);
        QCOMPARE(progress.FUnreadable, (QStringList{"scan05.jpg", "scan09.jpg"}));
        QCOMPARE(pdfreader::Text(pdf).count(QStringLiteral("unreadable")), 2);
        QCOMPARE(ContactSheetSavedText(false, pdf, 2),
                 QStringLiteral("The contact sheet was saved.\r\n\r\nSaved to %1\r\n\r\n2 scans could not be read: "
                                "their frames are drawn \u201Cunreadable\u201D.")
                     .arg(QDir::toNativeSeparators(pdf)));
        QCOMPARE(ContactSheetSavedText(true, pdf, 0),
                 QStringLiteral("The sleeve index was saved.\r\n\r\nSaved to %1").arg(QDir::toNativeSeparators(pdf)));
    }

    void unwritableFolder()
    {
        QVERIFY_THROWS_EXCEPTION(EContactSheet, WriteContactSheet(ReadContactSheetFilm(Db(), FFilm), {},
                                                                 OutFile(QStringLiteral("missing/sheet.pdf"))));
    }
};

QTEST_MAIN(TestContactSheet)
#include "tst_contact_sheet.moc"
