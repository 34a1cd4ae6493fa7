// halvex-cli contact-sheet, run as a script would run it: on a machine
// without a screen, with the options' errors a script can make.
#include "app/library/film_database.h"
#include "support/cli_runner.h"
#include "support/contact_sheet_roll.h"
#include "support/file_size_limit.h"
#include "support/pdf_reader.h"
#include "support/test_env.h"

#include <QtTest>

namespace {

enum { kOk = 0, kError = 1, kUsage = 2 };

// The environment of a terminal session without a display.
QProcessEnvironment Headless()
{
    // Start from the caller's whole environment and drop only the variables that name a Qt
    // platform plugin or a display, so the command sees what a terminal session without a screen
    // would give it; everything else the test machine sets stays.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    return env;
}

} // namespace

class TestCliContactSheet : public QObject {
    Q_OBJECT
private:
    // A fresh data directory for each test, made in init() and dropped in cleanup(), so output
    // files from one test never meet another.
    std::unique_ptr<TestDataDir> FData;
    // Id of the roll that init() writes; 0 means the roll could not be made, which init() rejects.
    qint64 FFilm = 0;
    // Paths inside the data directory; these are usable only between init() and cleanup(), because
    // FData is null outside them.
    QString Out(const QString &Name) const { return FData->root() + QLatin1Char('/') + Name; }

private slots:
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        // The connection is held only within init(), long enough to write the roll into the user
        // film database before any command runs.
        TScopedDbConnection connection(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("cli_sheet"))));
        FFilm = contactroll::MakeRoll(connection.db(), FData->root() + QStringLiteral("/scans"));
        QVERIFY(FFilm != 0);
    }
    void cleanup() { FData.reset(); }

    void sheetAndSleeve_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("pageSize");
        QTest::addColumn<int>("pictures");
        // The default run gives one A4 page with 33 embedded pictures, counted from the pdfimages
        // listing; the letter run with three columns keeps the same 33 pictures spread over 4
        // pages.
        QTest::newRow("default") << QStringList() << 1 << "595 x 842 pts (A4)" << 33;
        QTest::newRow("letter, three a strip")
            << QStringList{"--paper", "Letter", "--columns", "3"} << 4 << "612 x 792 pts (letter)" << 33;
        // A sleeve has no embedded pictures, so its row expects 0, and the note check below then
        // requires contactroll::kNote to appear.
        QTest::newRow("sleeve") << QStringList{"--sleeve", "--paper", "letter"} << 1 << "612 x 792 pts (letter)"
                                << 0;
    }
    void sheetAndSleeve()
    {
        QFETCH(QStringList, options);
        QFETCH(int, pages);
        QFETCH(QString, pageSize);
        QFETCH(int, pictures);
        // The space in the name checks that the path passes through argument handling intact and
        // comes back unchanged on stdout.
        const QString pdf = Out(QStringLiteral("roll 12.pdf"));
        const TCliRun run =
            runCli(QStringList{QStringLiteral("contact-sheet"), QString::number(FFilm), pdf} + options, Headless());
        QVERIFY2(run.Code == kOk, qPrintable(run.Err));
        QCOMPARE(run.Out.trimmed(), pdf);
        QCOMPARE(pdfreader::Info(pdf, QStringLiteral("Pages")).toInt(), pages);
        QCOMPARE(pdfreader::Info(pdf, QStringLiteral("Page size")), pageSize);
        // If pdfimages cannot run, the list is empty and the count is 0, which only the sleeve row
        // would accept.
        const QString list = pdfreader::Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).value_or(QString());
        QCOMPARE(int(list.count(QStringLiteral(" image "))), pictures);
        const QString text = pdfreader::Text(pdf);
        QVERIFY(text.contains(contactroll::kTitle));
        // The note text appears exactly when there are no pictures: it is required for the sleeve
        // and forbidden for the sheets.
        QCOMPARE(text.contains(contactroll::kNote), pictures == 0);
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no output") << QStringList{"1"} << int(kUsage) << "needs a film id and an output file";
        QTest::newRow("bad id") << QStringList{"x", "a.pdf"} << int(kUsage) << "needs a film id and an output file";
        QTest::newRow("paper") << QStringList{"1", "a.pdf", "--paper", "a3"} << int(kUsage) << "--paper takes a4 or letter";
        QTest::newRow("one column") << QStringList{"1", "a.pdf", "--columns", "1"} << int(kUsage)
                                    << "--columns takes a number from 2 to 12";
        QTest::newRow("columns not a number") << QStringList{"1", "a.pdf", "--columns", "six"} << int(kUsage)
                                              << "--columns takes a number from 2 to 12";
        QTest::newRow("no such film") << QStringList{"999", "a.pdf"} << int(kError) << "There is no film with the id 999.";
    }
    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // Each "1" in a row becomes the id of the roll made in init(); other ids, such as 999, are
        // passed on as written.
        for (QString &arg : args)
            if (arg == QLatin1String("1"))
                arg = QString::number(FFilm);
        // The second argument, when present, is the output name, so it is moved into the data
        // directory; the "no output" row has only one argument and nothing is moved.
        if (args.size() > 1)
            args[1] = Out(args[1]);
        const TCliRun run = runCli(QStringList{QStringLiteral("contact-sheet")} + args, Headless());
        QCOMPARE(run.Code, code);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        // No error case may leave an output file behind, including the film id that parses but
        // names no film.
        QVERIFY(!QFile::exists(Out(QStringLiteral("a.pdf"))));
    }

    // On a full disk the command fails with the system's cause and the
    // older sheet stays as it was.
    void fullDiskKeepsTheOlderSheet()
    {
        const QString pdf = Out(QStringLiteral("sheet.pdf"));
        const QByteArray older("older sheet");
        {
            // A known older sheet is written first, so the test can show that a failed run leaves
            // it byte for byte.
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write(older) == older.size());
        }
        TCliRun run;
        {
            // The limit is held only around the run: the CLI writes under 64 × 1024 = 65,536 bytes
            // and must report "File too large", and the limit ends before the older sheet is read
            // back.
            TFileSizeLimit full(64 * 1024);
            if (!full.Active())
                QSKIP("this system refuses a file size limit");
            run = runCli({QStringLiteral("contact-sheet"), QString::number(FFilm), pdf}, Headless());
        }
        QCOMPARE(run.Code, int(kError));
        QVERIFY2(run.Err.contains(QStringLiteral("File too large")), qPrintable(run.Err));
        // Nothing appears on stdout, because the output path is printed only after a successful
        // write.
        QCOMPARE(run.Out, QString());
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), older);
        // Only sheet.pdf remains, hidden files included, so the failed write leaves no temporary
        // or partial file beside it.
        QCOMPARE(QDir(FData->root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sheet.pdf")});
    }
};

QTEST_GUILESS_MAIN(TestCliContactSheet)
#include "tst_cli_contact_sheet.moc"
