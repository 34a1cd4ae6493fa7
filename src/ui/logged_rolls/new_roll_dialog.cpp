/*
 * Builds the "New Roll" form: line edits, a frame-count spin box and an optional first-frame date.
 * Completers are fed from the library's camera makers, models and lenses and from the film stock
 * list. Roll() gathers the trimmed field texts into a TNewRoll. accept() hands that roll to the
 * Create callback and closes only when the callback returns without throwing, keeping the returned
 * film id. Finishing the maker narrows the model completions to that maker. Choosing a stock
 * rewrites it to the stock's full name and fills an empty box speed.
 */
#include "ui/logged_rolls/new_roll_dialog.h"

#include "app/metadata/film_stocks.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

// The object name lets code and tests reach the edit with findChild. The placeholder shows only
// while the edit is empty.
QLineEdit *MakeEdit(QWidget *Parent, const char *Name, const QString &Placeholder = {})
{
    auto *edit = new QLineEdit(Parent);
    edit->setObjectName(QString::fromLatin1(Name));
    edit->setPlaceholderText(Placeholder);
    return edit;
}

void Complete(QLineEdit *Edit, const QStringList &Items)
{
    // The completer is parented to its edit and is destroyed with it.
    auto *completer = new QCompleter(Items, Edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matching is case-insensitive and by substring, so typing "400" offers every item that
    // contains "400" anywhere.
    completer->setFilterMode(Qt::MatchContains);
    Edit->setCompleter(completer);
}

} // namespace

TNewRollDialog::TNewRollDialog(const QSqlDatabase &FilmDB, std::function<qint64(const halvex::TNewRoll &)> Create,
                               std::function<void(const QString &)> ShowError, QWidget *Parent)
    : QDialog(Parent), FFilmDB(FilmDB), FCreate(std::move(Create)), FShowError(std::move(ShowError))
{
    setObjectName(QStringLiteral("NewRollDialog"));
    setWindowTitle(QStringLiteral("New Roll"));

    ebCameraMaker = MakeEdit(this, "ebCameraMaker", QStringLiteral("Olympus"));
    ebCameraModel = MakeEdit(this, "ebCameraModel", QStringLiteral("OM-2n"));
    ebLens = MakeEdit(this, "ebLens", QStringLiteral("the lens of every frame; each frame can differ"));
    ebFilmStock = MakeEdit(this, "ebFilmStock", QStringLiteral("Type to choose from the list, or any name"));
    ebBoxSpeed = MakeEdit(this, "ebBoxSpeed", QStringLiteral("from the stock when it is in the list"));
    ebExposureIndex = MakeEdit(this, "ebExposureIndex", QStringLiteral("the speed it was shot at, when pushed or pulled"));
    sbFrameCount = new QSpinBox(this);
    sbFrameCount->setObjectName(QStringLiteral("sbFrameCount"));
    // The frame count is kept between 1 and kNewRollMaxFrames and starts at kNewRollDefaultFrames.
    sbFrameCount->setRange(1, halvex::kNewRollMaxFrames);
    sbFrameCount->setValue(halvex::kNewRollDefaultFrames);
    cbFirstFrameDate = new QCheckBox(this);
    cbFirstFrameDate->setObjectName(QStringLiteral("cbFirstFrameDate"));
    // The date starts today at 12:00 and stays disabled until the checkbox enables it.
    dteFirstFrameDate = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(12, 0)), this);
    dteFirstFrameDate->setObjectName(QStringLiteral("dteFirstFrameDate"));
    dteFirstFrameDate->setCalendarPopup(true);
    dteFirstFrameDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    dteFirstFrameDate->setEnabled(false);
    connect(cbFirstFrameDate, &QCheckBox::toggled, dteFirstFrameDate, &QWidget::setEnabled);

    Complete(ebCameraMaker, halvex::LibraryCameraMakers(FFilmDB));
    // Model completion starts from the list for an empty maker; UpdateModelCompletion replaces it
    // once a maker is entered.
    Complete(ebCameraModel, halvex::LibraryCameraModels(FFilmDB, QString()));
    Complete(ebLens, halvex::LibraryLenses(FFilmDB));
    Complete(ebFilmStock, halvex::FilmStockNames());
    connect(ebCameraMaker, &QLineEdit::editingFinished, this, &TNewRollDialog::UpdateModelCompletion);
    connect(ebFilmStock, &QLineEdit::editingFinished, this, &TNewRollDialog::StockChosen);
    // StockChosen also runs when an entry is picked from the completer popup, so the name and box
    // speed update without leaving the field.
    connect(ebFilmStock->completer(), qOverload<const QString &>(&QCompleter::activated), this,
            &TNewRollDialog::StockChosen);

    auto *camera = new QHBoxLayout;
    // A stretch ratio of 1:2 gives the model field twice the width of the maker field.
    camera->addWidget(ebCameraMaker, 1);
    camera->addWidget(ebCameraModel, 2);
    auto *date = new QHBoxLayout;
    date->addWidget(cbFirstFrameDate);
    date->addWidget(dteFirstFrameDate, 1);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("Camera (maker, model):"), camera);
    form->addRow(QStringLiteral("Lens:"), ebLens);
    form->addRow(QStringLiteral("Film Stock:"), ebFilmStock);
    form->addRow(QStringLiteral("Box Speed:"), ebBoxSpeed);
    form->addRow(QStringLiteral("Exposure Index:"), ebExposureIndex);
    form->addRow(QStringLiteral("Number of Frames:"), sbFrameCount);
    form->addRow(QStringLiteral("First Frame Date:"), date);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("bbNewRollButtons"));
    // The OK button is relabelled "Create Roll" and gets its own object name.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Create Roll"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("bbCreateRoll"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(480);
}

halvex::TNewRoll TNewRollDialog::Roll() const
{
    halvex::TNewRoll roll;
    roll.CameraMaker = ebCameraMaker->text().trimmed();
    roll.CameraModel = ebCameraModel->text().trimmed();
    roll.Lens = ebLens->text().trimmed();
    roll.FilmStock = ebFilmStock->text().trimmed();
    roll.BoxSpeed = ebBoxSpeed->text().trimmed();
    roll.ExposureIndex = ebExposureIndex->text().trimmed();
    roll.FrameCount = sbFrameCount->value();
    // The first frame date is set only when the checkbox is checked; otherwise TNewRoll keeps its
    // default.
    if (cbFirstFrameDate->isChecked())
        roll.FirstFrameDate = dteFirstFrameDate->dateTime();
    return roll;
}

void TNewRollDialog::accept()
{
    try {
        // FCreatedFilmID changes only on success; after a throw it keeps its earlier value.
        FCreatedFilmID = FCreate(Roll());
    } catch (const std::exception &e) {
        FShowError(UserErrorText(e));
        return; // stays open with what was typed
    }
    QDialog::accept();
}

void TNewRollDialog::UpdateModelCompletion()
{
    // A completer built from a string list holds a QStringListModel. The cast skips the update if
    // the model is of another kind.
    if (auto *model = qobject_cast<QStringListModel *>(ebCameraModel->completer()->model()))
        model->setStringList(halvex::LibraryCameraModels(FFilmDB, ebCameraMaker->text().trimmed()));
}

void TNewRollDialog::StockChosen()
{
    // A listed stock brings its box speed unless one was typed.
    const halvex::TFilmStock *stock = halvex::FindFilmStock(ebFilmStock->text());
    if (!stock)
        return;
    // Only a stock that FindFilmStock recognises is rewritten to its full name; unknown names stay
    // as typed.
    ebFilmStock->setText(stock->FullName());
    // A box speed of only spaces counts as empty and is overwritten.
    if (ebBoxSpeed->text().trimmed().isEmpty())
        ebBoxSpeed->setText(QString::number(stock->BoxSpeed));
}
