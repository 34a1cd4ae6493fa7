#pragma once

// Reads an image's tags back with ExifTool, a reader independent of exiv2.
// Tags are keyed "Group:Tag" as `exiftool -G1` names them.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

struct TExifToolTags {
    QJsonObject Numeric; // exiftool -j -n -G1: raw values
    QJsonObject Printed; // exiftool -j -G1: as ExifTool prints them (rationals as 1/250)
    QString Error;       // empty when both runs worked

    // The value as text: strings as they are, numbers in their shortest form,
    // lists joined with "|"; "<none>" when the tag is missing.
    static QString Text(const QJsonObject &Tags, const QString &Key)
    {
        if (!Tags.contains(Key))
            return QStringLiteral("<none>");
        const QJsonValue value = Tags.value(Key);
        if (value.isArray()) {
            QStringList parts;
            for (const QJsonValue &part : value.toArray())
                parts << (part.isString() ? part.toString() : part.toVariant().toString());
            return parts.join(QLatin1Char('|'));
        }
        if (value.isString())
            return value.toString();
        return value.toVariant().toString();
    }
    QString Num(const QString &Key) const { return Text(Numeric, Key); }
    QString Print(const QString &Key) const { return Text(Printed, Key); }
};

inline QJsonObject RunExifTool(const QStringList &Options, const QString &File, QString &Error)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"), Options + QStringList{QStringLiteral("-j"), QStringLiteral("-G1"), File});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        Error = QStringLiteral("exiftool failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(process.readAllStandardOutput());
    return doc.array().at(0).toObject();
}

inline TExifToolTags ReadTagsWithExifTool(const QString &File)
{
    TExifToolTags tags;
    tags.Numeric = RunExifTool({QStringLiteral("-n")}, File, tags.Error);
    tags.Printed = RunExifTool({}, File, tags.Error);
    return tags;
}
