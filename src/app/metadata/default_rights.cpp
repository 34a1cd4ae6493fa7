/*
 * Keeps the four default rights texts in the settings file and writes them onto a film's frames.
 * Values pass through Escaped on the way into the settings and Unescaped on the way out, so a text
 * with several lines still fits in one setting. Run prepares, binds and executes each statement
 * and turns any failure into EFilmDBError. ApplyDefaultRightsToFilm first reads the film's camera
 * number, then changes all of the film's frames in a single UPDATE.
 */
#include "app/metadata/default_rights.h"

#include "app/app_settings.h"
#include "common/film_db_errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Each pair names a parameter without its colon, so {"ID", 5} binds :ID. The query comes back
// positioned before its first row, ready for next().
QSqlQuery Run(const QSqlDatabase &DB, const QString &SQL, const QList<QPair<QString, QVariant>> &Params)
{
    QSqlQuery query(DB);
    if (!query.prepare(SQL))
        throw EFilmDBError(query.lastError().text());
    for (const auto &[name, value] : Params)
        query.bindValue(QLatin1Char(':') + name, value);
    if (!query.exec())
        throw EFilmDBError(query.lastError().text());
    return query;
}

const char kAuthorKey[] = "exif_author";
const char kCopyrightKey[] = "exif_copyright";
const char kCreditLineKey[] = "exif_credit_line";
const char kContactKey[] = "exif_contact";

// Each of CR, LF and CR LF becomes the two characters backslash and n, and each backslash is
// doubled, so x\y is stored as x\\y.
QString Escaped(const QString &Value)
{
    QString text;
    for (int i = 0; i < Value.size(); ++i) {
        const QChar c = Value.at(i);
        if (c == QLatin1Char('\\')) {
            text += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Skipping the LF of a CR LF pair keeps the pair from turning into two breaks.
            if (c == QLatin1Char('\r') && i + 1 < Value.size() && Value.at(i + 1) == QLatin1Char('\n'))
                ++i;
            text += QStringLiteral("\\n");
        } else {
            text += c;
        }
    }
    return text;
}

// The inverse of Escaped, except that every break comes back as CR LF, whatever kind of break was
// typed. A backslash followed by any other character, or standing last, is kept as it is.
QString Unescaped(const QString &Value)
{
    QString text;
    for (int i = 0; i < Value.size(); ++i) {
        const QChar c = Value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < Value.size()) {
            const QChar next = Value.at(i + 1);
            if (next == QLatin1Char('n')) {
                text += QStringLiteral("\r\n");
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                text += next;
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

// An unset setting reads as an empty text, not NULL.
QString TextOf(const TAppSettings &Settings, const char *Key)
{
    const QString value = Unescaped(Settings.ReadValue(QString::fromLatin1(Key), QString()));
    return value.isNull() ? QStringLiteral("") : value;
}

// Text columns get an empty string rather than NULL for a right that is not set.
QVariant NotNull(const QString &Text)
{
    return Text.isNull() ? QVariant(QStringLiteral("")) : QVariant(Text);
}

} // namespace

TDefaultRights ReadDefaultRights(const TAppSettings &Settings)
{
    return {TextOf(Settings, kAuthorKey), TextOf(Settings, kCopyrightKey), TextOf(Settings, kCreditLineKey),
            TextOf(Settings, kContactKey)};
}

void WriteDefaultRights(TAppSettings &Settings, const TDefaultRights &Rights)
{
    Settings.WriteValue(QString::fromLatin1(kAuthorKey), Escaped(Rights.Author));
    Settings.WriteValue(QString::fromLatin1(kCopyrightKey), Escaped(Rights.Copyright));
    Settings.WriteValue(QString::fromLatin1(kCreditLineKey), Escaped(Rights.CreditLine));
    Settings.WriteValue(QString::fromLatin1(kContactKey), Escaped(Rights.Contact));
}

// The same as ReadDefaultRights.
TDefaultRights TDefaultRights::FromSettings(const TAppSettings &Settings)
{
    return ReadDefaultRights(Settings);
}

void ApplyDefaultRightsToFilm(const QSqlDatabase &DB, const TAppSettings &Settings, qint64 FilmID)
{
    ApplyDefaultRightsToFilm(DB, TDefaultRights::FromSettings(Settings), FilmID);
}

void ApplyDefaultRightsToFilm(const QSqlDatabase &DB, const TDefaultRights &Rights, qint64 FilmID)
{
    QSqlQuery film = Run(DB, QStringLiteral("SELECT camera_number FROM films WHERE id=:ID"),
                         {{QStringLiteral("ID"), FilmID}});
    // When the film is missing or its camera number is empty, cameraNumber stays empty and no
    // keyword is written.
    const QString cameraNumber = film.next() ? film.value(0).toString() : QString();
    film.finish();

    QString sql = QStringLiteral("UPDATE frames SET  exif_author_name=:NAME,  exif_copyright_notice=:CNOTICE,  "
                                 "exif_credit_line=:CLINE,  exif_contact=:CONTACT ");
    QList<QPair<QString, QVariant>> params = {
        {QStringLiteral("NAME"), NotNull(Rights.Author)},
        {QStringLiteral("CNOTICE"), NotNull(Rights.Copyright)},
        {QStringLiteral("CLINE"), NotNull(Rights.CreditLine)},
        {QStringLiteral("CONTACT"), NotNull(Rights.Contact)},
    };
    // When it is set, the keyword replaces whatever exif_keywords held before rather than being
    // added to it.
    if (!cameraNumber.isEmpty()) {
        sql += QStringLiteral(" ,exif_keywords=:NEWKW ");
        params.append({QStringLiteral("NEWKW"), QStringLiteral("camera body #") + cameraNumber});
    }
    sql += QStringLiteral(" WHERE film_id=:FILM_ID ");
    params.append({QStringLiteral("FILM_ID"), FilmID});
    // Every frame of FilmID gets the same values. A film without frames changes nothing and raises
    // no error.
    Run(DB, sql, params);
}
