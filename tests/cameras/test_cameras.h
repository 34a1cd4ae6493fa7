#pragma once

// Test drivers and a film-library fixture shared by the camera framework,
// detection and command-line tests.

#include "app/library/db_updater.h"
#include "cameras/camera_base.h"
#include "cameras/film_writer.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

// A fresh copy of the shipped empty film library, opened with foreign keys on
// and brought up to date as the program does at start.
class TTestFilmDB {
public:
    TTestFilmDB()
        : FName(QStringLiteral("test_filmdb_%1").arg(++counter()))
    {
        const QString path = FDir.path() + QStringLiteral("/filmdata.db");
        QFile::copy(testBinDir() + QStringLiteral("/Database/filmdata_template.db"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        FDB = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        FDB.setDatabaseName(path);
        FDB.open();
        QSqlQuery(FDB).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        TDBUpdater(FDB).UpdateDB();
    }
    ~TTestFilmDB()
    {
        FDB.close();
        FDB = QSqlDatabase();
        QSqlDatabase::removeDatabase(FName);
    }
    QSqlDatabase db() const { return FDB; }
    bool isOpen() const { return FDB.isOpen(); }

    // First column of the first row of a statement; invalid when none.
    QVariant scalar(const QString &sql) const
    {
        QSqlQuery q(FDB);
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }
    int count(const QString &table, const QString &where = QString()) const
    {
        return scalar(QStringLiteral("SELECT count(*) FROM ") + table
                      + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .toInt();
    }
    bool exec(const QString &sql) const
    {
        QSqlQuery q(FDB);
        return q.exec(sql);
    }

private:
    static int &counter()
    {
        static int n = 0;
        return n;
    }
    QTemporaryDir FDir;
    QString FName;
    QSqlDatabase FDB;
};

// A film a test driver "finds" in its camera.
struct TTestFilm {
    QString Number;
    QString Body;           // body number; empty for bodies without one
    int Frames = 2;
    bool Corrupt = false;   // given up after its frames, without an exception
    bool FailFrame = false; // the second frame names a column that does not exist
    bool ZeroId = false;    // the films row is forced to id 0
};

// A storing driver with a scripted camera memory.
class TCamera_Test : public TCameraBase {
public:
    explicit TCamera_Test(TSerialPortBase *APort = nullptr) : TCameraBase(APort) {}

    static QString GetCameraTypeTag() { return QStringLiteral("TST"); }
    static QString GetCameraFullName() { return QStringLiteral("Test Camera"); }
    static QString GetCameraManufacturerName() { return QStringLiteral("Test"); }
    static QString GetCameraShortName() { return QStringLiteral("Tst"); }
    // Accepts folders whose name ends in "card" and corrects them to "<path>/DCIM".
    static bool CheckPathToFilmStorage(QString &Path)
    {
        if (!Path.endsWith(QStringLiteral("card")))
            return false;
        Path += QStringLiteral("/DCIM");
        return true;
    }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_Test>(); }

    bool Probe() override { return false; }
    bool DeleteFilmData() override { return false; }
    void FillImageDetails(const QSqlRecord &, const QSqlRecord &, QStringList &) override {}

    bool DownloadFilmData(int &RollsDownloaded, int &RollsAccepted) override
    {
        RollsDownloaded = 0;
        RollsAccepted = 0;
        TFilmWriter writer(*this);
        for (const TTestFilm &film : Films) {
            ++RollsDownloaded;
            if (!writer.ShouldStore(film.Body, film.Number))
                continue;
            TSQLParams columns{
                {QStringLiteral("camera_number"), film.Body.isEmpty() ? QVariant() : QVariant(film.Body)},
                {QStringLiteral("film_number"), film.Number},
                {QStringLiteral("film_number_int"), film.Number.toInt()},
                {QStringLiteral("download_date"), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 120))},
                {QStringLiteral("raw_data"), QByteArray("\x01\x00\xff", 3)},
            };
            if (film.ZeroId)
                columns.append({QStringLiteral("id"), 0});
            writer.BeginFilm(columns);
            for (int i = 1; i <= film.Frames; ++i) {
                if (film.FailFrame && i == 2)
                    writer.AddFrame({{QStringLiteral("no_such_column"), 1}});
                writer.AddFrame({{QStringLiteral("shutter_speed_text"), QStringLiteral("1/%1").arg(i * 125)},
                                 {QStringLiteral("raw_data"), QByteArray(1, char(i))}});
            }
            if (film.Corrupt) {
                writer.AbandonFilm();
                continue;
            }
            writer.CommitFilm({{QStringLiteral("iso"), 400}});
        }
        RollsAccepted = writer.FilmsStored();
        return true;
    }

    void SetLastError(const QString &Text) { FLastErrorMessage = Text; }
    QSqlQuery &Exec(const QString &SQL, const TSQLParams &Params = {}) { return ExecFilmSQL(SQL, Params); }
    using TCameraBase::BCDToByte;
    using TCameraBase::ByteToBCD;
    using TCameraBase::CheckedPort;
    using TCameraBase::ReadNonEmptyLine;

    QList<TTestFilm> Films;
};

// What detection tests record about the probing drivers.
struct TProbeLog {
    QStringList Created;
    QStringList Probed;
    QStringList Destroyed;
    void clear() { Created.clear(); Probed.clear(); Destroyed.clear(); }
    static TProbeLog &instance()
    {
        static TProbeLog log;
        return log;
    }
};

// Detection drivers told apart by N; Answers says whether the camera replies.
template <int N>
class TCamera_Probe : public TCameraBase {
public:
    explicit TCamera_Probe(TSerialPortBase *APort) : TCameraBase(APort) { TProbeLog::instance().Created << GetCameraTypeTag(); }
    ~TCamera_Probe() override { TProbeLog::instance().Destroyed << GetCameraTypeTag(); }

    static QString GetCameraTypeTag() { return QStringLiteral("P%1").arg(N); }
    static QString GetCameraFullName() { return QStringLiteral("Probe Camera %1").arg(N); }
    static QString GetCameraManufacturerName() { return QStringLiteral("Test"); }
    static QString GetCameraShortName() { return QStringLiteral("P%1").arg(N); }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_Probe<N>>(); }

    bool Probe() override
    {
        TProbeLog::instance().Probed << GetCameraTypeTag();
        if (Throws)
            throw EBinData(QStringLiteral("Out of bounds"));
        return Answers;
    }
    bool DownloadFilmData(int &, int &) override { return false; }
    bool DeleteFilmData() override { return false; }
    void FillImageDetails(const QSqlRecord &, const QSqlRecord &, QStringList &) override {}

    static inline bool Answers = false;
    static inline bool Throws = false;
};

// A memory-card reader: answers from a local card, needs no adapter.
class TCamera_CardProbe : public TCamera_Probe<9> {
public:
    using TCamera_Probe<9>::TCamera_Probe;
    static bool SupportsDirectFilmDownload() { return false; }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_CardProbe>(); }
};
