/*
 * Builds the "Film" tab, one editor per film data field, and keeps it in step with the film the
 * list selects. FilmSelected sets the film id and Load fills every editor from the database with
 * FLoading set, so filling them does not trigger saves. Leaving or choosing in an editor calls
 * Save for that one column, which writes through SaveFilmData, reloads to show the stored form,
 * and calls OnChanged when something changed. A film id of 0 means no film: the page is disabled
 * and Save does nothing. Database errors go to the prompts callback, and the page is then reloaded
 * from what is stored.
 */
#include "ui/metadata/film_data_controller.h"

#include "app/metadata/film_data.h"
#include "app/metadata/film_stocks.h"
#include "app/user_prompts.h"
#include "common/halvex_error.h"

#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTabWidget>

TFilmDataController::TFilmDataController(QTabWidget *Tabs, QSqlDatabase FilmDB,
                                         std::function<TUserPrompts &()> Prompts, QObject *Parent)
    : QObject(Parent), FFilmDB(std::move(FilmDB)), FPrompts(std::move(Prompts))
{
    // Fourteen rows: they scroll, so the page does not make the window taller.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("tabFilm"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // FPage is a QPointer, so Load and Save return once the window has deleted the page.
    FPage = scroll;
    auto *fields = new QWidget;
    auto *form = new QFormLayout(fields);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const halvex::TFilmDataField &field : halvex::FilmDataFields()) {
        const QString column = QLatin1String(field.Column);
        QWidget *editor = nullptr;
        // Only film_type and film_process get combo boxes; each starts with an empty item so an
        // unset value has an entry to show.
        if (column == QLatin1String("film_type") || column == QLatin1String("film_process")) {
            auto *combo = new QComboBox;
            combo->addItem(QString());
            combo->addItems(column == QLatin1String("film_type") ? halvex::FilmTypes() : halvex::FilmProcesses());
            // A process outside the list can be typed; the types are fixed.
            combo->setEditable(column == QLatin1String("film_process"));
            if (combo->isEditable())
                connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, column] { Save(column); });
            connect(combo, &QComboBox::activated, this, [this, column] { Save(column); });
            editor = combo;
        } else {
            auto *edit = new QLineEdit;
            connect(edit, &QLineEdit::editingFinished, this, [this, column] { Save(column); });
            if (column == QLatin1String("film_stock")) {
                // Suggestions match anywhere in a stock name, ignoring case; picking one saves at
                // once, without waiting for the field to be left.
                auto *completer = new QCompleter(halvex::FilmStockNames(), edit);
                completer->setCaseSensitivity(Qt::CaseInsensitive);
                completer->setFilterMode(Qt::MatchContains);
                edit->setCompleter(completer);
                connect(completer, qOverload<const QString &>(&QCompleter::activated), this,
                        [this, column] { Save(column); });
                edit->setPlaceholderText(QStringLiteral("Type to choose from the list, or any name"));
            } else if (column == QLatin1String("time_zone")) {
                edit->setPlaceholderText(QStringLiteral("+02:00 or Europe/Zurich"));
            } else if (column == QLatin1String("exposure_index")) {
                edit->setPlaceholderText(QStringLiteral("the speed it was shot at, when pushed or pulled"));
            }
            editor = edit;
        }
        editor->setObjectName(QStringLiteral("film_") + column);
        FEditors.insert(column, editor);
        form->addRow(QLatin1String(field.Caption), editor);
    }
    scroll->setWidget(fields);
    FPage->setEnabled(false);
    Tabs->addTab(FPage, QStringLiteral("Film"));
}

QString TFilmDataController::TextOf(const QString &Column) const
{
    // An unknown column gives a null editor and so an empty text.
    QWidget *editor = FEditors.value(Column);
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentText();
    return {};
}

void TFilmDataController::SetText(const QString &Column, const QString &Text)
{
    QWidget *editor = FEditors.value(Column);
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(Text);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // An exact match is selected; an editable combo shows any other text as typed; a fixed
        // combo gets the unknown value appended, and that item stays in the list for later films.
        const int index = combo->findText(Text);
        if (index >= 0)
            combo->setCurrentIndex(index);
        else if (combo->isEditable())
            combo->setEditText(Text);
        else {
            // A stored type the list does not offer still shows.
            combo->addItem(Text);
            combo->setCurrentIndex(combo->count() - 1);
        }
    }
}

void TFilmDataController::FilmSelected(const QSqlRecord &Film)
{
    // An empty record gives id 0: the page clears and disables.
    FFilmID = Film.isEmpty() ? 0 : Film.value(QStringLiteral("id")).toLongLong();
    Load();
}

void TFilmDataController::Load()
{
    if (!FPage)
        return;
    // FLoading stays true while the editors are filled and goes back to its old value on any exit,
    // so signals fired by SetText do not call Save.
    const QScopedValueRollback<bool> loading(FLoading, true);
    QVariantMap values;
    if (FFilmID != 0) {
        try {
            values = halvex::ReadFilmData(FFilmDB, FFilmID);
        } catch (const EHalvexError &error) {
            FFilmID = 0;
            FPrompts().ShowMessage(TUserPrompts::Kind::Error, error.message());
        }
    }
    for (auto it = FEditors.cbegin(); it != FEditors.cend(); ++it)
        SetText(it.key(), values.value(it.key()).toString());
    FPage->setEnabled(FFilmID != 0);
}

void TFilmDataController::Save(const QString &Column)
{
    if (FLoading || FFilmID == 0 || !FPage)
        return;
    try {
        // The field is looked up by the same column name the editor was registered under, and its
        // value is converted from the editor text.
        const halvex::TFilmDataField *field = halvex::FindFilmDataField(Column);
        QVariantMap values{{Column, halvex::FilmDataValue(*field, TextOf(Column))}};
        if (Column == QLatin1String("film_stock")) {
            // A stock found in the list is stored under its full name, and maker, box speed, type
            // and process are added only where their editors are empty or hold only spaces.
            if (const halvex::TFilmStock *stock = halvex::FindFilmStock(TextOf(Column))) {
                values.insert(Column, stock->FullName()); // the list's spelling
                const auto fill = [&](const char *Target, const QVariant &Value) {
                    if (TextOf(QLatin1String(Target)).trimmed().isEmpty())
                        values.insert(QLatin1String(Target), Value);
                };
                fill("film_maker", QLatin1String(stock->Maker));
                fill("box_speed", stock->BoxSpeed);
                fill("film_type", QLatin1String(stock->Type));
                fill("film_process", QLatin1String(stock->Process));
            }
        }
        const bool changed = halvex::SaveFilmData(FFilmDB, FFilmID, values);
        Load(); // shows what was stored (trimmed, filled in)
        if (changed && OnChanged)
            OnChanged();
    } catch (const EHalvexError &error) {
        FPrompts().ShowMessage(TUserPrompts::Kind::Error, error.message());
        // Reloading after the error puts the stored values back, so the rejected edit is not left
        // on screen.
        Load();
    }
}
