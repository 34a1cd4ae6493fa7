/*
 * Holds what the harnesses share: one Qt core application, one scratch SQLite film library copied
 * from a template, and a serial port that replays answers. Library() builds the database on its
 * first call, and every later call returns the same named connection. ResetLibrary empties it
 * before each input, a driver writes into it, and CheckLibrary and ShowStoredFrames then inspect
 * what was left. ReplayDownload joins these for serial drivers: it feeds a TReplayPort from the
 * input and compares the driver's count of stored films with the table. GuardDriverErrors keeps
 * the program's expected refusals apart from database errors, which must end the run.
 */
#include "fuzz_support.h"

#include "cameras/camera_base.h"
#include "cameras/camera_class_list.h"
#include "common/film_db_errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <memory>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

// Settle delays mean something on a real line only; the harness links with
// --wrap for DelayMsec so a replayed conversation runs at full speed.
extern "C" void __wrap__Z9DelayMseci(int) {}

namespace halvex::fuzz {
namespace {

// A function-local static, so the folder is created on first use and removed only at process exit,
// after every input has used it.
QTemporaryDir &ScratchDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Aborting makes the fuzzer record the current input as a crash; this covers both set-up failures
// and broken library invariants.
[[noreturn]] void Fail(const char *What)
{
    std::fprintf(stderr, "fuzz: %s\n", What);
    std::abort();
}

} // namespace

// The arguments are static because QCoreApplication keeps references to argc and argv; the
// application is never deleted, so it outlives every input.
void InitOnce()
{
    static int argc = 1;
    static char name[] = "halvex-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = nullptr;
    if (!app)
        app = new QCoreApplication(argc, argv);
}

QSqlDatabase Library()
{
    // The lambda runs only on the first call. Its failures abort, so no input ever runs without a
    // library.
    static const QString connection = [] {
        const QString path = ScratchDir().filePath(QStringLiteral("filmdata.db"));
        if (!QFile::copy(QStringLiteral(HALVEX_BIN_DIR "/Database/filmdata_template.db"), path))
            Fail("no film library template beside the harness");
        // QFile::copy keeps the source file's permissions, so owner read and write are set
        // explicitly to let SQLite write the copy.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
        db.setDatabaseName(path);
        if (!db.open())
            Fail("cannot open the film library");
        QSqlQuery q(db);
        // Speed over durability: the library lives for one run.
        q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        q.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        q.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
        // The columns the program's start-up update adds (Lumu frames carry
        // positions; a download cut inside a film marks it incomplete).
        q.exec(QStringLiteral("ALTER TABLE frames ADD COLUMN latitude real"));
        // If the template already has a column, its ALTER fails and the result is ignored.
        q.exec(QStringLiteral("ALTER TABLE frames ADD COLUMN longitude real"));
        q.exec(QStringLiteral("ALTER TABLE films ADD COLUMN incomplete integer"));
        return QStringLiteral("fuzz");
    }();
    // Passing false reuses the connection opened above without opening it again.
    return QSqlDatabase::database(connection, false);
}

void ResetLibrary()
{
    QSqlQuery q(Library());
    // A transaction an input left open would hide its films from the next one.
    q.exec(QStringLiteral("ROLLBACK"));
    // Frames are deleted before films, because with foreign keys on, removing films that still
    // have frames could be refused.
    if (!q.exec(QStringLiteral("DELETE FROM frames")) || !q.exec(QStringLiteral("DELETE FROM films")))
        Fail("cannot empty the film library");
}

void ShowStoredFrames(TCameraBase &Camera)
{
    // Films are keyed by id so that each frame is shown with its own film's record. A frame whose
    // film_id matches no film gets an empty record from QHash::value.
    QHash<int, QSqlRecord> films;
    QSqlQuery film(Library());
    film.exec(QStringLiteral("SELECT * FROM films"));
    while (film.next())
        films.insert(film.value(QStringLiteral("id")).toInt(), film.record());
    QSqlQuery frames(Library());
    frames.exec(QStringLiteral("SELECT * FROM frames"));
    while (frames.next()) {
        // The details list is thrown away; only decoding and formatting have to run without
        // crashing.
        QStringList details;
        Camera.FillImageDetails(frames.record(), films.value(frames.value(QStringLiteral("film_id")).toInt()), details);
    }
}

bool GuardDriverErrors(const std::function<bool()> &Operation, bool &Raised)
{
    // Cleared first, so a caller never sees a stale true after an operation that returned
    // normally.
    Raised = false;
    try {
        return Operation();
    } catch (const EFilmDBError &) {
        throw; // fuzzed camera data must never make the library refuse a row
    } catch (const EHalvexError &) {
        Raised = true;
        return false;
    }
}

void CheckLibrary()
{
    QSqlQuery q(Library());
    // Counts films whose frame_count (null read as 0) differs from their actual frame rows. For
    // example, a film counting 36 with 35 frame rows makes the result 1, and the run aborts.
    q.exec(QStringLiteral("SELECT count(*) FROM films WHERE coalesce(frame_count, 0) <> "
                          "(SELECT count(*) FROM frames WHERE frames.film_id = films.id)"));
    if (!q.next() || q.value(0).toInt() != 0)
        Fail("a stored film does not hold the frames it counts");
    if (qEnvironmentVariableIsSet("HALVEX_FUZZ_VERBOSE")) {
        // The scalar subquery returns the frame total next to the film count in one row.
        q.exec(QStringLiteral("SELECT count(*), (SELECT count(*) FROM frames) FROM films"));
        q.next();
        std::fprintf(stderr, "library: %d films, %d frames\n", q.value(0).toInt(), q.value(1).toInt());
    }
    // A driver that gave up (or raised) has ended its film's transaction.
    if (!q.exec(QStringLiteral("BEGIN")))
        Fail("an import left its transaction open");
    // The BEGIN above succeeds in SQLite only when no transaction is open; the probe transaction
    // is rolled back at once.
    q.exec(QStringLiteral("ROLLBACK"));
    // integrity_check returns the single row "ok" for an intact database; otherwise its first row
    // describes a problem.
    q.exec(QStringLiteral("PRAGMA integrity_check"));
    if (!q.next() || q.value(0).toString() != QLatin1String("ok"))
        Fail("the film library is damaged");
}

void ReplayDownload(const QString &Tag, const QByteArray &Answers)
{
    static const TCameraClassList classes;
    TReplayPort port(Answers);
    std::unique_ptr<TCameraBase> camera = classes.ClassByTag(Tag)->Create(&port);
    camera->SetFilmDB(Library());
    // A failed probe skips the download, but the library checks and the frame display still run.
    if (camera->Probe()) {
        int downloaded = 0, accepted = 0;
        bool raised = false;
        const bool done = GuardDriverErrors([&] { return camera->DownloadFilmData(downloaded, accepted); }, raised);
        const QString message = camera->TakeLastErrorMessage();
        // For checking a seed: does it reach the films?
        if (qEnvironmentVariableIsSet("HALVEX_FUZZ_VERBOSE"))
            std::fprintf(stderr, "%s: %s, %d found, %d stored %s\n", qPrintable(Tag),
                         raised ? "raised" : done ? "done" : "failed", downloaded, accepted, qPrintable(message));
        QSqlQuery q(Library());
        q.exec(QStringLiteral("SELECT count(*) FROM films"));
        // A driver that raised may have stored films before failing, so the count comparison is
        // made only for runs that ended without an error.
        if (!raised && (!q.next() || q.value(0).toInt() != accepted))
            Fail("the films counted as stored are not the films in the library");
    }
    CheckLibrary();
    ShowStoredFrames(*camera);
}

QString WriteInputFile(const uint8_t *Data, size_t Size, const QString &Name)
{
    // The same name is reused and truncated, so the scratch folder holds one file per name.
    const QString path = ScratchDir().filePath(Name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(Data), qint64(Size)) != qint64(Size))
        Fail("cannot write the input file");
    return path;
}

bool TReplayPort::Enumerate(QStringList &Ports)
{
    // One fixed name is enough, since no real device is opened.
    Ports = {QStringLiteral("replay")};
    return true;
}

QByteArray TReplayPort::Take(qsizetype Count)
{
    // mid stops at the end of the stream, so FPos advances by the bytes actually taken and never
    // passes the stream's size.
    const QByteArray bytes = FAnswers.mid(FPos, Count);
    FPos += bytes.size();
    return bytes;
}

TBinData TReplayPort::ReadResponse(int, int ExpectedLength)
{
    const QByteArray size = Take(2);
    // The bytes 01 02 give a count of 258. When fewer than two bytes remain, the count is 0 and
    // the answer is empty. The timeout is ignored.
    qsizetype count = size.size() < 2 ? 0 : (uint8_t(size[0]) << 8) | uint8_t(size[1]);
    // Zero or less means no cap. With count 258 and 20 expected, 20 bytes are taken, and the other
    // 238 are then read as the next answer's count and data.
    if (ExpectedLength > 0)
        count = qMin<qsizetype>(count, ExpectedLength);
    return TBinData::Init(Take(count));
}

void AppendReplayAnswer(QByteArray &Stream, const QByteArray &Answer)
{
    // Only the low 16 bits of the size are written, matching the two-byte count that ReadResponse
    // reads.
    Stream.append(char(Answer.size() >> 8));
    Stream.append(char(Answer.size() & 0xFF));
    Stream.append(Answer);
}

} // namespace halvex::fuzz
