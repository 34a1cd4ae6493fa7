/*
 * Builds a scrollable "Frame" tab with one line edit per entry of halvex::FrameEditFields, shows
 * the selected frame's values in them and writes a single field back when its editing finishes.
 * FilmSelected and FrameSelected set FLoggedFilm and FFrameID, and both end in Load, which refills
 * and enables or disables every editor. Save writes one key through SaveFrameEditValues, reloads
 * so the editor shows what was stored, and calls OnChanged only when a value actually changed.
 * While Load runs, FLoading is set and Save returns at once, so nothing Load triggers is written
 * back.
 */
#include "ui/metadata/frame_edit_controller.h"

#include "app/logged_rolls/logged_frame_edit.h"
#include "app/user_prompts.h"
#include "common/halvex_error.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

TFrameEditController::TFrameEditController(QTabWidget *Tabs, QSqlDatabase FilmDB,
                                           std::function<TUserPrompts &()> Prompts, QObject *Parent)
    : QObject(Parent), FFilmDB(std::move(FilmDB)), FPrompts(std::move(Prompts))
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("tabFrame"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    FPage = scroll;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    FNote = new QLabel(content);
    FNote->setObjectName(QStringLiteral("lbFrameEditNote"));
    FNote->setWordWrap(true);
    layout->addWidget(FNote);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Each editor is stored under its field key, which also names it ("frame_" plus the key) and
    // is the key Save writes.
    for (const halvex::TFrameEditField &field : halvex::FrameEditFields()) {
        const QString key = QLatin1String(field.Key);
        auto *edit = new QLineEdit(content);
        edit->setObjectName(QStringLiteral("frame_") + key);
        edit->setPlaceholderText(QLatin1String(field.Example));
        // The key is captured by value, so each editor writes only its own column.
        connect(edit, &QLineEdit::editingFinished, this, [this, key] { Save(key); });
        FEditors.insert(key, edit);
        form->addRow(QLatin1String(field.Caption), edit);
    }
    layout->addLayout(form);
    layout->addStretch(1);
    scroll->setWidget(content);
    Tabs->addTab(FPage, QStringLiteral("Frame"));
    // Nothing is selected yet, so this shows every editor empty and disabled and hides the note.
    Load();
}

void TFrameEditController::FilmSelected(const QSqlRecord &Film)
{
    // The frame grid has shown the film's first frame by now (FrameSelected).
    FLoggedFilm = false;
    if (!Film.isEmpty()) {
        try {
            FLoggedFilm = halvex::IsLoggedFilm(FFilmDB, Film.value(QStringLiteral("id")).toLongLong());
        } catch (const EHalvexError &error) {
            FPrompts().ShowMessage(TUserPrompts::Kind::Error, error.message());
        }
    }
    Load();
}

void TFrameEditController::FrameSelected(qint64 FrameID)
{
    FFrameID = FrameID;
    Load();
}

void TFrameEditController::Load()
{
    if (!FPage)
        return;
    // The rollback resets FLoading when Load returns, also when a call inside it throws.
    const QScopedValueRollback<bool> loading(FLoading, true);
    QMap<QString, QString> values;
    const bool editable = FLoggedFilm && FFrameID != 0;
    if (editable) {
        try {
            values = halvex::ReadFrameEditValues(FFilmDB, FFrameID);
        } catch (const EHalvexError &error) {
            // After a failed read the frame counts as unselected: the editors below are disabled
            // even though editable was true.
            FFrameID = 0;
            FPrompts().ShowMessage(TUserPrompts::Kind::Error, error.message());
        }
    }
    for (auto it = FEditors.cbegin(); it != FEditors.cend(); ++it) {
        it.value()->setText(values.value(it.key()));
        it.value()->setEnabled(editable && FFrameID != 0);
    }
    // The note appears only when a frame of a film that is not hand-logged is selected.
    FNote->setText(FLoggedFilm || FFrameID == 0
                       ? QString()
                       : QStringLiteral("The camera recorded these frames; their shooting data stays as it is."));
    FNote->setVisible(!FNote->text().isEmpty());
}

void TFrameEditController::Save(const QString &Key)
{
    if (FLoading || !FLoggedFilm || FFrameID == 0 || !FPage)
        return;
    QLineEdit *edit = FEditors.value(Key);
    bool changed = false;
    try {
        changed = halvex::SaveFrameEditValues(FFilmDB, FFrameID, {{Key, edit->text()}});
    } catch (const EHalvexError &error) {
        // Replaces the rejected text with the stored value before the error is shown.
        Load(); // back to what is stored
        FPrompts().ShowMessage(TUserPrompts::Kind::Error, error.message());
        return;
    }
    Load(); // shows the value as stored
    if (changed && OnChanged)
        OnChanged();
}
