#pragma once

// What poppler's tools, independent readers, find in a PDF.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace pdfreader {

// Standard output of a poppler tool; nothing when it failed.
inline std::optional<QString> Run(const QString &Tool, const QStringList &Args)
{
    QProcess process;
    process.start(Tool, Args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The value of one of pdfinfo's "Name: value" lines.
inline QString Info(const QString &Pdf, const QString &Name)
{
    const QString out = Run(QStringLiteral("pdfinfo"), {Pdf}).value_or(QString());
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(QRegularExpression::escape(Name)),
                                  QRegularExpression::MultilineOption);
    return line.match(out).captured(1).trimmed();
}

// The text in the order the file draws it (-raw), runs of spaces made one.
inline QString Text(const QString &Pdf)
{
    QString text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), Pdf, QStringLiteral("-")}).value_or(QString());
    return text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

// The index of the first of Needles not found in Haystack after the one
// before it; -1 when all are there in that order.
inline int FirstOutOfOrder(const QString &Haystack, const QStringList &Needles)
{
    qsizetype from = 0;
    for (int i = 0; i < Needles.size(); ++i) {
        const qsizetype at = Haystack.indexOf(Needles[i], from);
        if (at < 0)
            return i;
        from = at + Needles[i].size();
    }
    return -1;
}

} // namespace pdfreader
