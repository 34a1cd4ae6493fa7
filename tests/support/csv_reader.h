#pragma once

// Reads a table back with Python's csv module, a reader independent of ours:
// strict about quoting, the file taken as UTF-8 with line ends left to the
// reader (RFC 4180's CR LF inside and between records).

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>

struct TCsvTable {
    QList<QStringList> Rows;
    QString Error; // empty when the file was read whole
};

inline TCsvTable ReadCsvWithPython(const QString &File, const QString &Delimiter = QStringLiteral(","))
{
    static const char *const script =
        "import csv, json, sys\n"
        "with open(sys.argv[1], encoding='utf-8', newline='') as f:\n"
        "    rows = list(csv.reader(f, delimiter=sys.argv[2], strict=True))\n"
        "json.dump(rows, sys.stdout)\n";
    TCsvTable table;
    QProcess process;
    process.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), File, Delimiter});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        table.Error = QStringLiteral("python3 csv failed: ") + QString::fromLocal8Bit(process.readAllStandardError())
                      + process.errorString();
        return table;
    }
    for (const QJsonValue &row : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        table.Rows << fields;
    }
    return table;
}

// A roll export as read back: the film block (names and values), the empty
// line, the frame headings and the frame lines.
struct TRollBlocks {
    QStringList FilmNames;
    QStringList FilmValues;
    QStringList FrameHeadings;
    QList<QStringList> Frames;
    QString Error; // empty when the table has the two blocks

    QString Film(const QString &Name) const { return FilmValues.value(FilmNames.indexOf(Name)); }
    QString Frame(int Index, const QString &Name) const
    {
        return Frames.value(Index).value(FrameHeadings.indexOf(Name));
    }
};

inline TRollBlocks RollBlocksOf(const TCsvTable &Table)
{
    TRollBlocks blocks;
    if (!Table.Error.isEmpty()) {
        blocks.Error = Table.Error;
        return blocks;
    }
    if (Table.Rows.size() < 4 || !Table.Rows[2].isEmpty()) {
        blocks.Error = QStringLiteral("no film block, empty line and frame headings");
        return blocks;
    }
    blocks.FilmNames = Table.Rows[0];
    blocks.FilmValues = Table.Rows[1];
    blocks.FrameHeadings = Table.Rows[3];
    blocks.Frames = Table.Rows.mid(4);
    if (blocks.FilmValues.size() != blocks.FilmNames.size())
        blocks.Error = QStringLiteral("film values do not match the film names");
    for (const QStringList &frame : std::as_const(blocks.Frames)) {
        if (frame.size() != blocks.FrameHeadings.size())
            blocks.Error = QStringLiteral("a frame line does not match the frame headings");
    }
    return blocks;
}
