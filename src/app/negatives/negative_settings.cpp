/*
 * Turns a roll's conversion settings and its last analysis into compact JSON kept in the film's
 * negative_settings row, and reads them back. SaveNegativeSettings upserts only the settings
 * column, while SaveRollAnalysis only updates an existing row, so the settings must be saved for a
 * film before its analysis or the analysis changes nothing. Loading is lenient about content: a
 * missing row, a missing key or a malformed value gives the struct's default instead of an error,
 * though query failures still raise. The word tables map enums to the words shared by the stored
 * JSON and the command line.
 */
#include "app/negatives/negative_settings.h"

#include "common/film_db_query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace halvex {

using namespace negatives;

namespace {

// The rect is stored as [x, y, width, height], so a 300×200 area at 10,20 becomes [10,20,300,200];
// areaFrom reads the same order back.
QJsonObject areaJson(const TNegativeArea &Area)
{
    return {{QStringLiteral("image"), Area.Image},
            {QStringLiteral("rect"), QJsonArray{Area.Rect.x(), Area.Rect.y(), Area.Rect.width(), Area.Rect.height()}}};
}

// Returns none when the value is not an object or its rect does not have exactly four entries; the
// image name is not checked, so a missing name loads as an empty one, and non-numeric rect entries
// read as 0.
std::optional<TNegativeArea> areaFrom(const QJsonValue &Value)
{
    const QJsonObject o = Value.toObject();
    const QJsonArray r = o.value(QStringLiteral("rect")).toArray();
    if (o.isEmpty() || r.size() != 4)
        return std::nullopt;
    return TNegativeArea{o.value(QStringLiteral("image")).toString(),
                         QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt())};
}

QJsonArray rgbJson(const TRgb &V)
{
    return {V[0], V[1], V[2]};
}

// All three channels or Default as a whole: a two-entry array does not overwrite part of Default.
TRgb rgbFrom(const QJsonValue &Value, const TRgb &Default)
{
    const QJsonArray a = Value.toArray();
    return a.size() == 3 ? TRgb{a[0].toDouble(), a[1].toDouble(), a[2].toDouble()} : Default;
}

// Built once on first use; the first entry matters, since nameOf falls back to it for a value
// missing from the table.
const QList<QPair<TOutputSpace, QString>> &spaceNames()
{
    static const QList<QPair<TOutputSpace, QString>> names = {{TOutputSpace::Srgb, QStringLiteral("srgb")},
                                                              {TOutputSpace::AdobeRgb, QStringLiteral("adobergb")},
                                                              {TOutputSpace::ProPhoto, QStringLiteral("prophoto")},
                                                              {TOutputSpace::Linear, QStringLiteral("linear")}};
    return names;
}

const QList<QPair<TFilmKind, QString>> &kindNames()
{
    static const QList<QPair<TFilmKind, QString>> names = {{TFilmKind::Colour, QStringLiteral("colour")},
                                                           {TFilmKind::BlackAndWhite, QStringLiteral("bw")},
                                                           {TFilmKind::Slide, QStringLiteral("slide")}};
    return names;
}

// Case-insensitive, so "SRGB" and "Srgb" both give Srgb; none for any word not in the table.
template <typename T>
std::optional<T> named(const QList<QPair<T, QString>> &Names, const QString &Name)
{
    for (const auto &[value, word] : Names)
        if (word.compare(Name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

// A value missing from the table is named by the first entry ("srgb" or "colour"), so saving never
// writes an empty word.
template <typename T>
QString nameOf(const QList<QPair<T, QString>> &Names, T Value)
{
    for (const auto &[value, word] : Names)
        if (value == Value)
            return word;
    return Names.front().second;
}

} // namespace

std::optional<TOutputSpace> OutputSpaceNamed(const QString &Name) { return named(spaceNames(), Name); }
QString OutputSpaceName(TOutputSpace Space) { return nameOf(spaceNames(), Space); }
std::optional<TFilmKind> FilmKindNamed(const QString &Name) { return named(kindNames(), Name); }
QString FilmKindName(TFilmKind Kind) { return nameOf(kindNames(), Kind); }

// Formats have no table; anything other than Jpeg is named "tiff" below.
std::optional<TOutputFormat> OutputFormatNamed(const QString &Name)
{
    if (Name.compare(QLatin1String("tiff"), Qt::CaseInsensitive) == 0)
        return TOutputFormat::Tiff;
    if (Name.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0)
        return TOutputFormat::Jpeg;
    return std::nullopt;
}

QString OutputFormatName(TOutputFormat Format)
{
    return Format == TOutputFormat::Jpeg ? QStringLiteral("jpeg") : QStringLiteral("tiff");
}

// With no row for the film, the default-constructed settings are returned.
TNegativeRollSettings LoadNegativeSettings(const QSqlDatabase &DB, qint64 FilmID)
{
    QSqlQuery query = PrepareFilmQuery(DB, QStringLiteral("SELECT settings FROM negative_settings WHERE film_id = :FILM_ID"));
    query.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    ExecFilmQuery(query);
    TNegativeRollSettings settings;
    if (!query.next())
        return settings;
    // Unparseable text gives an empty object, so every field below keeps its default.
    const QJsonObject o = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
    // A stored but unknown kind word sets Kind to none, the same as no kind at all.
    if (o.contains(QStringLiteral("kind")))
        settings.Kind = FilmKindNamed(o.value(QStringLiteral("kind")).toString());
    settings.Base = areaFrom(o.value(QStringLiteral("base")));
    for (const QJsonValue &v : o.value(QStringLiteral("neutrals")).toArray())
        if (auto area = areaFrom(v))
            settings.Neutrals << *area;
    // A missing auto_exposure reads as true, matching the struct's default.
    settings.AutoExposure = o.value(QStringLiteral("auto_exposure")).toBool(true);
    const QJsonObject ev = o.value(QStringLiteral("exposure")).toObject();
    // A non-numeric exposure value reads as 0.0 EV for that scan.
    for (auto it = ev.begin(); it != ev.end(); ++it)
        settings.ExposureEV.insert(it.key(), it.value().toDouble());
    settings.Format = OutputFormatNamed(o.value(QStringLiteral("format")).toString()).value_or(TOutputFormat::Tiff);
    settings.Space = OutputSpaceNamed(o.value(QStringLiteral("space")).toString()).value_or(TOutputSpace::Srgb);
    const QString folder = o.value(QStringLiteral("folder")).toString();
    // An empty or missing folder keeps the default, so a FolderName saved as empty loads back as
    // "Positives".
    if (!folder.isEmpty())
        settings.FolderName = folder;
    return settings;
}

// Kind and Base are written only when set, matching Load's reading of a missing key as none;
// neutrals, exposure and folder are always written, even when empty.
void SaveNegativeSettings(const QSqlDatabase &DB, qint64 FilmID, const TNegativeRollSettings &Settings)
{
    QJsonObject o;
    if (Settings.Kind)
        o.insert(QStringLiteral("kind"), FilmKindName(*Settings.Kind));
    if (Settings.Base)
        o.insert(QStringLiteral("base"), areaJson(*Settings.Base));
    QJsonArray neutrals;
    for (const TNegativeArea &a : Settings.Neutrals)
        neutrals << areaJson(a);
    o.insert(QStringLiteral("neutrals"), neutrals);
    o.insert(QStringLiteral("auto_exposure"), Settings.AutoExposure);
    QJsonObject ev;
    for (auto it = Settings.ExposureEV.begin(); it != Settings.ExposureEV.end(); ++it)
        ev.insert(it.key(), it.value());
    o.insert(QStringLiteral("exposure"), ev);
    o.insert(QStringLiteral("format"), OutputFormatName(Settings.Format));
    o.insert(QStringLiteral("space"), OutputSpaceName(Settings.Space));
    o.insert(QStringLiteral("folder"), Settings.FolderName);
    // On an existing row only settings changes, so roll_base, roll_balance and converted_date from
    // an earlier analysis survive a settings change.
    QSqlQuery query = PrepareFilmQuery(
        DB, QStringLiteral("INSERT INTO negative_settings (film_id, settings) VALUES (:FILM_ID, :SETTINGS) "
                           "ON CONFLICT(film_id) DO UPDATE SET settings = excluded.settings"));
    query.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    query.bindValue(QStringLiteral(":SETTINGS"), QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    ExecFilmQuery(query);
}

// An UPDATE only: with no settings row for the film nothing is stored.
void SaveRollAnalysis(const QSqlDatabase &DB, qint64 FilmID, const TRollAnalysis &Analysis)
{
    const QJsonObject base{{QStringLiteral("base"), rgbJson(Analysis.Base)},
                           {QStringLiteral("from_rebate"), Analysis.BaseFromRebate}};
    const QJsonObject balance{{QStringLiteral("slope"), rgbJson(Analysis.Slope)},
                              {QStringLiteral("offset"), rgbJson(Analysis.Offset)}};
    QSqlQuery query = PrepareFilmQuery(
        DB, QStringLiteral("UPDATE negative_settings SET roll_base = :BASE, roll_balance = :BALANCE, "
                           "converted_date = datetime('now') WHERE film_id = :FILM_ID"));
    query.bindValue(QStringLiteral(":BASE"), QString::fromUtf8(QJsonDocument(base).toJson(QJsonDocument::Compact)));
    query.bindValue(QStringLiteral(":BALANCE"), QString::fromUtf8(QJsonDocument(balance).toJson(QJsonDocument::Compact)));
    query.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    ExecFilmQuery(query);
}

// None when the film has no row or roll_base is still NULL, that is before any analysis was saved;
// a NULL roll_balance alone leaves the slope and offset at their defaults.
std::optional<TRollAnalysis> LoadRollAnalysis(const QSqlDatabase &DB, qint64 FilmID)
{
    QSqlQuery query = PrepareFilmQuery(
        DB, QStringLiteral("SELECT roll_base, roll_balance FROM negative_settings WHERE film_id = :FILM_ID"));
    query.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    ExecFilmQuery(query);
    if (!query.next() || query.value(0).isNull())
        return std::nullopt;
    const QJsonObject base = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
    const QJsonObject balance = QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object();
    TRollAnalysis analysis;
    // Each triple falls back to the TRollAnalysis default when it is missing or not three entries
    // long.
    analysis.Base = rgbFrom(base.value(QStringLiteral("base")), analysis.Base);
    analysis.BaseFromRebate = base.value(QStringLiteral("from_rebate")).toBool();
    analysis.Slope = rgbFrom(balance.value(QStringLiteral("slope")), analysis.Slope);
    analysis.Offset = rgbFrom(balance.value(QStringLiteral("offset")), analysis.Offset);
    return analysis;
}

} // namespace halvex
