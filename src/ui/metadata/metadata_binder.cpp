/*
 * Keeps FControls and FFields as parallel lists, entry i of FFields describing the editor at entry
 * i of FControls, and every lookup goes through FControls.indexOf. Load copies a record's columns
 * into the editors with FInLoad set. ValueOf turns an editor's content into the value to store: a
 * number, CR LF text, filtered text or a database date-time, with an invalid QVariant meaning
 * "write nothing". Save gathers the valid values of a control set, hands them to SaveFrameMetadata
 * and refuses to run while FInLoad or FInSave is set, so change signals raised by a load, or by a
 * refresh inside OnSaved, write nothing again.
 */
#include "ui/metadata/metadata_binder.h"

#include "common/capture_time.h"

#include "app/metadata/frame_metadata.h"
#include "common/sql_text.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTimeEdit>

#include <cmath>

namespace {

QDateTime StoredDateTime(const QVariant &Value)
{
    // A NULL column and text that does not parse to a valid date-time both give ZeroDateTime,
    // which the editor shows as "no date".
    if (Value.isNull())
        return TMetadata::ZeroDateTime();
    const QDateTime dt = Value.metaType().id() == QMetaType::QDateTime
                             ? Value.toDateTime()
                             : halvex::dbTextToDateTime(Value.toString());
    return dt.isValid() ? dt : TMetadata::ZeroDateTime();
}

// Six decimals (a tenth of a metre in degrees), without trailing zeros.
QString NumberText(double Value)
{
    // E.g. 12.5 gives "12.500000", and the pattern strips "00000" to leave "12.5"; 3.0 gives
    // "3.000000", and the dot is stripped with the zeros to leave "3".
    return QString::number(Value, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

QDateTime TMetadata::ZeroDateTime()
{
    return halvex::wallClockDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QString TMetadata::MemoText(const QString &PlainText)
{
    QString text = PlainText;
    // Turning CR LF into LF first keeps existing CR LF pairs from being doubled: "a\r\nb\nc"
    // becomes "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void TMetadata::AddField(QWidget *Control, QWidget *SubControl, const QString &FieldName)
{
    FControls.append(Control);
    // The field is appended at the same index as its control; Filter starts empty and Number
    // false.
    FFields.append({FieldName, SubControl, {}});
}

void TMetadata::SetValueFilter(QWidget *Control, std::function<QString(const QString &)> Filter)
{
    const int index = int(FControls.indexOf(Control));
    // A control that was never added is ignored.
    if (index >= 0)
        FFields[index].Filter = std::move(Filter);
}

void TMetadata::SetNumberRange(QWidget *Control, double Min, double Max)
{
    const int index = int(FControls.indexOf(Control));
    if (index < 0)
        return;
    FFields[index].Number = true;
    FFields[index].Min = Min;
    FFields[index].Max = Max;
}

QVariant TMetadata::NumberOf(const TField &Field, const QString &Text)
{
    QString text = Text.trimmed();
    if (text.isEmpty())
        return QVariant(QMetaType::fromType<double>());
    text.replace(QLatin1Char(','), QLatin1Char('.')); // either decimal mark
    bool ok = false;
    // The C locale parses with a dot only, so "1,5" from the line above reads as 1.5 and group
    // separators are rejected.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value) || value < Field.Min || value > Field.Max)
        return {};
    return value;
}

bool TMetadata::IsAcceptable(QWidget *Control) const
{
    const int index = int(FControls.indexOf(Control));
    if (index < 0 || !FFields.at(index).Number)
        return true;
    const auto *edit = qobject_cast<QLineEdit *>(Control);
    // A number field on any control other than a line edit counts as acceptable.
    return !edit || NumberOf(FFields.at(index), edit->text()).isValid();
}

QString TMetadata::FieldName(QWidget *Control) const
{
    const int index = int(FControls.indexOf(Control));
    return index >= 0 ? FFields.at(index).Name : QString();
}

void TMetadata::Load(const QSqlRecord &Frame)
{
    const QScopedValueRollback<bool> loading(FInLoad, true);
    for (int i = 0; i < FControls.size(); ++i) {
        QWidget *control = FControls.at(i);
        const TField &field = FFields.at(i);
        // An empty record gives null values, so edits and memos are cleared.
        const QVariant value = Frame.isEmpty() ? QVariant() : Frame.value(field.Name);
        if (auto *edit = qobject_cast<QLineEdit *>(control); edit && field.Number) {
            // The shown text stays while it means the stored number.
            const QVariant shown = NumberOf(field, edit->text());
            if (value.isNull()) {
                if (!edit->text().isEmpty())
                    edit->clear();
            } else if (!shown.isValid() || shown.isNull() || shown.toDouble() != value.toDouble()) {
                edit->setText(NumberText(value.toDouble()));
            }
        } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            const QString text = value.toString();
            if (edit->text() != text)
                edit->setText(text);
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
            QString text = value.toString();
            // Memos store CR LF but show LF, so the comparison is made on LF text.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (memo->toPlainText() != text)
                memo->setPlainText(text);
        } else if (auto *date = qobject_cast<QDateEdit *>(control)) {
            if (Frame.isEmpty())
                continue; // no frame: the date and time stay as shown
            // A clockless body's download time is no shooting date: the
            // editor stays empty until the user types one.
            const bool downloadTime = Frame.contains(QStringLiteral("date_origin"))
                && !halvex::IsCaptureTime(Frame.value(QStringLiteral("date_origin")).toString());
            // For a download time the null value makes StoredDateTime return ZeroDateTime, which
            // is what the editor then shows.
            const QDateTime dt = StoredDateTime(downloadTime ? QVariant() : value);
            date->setDate(dt.date());
            if (auto *time = qobject_cast<QTimeEdit *>(field.SubControl))
                time->setTime(dt.time());
        }
    }
}

QVariant TMetadata::ValueOf(QWidget *Control) const
{
    // Control must have been added with AddField; the field is found at the same index.
    const TField &field = FFields.at(FControls.indexOf(Control));
    QString text;
    if (auto *edit = qobject_cast<QLineEdit *>(Control)) {
        if (field.Number)
            return NumberOf(field, edit->text());
        text = edit->text();
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(Control)) {
        text = MemoText(memo->toPlainText());
    } else if (auto *date = qobject_cast<QDateEdit *>(Control)) {
        const auto *time = qobject_cast<QTimeEdit *>(field.SubControl);
        // Without a time editor the date is saved at midnight.
        const QDateTime value = halvex::wallClockDateTime(date->date(), time ? time->time() : QTime(0, 0));
        // The empty date the editor shows for a frame without one is no date
        // to store: Save leaves the column alone.
        if (value.date() == ZeroDateTime().date() && value.time() == ZeroDateTime().time())
            return {};
        return halvex::dateTimeToDbValue(value);
    }
    // Only plain line edits and memos reach the filter; numbers and dates returned above.
    return field.Filter ? field.Filter(text) : text;
}

bool TMetadata::Save(const QList<QWidget *> &ControlSet, qint64 FrameID, qint64 FilmID)
{
    // Returns false here without writing.
    if (FInSave || FInLoad)
        return false;
    const QScopedValueRollback<bool> saving(FInSave, true);
    halvex::TColumnValues values;
    for (QWidget *control : ControlSet) {
        const QVariant value = ValueOf(control);
        // Invalid values are dropped, while null ones stay and write NULL.
        if (value.isValid())
            values.append({FieldName(control), value});
    }
    if (values.isEmpty())
        return false;
    // A throw leaves here without OnSaved and without returning true; the rollback still clears
    // FInSave.
    halvex::SaveFrameMetadata(FFilmDB, values, FrameID, FilmID);
    if (OnSaved)
        OnSaved(FrameID);
    return true;
}
