// Which files make a roll, their order, the comparers, pairing with frames
// and the mismatch texts.
#include "images/frame_matching.h"
#include "images/image_roll_files.h"

#include <QtTest>

using namespace halvex;

namespace {

// Sentinel for the "start" column meaning no start frame is stored; pairRoll turns it into
// std::nullopt. It must differ from every real start used in the rows (-1, 0, 1, 3, 5).
constexpr int kNoStart = -9999;

// Writes a one-byte file, making its parent folders first so names like "sub/c.tif" land in a
// subfolder. A valid modified time is then set as the file's modification time; otherwise the file
// keeps the time of writing.
void Touch(const QString &path, const QDateTime &modified = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    // The byte is flushed before the time is set, because a write that reached the file later
    // would move the modification time again.
    file.flush();
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Reduces full paths to bare file names, so the expected lists do not depend on where the
// temporary folder lives.
QStringList Names(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

} // namespace

class TestImageRollFiles : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the expected sign of Compare(left, right). The test also checks the swapped
    // call, so every row doubles as a check that the order is antisymmetric.
    void filenameComparer_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("sign");
        // Digit runs compare by value, so 2 comes before 10 even though "1" < "2" character by
        // character.
        QTest::newRow("digits by value") << "scan2.tif" << "scan10.tif" << -1;
        QTest::newRow("same digits, other extension") << "IMG_0005.jpg" << "IMG_0005.tif" << 0;
        // The result is 1 even though the second digit run has 1 < 9, so the later run alone does
        // not decide the order.
        QTest::newRow("all digits of the name") << "r2_f1.tif" << "r1_f9.tif" << 1;
        // With no digits at all, the comparison is ordinal: 'A' sorts before 'b', so "beta" after
        // "Alpha" gives 1.
        QTest::newRow("no digits: ordinal, upper case first") << "beta.tif" << "Alpha.tif" << 1;
        // When only one name has digits, the comparison falls back to ordinal, and 'b' > 'a' gives
        // 1.
        QTest::newRow("one without digits: ordinal") << "b.tif" << "a1.tif" << 1;
        QTest::newRow("equal") << "x.tif" << "x.tif" << 0;
        // A date and time in the name is a long number; it still orders.
        QTest::newRow("long digit runs") << "Scan_20230405_101010.tif" << "Scan_20230405_101011.tif" << -1;
        // Leading zeros do not change the value: 007 is 7, which sorts before 12.
        QTest::newRow("leading zeros") << "s007.tif" << "s12.tif" << -1;
    }
    void filenameComparer()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, sign);
        const TFilenameComparer comparer;
        // Compare may return any magnitude, so only its sign is compared.
        const auto signOf = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        QCOMPARE(signOf(comparer.Compare(left, right)), sign);
        QCOMPARE(signOf(comparer.Compare(right, left)), -sign);
    }

    void fileDateComparer()
    {
        // The files are touched out of name order with set times: c at t0, b at t0+30s and a at
        // t0+60s. Sorting must therefore follow the times, not the names.
        QTemporaryDir dir;
        const QDateTime t0(QDate(2020, 1, 1), QTime(10, 0), Qt::UTC);
        Touch(dir.filePath("c.tif"), t0);
        Touch(dir.filePath("a.tif"), t0.addSecs(60));
        Touch(dir.filePath("b.tif"), t0.addSecs(30));
        // gone.tif is never created; the expected order puts a name without a file before every
        // existing file.
        QStringList names{"a.tif", "b.tif", "gone.tif", "c.tif"};
        SortNames(names, TFileDateComparer(dir.path()));
        QCOMPARE(names, QStringList({"gone.tif", "c.tif", "b.tif", "a.tif"}));
    }

    // Only the folder's own scans, hidden files left out, any letter case.
    void listImageFiles()
    {
        QTemporaryDir dir;
        // The list mixes scans with names that must be left out: the dot-prefixed "._a.tif" and
        // ".hidden.jpg", notes.txt for its extension, and sub/c.tif because it sits in a
        // subfolder. The extensions tif, tiff, jpg and JPEG count in any case.
        for (const char *name : {"a.tif", "b.jpg", "._a.tif", "notes.txt", "sub/c.tif", "SCAN01.TIF", "d.JPEG",
                                 "e.tiff", ".hidden.jpg"})
            Touch(dir.filePath(QLatin1String(name)));
        // a.tif has no digits, so it and SCAN01.TIF compare ordinally.
        QCOMPARE(Names(ListImageFiles(dir.path())),
                 QStringList({"SCAN01.TIF", "a.tif", "b.jpg", "d.JPEG", "e.tiff"}));
        // ListImageFiles returns full paths inside the folder, not bare names; index 1 is a.tif in
        // the sorted order above.
        QCOMPARE(ListImageFiles(dir.path()).at(1), dir.filePath("a.tif"));
        // A folder that does not exist gives an empty list rather than a failure.
        QVERIFY(ListImageFiles(dir.filePath("missing")).isEmpty());
    }

    // Camera scans are listed in any letter case; their sidecars are not scans.
    void listCameraFiles()
    {
        QTemporaryDir dir;
        // The .xmp sidecars (c.NEF.xmp, d.xmp), the dot-prefixed ._l.nef and k.crw must all be
        // missing from the result. The other raw extensions and dng are listed in any letter case.
        for (const char *name : {"c.NEF", "c.NEF.xmp", "d.xmp", "d.cr2", "e.Cr3", "f.arw", "g.RAF", "h.orf", "i.rw2",
                                 "j.pef", "b.dng", "a.jpg", "k.crw", "._l.nef"})
            Touch(dir.filePath(QLatin1String(name)));
        QCOMPARE(Names(ListImageFiles(dir.path())),
                 QStringList({"a.jpg", "b.dng", "c.NEF", "d.cr2", "e.Cr3", "f.arw", "g.RAF", "h.orf", "i.rw2", "j.pef"}));
        // IsRawFileName ignores case but does not count dng; dng has its own check, IsDngFileName.
        QVERIFY(IsRawFileName(QStringLiteral("a.NeF")));
        QVERIFY(!IsRawFileName(QStringLiteral("a.dng")));
        QVERIFY(IsDngFileName(QStringLiteral("a.DNG")));
    }

    // The word chooses the sidecar naming. "name.ext.xmp" appends .xmp to the whole file name.
    // "name.xmp" replaces only the last extension, so roll.3.cr2 becomes roll.3.xmp. An
    // unrecognised word falls back to the name.ext.xmp form.
    void sidecarPath_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("sidecar");
        QTest::newRow("name.ext.xmp") << "/r/IMG_0001.NEF" << "name.ext.xmp" << "/r/IMG_0001.NEF.xmp";
        QTest::newRow("name.xmp") << "/r/IMG_0001.NEF" << "name.xmp" << "/r/IMG_0001.xmp";
        QTest::newRow("name.xmp, dots in the name") << "/r/roll.3.cr2" << "name.xmp" << "/r/roll.3.xmp";
        QTest::newRow("unknown word: the default") << "/r/a.arw" << "sidecar" << "/r/a.arw.xmp";
    }
    void sidecarPath()
    {
        QFETCH(QString, raw);
        QFETCH(QString, word);
        QFETCH(QString, sidecar);
        const TSidecarNaming naming = SidecarNamingFromWord(word);
        QCOMPARE(SidecarPath(raw, naming), sidecar);
        // The round trip back to the word is checked only for the two known words, since an
        // unknown word maps to the default, whose word differs.
        if (word.startsWith(QLatin1String("name.")))
            QCOMPARE(SidecarNamingWord(naming), word);
    }

    void listImageFilesSorted()
    {
        QTemporaryDir dir;
        // The folder name itself holds digits and spaces; the expected order shows that only the
        // file names are compared: 1, 2, 10 across mixed extensions.
        const QString folder = dir.filePath(QStringLiteral("roll 42 of 99"));
        for (const char *name : {"scan10.tif", "scan2.tif", "scan1.jpg"})
            Touch(folder + '/' + QLatin1String(name));
        QCOMPARE(Names(ListImageFiles(folder)), QStringList({"scan1.jpg", "scan2.tif", "scan10.tif"}));

        QTemporaryDir plain;
        Touch(plain.filePath("beta.tif"));
        Touch(plain.filePath("Alpha.tif"));
        // With no digits, the order is ordinal, so upper-case Alpha comes before beta.
        QCOMPARE(Names(ListImageFiles(plain.path())), QStringList({"Alpha.tif", "beta.tif"}));
    }

    void storedOrder()
    {
        QTemporaryDir dir;
        for (const char *name : {"a.tif", "b.tif", "c.tif"})
            Touch(dir.filePath(QLatin1String(name)));
        // Vanished files drop out; the stored order is kept otherwise.
        const QStringList paths = ImageFilesInOrder(dir.path(), QStringLiteral("c.tif|gone.tif|a.tif|b.tif"));
        QCOMPARE(Names(paths), QStringList({"c.tif", "a.tif", "b.tif"}));
        // JoinImageOrder writes bare names back in the same '|' form.
        QCOMPARE(JoinImageOrder(paths), QStringLiteral("c.tif|a.tif|b.tif"));
        // An empty stored order yields an empty list, not the folder's files in default order.
        QVERIFY(ImageFilesInOrder(dir.path(), QString()).isEmpty());
        QVERIFY(SplitImageOrder(QString()).isEmpty());
        QCOMPARE(JoinImageOrder({}), QString());
    }

    void pairing()
    {
        const QStringList images{"/r/1.tif", "/r/2.tif", "/r/3.tif"};
        // Image i is paired with frame ID i; images beyond the last ID are dropped, so three
        // images and two IDs make two pairs.
        const QList<TImageFramePair> pairs = PairImagesWithFrames(images, {11, 13});
        QCOMPARE(pairs.size(), 2);
        QCOMPARE(pairs.at(1).ImageFilename, QStringLiteral("/r/2.tif"));
        QCOMPARE(pairs.at(1).FrameID, 13);
        QCOMPARE(PairedFrameID(1, {11, 13}), 13);
        // An index outside the ID list, past the end or negative, gives 0.
        QCOMPARE(PairedFrameID(2, {11, 13}), 0);
        QCOMPARE(PairedFrameID(-1, {11, 13}), 0);
    }

    // Frames as "1 2x 3" (x: excluded); per image the frame number it
    // receives or "-" (not embedded); per image the frames without a scan
    // just before it.
    void pairRoll_data()
    {
        // Each frame spec such as "2x" is parsed in pairRoll into its Number, and its inclusion
        // comes from the trailing x.
        QTest::addColumn<QString>("frames");
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("start"); // kNoStart: none stored
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("gaps");
        QTest::addColumn<QString>("withoutScan");
        QTest::addColumn<bool>("mismatch");
        QTest::newRow("in order") << "1 2 3" << 3 << kNoStart << "1 2 3" << ";;" << "" << false;
        // The excluded frame 2 takes no image; it is reported as skipped just before the image
        // that gets frame 3.
        QTest::newRow("excluded frame is a gap") << "1 2x 3 4" << 3 << kNoStart << "1 3 4" << ";2;" << "" << false;
        // The fourth image finds no frame, so it gets "-" and the roll counts as a mismatch.
        QTest::newRow("extra image") << "1 2 3" << 4 << kNoStart << "1 2 3 -" << ";;;" << "" << true;
        // Frames 3 and 4 are left in FramesWithoutScan, which is a mismatch.
        QTest::newRow("missing scans") << "1 2 3 4" << 2 << kNoStart << "1 2" << ";" << "3 4" << true;
        QTest::newRow("frames counted from 0") << "0 1 2" << 3 << kNoStart << "0 1 2" << ";;" << "" << false;
        // A start of -1 puts two blank positions (-1 and 0) before frame 1: 2 blanks plus 3 frames
        // fill the 5 images exactly, so there is no mismatch.
        QTest::newRow("blank frames first") << "1 2 3" << 5 << -1 << "- - 1 2 3" << ";;;;" << "" << false;
        // Starting at 3 means frames 1 and 2 come before the first image; they are listed as
        // without a scan before image 0, not as a mismatch.
        QTest::newRow("start inside the roll") << "1 2 3 4" << 2 << 3 << "3 4" << "1,2;" << "" << false;
        // Start 0 gives image 0 a blank. The excluded frame 1 takes no image and shows as the gap
        // before image 1, which gets frame 2.
        QTest::newRow("start before an excluded first frame") << "1x 2 3" << 3 << 0 << "- 2 3" << ";1;" << "" << false;
        QTest::newRow("start at the first frame") << "1 2 3" << 3 << 1 << "1 2 3" << ";;" << "" << false;
        // A start past the last frame leaves every image without a frame, and that is a mismatch.
        QTest::newRow("start past the last frame") << "1 2" << 2 << 5 << "- -" << ";" << "" << true;
        QTest::newRow("no frames") << "" << 2 << -1 << "- -" << ";" << "" << true;
    }

    void pairRoll()
    {
        QFETCH(QString, frames);
        QFETCH(int, images);
        QFETCH(int, start);
        QFETCH(QString, received);
        QFETCH(QString, gaps);
        QFETCH(QString, withoutScan);
        QFETCH(bool, mismatch);
        QList<TPairingFrame> list;
        for (const QString &spec : frames.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            TPairingFrame frame;
            // IDs start at 100, so an ID can never be mistaken for a frame Number in the checks
            // below.
            frame.ID = 100 + int(list.size());
            frame.Included = !spec.endsWith(QLatin1Char('x'));
            // After the 'x' is removed, the rest is read as an integer; empty specs never get here
            // because SkipEmptyParts drops them.
            frame.Number = QString(spec).remove(QLatin1Char('x')).toInt();
            list << frame;
        }
        QStringList files;
        for (int i = 0; i < images; ++i)
            files << QStringLiteral("/r/%1.tif").arg(i);
        const TRollPairing pairing =
            PairRoll(files, list, start == kNoStart ? std::nullopt : std::optional<int>(start));

        QStringList gotReceived, gotGaps, gotWithout;
        QList<qint32> expectedIDs;
        for (int i = 0; i < pairing.Images.size(); ++i) {
            const TPairingFrame *frame = pairing.FrameOf(i);
            gotReceived << (frame ? QString::number(frame->Number) : QStringLiteral("-"));
            // An image with no frame is expected to carry ID 0 in FrameIDs.
            expectedIDs << (frame ? frame->ID : 0);
            QStringList numbers;
            for (const int number : pairing.Images.at(i).NoScanBefore)
                numbers << QString::number(number);
            gotGaps << numbers.join(QLatin1Char(','));
        }
        for (const int index : pairing.FramesWithoutScan)
            gotWithout << QString::number(list.at(index).Number);
        QCOMPARE(gotReceived.join(QLatin1Char(' ')), received);
        QCOMPARE(gotGaps.join(QLatin1Char(';')), gaps);
        QCOMPARE(gotWithout.join(QLatin1Char(' ')), withoutScan);
        QCOMPARE(pairing.FrameIDs(), expectedIDs);
        // Embedding gets the paired images only, in roll order.
        QCOMPARE(pairing.Pairs().size(), qsizetype(received.split(QLatin1Char(' ')).size() - received.count('-')));
        QCOMPARE(pairing.Mismatch(), mismatch);
    }

    void pairingTexts()
    {
        QCOMPARE(NoScanText({}), QString());
        QCOMPARE(NoScanText({5}), QStringLiteral("Frame 5: no scan"));
        // Consecutive numbers collapse into an en-dash range, giving "1–3, 7"; a single number
        // uses "Frame" instead of "Frames".
        QCOMPARE(NoScanText({1, 2, 3, 7}), QStringLiteral("Frames 1\u20133, 7: no scan"));
        QCOMPARE(NoScanText({-1, 0}), QStringLiteral("Frames -1\u20130: no scan"));

        QList<TPairingFrame> frames;
        for (int n = 1; n <= 36; ++n)
            frames.append({n, n, true, QStringLiteral("1/250"), QStringLiteral("f/8"), QString()});
        // All the paths are the same, so pairing here depends only on positions, not on names.
        QStringList images(37, QStringLiteral("/r/x.tif"));
        QCOMPARE(MismatchBarText(PairRoll(images, frames, std::nullopt)),
                 QStringLiteral("37 images for 36 included frames: the last image will not be embedded."));
        images.resize(34);
        QCOMPARE(MismatchBarText(PairRoll(images, frames, std::nullopt)),
                 QStringLiteral("34 images for 36 included frames: the last 2 frames get no scan."));
        images.resize(36);
        QCOMPARE(MismatchBarText(PairRoll(images, frames, std::nullopt)), QString());
        // Two blank frames before frame 1 are meant, not a mismatch.
        images.resize(38);
        // A start of -1 with 38 images puts two blanks before frame 1 and then the 36 frames, so
        // there is no bar text.
        QCOMPARE(MismatchBarText(PairRoll(images, frames, -1)), QString());
        QCOMPARE(ExposureLine(frames.first()), QStringLiteral("1/250 f/8"));
        // An empty first exposure string is left out without a leading space.
        QCOMPARE(ExposureLine({1, 1, true, QString(), QStringLiteral("f/2"), QString()}), QStringLiteral("f/2"));
    }

    void mismatchTexts()
    {
        // FrameMismatchTexts takes the frame count first and the image count second; 36 frames and
        // 37 images means too many images.
        const TFrameMismatchTexts more = FrameMismatchTexts(36, 37);
        QVERIFY(more.TooManyImages);
        QCOMPARE(more.NumFrames, QStringLiteral("36"));
        QCOMPARE(more.NumImages, QStringLiteral("37"));
        QCOMPARE(more.ChooseAnotherHeader, QStringLiteral("Choose another image folder"));
        QCOMPARE(more.ChooseAnotherExplanation, QStringLiteral("Select another folder containing 36 images"));
        QCOMPARE(more.Explanation, QStringLiteral("The selected folder contains more images than there are frame "
                                                  "records on this roll of film. Please choose one of the options "
                                                  "below."));
        QCOMPARE(more.ContinueAsIsHeader, QStringLiteral("Remove extra image files"));
        QCOMPARE(more.ContinueAsIsExplanation,
                 QStringLiteral("Select image files to be excluded, right-click and choose \"Exclude from "
                                "Embedding\""));

        const TFrameMismatchTexts fewer = FrameMismatchTexts(36, 35);
        QVERIFY(!fewer.TooManyImages);
        QVERIFY(fewer.Explanation.startsWith(QStringLiteral("The selected folder contains fewer images")));
        QCOMPARE(fewer.ContinueAsIsHeader, QStringLiteral("Select data to sync"));
        QCOMPARE(fewer.ContinueAsIsExplanation,
                 QStringLiteral("Highlight the frame data to be excluded, right-click and choose \"Exclude\""));
    }
};

QTEST_GUILESS_MAIN(TestImageRollFiles)
#include "tst_image_roll_files.moc"
