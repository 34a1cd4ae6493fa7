/*
 * Writes a film's library data into its scan files, one image per frame, and leaves the outcome in
 * FResult and its counters. Run resets that state, calls RunImages, and turns any exception into
 * an error message. RunImages checks the counts and the folder, takes the film lock, opens its own
 * database connection, can back up the scans or raw sidecars, then embeds frame by frame through
 * TEXIFEmbedder and asks the user after each failure whether to go on. View updates and prompts go
 * through OnUI, and the film is marked embedded only when every image succeeded and
 * MarkFilmEmbedded accepts the change count read at the start.
 */
#include "app/embedding/embed_run.h"

#include "app/library/film_changes.h"
#include "app/library/film_database.h"
#include "app/embedding/film_lock.h"
#include "app/user_prompts.h"
#include "cameras/camera_class_list.h"
#include "common/film_db_errors.h"
#include "common/halvex_error.h"
#include "common/sql_text.h"
#include "common/ui_thread.h"
#include "images/exif_embedder.h"
#include "images/scan_files.h"
#include "images/scan_write_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// %1 takes the backup error text.
const char kBackupFailedQuestion[] = "Images could not be backed up: %1\r\n\r\nDo you want to synchronize "
                                     "without the backup?\r\n\r\nNote: image backup can be turned off in Preferences";

// Indices of the error prompt's buttons, in the order the buttons are passed to AskWithButtons.
enum TErrorAnswer { kCancelImport = 0, kIgnore = 1, kIgnoreAll = 2 };

// One row as column name -> value; empty when there is none.
QVariantMap ReadRow(QSqlDatabase Db, const QString &Sql, qint64 ID)
{
    // Only the first matching row is read; a failed prepare or exec raises EFilmDBError, and no
    // row gives an empty map.
    QSqlQuery query(Db);
    if (!query.prepare(Sql))
        throw EFilmDBError(query.lastError().text());
    query.bindValue(QStringLiteral(":ID"), ID);
    if (!query.exec())
        throw EFilmDBError(query.lastError().text());
    QVariantMap row;
    if (!query.next())
        return row;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), record.value(i));
    return row;
}

// A sidecar the scan writer refuses (a FIFO, a device, one beyond the
// limit) stays as it is: there is nothing to back up.
bool IsSidecarToBackUp(const QString &Sidecar)
{
    // Only regular files no larger than the scan writer's limit are backed up.
    const QFileInfo info(Sidecar);
    return info.isFile() && info.size() <= halvex::kMaxSidecarBytes;
}

} // namespace

TEmbedRun::TEmbedRun(const QString &FilmDBPath, const TCameraClassList &Classes, TUserPrompts &Prompts,
                     TEmbedRunView &View)
    : FFilmDBPath(FilmDBPath), FClasses(Classes), FPrompts(Prompts), FView(View)
{
}

QString TEmbedRun::CountMismatchText(int FrameCount, int ImageCount)
{
    // Equal counts give an empty text. The advice depends on which side is larger: 36 frames and
    // 38 images point to excluding the extra images.
    if (FrameCount == ImageCount)
        return {};
    return QStringLiteral("The film has %1 included frames but the image folder holds %2 images: %3")
        .arg(FrameCount)
        .arg(ImageCount)
        .arg(FrameCount < ImageCount ? QStringLiteral("exclude the extra images, or choose another folder.")
                                     : QStringLiteral("exclude the frames without a scan, or choose another folder."));
}

void TEmbedRun::OnUI(const std::function<void()> &Proc)
{
    // RunImages reads values set inside Proc right after the call, so it relies on Proc having run
    // by the time this returns.
    halvex::CallOnUIThread(Proc);
}

QStringList TEmbedRun::FilesToBackUp(const QStringList &ImageFilenames, halvex::TSidecarNaming Naming)
{
    QStringList files;
    for (const QString &image : ImageFilenames) {
        // Other images are backed up as they are. A raw file is backed up only through its
        // sidecar, since the sidecar is what gets written for raw files.
        if (!halvex::IsRawFileName(image))
            files << image;
        else if (const QString sidecar = halvex::SidecarPath(image, Naming); IsSidecarToBackUp(sidecar))
            files << sidecar;
    }
    return files;
}

bool TEmbedRun::BackupImages(const QStringList &ImageFilenames, const QString &BackupFolder, int &Copied,
                             QString &Error, const std::function<void(int, int)> &Progress)
{
    // Copied counts only new copies; an image already in the backup folder is skipped but still
    // moves the progress on.
    Copied = 0;
    if (ImageFilenames.isEmpty()) {
        Error = QStringLiteral("There are no images to back up.");
        return false;
    }
    if (!QDir().mkpath(BackupFolder)) {
        Error = QStringLiteral("Cannot create the folder \"%1\".").arg(BackupFolder);
        return false;
    }
    const int total = int(ImageFilenames.size());
    for (int i = 0; i < total; ++i) {
        const QString source = ImageFilenames.at(i);
        const QString name = QFileInfo(source).fileName();
        const QString target = BackupFolder + QLatin1Char('/') + name;
        // The first copy of an image is the untouched one: never replaced.
        if (!QFileInfo::exists(target)) {
            // A partial copy (full disk, a crash) never carries the image's name.
            const QString partial = BackupFolder + QStringLiteral("/.") + name + QStringLiteral(".partial");
            // A partial file left by an earlier run is removed before copying again.
            QFile::remove(partial);
            QString cause;
            if (!halvex::CopyFileContents(source, partial, cause)) {
                QFile::remove(partial);
                Error = QStringLiteral("Cannot copy \"%1\": %2").arg(source, cause);
                return false;
            }
            // When the rename fails but the target now exists, the image counts as backed up
            // without adding to Copied.
            if (!QFile::rename(partial, target)) {
                QFile::remove(partial);
                if (!QFileInfo::exists(target)) {
                    Error = QStringLiteral("Cannot copy \"%1\" into \"%2\".").arg(source, BackupFolder);
                    return false;
                }
            } else {
                ++Copied;
            }
        }
        if (Progress)
            Progress(i + 1, total);
    }
    return true;
}

QString TEmbedRun::FolderWriteProblem(const QString &Folder)
{
    const QFileInfo info(Folder);
    // The folder must exist and be writable both by the process and by its owner.
    if (!info.isDir())
        return QStringLiteral("Nothing was embedded: the folder \"%1\" is missing.").arg(QDir::toNativeSeparators(Folder));
    // Scans and sidecars are written through a copy beside them.
    if (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))
        return QStringLiteral("Nothing was embedded: the folder \"%1\" is read-only. Halvex writes each scan "
                              "through a copy beside it; make the folder writable and embed again.")
            .arg(QDir::toNativeSeparators(Folder));
    return {};
}

bool TEmbedRun::StopRequested() const
{
    // A stop comes either from the atomic flag or from the optional check callback.
    return FStopRequested.load() || (FStopCheck && FStopCheck());
}

void TEmbedRun::Run(const TEmbedRunInput &Input)
{
    // All results are reset so that an object used again reports only this run.
    FResult = TEmbedRunResult::NotRun;
    FEmbedded = FFailed = FBackedUp = 0;
    FBackupError.clear();
    FFirstError.clear();
    try {
        RunImages(Input);
    } catch (const std::exception &e) {
        FResult = TEmbedRunResult::Failed;
        const QString text = UserErrorText(e);
        // Showing the message can itself throw; that is swallowed so Run never throws.
        try {
            OnUI([&] { FPrompts.ShowMessage(TUserPrompts::Kind::Error, text); });
        } catch (...) {
            // Nothing is left to tell the user with.
        }
    }
}

void TEmbedRun::RunImages(const TEmbedRunInput &Input)
{
    const int count = int(Input.FrameIDs.size());
    const QString mismatch = CountMismatchText(count, int(Input.ImageFilenames.size()));
    // The mismatch check comes first; with no frames and no images the counts agree and the empty
    // case is reported instead.
    if (!mismatch.isEmpty())
        throw EHalvexError(mismatch);
    if (count == 0)
        throw EHalvexError(QStringLiteral("There are no images to embed."));

    // The scan writer is looked for before anything is copied or written.
    std::unique_ptr<halvex::TEXIFEmbedder> embedder = std::make_unique<halvex::TEXIFEmbedder>();
    // The embedder's own time limit is kept unless a positive one is set.
    if (FTimeLimitMsec > 0)
        embedder->SetTimeLimitMsec(FTimeLimitMsec);
    // A stop ends the image in progress at once; it stays as it was.
    embedder->SetStopCheck([this] { return StopRequested(); });
    embedder->SetStockKeyword(Input.StockKeyword);
    // The film lock is taken before the database is opened or any file is touched.
    TFilmLock lock(FFilmDBPath, Input.FilmID);
    lock.Acquire(QStringLiteral("Embedding"));
    TScopedDbConnection connection(
        halvex::openFilmDatabase(FFilmDBPath, halvex::uniqueConnectionName(QStringLiteral("embed"))));
    // Read before anything of the film: an edit from now on keeps it from counting as embedded.
    const qint64 changeCount = halvex::ReadFilmChangeCount(connection.db(), Input.FilmID);
    // Work copies of a run that was killed.
    halvex::RemoveLeftoverWorkFiles(Input.ImageFolder);

    // A folder that cannot be written is said once, before any question.
    const QString folder =
        Input.ImageFolder.isEmpty() ? QFileInfo(Input.ImageFilenames.first()).absolutePath() : Input.ImageFolder;
    if (const QString problem = FolderWriteProblem(folder); !problem.isEmpty())
        throw EHalvexError(problem);

    const QStringList backupFiles = FilesToBackUp(Input.ImageFilenames, Input.SidecarNaming);
    // Raw files without sidecars yet leave nothing to back up.
    if (Input.Backup && !Input.ImageFolder.isEmpty() && !backupFiles.isEmpty()) {
        QString error;
        const bool backedUp = BackupImages(
            backupFiles, Input.ImageFolder + QLatin1Char('/') + QLatin1String(kBackupFolderName), FBackedUp,
            error, [this](int done, int total) { OnUI([&] { FView.BackupProgress(done, total); }); });
        if (!backedUp) {
            qWarning("Image backup failed: %s", qPrintable(error));
            FBackupError = error;
            bool goOn = false;
            OnUI([&] {
                goOn = FPrompts.AskYesNo(TUserPrompts::Kind::Confirmation,
                                         QString::fromLatin1(kBackupFailedQuestion).arg(error));
            });
            // Answering no ends the run before anything is embedded.
            if (!goOn) {
                FResult = TEmbedRunResult::BackupDeclined;
                return;
            }
        }
    }

    const QVariantMap film =
        ReadRow(connection.db(), QStringLiteral("SELECT * FROM films WHERE id=:ID"), Input.FilmID);
    if (film.isEmpty())
        throw EFilmDBError(QStringLiteral("The film is no longer in the library."));
    halvex::TEmbedSource source;
    source.Film = film;
    // Make and model are set only when the film's camera tag names a known class.
    if (const TCameraClass *cls = FClasses.ClassByTag(film.value(QStringLiteral("camera_type_tag")).toString())) {
        source.Make = cls->GetCameraManufacturerName();
        source.Model = cls->GetCameraModelName();
    }

    OnUI([&] { FView.Progress(0); });
    bool ignoreAll = false;
    bool cancelled = false;
    bool stopped = false;
    for (int i = 0; i < count && !cancelled; ++i) {
        if (StopRequested()) {
            stopped = true;
            break;
        }
        const QString image = Input.ImageFilenames.at(i);
        QString error;
        try {
            // Keywords are reset for each image so none carry over from the previous one; kKeyword
            // always comes first.
            embedder->ClearKeywords();
            embedder->AddKeyword(QLatin1String(kKeyword));
            const bool raw = halvex::IsRawFileName(image);
            const QString sidecar = raw ? halvex::SidecarPath(image, Input.SidecarNaming) : QString();
            // The keywords already in the file are read by the scan writer.
            source.Frame = ReadRow(connection.db(), QStringLiteral("SELECT * FROM frames where ID=:ID"),
                                   Input.FrameIDs.at(i));
            // A frame deleted from the library counts as a failed image, not as an error that ends
            // the run.
            if (source.Frame.isEmpty())
                error = QStringLiteral("The frame is no longer in the library.");
            else if (raw ? !embedder->EmbedSidecar(source, image, sidecar) : !embedder->EmbedData(source, image))
                error = embedder->LastErrorMessage();
        } catch (const std::exception &e) {
            error = UserErrorText(e);
        }
        // Stopped while the scan writer worked: the image is as it was, not failed.
        if (!error.isEmpty() && embedder->LastWasStopped()) {
            stopped = true;
            break;
        }
        if (error.isEmpty()) {
            ++FEmbedded;
        } else {
            ++FFailed;
            if (FFirstError.isEmpty())
                FFirstError = QFileInfo(image).fileName() + QStringLiteral(": ") + error;
            qWarning("Embedding into %s failed: %s", qPrintable(image), qPrintable(error));
        }
        OnUI([&] { FView.ImageDone(i, image, error); });
        // Once Ignore All was chosen, or a stop was requested, failures are only counted and
        // logged.
        if (!error.isEmpty() && !ignoreAll && !StopRequested()) {
            int answer = kIgnoreAll;
            const QString text = QStringLiteral("Error embedding tags into ") + QFileInfo(image).fileName()
                                 + QStringLiteral(".\r\n\r\n") + error;
            OnUI([&] {
                answer = FPrompts.AskWithButtons(TUserPrompts::Kind::Error, text,
                                                 {QStringLiteral("Cancel Import"), QStringLiteral("Ignore"),
                                                  QStringLiteral("Ignore All Errors")},
                                                 kIgnoreAll, nullptr, kCancelImport);
            });
            if (answer == kCancelImport)
                cancelled = true;
            else if (answer == kIgnoreAll)
                ignoreAll = true;
        }
        // Progress is (i + 1) * 100 / count: with 3 images it reads 33, 66 and then 100.
        const int percent = (i * 100 + 100) / count;
        OnUI([&] { FView.Progress(percent); });
    }
    if (cancelled || stopped) {
        // Cancel is checked first; a stop during a run that was also cancelled still reports
        // Cancelled.
        FResult = cancelled ? TEmbedRunResult::Cancelled : TEmbedRunResult::Interrupted;
        return;
    }
    // A film counts as embedded only when its scans hold all of its data.
    if (FFailed > 0) {
        FResult = TEmbedRunResult::Incomplete;
        return;
    }

    const bool marked =
        halvex::MarkFilmEmbedded(connection.db(), Input.FilmID, changeCount, QDateTime::currentDateTime());
    // MarkFilmEmbedded returns false when the film changed since changeCount was read, and the run
    // then reports ChangedDuringRun.
    FResult = marked ? TEmbedRunResult::Completed : TEmbedRunResult::ChangedDuringRun;
}
