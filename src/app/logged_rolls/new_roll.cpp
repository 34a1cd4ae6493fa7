/*
 * Builds a new hand-logged roll from what the user typed and offers completions from the library.
 * Camera names stored on films are split at their first blank into maker and model for the
 * completion lists, and lenses come from frames. CreateNewRoll checks the input with CheckNewRoll
 * and fills a TLoggedRoll. When the stock is known, it takes the stock's maker, type, process and
 * box speed, and typed speeds then override them. The roll is stored through TCamera_Logged, whose
 * value errors become ENewRollError.
 */
#include "app/logged_rolls/new_roll.h"

#include "app/metadata/film_data.h"
#include "app/metadata/film_stocks.h"
#include "cameras/drivers/logged/camera_logged.h"
#include "cameras/drivers/logged/logged_values.h"
#include "common/film_db_query.h"

#include <QSet>
#include <QSqlQuery>

namespace halvex {

namespace {

QStringList Sorted(const QSet<QString> &Items)
{
    QStringList list(Items.cbegin(), Items.cend());
    list.sort(Qt::CaseInsensitive);
    return list;
}

QStringList LibraryCameraNames(const QSqlDatabase &DB)
{
    QSqlQuery query = PrepareFilmQuery(
        DB, QStringLiteral("SELECT DISTINCT camera_name FROM films WHERE camera_name IS NOT NULL AND camera_name<>''"));
    ExecFilmQuery(query);
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// A speed as typed: none when empty, else a whole number the film-data rules accept.
QVariant Speed(const char *Column, const QString &Text)
{
    try {
        // Film-data errors are rethrown as ENewRollError, so callers catch one kind.
        return FilmDataValue(*FindFilmDataField(QLatin1String(Column)), Text);
    } catch (const EFilmDataError &e) {
        throw ENewRollError(e.message());
    }
}

} // namespace

QString LoggedCameraTypeTag()
{
    return TCamera_Logged::GetCameraTypeTag();
}

void SplitCameraName(const QString &Name, QString &Maker, QString &Model)
{
    // "Olympus  OM-2n" gives maker "Olympus" and model "OM-2n", while a single word such as
    // "OM-2n" gives no maker and the whole name as model.
    const QString name = Name.simplified();
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    Maker = blank < 0 ? QString() : name.left(blank);
    Model = blank < 0 ? name : name.mid(blank + 1);
}

QStringList LibraryCameraMakers(const QSqlDatabase &DB)
{
    QSet<QString> makers;
    for (const QString &name : LibraryCameraNames(DB)) {
        QString maker, model;
        SplitCameraName(name, maker, model);
        if (!maker.isEmpty())
            makers.insert(maker);
    }
    return Sorted(makers);
}

QStringList LibraryCameraModels(const QSqlDatabase &DB, const QString &Maker)
{
    QSet<QString> models;
    for (const QString &name : LibraryCameraNames(DB)) {
        QString maker, model;
        SplitCameraName(name, maker, model);
        // An empty Maker lists the models of every maker, and makers are compared ignoring case.
        if (Maker.trimmed().isEmpty() || maker.compare(Maker.trimmed(), Qt::CaseInsensitive) == 0)
            models.insert(model);
    }
    return Sorted(models);
}

QStringList LibraryLenses(const QSqlDatabase &DB)
{
    QSqlQuery query = PrepareFilmQuery(
        DB, QStringLiteral("SELECT DISTINCT lens FROM frames WHERE lens IS NOT NULL AND lens<>'' LIMIT 500"));
    ExecFilmQuery(query);
    QSet<QString> lenses;
    while (query.next())
        lenses.insert(query.value(0).toString());
    return Sorted(lenses);
}

void CheckNewRoll(const TNewRoll &Roll)
{
    if (Roll.CameraModel.trimmed().isEmpty())
        throw ENewRollError(QStringLiteral("Type the camera's model, such as OM-2n."));
    if (Roll.FrameCount < 1 || Roll.FrameCount > kNewRollMaxFrames)
        throw ENewRollError(QStringLiteral("The number of frames must be from 1 to %1, not %2.")
                                .arg(kNewRollMaxFrames)
                                .arg(Roll.FrameCount));
    // The speeds are converted here only to reject bad text; the results are not used.
    Speed("box_speed", Roll.BoxSpeed);
    Speed("exposure_index", Roll.ExposureIndex);
}

qint64 CreateNewRoll(const QSqlDatabase &DB, const TNewRoll &Roll)
{
    CheckNewRoll(Roll);
    TLoggedRoll roll;
    roll.CameraMake = Roll.CameraMaker.simplified();
    roll.CameraModel = Roll.CameraModel.simplified();
    roll.FilmStock = Roll.FilmStock.simplified();
    // The lookup uses the simplified name, and a known stock replaces it with the list's spelling.
    if (const TFilmStock *stock = FindFilmStock(roll.FilmStock)) {
        roll.FilmStock = stock->FullName(); // the list's spelling
        roll.FilmMaker = QLatin1String(stock->Maker);
        roll.FilmType = QLatin1String(stock->Type);
        roll.FilmProcess = QLatin1String(stock->Process);
        roll.BoxSpeed = stock->BoxSpeed;
    }
    // A typed box speed overrides the stock's, and an empty one keeps it.
    if (const QVariant box = Speed("box_speed", Roll.BoxSpeed); !box.isNull())
        roll.BoxSpeed = box.toInt();
    if (const QVariant ei = Speed("exposure_index", Roll.ExposureIndex); !ei.isNull())
        roll.ExposureIndex = ei.toInt();
    roll.Loaded = Roll.FirstFrameDate;
    roll.Source = QByteArrayLiteral("New Roll");
    // CheckNewRoll guarantees at least one frame, so first() exists. Every frame gets the same
    // lens, and only the first gets a date.
    roll.Frames.resize(Roll.FrameCount);
    for (TLoggedFrame &frame : roll.Frames)
        frame.Lens = Roll.Lens.trimmed();
    roll.Frames.first().Date = Roll.FirstFrameDate;

    TCamera_Logged camera;
    camera.SetFilmDB(DB);
    try {
        return camera.StoreRoll(roll);
    } catch (const ELoggedValue &e) {
        throw ENewRollError(e.message());
    }
}

} // namespace halvex
