#include "ui/metadata/metadata_binder.h"

#include "app/metadata/frame_metadata.h"
#include "common/sql_text.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTimeEdit>

namespace {

QDateTime StoredDateTime(const QVariant &Value)
{
    if (Value.isNull())
        return TMetadata::ZeroDateTime();
    const QDateTime dt = Value.metaType().id() == QMetaType::QDateTime
                             ? Value.toDateTime()
                             : halvex::dbTextToDateTime(Value.toString());
    return dt.isValid() ? dt : TMetadata::ZeroDateTime();
}

} // namespace

QDateTime TMetadata::ZeroDateTime()
{
    return halvex::wallClockDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QString TMetadata::MemoText(const QString &PlainText)
{
    QString text = PlainText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void TMetadata::AddField(QWidget *Control, QWidget *SubControl, const QString &FieldName)
{
    FControls.append(Control);
    FFields.append({FieldName, SubControl, {}});
}

void TMetadata::SetValueFilter(QWidget *Control, std::function<QString(const QString &)> Filter)
{
    const int index = int(FControls.indexOf(Control));
    if (index >= 0)
        FFields[index].Filter = std::move(Filter);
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
        const QVariant value = Frame.isEmpty() ? QVariant() : Frame.value(field.Name);
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            const QString text = value.toString();
            if (edit->text() != text)
                edit->setText(text);
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
            QString text = value.toString();
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (memo->toPlainText() != text)
                memo->setPlainText(text);
        } else if (auto *date = qobject_cast<QDateEdit *>(control)) {
            if (Frame.isEmpty())
                continue; // no frame: the date and time stay as shown
            const QDateTime dt = StoredDateTime(value);
            date->setDate(dt.date());
            if (auto *time = qobject_cast<QTimeEdit *>(field.SubControl))
                time->setTime(dt.time());
        }
    }
}

QVariant TMetadata::ValueOf(QWidget *Control) const
{
    const TField &field = FFields.at(FControls.indexOf(Control));
    QString text;
    if (auto *edit = qobject_cast<QLineEdit *>(Control)) {
        text = edit->text();
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(Control)) {
        text = MemoText(memo->toPlainText());
    } else if (auto *date = qobject_cast<QDateEdit *>(Control)) {
        const auto *time = qobject_cast<QTimeEdit *>(field.SubControl);
        const QDateTime value = halvex::wallClockDateTime(date->date(), time ? time->time() : QTime(0, 0));
        // The empty date the editor shows for a frame without one is no date
        // to store: Save leaves the column alone.
        if (value.date() == ZeroDateTime().date() && value.time() == ZeroDateTime().time())
            return {};
        return halvex::dateTimeToDbValue(value);
    }
    return field.Filter ? field.Filter(text) : text;
}

bool TMetadata::Save(const QList<QWidget *> &ControlSet, qint64 FrameID, qint64 FilmID)
{
    if (FInSave || FInLoad)
        return false;
    const QScopedValueRollback<bool> saving(FInSave, true);
    halvex::TColumnValues values;
    for (QWidget *control : ControlSet) {
        const QVariant value = ValueOf(control);
        if (value.isValid())
            values.append({FieldName(control), value});
    }
    if (values.isEmpty())
        return false;
    halvex::SaveFrameMetadata(FFilmDB, values, FrameID, FilmID);
    if (OnSaved)
        OnSaved(FrameID);
    return true;
}
