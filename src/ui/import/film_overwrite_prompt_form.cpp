/*
 * Builds and shows the modal "Duplicate Film Record" dialog. The constructor lays out an icon, the
 * heading and sentences, a framed panel of four caption and value rows, the apply-to-all check box
 * and the two buttons, and gives object names to the widgets. SetFilm fills the value labels
 * through the static text helpers, which Ask also uses for its log line. Ask is the entry point:
 * in non-interactive mode it logs the question and answers skip; otherwise it runs the dialog and
 * reports the chosen button and the check box. Replace accepts and Skip rejects, so closing the
 * window also counts as skip.
 */
#include "ui/import/film_overwrite_prompt_form.h"

#include "cameras/camera_base.h"
#include "ui/prompts/message_dialog_ex.h"
#include "ui/ui_icons.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Sets the object name and returns the same label, so a label can be created and named in one
// expression.
QLabel *Named(QLabel *label, const char *name)
{
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Month first: the seventh of March shows as 03/07/ followed by the four-digit year. An invalid
// date gives an empty string.
QString UsDate(const QDateTime &When)
{
    return When.isValid() ? When.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

} // namespace

TFilmOverwritePromptForm::TFilmOverwritePromptForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FilmOverwritePromptForm"));
    setWindowTitle(QStringLiteral("Confirmation"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The icon sits in a fixed 40-pixel column at the top, so the text column beside it takes all
    // extra width.
    auto *icon = new QLabel;
    icon->setPixmap(HalvexIcon(QStringLiteral("import")).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    icon->setFixedWidth(40);

    auto *heading = new QLabel(QStringLiteral("Duplicate Film Record"));
    heading->setObjectName(QStringLiteral("lbDuplicateFilmRecord"));
    heading->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: 600;"));
    auto *explanation = new QLabel(QStringLiteral("A previously downloaded film is about to be imported again."));
    auto *question = new QLabel(QStringLiteral("Do you want to replace the old record with the new one?"));
    // Both sentences wrap; the panel's minimum width set further down is what keeps them on one
    // line in practice.
    for (QLabel *label : {explanation, question})
        label->setWordWrap(true);

    lbFilmNumber = Named(new QLabel, "lbFilmNumber");
    lbCamera = Named(new QLabel, "lbCamera");
    lbPreviousImportDate = Named(new QLabel, "lbPreviousImportDate");
    lbSyncDate = Named(new QLabel, "lbSyncDate");
    auto *facts = new QWidget;
    facts->setObjectName(QStringLiteral("FilmFacts"));
    // A plain QWidget paints a style sheet background and border only with this attribute set;
    // without it the panel would show no frame.
    facts->setAttribute(Qt::WA_StyledBackground, true);
    // The selector on the caption property greys only the captions; the loop below sets that
    // property on each caption label.
    facts->setStyleSheet(QStringLiteral("QWidget#FilmFacts { background: #FFFFFF; border: 1px solid #DADDE2; "
                                        "border-radius: 5px; } QLabel[caption=\"true\"] { color: #6B7480; }"));
    auto *grid = new QGridLayout(facts);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    // Rows appear in this order, top to bottom; each pairs a fixed caption with the value label
    // that SetFilm fills.
    const QList<std::pair<const char *, QLabel *>> rows = {{"Film Number: ", lbFilmNumber},
                                                           {"Camera:", lbCamera},
                                                           {"Previously downloaded on: ", lbPreviousImportDate},
                                                           {"Synced to images on:", lbSyncDate}};
    int row = 0;
    for (const auto &[caption, value] : rows) {
        auto *label = new QLabel(QString::fromLatin1(caption));
        label->setProperty("caption", true);
        // Values can be selected with the mouse so the user can copy a film number or date.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setStyleSheet(QStringLiteral("font-weight: 600;"));
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    // Only the value column stretches, so the captions stay at their natural width.
    grid->setColumnStretch(1, 1);

    cbApplyToAll = new QCheckBox(QStringLiteral("Apply to all future conflicts on this import"));
    cbApplyToAll->setObjectName(QStringLiteral("cbApplyToAll"));

    bbReplace = new QPushButton(QStringLiteral("Replace Old Film Record"));
    bbReplace->setObjectName(QStringLiteral("bbReplace"));
    bbSkip = new QPushButton(QStringLiteral("Skip This Film"));
    bbSkip->setObjectName(QStringLiteral("bbSkip"));
    // Being the default button, Skip is what the Enter key presses.
    bbSkip->setDefault(true); // keeping the stored film is the safe answer
    // Replace maps to Accepted and Skip to Rejected; Ask turns only Accepted into "replace".
    connect(bbReplace, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbSkip, &QPushButton::clicked, this, &QDialog::reject);

    auto *text = new QVBoxLayout;
    text->setSpacing(6);
    text->addWidget(heading);
    text->addWidget(explanation);
    text->addSpacing(4);
    text->addWidget(facts);
    text->addSpacing(4);
    text->addWidget(question);
    text->addWidget(cbApplyToAll);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(icon);
    top->addLayout(text, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbReplace);
    buttons->addWidget(bbSkip);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(16);
    layout->addLayout(top);
    layout->addLayout(buttons);
    facts->setMinimumWidth(420); // the sentences above and below stay on one line
    // A fixed single border: the window keeps the size of its content.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Without a camera number only the name shows; name "X1" and number "12" give "X1 (#12)".
QString TFilmOverwritePromptForm::CameraText(const TFilmInfo &FilmInfo)
{
    if (FilmInfo.CameraNumber.isEmpty())
        return FilmInfo.CameraName;
    return FilmInfo.CameraName + QStringLiteral(" (#") + FilmInfo.CameraNumber + QLatin1Char(')');
}

// An invalid download date gives an empty label, unlike the sync date below.
QString TFilmOverwritePromptForm::DownloadDateText(const TFilmInfo &FilmInfo)
{
    return UsDate(FilmInfo.DownloadDate);
}

// An invalid sync date reads "Never" rather than an empty label.
QString TFilmOverwritePromptForm::SyncDateText(const TFilmInfo &FilmInfo)
{
    return FilmInfo.SyncDate.isValid() ? UsDate(FilmInfo.SyncDate) : QStringLiteral("Never");
}

// Must run before exec; the labels start empty.
void TFilmOverwritePromptForm::SetFilm(const TFilmInfo &FilmInfo)
{
    lbFilmNumber->setText(FilmInfo.FilmNumber);
    lbCamera->setText(CameraText(FilmInfo));
    lbPreviousImportDate->setText(DownloadDateText(FilmInfo));
    lbSyncDate->setText(SyncDateText(FilmInfo));
}

bool TFilmOverwritePromptForm::Ask(QWidget *parent, const TFilmInfo &FilmInfo, bool &ApplyToAll)
{
    // Cleared first, so the non-interactive path never makes its skip stand for later duplicates.
    ApplyToAll = false;
    // Nothing is shown: one line goes to stderr, such as "film 5 of X1 (#12) skipped", and the
    // film is skipped.
    if (TMessageDialogEx::IsNonInteractive()) {
        const QString line = QStringLiteral("Confirmation: Duplicate Film Record: film %1 of %2 skipped\n")
                                 .arg(FilmInfo.FilmNumber, CameraText(FilmInfo));
        std::fputs(line.toLocal8Bit().constData(), stderr);
        return false;
    }
    // A hidden parent is not used; the dialog then has no parent at all.
    TFilmOverwritePromptForm form(parent && parent->isVisible() ? parent : nullptr);
    form.SetFilm(FilmInfo);
    const bool replace = form.exec() == QDialog::Accepted;
    // The check box is read after either button, so ticking it with Skip makes skip stand too.
    ApplyToAll = form.cbApplyToAll->isChecked();
    return replace;
}
