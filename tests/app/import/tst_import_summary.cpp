// What follows an import: the summary and erase decision, how a folder import
// moves the film filters, and the defaults a new film starts with.
#include "app/app_settings.h"
#include "app/metadata/default_rights.h"
#include "app/library/film_database.h"
#include "app/import/folder_import_tally.h"
#include "app/import/import_summary.h"
#include "support/test_env.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// Paragraph break between the parts of a summary message: two CRLF pairs, one blank line.
const QString kP = QStringLiteral("\r\n\r\n");
// Expected at the end of Extra only for drivers that download directly; the memory-card row
// expects Extra without it.
const QString kDisconnect = QString::fromLatin1(halvex::import_texts::kDisconnectCamera);

} // namespace

class TestImportSummary : public QObject {
    Q_OBJECT
private slots:
    void summary_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("downloaded");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<bool>("interrupted");
        QTest::addColumn<bool>("fileDriver"); // no direct download, keeps its data
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("action"); // ask, delete or show

        // Nothing new under never: the message counts the previously imported films and says the
        // records remain in the camera.
        QTest::newRow("never, three old films")
            << "never" << 3 << 0 << false << false
            << "Import was completed. No new film records were found. Your camera storage contains 3 previously "
               "imported films. These film records are remaining in your camera."
            << "show";
        // Once some films are new the previously-imported sentence is gone, leaving the new count
        // and the remaining note.
        QTest::newRow("never, some new")
            << "never" << 4 << 2 << false << false
            << "Import was completed. 2 new film records were imported. These film records are remaining in your "
               "camera."
            << "show";
        // Only prompt with rolls in the camera asks, and the whole question, with the meaning of
        // No, is part of Message itself.
        QTest::newRow("prompt")
            << "prompt" << 4 << 4 << false << false
            << "Import was completed. 4 new film records were imported." + kP +
                   "Your camera storage contains 4 film rolls. Do you want to delete this data? This will help "
                   "free more storage." + kP + "No keeps the film data in your camera."
            << "ask";
        // Always deletes without asking and adds nothing about deletion to the message; a count of
        // one takes the singular record and was.
        QTest::newRow("always") << "always" << 2 << 1 << false << false
                                << "Import was completed. 1 new film record was imported." << "delete";
        // No rolls downloaded means nothing to delete, so even prompt only shows.
        QTest::newRow("empty camera asks nothing")
            << "prompt" << 0 << 0 << false << false << "Import was completed. No new film records were found."
            << "show";
        // A word outside never, prompt and always neither asks nor deletes, and unlike never it
        // adds no remaining-in-camera sentence.
        QTest::newRow("unknown preference word")
            << "sometimes" << 2 << 2 << false << false << "Import was completed. 2 new film records were imported."
            << "show";
        // Films not read are only in the camera: no erase, whatever the preference.
        const QString interrupted = "Import was completed." + kP +
                                    QString::fromLatin1(halvex::import_texts::kInterrupted) + kP +
                                    " 2 new film records were imported." + kP +
                                    QString::fromLatin1(halvex::import_texts::kDataRemains);
        QTest::newRow("interrupted, never") << "never" << 2 << 2 << true << false << interrupted << "show";
        QTest::newRow("interrupted, prompt") << "prompt" << 2 << 2 << true << false << interrupted << "show";
        QTest::newRow("interrupted, always") << "always" << 2 << 2 << true << false << interrupted << "show";
        // A file driver, without direct download or deletion, only shows, even under always.
        QTest::newRow("memory card keeps its data")
            << "always" << 2 << 2 << false << true << "Import was completed. 2 new film records were imported."
            << "show";
    }
    void summary()
    {
        QFETCH(QString, word);
        QFETCH(int, downloaded);
        QFETCH(int, accepted);
        QFETCH(bool, interrupted);
        QFETCH(bool, fileDriver);
        QFETCH(QString, message);
        QFETCH(QString, action);

        TImportSummaryInput input;
        // The same extra text goes into every row, so Extra can be checked as that text plus the
        // disconnect text for direct-download drivers.
        input.ExtraAfterImportPrompt = QStringLiteral("\r\n\r\nNOTE: extra.");
        input.SupportsDirectFilmDownload = !fileDriver;
        input.SupportsFilmDeletion = !fileDriver;
        input.DownloadInterrupted = interrupted;
        input.RollsDownloaded = downloaded;
        input.RollsAccepted = accepted;
        input.DeletionWord = word;
        const TImportSummary summary = BuildImportSummary(input);

        QCOMPARE(summary.Message, message);
        QCOMPARE(summary.Extra, QStringLiteral("\r\n\r\nNOTE: extra.") + (fileDriver ? QString() : kDisconnect));
        // The two flags never both hold in these rows: ask sets only AskToDelete, delete only
        // DeleteWithoutAsking, show neither.
        QCOMPARE(summary.AskToDelete, action == QLatin1String("ask"));
        QCOMPARE(summary.DeleteWithoutAsking, action == QLatin1String("delete"));
    }

    // The frames of the new films follow their count; nothing new, no frames.
    void framesOfTheNewFilms_data()
    {
        QTest::addColumn<int>("accepted");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("message");
        QTest::newRow("two films") << 2 << 72 << "Import was completed. 2 new film records were imported. They "
                                                 "hold 72 frames.";
        // A count of one takes the singular record and frame, while They hold stays plural.
        QTest::newRow("one frame") << 1 << 1 << "Import was completed. 1 new film record was imported. They "
                                                "hold 1 frame.";
        QTest::newRow("nothing new") << 0 << 0 << "Import was completed. No new film records were found.";
        // FramesAccepted of -1 drops the frames sentence and keeps the rest.
        QTest::newRow("not counted") << 2 << -1 << "Import was completed. 2 new film records were imported.";
    }
    void framesOfTheNewFilms()
    {
        QFETCH(int, accepted);
        QFETCH(int, frames);
        QFETCH(QString, message);
        TImportSummaryInput input;
        input.RollsDownloaded = accepted;
        input.RollsAccepted = accepted;
        input.FramesAccepted = frames;
        input.DeletionWord = QStringLiteral("always");
        QCOMPARE(BuildImportSummary(input).Message, message);
    }

    void folderTally_data()
    {
        QTest::addColumn<QStringList>("files"); // tag of each file examined, "-" when not imported
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("reset");
        // Across these rows reset is expected whenever the tags differ or the last examined file
        // was not imported.
        QTest::newRow("all F6") << QStringList{"F6", "F6"} << 2 << "F6" << false;
        // Mixed types give the NOT_A_SINGLE_CAMERA_TYPE tag while Count still adds every imported
        // file.
        QTest::newRow("F6 and Lumu") << QStringList{"F6", "LUMU", "F6"} << 3 << "NOT_A_SINGLE_CAMERA_TYPE" << true;
        QTest::newRow("last file not imported") << QStringList{"F6", "-"} << 1 << "F6" << true;
        // A skipped file before the imported one changes neither the tag nor the reset.
        QTest::newRow("first file not imported") << QStringList{"-", "M7D"} << 1 << "M7D" << false;
        // With nothing imported the tag is empty.
        QTest::newRow("nothing imported") << QStringList{"-", "-"} << 0 << "" << true;
    }
    void folderTally()
    {
        QFETCH(QStringList, files);
        QFETCH(int, count);
        QFETCH(QString, tag);
        QFETCH(bool, reset);
        TFolderImportTally tally;
        for (const QString &file : files)
            tally.FileExamined(file != QLatin1String("-"), file == QLatin1String("-") ? QString() : file);
        QCOMPARE(tally.Count(), count);
        QCOMPARE(tally.CameraTypeTag(), tag);
        QCOMPARE(tally.ResetFilters(), reset);
    }

    // Every frame of the new film gets the default rights; the keyword only
    // for a body that reports its number; other films stay untouched.
    void defaultRights()
    {
        TestDataDir data;
        TAppSettings settings;
        settings.WriteValue(QStringLiteral("exif_author"), QStringLiteral("Ann O'Hara"));
        settings.WriteValue(QStringLiteral("exif_copyright"), QStringLiteral("(c) 2024"));
        settings.WriteValue(QStringLiteral("exif_contact"), QStringLiteral("ann@example.org"));
        TScopedDbConnection conn(halvex::openUserFilmDatabase(QStringLiteral("rights")));
        QSqlQuery q(conn.db());
        // Film 1 has a NULL camera number; films 2 and 3 share one, so only the film id passed in
        // tells them apart.
        QVERIFY(q.exec("INSERT INTO films (id, camera_type_tag, camera_number) VALUES (1, 'F100', NULL),"
                       " (2, 'F5', '2104'), (3, 'F5', '2104')"));
        QVERIFY(q.exec("INSERT INTO frames (film_id, frame_number, exif_keywords) VALUES (1, 1, 'old'), (1, 2, 'old'),"
                       " (2, 1, 'old'), (3, 1, 'old')"));

        // Films 1 and 2 only; film 3 must keep every column as inserted.
        ApplyDefaultRightsToFilm(conn.db(), settings, 1);
        ApplyDefaultRightsToFilm(conn.db(), settings, 2);

        QVERIFY(q.exec("SELECT film_id, exif_author_name, exif_copyright_notice, exif_credit_line, exif_contact,"
                       " exif_keywords FROM frames ORDER BY id"));
        QStringList rows;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < 6; ++i)
                row << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            rows << row.join(QLatin1Char('|'));
        }
        // Film 2's old keyword is replaced by the body keyword, not appended to, while film 1
        // keeps its keyword and still gets the other three settings.
        QCOMPARE(rows, (QStringList{"1|Ann O'Hara|(c) 2024||ann@example.org|old",
                                    "1|Ann O'Hara|(c) 2024||ann@example.org|old",
                                    "2|Ann O'Hara|(c) 2024||ann@example.org|camera body #2104",
                                    "3|NULL|NULL|NULL|NULL|old"}));
    }
};

// QTEST_GUILESS_MAIN runs every private slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestImportSummary)
#include "tst_import_summary.moc"
