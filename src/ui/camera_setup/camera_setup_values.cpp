// Value controls of the camera setup window: rendering one function and its
// sub-functions, and applying what the user chose.
#include "ui/camera_setup/camera_setup_form.h"
#include "ui/camera_setup/camera_setup_rows.h"

#include "csm/csm_catalogue.h"
#include "csm/csm_value_text.h"
#include "ui/camera_setup/csm_value_controls.h"
#include "ui/controls/ux_ani.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QTimer>
#include <utility>

using namespace csm_rows;

namespace {

// Joins a date and a time of day into one QDateTime, which is what SetAsDateTime takes.
QDateTime combine(const QDate &Date, const QTime &Time)
{
    return QDateTime(Date, Time);
}

} // namespace

// Reads the camera's current value into the function, then renders it by its "display_as" kind. A
// kind it does not know adds no rows, but its sub-functions are still rendered. Sub-functions are
// added after their parent in depth-first order, each with this function as its parent, so their
// rows follow its on/off value. A value type that does not fit the kind throws ECameraSetup.
void TCameraSetupForm::RenderCSMFunction(const QSqlRecord &Row, const TCSMFunction &ParentFunction)
{
    TCSMFunction function = TCSMFunction::Init(Row);
    Camera()->ReadCSMFunction(function);
    const QString kind = field(Row, "display_as").toString();
    const QString prompt = field(Row, "prompt").toString();
    const int type = int(function.FValueType);

    if (kind == QLatin1String("int_list")) {
        // Without both bounds an "int_list" adds nothing at all, not even its prompt.
        if (!isNull(Row, "value_int_min") && !isNull(Row, "value_int_max")) {
            if (!prompt.isEmpty())
                AddFunctionListPrompt(prompt);
            if (function.FValueType != TCSMValueType::Int)
                throw ECameraSetup(QStringLiteral("Cannot render %1 type with min/max range").arg(type));
            const qint64 min = field(Row, "value_int_min").toLongLong();
            const qint64 max = field(Row, "value_int_max").toLongLong();
            const QString format =
                isNull(Row, "value_display_format") ? QStringLiteral("%d") : field(Row, "value_display_format").toString();
            const bool hasDefault = !isNull(Row, "value_int_default");
            const qint64 def = field(Row, "value_int_default").toLongLong();
            // Repainting is turned off while a list that can be long is filled, and turned back on
            // afterwards.
            lbValues->setUpdatesEnabled(false);
            // Entry n holds min + n, for the count CSMIntListCount gives. For example, with min -2
            // and format "%d" the first entry reads "-2". ValueInt narrows each value to int.
            const qint64 count = CSMIntListCount(min, max);
            for (qint64 n = 0; n < count; ++n) {
                const qint64 v = min + n;
                // The entry equal to the camera's value is selected. A default mark is added only
                // when a default exists and equals the entry.
                AddFunctionListValue(FormatCSMInt(format, v), int(v), true, function, v == function.FAsInteger,
                                     hasDefault && v == def);
            }
            lbValues->setUpdatesEnabled(true);
            // This tells ApplyListValue that the rows are choices from a list of values.
            FUseValueList = true;
        }
    } else if (kind == QLatin1String("value_list")) {
        if (!prompt.isEmpty())
            AddFunctionListPrompt(prompt);
        if (function.FValueType != TCSMValueType::Int)
            throw ECameraSetup(QStringLiteral("Cannot render %1 type in a list").arg(type));
        // The value rows are kept so that UpdateValueDescription can look up their "details".
        FValueRows = rowsOf(FCatalogue.Values(field(Row, "id").toInt()));
        lbValues->setUpdatesEnabled(false);
        for (const QSqlRecord &value : std::as_const(FValueRows)) {
            // A value row with a null data_int is never selected, though its entry still gets
            // toInt()'s 0.
            const bool select = !isNull(value, "data_int") && field(value, "data_int").toInt() == function.FAsInteger;
            AddFunctionListValue(field(value, "name").toString(), field(value, "data_int").toInt(), true, function,
                                 select, field(value, "is_default").toInt() != 0);
        }
        lbValues->setUpdatesEnabled(true);
        FUseValueList = true;
    } else if (kind == QLatin1String("text")) {
        RenderText(Row, function, ParentFunction);
    } else if (kind == QLatin1String("dropdown") || kind == QLatin1String("dropdown_def")
               || kind == QLatin1String("dropdown_wide")) {
        RenderDropdown(Row, function, ParentFunction);
    } else if (kind == QLatin1String("time")) {
        if (!prompt.isEmpty())
            AddFunctionListPrompt(prompt);
        if (function.FValueType != TCSMValueType::DateTime)
            throw ECameraSetup(QStringLiteral("Cannot render %1 CSM as date/time").arg(type));
        RenderTime(Row, function);
    } else if (kind == QLatin1String("checkbox") || kind == QLatin1String("checkbox_parent")) {
        // A "checkbox_parent" switch also enables or disables the other rows.
        RenderSwitch(Row, function, kind == QLatin1String("checkbox_parent"));
    }

    if (field(Row, "sub_cnt").toInt() > 0) {
        const QList<QSqlRecord> subs = rowsOf(FCatalogue.SubFunctions(field(Row, "id").toInt()));
        for (const QSqlRecord &sub : subs)
            RenderCSMFunction(sub, function);
    }
}

// Appends one row to lbValues. With ListEntry true the row is a selectable value choice
// (HasValue). With false it only hosts a control: the row is enabled but cannot be selected, and
// ApplySelectedListValue skips it.
TCSMListBoxItem *TCameraSetupForm::AddFunctionListValue(const QString &Text, int ValueInt, bool ListEntry,
                                                        const TCSMFunction &Function, bool Select, bool IsDefault)
{
    auto *entry = new TCSMListBoxItem;
    entry->Label()->setText(ShortenCSMLabel(Text));
    entry->Function = Function;
    entry->ValueInt = ValueInt;
    entry->HasValue = ListEntry;
    if (IsDefault)
        entry->AddDefaultMark();
    auto *item = new QListWidgetItem(lbValues);
    item->setSizeHint(QSize(0, 35));
    if (!ListEntry)
        item->setFlags(Qt::ItemIsEnabled);
    lbValues->setItemWidget(item, entry);
    if (Select)
        lbValues->setCurrentItem(item);
    return entry;
}

// A prompt row has no flags, so it can be neither selected nor enabled. Its widget is a plain
// QLabel, not a TCSMListBoxItem.
void TCameraSetupForm::AddFunctionListPrompt(const QString &Text)
{
    auto *label = new QLabel(ShortenCSMLabel(Text));
    label->setObjectName(QStringLiteral("lbPrompt"));
    label->setContentsMargins(4, 0, 0, 0);
    label->setStyleSheet(QStringLiteral("background: #F4F4F4;"));
    auto *item = new QListWidgetItem(lbValues);
    item->setSizeHint(QSize(0, 35));
    item->setFlags(Qt::NoItemFlags);
    lbValues->setItemWidget(item, label);
}

// Adds a row for a control. When the parent is an Int function, the row is enabled only while the
// parent's value is nonzero; for example, a parent switch at 0 gives a disabled row at kDimmed
// opacity.
TCSMListBoxItem *TCameraSetupForm::AddControlRow(const QString &Text, const TCSMFunction &Function,
                                                 const TCSMFunction &ParentFunction)
{
    TCSMListBoxItem *entry = AddFunctionListValue(Text, 0, false, Function, false, false);
    // The row just appended is the last item.
    if (ParentFunction.FValueType == TCSMValueType::Int)
        SetEntryEnabled(lbValues->item(lbValues->count() - 1), ParentFunction.FAsInteger != 0);
    return entry;
}

// Disables the row's widget and fades it, or restores both. A row with no widget is left as it is.
void TCameraSetupForm::SetEntryEnabled(QListWidgetItem *Item, bool Enabled)
{
    QWidget *widget = lbValues->itemWidget(Item);
    if (!widget)
        return;
    widget->setEnabled(Enabled);
    TUXAni::AnimatorOf(widget)->SetOpacity(Enabled ? 1.0 : kDimmed);
}

// Puts a line edit into a control row. Int values are shown through the display format, or "%d"
// when it is empty; Text values use "%s" in that case. Any other type throws after the row is
// already in the list. The check pattern, plus the int bounds when both are given, are copied for
// CommitEdit's validation.
void TCameraSetupForm::RenderText(const QSqlRecord &Row, const TCSMFunction &Function, const TCSMFunction &Parent)
{
    TCSMListBoxItem *entry = AddControlRow(field(Row, "prompt").toString(), Function, Parent);
    auto *edit = new TCSMEdit(entry);
    edit->setObjectName(QStringLiteral("edValue"));
    edit->setFixedWidth(60);
    edit->Function = Function;
    if (!isNull(Row, "value_text_maxlen"))
        edit->setMaxLength(qBound(1, field(Row, "value_text_maxlen").toInt(), 32767));
    QString format = field(Row, "value_display_format").toString();
    if (Function.FValueType == TCSMValueType::Int)
        edit->setText(FormatCSMInt(format.isEmpty() ? QStringLiteral("%d") : format, Function.FAsInteger));
    else if (Function.FValueType == TCSMValueType::Text)
        edit->setText(FormatCSMText(format.isEmpty() ? QStringLiteral("%s") : format, Function.FAsText));
    else
        throw ECameraSetup(QStringLiteral("Type %1 cannot be rendered as text").arg(int(Function.FValueType)));
    edit->Check.CheckPattern = field(Row, "value_check_regexp").toString();
    if (!isNull(Row, "value_int_min") && !isNull(Row, "value_int_max")) {
        edit->Check.CheckIntBounds = true;
        edit->Check.IntMin = field(Row, "value_int_min").toLongLong();
        edit->Check.IntMax = field(Row, "value_int_max").toLongLong();
    }
    entry->layout()->addWidget(edit);
    // editingFinished fires on Enter and on focus loss, and so can fire twice for one edit.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { CommitEdit(edit); });
}

// Clearing the modified flag first makes a second editingFinished for the same text write nothing.
// Track runs whether or not the value is valid; an invalid value is never written. The write runs
// inside Guarded, so an error is shown and the window stays usable.
void TCameraSetupForm::CommitEdit(TCSMEdit *Edit)
{
    if (!Edit->isModified())
        return;
    Edit->setModified(false);
    const bool valid = Edit->ValidateEditValue();
    Edit->Track();
    if (!valid)
        return;
    Guarded([this, Edit] {
        // A refused film-data setting shows the value the driver kept.
        if (!FSession.ApplyTextValue(Edit->Function, Edit->text()) && Camera()
            && Camera()->IsFilmDataSetting(Edit->Function))
            RenderSelectedFunction();
    });
}

// Fills a combo box from the function's catalogue values. "dropdown_def" adds " *" to default
// names, and "dropdown_wide" is 120 wide instead of 80. A change writes the new integer, and a
// refused write redraws the driver's value.
void TCameraSetupForm::RenderDropdown(const QSqlRecord &Row, const TCSMFunction &Function,
                                      const TCSMFunction &Parent)
{
    const QString kind = field(Row, "display_as").toString();
    TCSMListBoxItem *entry = AddControlRow(field(Row, "prompt").toString(), Function, Parent);
    auto *dropdown = new TCSMDropdown(entry);
    dropdown->setObjectName(QStringLiteral("cbValue"));
    dropdown->setFixedWidth(kind == QLatin1String("dropdown_wide") ? 120 : 80);
    dropdown->Function = Function;
    const QList<QSqlRecord> values = rowsOf(FCatalogue.Values(field(Row, "id").toInt()));
    int selected = -1;
    for (const QSqlRecord &value : values) {
        QString name = field(value, "name").toString();
        if (kind == QLatin1String("dropdown_def") && field(value, "is_default").toInt() != 0)
            name += QStringLiteral(" *");
        dropdown->AddItem(name, field(value, "data_int").toInt());
        // A later match overwrites an earlier one, so the last value equal to the camera's value
        // is selected.
        if (!isNull(value, "data_int") && field(value, "data_int").toInt() == Function.FAsInteger)
            selected = dropdown->count() - 1;
    }
    // -1 leaves the box blank when no value matches. Setting the index before the connect keeps
    // the initial selection from writing.
    dropdown->setCurrentIndex(selected);
    entry->layout()->addWidget(dropdown);
    connect(dropdown, &QComboBox::currentIndexChanged, this, [this, dropdown] {
        const auto value = dropdown->GetIntValue();
        // An index without a value, such as -1, writes nothing.
        if (!value)
            return;
        TCSMFunction changed = dropdown->Function;
        changed.SetAsInteger(*value);
        if (!FSession.ApplyValue(dropdown->Function, changed))
            RenderSelectedFunction(); // refused: the driver's value again
    });
}

// Shows a date editor, a time editor and a "Now" button. FMinDay and FMaxDay are reset each time
// and then taken from the row's bounds.
void TCameraSetupForm::RenderTime(const QSqlRecord &Row, const TCSMFunction &Function)
{
    TCSMListBoxItem *entry = AddFunctionListValue(QString(), 0, false, Function, false, false);
    entry->Label()->hide();
    auto *date = new QDateEdit(entry);
    date->setObjectName(QStringLiteral("deValue"));
    date->setFixedWidth(90);
    date->setCalendarPopup(true);
    auto *time = new QTimeEdit(entry);
    time->setObjectName(QStringLiteral("teValue"));
    time->setFixedWidth(80);
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto *now = new QPushButton(QStringLiteral("Now"), entry);
    now->setObjectName(QStringLiteral("bbNow"));
    entry->layout()->addWidget(date);
    entry->layout()->addWidget(time);
    entry->layout()->addWidget(now);
    FMinDay = FMaxDay = 0;
    // Lowers the editor's lower limit so early dates are shown as they are instead of being pulled
    // up.
    date->setMinimumDate(QDate(100, 1, 1));
    date->setDate(Function.FAsDateTime.date());
    time->setTime(Function.FAsDateTime.time());
    const bool bounded = !isNull(Row, "value_int_min") || !isNull(Row, "value_int_max");
    if (!isNull(Row, "value_int_min")) {
        FMinDay = field(Row, "value_int_min").toLongLong();
        // An invalid value, or one on day 0, is shown as the minimum day instead.
        if (!Function.FAsDateTime.isValid() || Function.FAsDateTime.date() == CSMDayToDate(0))
            date->setDate(CSMDayToDate(FMinDay));
    }
    if (!isNull(Row, "value_int_max"))
        FMaxDay = field(Row, "value_int_max").toLongLong();
    // "Now" sets both editors. When the function is bounded, each set runs the write handler, so
    // one press can write twice.
    connect(now, &QPushButton::clicked, this, [date, time] {
        const QDateTime current = QDateTime::currentDateTime();
        date->setDate(current.date());
        time->setTime(current.time());
    });
    if (!bounded)
        return; // as shipped: unbounded time functions are shown, not written
    // The lambda keeps this render's bounds, so a later render that resets FMinDay and FMaxDay
    // does not change them.
    const qint64 minDay = FMinDay, maxDay = FMaxDay;
    auto write = [this, entry, date, time, minDay, maxDay] {
        const QDate clamped = ClampCSMDate(date->date(), minDay, maxDay);
        if (clamped != date->date()) {
            // The blocker keeps the clamped setDate from calling this handler again.
            const QSignalBlocker blocker(date);
            date->setDate(clamped);
        }
        TCSMFunction changed = entry->Function;
        changed.SetAsDateTime(combine(clamped, time->time()));
        if (!FSession.ApplyValue(entry->Function, changed))
            RenderSelectedFunction();
    };
    connect(date, &QDateEdit::dateChanged, this, write);
    connect(time, &QTimeEdit::timeChanged, this, write);
}

// Shows a check box whose label fades when it is off, and a click on the label toggles it. A
// parent switch enables or disables every other row in lbValues, prompts included. The handlers
// connect after setChecked, so the initial state writes nothing.
void TCameraSetupForm::RenderSwitch(const QSqlRecord &Row, const TCSMFunction &Function, bool IsParent)
{
    TCSMListBoxItem *entry = AddFunctionListValue(field(Row, "prompt").toString(), 0, false, Function, false, false);
    // The switch's own row is recorded so a parent switch never disables itself.
    QListWidgetItem *ownItem = lbValues->item(lbValues->count() - 1);
    auto *toggle = new QCheckBox(entry);
    toggle->setObjectName(QStringLiteral("swValue"));
    toggle->setFixedWidth(60);
    toggle->setChecked(Function.FAsInteger != 0);
    entry->layout()->addWidget(toggle);
    TUXAni::AnimatorOf(entry->Label())->SetOpacity(toggle->isChecked() ? 1.0 : kDimmed);
    entry->OnLabelClicked = [toggle] { toggle->toggle(); };
    connect(toggle, &QCheckBox::toggled, this, [this, entry, ownItem, IsParent](bool On) {
        if (IsParent) {
            for (int i = 0; i < lbValues->count(); ++i)
                if (lbValues->item(i) != ownItem)
                    SetEntryEnabled(lbValues->item(i), On);
        }
        TUXAni::AnimatorOf(entry->Label())->SetOpacity(On ? 1.0 : kDimmed);
        // Refused (a film-data setting the camera cannot take now, or a 0
        // the driver will not hold): the switch shows what the driver keeps.
        if (!FSession.ApplySwitch(entry->Function, On))
            RenderSelectedFunction();
    });
}

// Stops the 200 ms timer and applies either the row it was waiting on or the current row. A
// Reverted result redraws the function, and Described only refreshes the description. A Written
// result for a bank setting redraws the whole function; otherwise the written function is copied
// into every value entry with the same FFnDataInt, so the next choice starts from the new value.
void TCameraSetupForm::ApplySelectedListValue()
{
    FApplyTimer->stop();
    // The pending row is used once. For example, FPendingRow 3 applies row 3 and becomes -1, so
    // the next call uses the current row.
    const int pending = std::exchange(FPendingRow, -1);
    QListWidgetItem *item = pending >= 0 ? lbValues->item(pending) : lbValues->currentItem();
    if (!item || !Camera())
        return;
    auto *entry = qobject_cast<TCSMListBoxItem *>(lbValues->itemWidget(item));
    // A row whose widget is not a TCSMListBoxItem, such as a prompt label, throws.
    if (!entry)
        throw ECameraSetup(QStringLiteral("Invalid list box item"));
    if (!entry->HasValue)
        return; // a control's row: its control writes its own value
    TCSMFunction function = entry->Function;
    // The local copy is what the Written case spreads to the other entries.
    const auto result = FSession.ApplyListValue(function, entry->ValueInt, FUseValueList);
    switch (result) {
    case TCameraSetupSession::TApplyResult::Reverted:
        RenderSelectedFunction();
        return;
    case TCameraSetupSession::TApplyResult::Described:
        UpdateValueDescription();
        return;
    case TCameraSetupSession::TApplyResult::Written:
        if (Camera()->IsBankSetting(function)) {
            RenderSelectedFunction(); // the other bank's values
            return;
        }
        // Every entry of the list holds the function as now written.
        for (int i = 0; i < lbValues->count(); ++i)
            if (auto *other = qobject_cast<TCSMListBoxItem *>(lbValues->itemWidget(lbValues->item(i))))
                if (other->HasValue && other->Function.FFnDataInt == function.FFnDataInt)
                    other->Function = function;
        UpdateValueDescription();
        return;
    }
}

// Clears the text first, so it stays empty when there is no current row, no value rows (for
// example "int_list" or controls) or a control row. Otherwise it shows the "details" of the first
// value row whose data_int equals the entry's ValueInt; for example, ValueInt 2 shows the first
// row with data_int 2.
void TCameraSetupForm::UpdateValueDescription()
{
    moValueDescription->clear();
    QListWidgetItem *item = lbValues->currentItem();
    if (!item || FValueRows.isEmpty())
        return;
    auto *entry = qobject_cast<TCSMListBoxItem *>(lbValues->itemWidget(item));
    if (!entry || !entry->HasValue)
        return;
    for (const QSqlRecord &value : std::as_const(FValueRows))
        if (!isNull(value, "data_int") && field(value, "data_int").toInt() == entry->ValueInt) {
            moValueDescription->setPlainText(field(value, "details").toString());
            return;
        }
}
