// The F6's data files: one comma-separated text file per film.

#include "cameras/drivers/f6/camera_f6.h"

#include "cameras/drivers/data_file/data_file_text.h"
#include "cameras/drivers/f6/f6_data_file.h"
#include "cameras/film_writer.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

using namespace halvex::f6;

namespace {

// Longest first line read when checking a file: enough for the header, and
// a file of random bytes is not read whole.
constexpr qint64 kFirstLineLimit = 4096;

bool openText(QFile &File, QTextStream &Reader)
{
    if (!File.open(QIODevice::ReadOnly))
        return false;
    Reader.setDevice(&File);
    Reader.setEncoding(QStringConverter::Utf8);
    Reader.setAutoDetectUnicode(true); // a byte-order mark decides
    return true;
}

} // namespace

bool TCamera_F6::IsFilmDataFile(QString &FilePath)
{
    try {
        QFile file(FilePath);
        QTextStream reader;
        return openText(file, reader) && IsDataFileHeader(reader.readLine(kFirstLineLimit));
    } catch (...) {
        return false;
    }
}

bool TCamera_F6::CheckPathToFilmStorage(QString &Path)
{
    if (Path.isEmpty())
        return false;
    const QDir folder(Path);
    return folder.exists()
        && !folder.entryList({QStringLiteral("n*.txt")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

bool TCamera_F6::ImportDataFromFile(const QString &Filename)
{
    // No catch-all here: a database error is reported as one, never as a
    // file with nothing new (the writer rolls an unfinished film back).
    QFile file(Filename);
    QTextStream reader;
    if (!openText(file, reader) || !IsDataFileHeader(reader.readLine(kFirstLineLimit)))
        return false;
    // An F6 film is a few kilobytes: a huge file is no film data.
    if (file.size() > halvex::datafile::kMaxDataFileSize) {
        FLastErrorMessage = QStringLiteral("The file is larger than a film data file can be.");
        return false;
    }
    const QString filmLine = ReadNonEmptyLine(reader);
    TDataFileFilm film;
    if (!ParseFilmLine(filmLine, film)) {
        FLastErrorMessage = QStringLiteral("The file's film line cannot be read.");
        return false;
    }

    TFilmWriter writer(*this);
    const QString filmNumber = QString::number(film.Key());
    if (!writer.ShouldStore(QString(), filmNumber))
        return false;
    writer.BeginFilm({{QStringLiteral("film_number"), filmNumber},
                      {QStringLiteral("film_number_int"), film.Key()},
                      {QStringLiteral("iso"), film.Speed != 0 ? QVariant(film.Speed) : QVariant(QMetaType::fromType<int>())},
                      {QStringLiteral("download_date"), QDateTime::currentDateTime()},
                      {QStringLiteral("raw_data"), filmLine.toLocal8Bit()}});

    ReadNonEmptyLine(reader); // the frame header line
    QDateTime startDate;
    QDateTime endDate;
    int unread = 0;
    for (;;) {
        const QString line = ReadNonEmptyLine(reader);
        if (line.isEmpty())
            break;
        TSQLParams columns;
        QDateTime frameDate;
        // The frames end at the first line that is no frame; the film keeps
        // the frames before it, and the user is told what was left out.
        if (!ParseFrameLine(line, QDateTime::currentDateTime(), columns, frameDate)) {
            unread = 1;
            while (!ReadNonEmptyLine(reader).isEmpty())
                ++unread;
            break;
        }
        writer.AddFrame(columns);
        if (!startDate.isValid())
            startDate = frameDate;
        endDate = frameDate;
    }
    if (writer.FrameCount() == 0) {
        // A film without a frame would only block the complete file later.
        writer.AbandonFilm();
        FLastErrorMessage = QStringLiteral("The file holds no frame that can be read.");
        return false;
    }
    writer.CommitFilm({{QStringLiteral("shoot_start_date"), startDate},
                       {QStringLiteral("shoot_end_date"), endDate}});
    if (unread > 0)
        AppendLastErrorMessage(QStringLiteral("Film %1 is incomplete: %2 line(s) of the file could not be read.")
                                   .arg(filmNumber)
                                   .arg(unread));
    return true;
}
