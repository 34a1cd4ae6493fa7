// The "Metadata" panel of the main window: edits written at once to the
// frame or the roll, keywords kept on one line, default rights, copying a
// frame's metadata to other selected images, and the embedded state.
#include "app/app_settings.h"
#include "app/metadata/default_rights.h"
#include "app/library/sql_grid_model.h"
#include "support/film_rows.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/library/film_list_controller.h"
#include "ui/library/frame_grid_controller.h"
#include "ui/controls/grid_ex.h"
#include "ui/scans/image_roll_controller.h"
#include "ui/shell/main_window.h"
#include "ui/metadata/metadata_controller.h"
#include "ui/controls/scroll_list_box.h"
#include "ui/controls/ux_ani.h"
#include "ui/ui_test_helpers.h"

#include <QtTest>
#include <QtWidgets>

namespace {

// Looks up a descendant of window by object name with findChild, which searches the whole child
// tree. When no child has that name, it logs the name and returns nullptr, so a missing widget is
// reported by name rather than only as a later null dereference.
template <class T = QWidget>
T *Component(QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no component %s", name);
    return found;
}

// These are the eleven metadata columns in a fixed order. FrameRows joins values in the order
// given, so when "frame_date" is appended, the first kExifColumns.size() fields of a row are
// metadata and the last field is the date; syncAcrossImages relies on that split.
const QStringList kExifColumns = {"exif_title",       "exif_description",      "exif_keywords",    "exif_sublocation",
                                  "exif_city",        "exif_country",          "exif_state",       "exif_author_name",
                                  "exif_copyright_notice", "exif_credit_line", "exif_contact"};

// Builds one session and main window per test, backed by its own data directory. Members
// initialise in declaration order, so Data exists before Session, Window is read from the finished
// Session, and DB, Frames and Roll are read from Window; reordering these fields would read from
// objects not yet built.
struct TWindowFixture {
    TestDataDir Data;
    THalvexSession Session;
    THalvexMainForm *Window = Session.MainForm();
    QSqlDatabase DB = Window->dbConnFilmData;
    // Non-owning pointer. The unique_ptr is handed to the window through SetPrompts, and the
    // fixture keeps this raw pointer only to read Shown and set ButtonAnswers.
    TScriptedPrompts *Prompts = nullptr;
    // Frames and Roll are looked up once, at construction; either is null, with a logged warning,
    // if the window has no child of that name.
    TGridEx *Frames = Component<TGridEx>(Window, "sgFrames");
    TScrollListBox *Roll = Component<TScrollListBox>(Window, "lbFrameRoll");

    TWindowFixture()
    {
        // The raw pointer is taken before the move, because after std::move the unique_ptr no
        // longer holds the object.
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Window->SetPrompts(std::move(prompts));
    }

    // The film date is built from number, so "1" gives "2016-01-01 00:00:00.000" and "2" gives
    // "2016-01-02 00:00:00.000". extra adds further columns, such as sync_date to start the film
    // as embedded or archived=1.
    qint64 AddFilm(const QString &number, const TRowValues &extra = {})
    {
        return InsertFilm(DB, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(), number, 100,
                          QStringLiteral("2016-01-0%1 00:00:00.000").arg(number), extra);
    }
    // Reloads the film list so rows inserted straight through DB appear, and fetches every row
    // before FindRow so the search covers the whole model. An id of 0 selects row -1, which leaves
    // no film selected.
    void SelectFilm(qint64 id)
    {
        Window->Films()->UpdateFilms();
        auto *films = Window->Films()->Model();
        films->FetchAll();
        Window->Films()->SelectFilmRow(id ? films->FindRow(QStringLiteral("id"), id) : -1);
    }
    // Every frame's values of the columns, one "a|b|..." line per frame in id order.
    QStringList FrameRows(const QStringList &columns) const
    {
        // Column names are pasted into the SQL text, so only fixed column names belong here. A
        // NULL is rendered as the text "NULL", which keeps it apart from an empty string: a NULL
        // title with an empty credit line gives "NULL|". A failed query only logs and yields an
        // empty list.
        QSqlQuery query(DB);
        if (!query.exec(QStringLiteral("SELECT %1 FROM frames ORDER BY id").arg(columns.join(QLatin1Char(',')))))
            qWarning() << query.lastError().text();
        QStringList rows;
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < columns.size(); ++i)
                row << (query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
            rows << row.join(QLatin1Char('|'));
        }
        return rows;
    }
    QString Value(const QString &sql) const
    {
        QSqlQuery query(DB);
        if (!query.exec(sql) || !query.next())
            return QStringLiteral("<none>");
        return query.value(0).isNull() ? QStringLiteral("NULL") : query.value(0).toString();
    }
    // Runs setup SQL that bypasses the window, such as resetting sync_date or creating temporary
    // triggers; a failure is only logged, so a later comparison is what catches it.
    void Exec(const QString &sql) const
    {
        QSqlQuery query(DB);
        if (!query.exec(sql))
            qWarning() << sql << query.lastError().text();
    }
    // Scans in a folder of their own, loaded through "Load Images".
    void LoadImages(QTemporaryDir &scans, int count)
    {
        // Writes small solid images named with two-digit zero padding: i=3 gives "scan03.jpg".
        // Alphabetical order of the names therefore matches i up to 99.
        for (int i = 1; i <= count; ++i) {
            QImage picture(32, 24, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            picture.save(scans.filePath(QStringLiteral("scan%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
        }
        // Replaces the folder dialog with a lambda that returns the temporary folder. It captures
        // scans by reference, so the QTemporaryDir must stay alive as long as the chooser can be
        // called; callers keep it in the test's own scope.
        Window->ImageRoll()->FolderChooser = [&scans](const QString &) { return scans.path(); };
        Component<QAction>(Window, "actLoadImages")->trigger();
    }
};

// Sends a synthetic FocusOut straight to the editor, so its focus-out handling runs without a real
// focus change or a visible window; keywordsStayOneLine uses it to make the memo show its tidied
// text.
void LeaveEditor(QWidget *editor)
{
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(editor, &leave);
}

} // namespace

class TestMetadataEditing : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so the environment variable, the locale and the quit
    // setting hold for every fixture built afterwards.
    void initTestCase()
    {
        qputenv("HALVEX_NONINTERACTIVE", "1");
        // Fixes the default locale, so locale-dependent formatting of numbers and dates is the
        // same on every machine running these comparisons.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Without this, closing a fixture's window at the end of a test could quit the application
        // before the remaining tests run.
        qApp->setQuitOnLastWindowClosed(false);
    }

    // Typed text ("\n" is the Enter key) or pasted text; the frame always
    // stores the tidy line, and leaving the memo shows it.
    void keywordsStayOneLine_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("shownWhileTyping");
        QTest::addColumn<QString>("expected");
        // Trace: "sky\nsea\n" splits into "sky", "sea" and "". The keys are s, k, y, Return, s, e,
        // a, Return. Each Return shows as a comma, giving "sky,sea,", while the stored line drops
        // the trailing empty keyword and becomes "sky,sea".
        QTest::newRow("Enter starts a keyword") << "sky\nsea\n" << false << "sky,sea," << "sky,sea";
        // Pasted text is shown unchanged, but the stored form drops every empty entry, whether
        // leading, doubled or trailing, so ",,a,,b," becomes "a,b".
        QTest::newRow("comma runs and ends") << ",,a,,b," << true << ",,a,,b," << "a,b";
        // Pasted line breaks already appear as commas in the memo ("a,,b"); the empty keyword
        // between them is dropped only in the stored form.
        QTest::newRow("pasted lines") << "a\n\nb" << true << "a,,b" << "a,b";
        // Spaces around keywords survive both in the memo and in the column; only empty entries
        // are removed.
        QTest::newRow("spaces stay") << " a , b " << true << " a , b " << " a , b ";
    }
    void keywordsStayOneLine()
    {
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(QString, shownWhileTyping);
        QFETCH(QString, expected);
        TWindowFixture f;
        const qint64 film = f.AddFilm(QStringLiteral("1"));
        InsertFrame(f.DB, film, 1);
        f.SelectFilm(film);
        auto *memo = Component<QPlainTextEdit>(f.Window, "moKeywords");
        // A paste inserts the whole text in one call. Otherwise the text is split at '\n' and
        // Return is pressed between parts, never before the first. A trailing "\n" therefore
        // produces an empty last part and ends on a Return.
        if (paste) {
            memo->insertPlainText(typed);
        } else {
            const QStringList parts = typed.split(QLatin1Char('\n'));
            for (int i = 0; i < parts.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(memo, Qt::Key_Return);
                QTest::keyClicks(memo, parts.at(i));
            }
        }
        // Before focus leaves, the memo still shows the raw text while the column already holds
        // the tidy line, so the write happens on each change rather than on focus out.
        QCOMPARE(memo->toPlainText(), shownWhileTyping);
        QCOMPARE(f.FrameRows({"exif_keywords"}), QStringList{expected});
        LeaveEditor(memo);
        // After FocusOut, the memo is replaced by the stored form, and the column is unchanged by
        // leaving.
        QCOMPARE(memo->toPlainText(), expected);
        QCOMPARE(f.FrameRows({"exif_keywords"}), QStringList{expected});
        QVERIFY(f.Prompts->Shown.isEmpty());
    }

    // Content and location go to the selected frame; timestamp and rights to
    // the whole roll while their box is checked; checking a box writes the
    // roll at once, unchecking writes nothing; other films stay untouched.
    void editsGoToTheFrameOrTheRoll()
    {
        TWindowFixture f;
        const qint64 film = f.AddFilm(QStringLiteral("1"));
        const qint64 other = f.AddFilm(QStringLiteral("2"));
        // The expected lists assume rows come back in insertion order: this film's frames 1 to 3,
        // then the other film's single frame.
        for (int frame = 1; frame <= 3; ++frame)
            InsertFrame(f.DB, film, frame);
        InsertFrame(f.DB, other, 1);
        f.SelectFilm(film);
        // Row 1 is the second frame, so the per-frame edits below must land only in the second
        // entry of each list.
        f.Frames->SelectRow(1);

        Component<QLineEdit>(f.Window, "ebMetaTitle")->setText(QStringLiteral("Harbour"));
        Component<QPlainTextEdit>(f.Window, "moMetaSublocation")->setPlainText(QStringLiteral("Pier 4\nNorth end"));
        // A plain-text memo stores its line breaks as "\r\n", so "Pier 4\nNorth end" becomes "Pier
        // 4\r\nNorth end". The other three frames stay NULL.
        QCOMPARE(f.FrameRows({"exif_title", "exif_sublocation"}),
                 (QStringList{"NULL|NULL", "Harbour|Pier 4\r\nNorth end", "NULL|NULL", "NULL|NULL"}));

        auto *date = Component<QDateEdit>(f.Window, "deFrameDate");
        auto *time = Component<QTimeEdit>(f.Window, "teFrameTime");
        date->setDate(QDate(2016, 5, 1));
        // With the roll box unchecked, setting only the date writes that date at midnight to the
        // selected frame alone.
        QCOMPARE(f.FrameRows({"frame_date"}),
                 (QStringList{"NULL", "2016-05-01 00:00:00.000", "NULL", "NULL"}));
        auto *timestampAll = Component<QCheckBox>(f.Window, "cbTimestampWholeRoll");
        timestampAll->setChecked(true);
        // Once the box is checked, the time edit writes the full date and time to all three frames
        // of this film, while the other film's frame keeps NULL.
        time->setTime(QTime(14, 30, 15));
        const QString stamp = QStringLiteral("2016-05-01 14:30:15.000");
        QCOMPARE(f.FrameRows({"frame_date"}), (QStringList{stamp, stamp, stamp, "NULL"}));
        QCOMPARE(f.Frames->currentIndex().row(), 1); // the frame stays selected
        timestampAll->setChecked(false);
        // After unchecking, 09:00 reaches only the selected frame; frames 1 and 3 keep 14:30:15
        // from the roll-wide write.
        time->setTime(QTime(9, 0));
        QCOMPARE(f.FrameRows({"frame_date"}),
                 (QStringList{stamp, "2016-05-01 09:00:00.000", stamp, "NULL"}));
        // A typed date is a capture time, whatever the body recorded.
        QCOMPARE(f.FrameRows({"date_origin"}), (QStringList{"user", "user", "user", "NULL"}));

        const QStringList rights = {"exif_author_name", "exif_copyright_notice", "exif_credit_line", "exif_contact"};
        Component<QLineEdit>(f.Window, "ebMetaAuthorName")->setText(QStringLiteral("Ann"));
        Component<QPlainTextEdit>(f.Window, "moMetaCopyright")->setPlainText(QStringLiteral("(c) Ann"));
        // The rights fields are written together: the untouched credit line and contact become
        // empty strings rather than NULL, as in "Ann|(c) Ann||". The other frames keep all four
        // columns NULL.
        QCOMPARE(f.FrameRows(rights), (QStringList{"NULL|NULL|NULL|NULL", "Ann|(c) Ann||", "NULL|NULL|NULL|NULL",
                                                   "NULL|NULL|NULL|NULL"}));
        auto *wholeRoll = Component<QCheckBox>(f.Window, "cbApplyAuthorToWholeRoll");
        // Checking the box copies the selected frame's four rights values to every frame of the
        // roll at once, without further typing; the other film is untouched.
        wholeRoll->setChecked(true);
        QCOMPARE(f.FrameRows(rights),
                 (QStringList{"Ann|(c) Ann||", "Ann|(c) Ann||", "Ann|(c) Ann||", "NULL|NULL|NULL|NULL"}));
        // Snapshots every metadata column and the date, so unchecking the box must leave every
        // frame's values identical.
        const QStringList before = f.FrameRows(kExifColumns + QStringList{"frame_date"});
        wholeRoll->setChecked(false);
        QCOMPARE(f.FrameRows(kExifColumns + QStringList{"frame_date"}), before);
        QVERIFY(f.Prompts->Shown.isEmpty());
    }

    // A frame without a date shows the empty date (30.12.1899 00:00); neither
    // "Timestamp All" nor the editor stores it, so the other frames keep
    // their dates and nothing embeds it.
    void theEmptyDateIsNeverStored()
    {
        TWindowFixture f;
        const qint64 film = f.AddFilm(QStringLiteral("1"));
        // Frame 1 has a date and frame 2 has none. Selecting row 1 shows the dateless frame, whose
        // date editor holds 1899-12-30.
        InsertFrame(f.DB, film, 1, {{QStringLiteral("frame_date"), QStringLiteral("2016-01-31 18:45:10.000")}});
        InsertFrame(f.DB, film, 2);
        f.SelectFilm(film);
        f.Frames->SelectRow(1);
        auto *date = Component<QDateEdit>(f.Window, "deFrameDate");
        auto *time = Component<QTimeEdit>(f.Window, "teFrameTime");
        QCOMPARE(date->date(), QDate(1899, 12, 30));
        // Checking the roll box while the empty date is shown writes nothing: frame 1 keeps its
        // own date and frame 2 stays NULL.
        Component<QCheckBox>(f.Window, "cbTimestampWholeRoll")->setChecked(true);
        QCOMPARE(f.FrameRows({"frame_date"}), (QStringList{"2016-01-31 18:45:10.000", "NULL"}));
        // Setting 00:00:01 makes the value differ from the empty one, so both frames get
        // "1899-12-30 00:00:01.000". Going back to 00:00 is the empty value again and is not
        // written, so both keep the one-second stamp.
        time->setTime(QTime(0, 0, 1));
        time->setTime(QTime(0, 0));
        QCOMPARE(f.FrameRows({"frame_date"}), (QStringList{"1899-12-30 00:00:01.000", "1899-12-30 00:00:01.000"}));
        Component<QCheckBox>(f.Window, "cbTimestampWholeRoll")->setChecked(false);
        // Unchecked, 2016-02-01 goes only to frame 2, at midnight. Returning to 1899-12-30 with
        // the time still at 00:00 is the empty date and is not stored, so frame 2 keeps
        // 2016-02-01.
        date->setDate(QDate(2016, 2, 1));
        date->setDate(QDate(1899, 12, 30));
        QCOMPARE(f.FrameRows({"frame_date"}), (QStringList{"1899-12-30 00:00:01.000", "2016-02-01 00:00:00.000"}));
        QVERIFY(f.Prompts->Shown.isEmpty());
    }

    // Loading writes nothing: a frame without a date shows day 0, no film
    // empties the texts and leaves the date and time as they were.
    void loadingWritesNothing()
    {
        TWindowFixture f;
        // The film starts embedded, so any write that cleared its embedded state would show in the
        // sync_date check at the end.
        const qint64 film = f.AddFilm(QStringLiteral("1"), {{QStringLiteral("sync_date"), "2016-02-01 10:00:00.000"}});
        InsertFrame(f.DB, film, 1,
                    {{QStringLiteral("frame_date"), QStringLiteral("2016-01-31 18:45:10.000")},
                     {QStringLiteral("exif_title"), QStringLiteral("Dusk")},
                     {QStringLiteral("exif_contact"), QStringLiteral("Ann\r\nann@example.org")}});
        InsertFrame(f.DB, film, 2);
        // Snapshots the stored values before anything is shown; every later step must leave them
        // exactly so.
        const QStringList stored = f.FrameRows(kExifColumns + QStringList{"frame_date"});
        auto *date = Component<QDateEdit>(f.Window, "deFrameDate");
        auto *time = Component<QTimeEdit>(f.Window, "teFrameTime");
        auto *title = Component<QLineEdit>(f.Window, "ebMetaTitle");
        auto *contact = Component<QPlainTextEdit>(f.Window, "moMetaContactInfo");

        QVERIFY(!title->isEnabled()); // nothing to write to yet
        f.SelectFilm(film);
        QVERIFY(title->isEnabled());
        QCOMPARE(title->text(), QStringLiteral("Dusk"));
        // The contact is stored with "\r\n" and is loaded into the memo with a plain "\n".
        QCOMPARE(contact->toPlainText(), QStringLiteral("Ann\nann@example.org"));
        QCOMPARE(date->date(), QDate(2016, 1, 31));
        QCOMPARE(time->time(), QTime(18, 45, 10));
        // The second frame has no values, so the title is empty and the date and time show the
        // empty date at midnight.
        f.Frames->SelectRow(1);
        QCOMPARE(title->text(), QString());
        QCOMPARE(date->date(), QDate(1899, 12, 30));
        QCOMPARE(time->time(), QTime(0, 0));
        // Row 0 is reselected first, so the date and time again show frame 1's values. Deselecting
        // the film then empties the texts but leaves those date and time values in place.
        f.Frames->SelectRow(0);
        f.SelectFilm(0);
        QCOMPARE(title->text(), QString());
        QCOMPARE(contact->toPlainText(), QString());
        QCOMPARE(date->date(), QDate(2016, 1, 31));
        QCOMPARE(time->time(), QTime(18, 45, 10));
        QVERIFY(!title->isEnabled());
        // Text set into the disabled editor while no film is selected must reach no row; the final
        // two checks show frames and sync_date unchanged.
        title->setText(QStringLiteral("set with no frame"));

        QCOMPARE(f.FrameRows(kExifColumns + QStringList{"frame_date"}), stored);
        QCOMPARE(f.Value(QStringLiteral("SELECT sync_date FROM films")), QStringLiteral("2016-02-01 10:00:00.000"));
    }

    // "Set as Default" stores the rights (lines kept) for future imports;
    // "Yes" also writes them into every frame of every film, archived ones
    // too, and every film needs embedding again.
    void setAsDefault_data()
    {
        // answer is the index of the button the scripted prompt returns; the row names tie 0 to No
        // and 1 to Yes.
        QTest::addColumn<int>("answer");
        QTest::newRow("No, future imports only") << 0;
        QTest::newRow("Yes, apply to all imports") << 1;
    }
    void setAsDefault()
    {
        QFETCH(int, answer);
        TWindowFixture f;
        const TRowValues embedded = {{QStringLiteral("sync_date"), QStringLiteral("2016-02-01 10:00:00.000")}};
        const qint64 film = f.AddFilm(QStringLiteral("1"), embedded);
        // The archived film copies the embedded values and adds archived=1, so the Yes case must
        // reach archived films too.
        TRowValues archived = embedded;
        archived.append({QStringLiteral("archived"), 1});
        const qint64 old = f.AddFilm(QStringLiteral("2"), archived);
        InsertFrame(f.DB, film, 1);
        InsertFrame(f.DB, film, 2);
        InsertFrame(f.DB, old, 1);
        f.SelectFilm(film);
        const QStringList rights = {"exif_author_name", "exif_copyright_notice", "exif_credit_line", "exif_contact"};
        // Typed into the selected frame alone; then saved as default.
        Component<QLineEdit>(f.Window, "ebMetaAuthorName")->setText(QStringLiteral("Ann"));
        Component<QPlainTextEdit>(f.Window, "moMetaCopyright")->setPlainText(QStringLiteral("(c) Ann\nAll rights"));
        Component<QLineEdit>(f.Window, "ebMetaCreditLine")->setText(QStringLiteral("C:\\scans"));
        Component<QPlainTextEdit>(f.Window, "moMetaContactInfo")->setPlainText(QStringLiteral("ann@example.org"));
        // Typing into a frame clears the selected film's sync_date, as
        // editingClearsTheEmbeddedStateOnce shows. Resetting both films here makes the later count
        // depend only on what "Set as Default" does.
        f.Exec(QStringLiteral("UPDATE films SET sync_date='2016-02-01 10:00:00.000'"));
        // For the No answer, the frames must stay exactly as typed, with the three frames' rights
        // read back from this snapshot.
        const QStringList typed = f.FrameRows(rights);

        // The one scripted answer is consumed by the single question the button raises.
        f.Prompts->ButtonAnswers = {answer};
        Component<QAbstractButton>(f.Window, "bbSaveAuthorAsDefault")->click();

        // Exactly one prompt is shown, written as its kind prefix followed by the controller's
        // question text.
        QCOMPARE(f.Prompts->Shown, QStringList{QStringLiteral("Information? ") +
                                               QString::fromLatin1(TMetadataController::kDefaultRightsQuestion)});
        const QMap<QString, QString> file = ReadSettingsFile(f.Data.path());
        QCOMPARE(file.value("exif_author"), QStringLiteral("Ann"));
        QVERIFY(!file.contains("all rights")); // the second line stays with its value
        // Read back through ReadDefaultRights, the typed "\n" comes back as "\r\n", and the
        // backslash in "C:\\scans" stays a single character.
        const TDefaultRights saved = ReadDefaultRights(*f.Window->AppSettings());
        QCOMPARE(saved.Copyright, QStringLiteral("(c) Ann\r\nAll rights"));
        QCOMPARE(saved.CreditLine, QStringLiteral("C:\\scans"));
        QCOMPARE(saved.Contact, QStringLiteral("ann@example.org"));

        const QString all = QStringLiteral("Ann|(c) Ann\r\nAll rights|C:\\scans|ann@example.org");
        const QString embeddedFilms = QStringLiteral("SELECT count(*) FROM films WHERE sync_date IS NOT NULL");
        // With No, the frames keep their typed values and both films stay embedded (count 2). With
        // Yes, all three frames of both films hold all four values and no film remains embedded
        // (count 0).
        if (answer == 0) {
            QCOMPARE(f.FrameRows(rights), typed);
            QCOMPARE(f.Value(embeddedFilms), QStringLiteral("2"));
        } else {
            QCOMPARE(f.FrameRows(rights), (QStringList{all, all, all}));
            QCOMPARE(f.Value(embeddedFilms), QStringLiteral("0"));
        }
    }

    // The frame of the image selected first gives its eleven metadata
    // columns to the frames of the images added to the selection; dates
    // stay, and the embedded film needs embedding again.
    void syncAcrossImages()
    {
        TWindowFixture f;
        const qint64 film = f.AddFilm(QStringLiteral("1"));
        // Each metadata column's value is its name without the first five characters plus " of
        // one", so "exif_title" gives "title of one". The source frame also carries a date and a
        // position.
        TRowValues source = {{QStringLiteral("frame_date"), QStringLiteral("2016-01-01 08:00:00.000")}};
        for (const QString &column : kExifColumns)
            source.append({column, column.mid(5) + QStringLiteral(" of one")});
        source.append({QStringLiteral("latitude"), 47.5});
        source.append({QStringLiteral("longitude"), 8.25});
        InsertFrame(f.DB, film, 1, source);
        // Frames 2 to 4 carry only their own dates (2016-01-02 to 2016-01-04 at 08:00), so after
        // the copy each must still show its own.
        for (int frame = 2; frame <= 4; ++frame)
            InsertFrame(f.DB, film, frame,
                        {{QStringLiteral("frame_date"), QStringLiteral("2016-01-0%1 08:00:00.000").arg(frame)}});
        f.SelectFilm(film);
        QTemporaryDir scans;
        f.LoadImages(scans, 4);
        QCOMPARE(f.Roll->count(), 4);
        // The film is marked embedded only after loading, so the NULL checked at the end comes
        // from the sync.
        f.Exec(QStringLiteral("UPDATE films SET sync_date='2016-02-01 10:00:00.000'"));

        // The tile selected first names the source, and SelectedFrameRow shows that selecting in
        // the roll moved the frame grid to row 0.
        f.Roll->item(0)->setSelected(true);
        QCOMPARE(f.Window->Frames()->SelectedFrameRow(), 0);
        // Tiles 2 and 3 are added; tile 1 stays unselected, so its frame must come through
        // unchanged.
        f.Roll->item(2)->setSelected(true);
        f.Roll->item(3)->setSelected(true);
        auto *sync = Component<QAction>(f.Window, "actCopyMetadataAcrossImages");
        QVERIFY(sync->isEnabled());
        const QStringList before = f.FrameRows(kExifColumns + QStringList{"frame_date"});
        sync->trigger();

        const QStringList after = f.FrameRows(kExifColumns + QStringList{"frame_date"});
        QCOMPARE(after.at(0), before.at(0));
        QCOMPARE(after.at(1), before.at(1));
        for (int i : {2, 3}) {
            // A target's expected row is the first eleven fields of the source row plus its own
            // last field. For index 2 that is "title of one|...|contact of one|2016-01-03
            // 08:00:00.000".
            QStringList expected = before.at(0).split(QLatin1Char('|')).mid(0, kExifColumns.size());
            expected << before.at(i).section(QLatin1Char('|'), -1);
            QCOMPARE(after.at(i), expected.join(QLatin1Char('|')));
        }
        QCOMPARE(f.Value(QStringLiteral("SELECT sync_date FROM films")), QStringLiteral("NULL"));
        // The message counts the two targets, not the source frame.
        QCOMPARE(f.Prompts->Shown, QStringList{"Information: The metadata of frame 1, its position included, was "
                                               "copied to 2 other images."});
        // The position is copied as well, to rows 2 and 3 only.
        QCOMPARE(f.FrameRows({"latitude", "longitude"}).mid(2), (QStringList{"47.5|8.25", "47.5|8.25"}));
    }

    // With one tile selected, "Sync Metadata across Images" says what to do
    // and changes nothing.
    void syncAcrossImagesWithOneTileExplains()
    {
        TWindowFixture f;
        const qint64 film = f.AddFilm(QStringLiteral("1"));
        InsertFrame(f.DB, film, 1, {{QStringLiteral("exif_title"), QStringLiteral("one")}});
        InsertFrame(f.DB, film, 2);
        f.SelectFilm(film);
        QTemporaryDir scans;
        f.LoadImages(scans, 2);
        // The selection is cleared first, so only tile 0 is selected whatever loading left
        // selected.
        f.Roll->clearSelection();
        f.Roll->item(0)->setSelected(true);
        auto *sync = Component<QAction>(f.Window, "actCopyMetadataAcrossImages");
        // The action stays enabled with a single tile; triggering it explains what to select
        // instead of copying.
        QVERIFY(sync->isEnabled());
        sync->trigger();
        QCOMPARE(f.Prompts->Shown.size(), 1);
        QVERIFY2(f.Prompts->Shown[0].startsWith("Information: Select the image whose metadata is to be copied"),
                 qPrintable(f.Prompts->Shown[0]));
        QCOMPARE(f.FrameRows({"exif_title"}), (QStringList{"one", "NULL"}));
    }

    // Latitude and longitude on the Location page: a number in range is
    // stored in the columns the geotag writes (either decimal mark), anything
    // else is marked and not stored, and a stored value clears the embedded
    // state.
    void coordinates_data()
    {
        // stored is the "latitude|longitude" line as FrameRows renders it; the two flags tell
        // whether each field is accepted or left marked.
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("latitudeValid");
        QTest::addColumn<bool>("longitudeValid");
        QTest::newRow("north-east") << "48.8582" << "2.2945" << "48.8582|2.2945" << true << true;
        // A comma decimal mark is accepted and stored with a point: "-33,8568" becomes -33.8568.
        QTest::newRow("south, comma") << "-33,8568" << "151,2153" << "-33.8568|151.2153" << true << true;
        // The bounds are inclusive, so -90 and 180 are both stored.
        QTest::newRow("the limits") << "-90" << "180" << "-90|180" << true << true;
        QTest::newRow("latitude beyond 90") << "91" << "10" << "NULL|10" << false << true;
        QTest::newRow("longitude beyond 180") << "10" << "-180.5" << "10|NULL" << true << false;
        // Neither text is accepted: "north" is no number and "1e3" is refused, so both columns
        // stay NULL.
        QTest::newRow("no number") << "north" << "1e3" << "NULL|NULL" << false << false;
    }
    void coordinates()
    {
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(QString, stored);
        QFETCH(bool, latitudeValid);
        QFETCH(bool, longitudeValid);
        TWindowFixture f;
        // The film starts embedded. sync_date IS NULL then reads "1" only when at least one
        // coordinate was stored, and "0" when every value was refused.
        const qint64 film = f.AddFilm(QStringLiteral("1"), {{QStringLiteral("sync_date"),
                                                             QStringLiteral("2016-02-01 10:00:00.000")}});
        InsertFrame(f.DB, film, 1);
        f.SelectFilm(film);
        f.Frames->SelectRow(0);
        auto *lat = Component<QLineEdit>(f.Window, "ebMetaLatitude");
        auto *lon = Component<QLineEdit>(f.Window, "ebMetaLongitude");
        QVERIFY(lat->isEnabled());
        // Typed, then left with Enter: only the finished value counts.
        QTest::keyClicks(lat, latitude);
        QTest::keyClick(lat, Qt::Key_Return);
        QTest::keyClicks(lon, longitude);
        QTest::keyClick(lon, Qt::Key_Return);
        QCOMPARE(f.FrameRows({"latitude", "longitude"}), QStringList{stored});
        // The "invalid" property is true exactly when that field's value was refused.
        QCOMPARE(lat->property("invalid").toBool(), !latitudeValid);
        QCOMPARE(lon->property("invalid").toBool(), !longitudeValid);
        QCOMPARE(f.Value(QStringLiteral("SELECT sync_date IS NULL FROM films")),
                 QString::fromLatin1(stored == "NULL|NULL" ? "0" : "1"));
        QVERIFY(f.Prompts->Shown.isEmpty());
    }

    // Stored positions come back when the frame is shown again (six
    // decimals), and emptying a field clears the column.
    void coordinatesRoundTrip()
    {
        TWindowFixture f;
        const qint64 film = f.AddFilm(QStringLiteral("1"));
        // 50.123456789 is shown rounded to six decimals as "50.123457", and -8.5 is shown without
        // padding zeros.
        InsertFrame(f.DB, film, 1, {{QStringLiteral("latitude"), 50.123456789}, {QStringLiteral("longitude"), -8.5}});
        InsertFrame(f.DB, film, 2);
        f.SelectFilm(film);
        f.Frames->SelectRow(0);
        auto *lat = Component<QLineEdit>(f.Window, "ebMetaLatitude");
        auto *lon = Component<QLineEdit>(f.Window, "ebMetaLongitude");
        QCOMPARE(lat->text(), QStringLiteral("50.123457"));
        QCOMPARE(lon->text(), QStringLiteral("-8.5"));
        f.Frames->SelectRow(1);
        QCOMPARE(lat->text(), QString());
        QCOMPARE(f.FrameRows({"latitude"}), (QStringList{"50.123456789", "NULL"})); // showing is no edit
        f.Frames->SelectRow(0);
        // Selecting all and pressing Backspace empties the field, and Return commits the empty
        // text, which sets latitude to NULL while longitude keeps -8.5.
        lat->selectAll();
        QTest::keyClick(lat, Qt::Key_Backspace);
        QTest::keyClick(lat, Qt::Key_Return);
        QCOMPARE(f.FrameRows({"latitude", "longitude"}), (QStringList{"NULL|-8.5", "NULL|NULL"}));
        // Moving to another frame and back reloads the editors from the database, so the empty
        // latitude is read back from the NULL column.
        f.Frames->SelectRow(1);
        f.Frames->SelectRow(0);
        QCOMPARE(lat->text(), QString());
        QCOMPARE(lon->text(), QStringLiteral("-8.5"));
    }

    // The first edit of an embedded film clears its embedded state, the
    // second finds nothing to clear; "Embed Data" comes back (with a shake)
    // only when the roll has images.
    void editingClearsTheEmbeddedStateOnce_data()
    {
        QTest::addColumn<bool>("withImages");
        QTest::newRow("images loaded") << true;
        QTest::newRow("no images") << false;
    }
    void editingClearsTheEmbeddedStateOnce()
    {
        QFETCH(bool, withImages);
        TWindowFixture f;
        const qint64 film = f.AddFilm(QStringLiteral("1"));
        InsertFrame(f.DB, film, 1);
        InsertFrame(f.DB, film, 2);
        QTemporaryDir scans;
        // Images are loaded before sync_date is set, so the film starts embedded in both rows
        // whatever loading writes.
        if (withImages) {
            f.SelectFilm(film);
            f.LoadImages(scans, 2);
        }
        f.Exec(QStringLiteral("UPDATE films SET sync_date='2016-02-01 10:00:00.000'"));
        // The temporary trigger adds one row to clears for each UPDATE of sync_date. It is created
        // after the setup update, so that update is not counted.
        f.Exec(QStringLiteral("CREATE TEMP TABLE clears (n INTEGER)"));
        f.Exec(QStringLiteral("CREATE TEMP TRIGGER count_clears AFTER UPDATE OF sync_date ON main.films "
                              "BEGIN INSERT INTO clears VALUES (1); END"));
        // The film is reselected after being marked embedded, so the window shows the embedded
        // state, in which "Embed Data" is disabled.
        f.SelectFilm(film);
        auto *embed = Component<QAction>(f.Window, "actEmbedImageMetadata");
        QCOMPARE(f.Roll->count(), withImages ? 2 : 0);
        QVERIFY(!embed->isEnabled());

        // keyClicks sends four keys, each a separate edit. A count of 1 below shows that only the
        // first edit clears sync_date and the next three find it already NULL.
        QTest::keyClicks(Component<QLineEdit>(f.Window, "ebMetaCity"), QStringLiteral("Oslo"));
        QCOMPARE(f.FrameRows({"exif_city"}), (QStringList{"Oslo", "NULL"}));
        QCOMPARE(f.Value(QStringLiteral("SELECT sync_date FROM films")), QStringLiteral("NULL"));
        QCOMPARE(f.Value(QStringLiteral("SELECT count(*) FROM clears")), QStringLiteral("1"));
        QCOMPARE(embed->isEnabled(), withImages);
        // The shake timer on "bbEmbed" runs only when the roll has images, matching the action's
        // enabled state.
        QCOMPARE(TUXAni::AnimatorOf(Component(f.Window, "bbEmbed"))->IsShakeTimerActive(), withImages);
        // The film list shows it at once.
        const QSqlRecord shown = f.Window->Films()->SelectedFilm();
        QVERIFY(shown.value(QStringLiteral("sync_date")).isNull());
    }

    // A failing statement is shown to the user, not dropped.
    // The "Film" page edits the selected film, with or without a frame
    // selected; a stock from the list brings its facts; a wrong value is
    // refused with a message and nothing stored.
    void filmPageEditsTheSelectedFilm()
    {
        TWindowFixture f;
        // The first film starts embedded; the second is there to show that edits to the first film
        // reach no other film.
        const qint64 film = f.AddFilm(QStringLiteral("1"), {{QStringLiteral("sync_date"), QStringLiteral("2016-02-01 00:00:00.000")}});
        const qint64 other = f.AddFilm(QStringLiteral("2"));
        InsertFrame(f.DB, film, 1);
        auto *page = Component<QWidget>(f.Window, "tabFilm");
        // Checks that the page exists and that it is disabled while no film is selected.
        QVERIFY(page && !page->isEnabled());
        f.SelectFilm(film);
        QVERIFY(page->isEnabled());

        auto *stock = Component<QLineEdit>(f.Window, "film_film_stock");
        auto *ei = Component<QLineEdit>(f.Window, "film_exposure_index");
        auto *process = Component<QComboBox>(f.Window, "film_film_process");
        stock->setText(QStringLiteral("kodak  portra 400"));
        // setText does not emit editingFinished, so the test emits it itself to commit the value.
        emit stock->editingFinished();
        const QString row = QStringLiteral("SELECT film_stock||'|'||film_maker||'|'||box_speed||'|'||film_type||'|'||"
                                           "film_process FROM films WHERE id=%1");
        // The lower-case, double-spaced name is matched to "Kodak Portra 400", which brings maker,
        // box speed, type and process with it. SQLite's || yields NULL if any part is NULL, so
        // this match also requires all five columns to be filled.
        QCOMPARE(f.Value(row.arg(film)), QStringLiteral("Kodak Portra 400|Kodak|400|Colour negative|C-41"));
        QCOMPARE(process->currentText(), QStringLiteral("C-41"));
        QCOMPARE(f.Value(QStringLiteral("SELECT sync_date FROM films WHERE id=%1").arg(film)), QStringLiteral("NULL"));
        QCOMPARE(f.Value(QStringLiteral("SELECT film_stock FROM films WHERE id=%1").arg(other)), QStringLiteral("NULL"));

        ei->setText(QStringLiteral("1600"));
        emit ei->editingFinished();
        QCOMPARE(f.Value(QStringLiteral("SELECT exposure_index FROM films WHERE id=%1").arg(film)), QStringLiteral("1600"));
        // Free text not taken from the list is stored as typed; the commit comes from the combo's
        // own line edit.
        process->setEditText(QStringLiteral("C-41 push +2"));
        emit process->lineEdit()->editingFinished();
        QCOMPARE(f.Value(QStringLiteral("SELECT film_process FROM films WHERE id=%1").arg(film)),
                 QStringLiteral("C-41 push +2"));

        QVERIFY(f.Prompts->Shown.isEmpty());
        // "fast" is refused with a single prompt, the editor reverts to the last stored value
        // 1600, and the column keeps 1600.
        ei->setText(QStringLiteral("fast"));
        emit ei->editingFinished();
        QCOMPARE(f.Prompts->Shown.size(), 1);
        QVERIFY2(f.Prompts->Shown.first().contains(QLatin1String("Exposure Index must be a whole number")),
                 qPrintable(f.Prompts->Shown.first()));
        QCOMPARE(ei->text(), QStringLiteral("1600"));
        QCOMPARE(f.Value(QStringLiteral("SELECT exposure_index FROM films WHERE id=%1").arg(film)), QStringLiteral("1600"));

        // Another film shows its own (empty) data; no film, an empty page.
        f.SelectFilm(other);
        QCOMPARE(stock->text(), QString());
        f.SelectFilm(film);
        QCOMPARE(stock->text(), QStringLiteral("Kodak Portra 400"));
        f.SelectFilm(0);
        QVERIFY(!page->isEnabled());
    }

    // A temporary trigger aborts every UPDATE of frames with a fixed message. Setting the title
    // makes the write fail, and exactly one prompt must follow, starting with "Error: " and
    // carrying SQLite's message text.
    void databaseErrorsReachTheUser()
    {
        TWindowFixture f;
        const qint64 film = f.AddFilm(QStringLiteral("1"));
        InsertFrame(f.DB, film, 1);
        f.SelectFilm(film);
        f.Exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.frames "
                              "BEGIN SELECT RAISE(ABORT, 'frames are read-only here'); END"));
        Component<QLineEdit>(f.Window, "ebMetaTitle")->setText(QStringLiteral("x"));
        QCOMPARE(f.Prompts->Shown.size(), 1);
        QVERIFY2(f.Prompts->Shown.first().startsWith(QStringLiteral("Error: ")), qPrintable(f.Prompts->Shown.first()));
        QVERIFY(f.Prompts->Shown.first().contains(QStringLiteral("frames are read-only here")));
    }
};

// QTEST_MAIN creates the application object and runs every private slot in declaration order,
// feeding each test the rows of its matching _data slot.
QTEST_MAIN(TestMetadataEditing)
#include "tst_metadata_editing.moc"
