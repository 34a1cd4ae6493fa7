#pragma once

// Small GPX track logs written by tests.

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

struct TTrackPoint {
    QString Time; // as the file writes it ("2024-06-01T10:00:00Z"); empty: no time
    double Latitude = 0;
    double Longitude = 0;
};

// A GPX 1.1 document with one track of one segment per list in Segments.
inline QByteArray GpxDocument(const QList<QList<TTrackPoint>> &Segments)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                                  "<trk><name>log</name>\n");
    for (const QList<TTrackPoint> &segment : Segments) {
        text += QStringLiteral("<trkseg>\n");
        for (const TTrackPoint &p : segment) {
            text += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>100</ele>")
                        .arg(p.Latitude, 0, 'f', 7)
                        .arg(p.Longitude, 0, 'f', 7);
            if (!p.Time.isEmpty())
                text += QStringLiteral("<time>%1</time>").arg(p.Time);
            text += QStringLiteral("</trkpt>\n");
        }
        text += QStringLiteral("</trkseg>\n");
    }
    text += QStringLiteral("</trk>\n</gpx>\n");
    return text.toUtf8();
}

// Writes Bytes to Path; false when it cannot.
inline bool WriteTestFile(const QString &Path, const QByteArray &Bytes)
{
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}
