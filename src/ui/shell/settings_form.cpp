/*
 * A fixed-size preferences dialog: four group boxes in a two-column grid, with a Close button that
 * accepts. SetPreferences copies a TPreferences into the controls, and Preferences builds an
 * edited TPreferences back from them. The adapter port box lists an automatic entry, whose item
 * data is empty, and one entry per found port, whose item data is the port name. ChosenPort and
 * ShowPort convert between the shown text and that name, so a port name typed by hand is kept as
 * typed. The constructor fills in the port list and the default preferences before it fixes the
 * window's size.
 */
#include "ui/shell/settings_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The minimum width of each of the grid's two columns, and the basis of the window's fixed width.
constexpr int kColumnWidth = 420;

// Wrapped note text; the "note" dynamic property is something a style sheet can match to style
// these labels apart from others.
QLabel *NoteLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setProperty("note", true);
    return label;
}

// Sets the object name so that each button can be found by name.
QRadioButton *Radio(const char *name, const QString &text)
{
    auto *button = new QRadioButton(text);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

TSettingsForm::TSettingsForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Preferences"));
    // Removes the title bar's context help button, which a QDialog would otherwise show.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // When downloading shooting data
    auto *downloadBox = new QGroupBox(QStringLiteral("When downloading shooting data:"));
    rbSkipExistingFilmDownload = Radio("rbSkipExistingFilmDownload",
                                       QStringLiteral("Do not overwrite existing shooting data (default)"));
    rbPromptToOverwriteFilm = Radio("rbPromptToOverwriteFilm", QStringLiteral("Prompt to overwrite shooting data"));
    // A QButtonGroup is exclusive by default, so checking one of the two overwrite choices
    // unchecks the other.
    FilmOverwriteGroup = new QButtonGroup(this);
    FilmOverwriteGroup->setObjectName(QStringLiteral("FilmOverwriteGroup"));
    FilmOverwriteGroup->addButton(rbSkipExistingFilmDownload);
    FilmOverwriteGroup->addButton(rbPromptToOverwriteFilm);
    auto *downloadLayout = new QVBoxLayout(downloadBox);
    downloadLayout->addWidget(rbSkipExistingFilmDownload);
    downloadLayout->addWidget(rbPromptToOverwriteFilm);
    downloadLayout->addWidget(NoteLabel(QStringLiteral(
        "NOTE: Overwriting a previously downloaded film record will erase any information about synced files")));
    downloadLayout->addStretch();

    // Camera connection
    auto *connectionBox = new QGroupBox(QStringLiteral("Camera connection:"));
    cbWarnOnExitAboutCameraConnection = new QCheckBox(QStringLiteral("Prompt to disconnect the camera on exit"));
    cbWarnOnExitAboutCameraConnection->setObjectName(QStringLiteral("cbWarnOnExitAboutCameraConnection"));
    auto *connectionLayout = new QVBoxLayout(connectionBox);
    connectionLayout->addWidget(cbWarnOnExitAboutCameraConnection);
    connectionLayout->addWidget(NoteLabel(QStringLiteral(
        "NOTE: Failure to disconnect the camera from the Halvex adapter may lead to camera battery depletion "
        "even if the camera is turned off. ")));
    cbAdapterPort = new QComboBox;
    cbAdapterPort->setObjectName(QStringLiteral("cbAdapterPort"));
    // Editable, but a typed name is never added to the list, so the list holds only the automatic
    // entry and the found ports.
    cbAdapterPort->setEditable(true);
    cbAdapterPort->setInsertPolicy(QComboBox::NoInsert); // a typed name stays a typed name
    // A long port description must not widen the fixed-size window.
    cbAdapterPort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbAdapterPort->setMinimumContentsLength(16);
    cbAdapterPort->setToolTip(QStringLiteral("The serial port of the Halvex adapter; type a name or device path "
                                             "the list does not show."));
    auto *portLabel = new QLabel(QStringLiteral("Adapter port:"));
    portLabel->setBuddy(cbAdapterPort);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(portLabel);
    portRow->addWidget(cbAdapterPort, 1);
    connectionLayout->addLayout(portRow);
    lbAdapterPortOverride = NoteLabel(QString());
    lbAdapterPortOverride->setObjectName(QStringLiteral("lbAdapterPortOverride"));
    // The note is shown only when the variable holds something other than spaces; %1 is the
    // variable's name and %2 its trimmed value.
    const QString environmentPort = qEnvironmentVariable(TAdapterPort::EnvironmentVariable()).trimmed();
    lbAdapterPortOverride->setText(QStringLiteral("%1=%2 replaces this choice while it is set.")
                                       .arg(QString::fromLatin1(TAdapterPort::EnvironmentVariable()), environmentPort));
    lbAdapterPortOverride->setVisible(!environmentPort.isEmpty());
    connectionLayout->addWidget(lbAdapterPortOverride);
    connectionLayout->addStretch();

    // After film data download
    auto *deleteBox = new QGroupBox(QStringLiteral("After film data download:"));
    rbFilmDataDeletePrompt = Radio("rbFilmDataDeletePrompt",
                                   QStringLiteral("Prompt to delete shooting data from camera (default)"));
    rbFilmDataDeleteNever = Radio("rbFilmDataDeleteNever", QStringLiteral("Never delete, keep data in the camera"));
    rbFilmDataDeleteAlways = Radio("rbFilmDataDeleteAlways", QStringLiteral("Delete film data automatically"));
    FilmDeletePromptGroup = new QButtonGroup(this);
    FilmDeletePromptGroup->setObjectName(QStringLiteral("FilmDeletePromptGroup"));
    for (QRadioButton *button : {rbFilmDataDeletePrompt, rbFilmDataDeleteNever, rbFilmDataDeleteAlways})
        FilmDeletePromptGroup->addButton(button);
    auto *deleteLayout = new QVBoxLayout(deleteBox);
    deleteLayout->addWidget(rbFilmDataDeletePrompt);
    deleteLayout->addWidget(rbFilmDataDeleteNever);
    deleteLayout->addWidget(rbFilmDataDeleteAlways);
    deleteLayout->addStretch();

    // Image backups
    auto *backupBox = new QGroupBox(QStringLiteral("Image backups:"));
    cbEnableImageBackupOnSync = new QCheckBox(QStringLiteral("Backup all images before embedding metadata"));
    cbEnableImageBackupOnSync->setObjectName(QStringLiteral("cbEnableImageBackupOnSync"));
    auto *backupLayout = new QVBoxLayout(backupBox);
    backupLayout->addWidget(cbEnableImageBackupOnSync);
    backupLayout->addWidget(NoteLabel(
        QStringLiteral("Before embedding metadata, a backup of all images will be created in a ") +
        QStringLiteral("\"Halvex Backup\"") + QStringLiteral(" folder in your images directory.")));
    cbEmbedFilmStockKeyword = new QCheckBox(QStringLiteral("Add the film stock as a keyword when embedding"));
    cbEmbedFilmStockKeyword->setObjectName(QStringLiteral("cbEmbedFilmStockKeyword"));
    backupLayout->addWidget(cbEmbedFilmStockKeyword);
    cbRawSidecarName = new QComboBox;
    cbRawSidecarName->setObjectName(QStringLiteral("cbRawSidecarName"));
    // The item order carries meaning: SetPreferences and Preferences map index 1 to NameXmp and
    // any other index to NameExtXmp, so inserting an entry here would shift that mapping.
    cbRawSidecarName->addItem(QStringLiteral("name.ext.xmp (darktable, digiKam)"));
    cbRawSidecarName->addItem(QStringLiteral("name.xmp (Lightroom, Capture One)"));
    // The label above its choice: both keep their whole text.
    auto *sidecarLabel = new QLabel(QStringLiteral("XMP sidecars of raw files:"));
    sidecarLabel->setBuddy(cbRawSidecarName);
    cbRawSidecarName->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    backupLayout->addSpacing(4);
    backupLayout->addWidget(sidecarLabel);
    backupLayout->addWidget(cbRawSidecarName, 0, Qt::AlignLeft);
    backupLayout->addStretch();

    bbClose = new QPushButton(QStringLiteral("Close"));
    bbClose->setObjectName(QStringLiteral("bbClose"));
    bbClose->setDefault(true);
    connect(bbClose, &QPushButton::clicked, this, &QDialog::accept);

    // Two columns of equal width: what happens to the camera's data on the
    // left, the adapter and the scans on the right.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->addWidget(downloadBox, 0, 0);
    grid->addWidget(deleteBox, 1, 0);
    grid->addWidget(connectionBox, 0, 1);
    grid->addWidget(backupBox, 1, 1);
    // Equal stretch and equal minimum width keep the two columns the same width.
    for (int column : {0, 1}) {
        grid->setColumnMinimumWidth(column, kColumnWidth);
        grid->setColumnStretch(column, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    // Filled in before the size is fixed, so the height below is measured with the real contents
    // in place.
    SetPortChoices(TAdapterPort::AvailablePorts());
    SetPreferences(TPreferences());
    // A fixed window, as tall as its wrapped notes need at its width.
    const int width = 2 * kColumnWidth + 12 + 32;
    // totalHeightForWidth gives the height the wrapped notes need at 884 pixels; taking the larger
    // of it and the minimum height covers an answer that comes out smaller, or -1 when nothing in
    // the layout has a height for width.
    setFixedSize(width, qMax(layout->totalHeightForWidth(width), layout->totalMinimumSize().height()));
}

// Remembers the current choice before rebuilding, and ShowPort restores it afterwards. A port that
// is no longer listed stays as edit text, so refreshing the list never drops the user's setting.
// An entry reads "Name - Description", or just the name when there is no description.
void TSettingsForm::SetPortChoices(const QList<TSerialPortChoice> &Choices)
{
    const QString chosen = ChosenPort();
    cbAdapterPort->clear();
    cbAdapterPort->addItem(QStringLiteral("Find the adapter automatically"), QString());
    for (const TSerialPortChoice &choice : Choices) {
        const QString text = choice.Description.isEmpty()
                                 ? choice.Name
                                 : QStringLiteral("%1 - %2").arg(choice.Name, choice.Description);
        cbAdapterPort->addItem(text, choice.Name);
    }
    ShowPort(chosen);
}

// Compares the trimmed text with each item's text. On a match it returns that item's data: for
// example "COM3 - USB Serial" gives "COM3", and the automatic entry gives an empty string. On no
// match the text itself is returned, so a typed "/dev/ttyUSB1" stays "/dev/ttyUSB1", and blank
// text also gives an empty string.
QString TSettingsForm::ChosenPort() const
{
    const QString text = cbAdapterPort->currentText().trimmed();
    // A listed entry stands for its port; anything else is the name itself.
    for (int i = 0; i < cbAdapterPort->count(); ++i)
        if (cbAdapterPort->itemText(i) == text)
            return cbAdapterPort->itemData(i).toString();
    return text;
}

// Looks entries up by their data, that is, by port name; an empty name therefore selects the
// automatic entry.
void TSettingsForm::ShowPort(const QString &Name)
{
    const int listed = cbAdapterPort->findData(Name);
    if (listed >= 0) {
        cbAdapterPort->setCurrentIndex(listed);
        return;
    }
    // An unlisted name is shown as edit text with no item selected, and no item is added for it.
    cbAdapterPort->setCurrentIndex(-1);
    cbAdapterPort->setEditText(Name);
}

// Each radio button is set from its own comparison, so exactly one in each group is checked.
void TSettingsForm::SetPreferences(const TPreferences &Preferences)
{
    rbSkipExistingFilmDownload->setChecked(Preferences.SkipExistingFilms);
    rbPromptToOverwriteFilm->setChecked(!Preferences.SkipExistingFilms);
    rbFilmDataDeletePrompt->setChecked(Preferences.FilmDataDeletion == TFilmDataDeletion::Prompt);
    rbFilmDataDeleteNever->setChecked(Preferences.FilmDataDeletion == TFilmDataDeletion::Never);
    rbFilmDataDeleteAlways->setChecked(Preferences.FilmDataDeletion == TFilmDataDeletion::Always);
    cbWarnOnExitAboutCameraConnection->setChecked(Preferences.WarnAboutCameraConnectionOnExit);
    cbEnableImageBackupOnSync->setChecked(Preferences.BackupImagesBeforeEmbedding);
    cbEmbedFilmStockKeyword->setChecked(Preferences.EmbedFilmStockKeyword);
    // Index 1 is NameXmp; every other value shows entry 0.
    cbRawSidecarName->setCurrentIndex(Preferences.RawSidecarNaming == halvex::TSidecarNaming::NameXmp ? 1 : 0);
    ShowPort(Preferences.AdapterPort);
}

// Starts from a default TPreferences and overwrites each field this dialog has a control for; any
// other field keeps its default.
TPreferences TSettingsForm::Preferences() const
{
    TPreferences edited;
    edited.SkipExistingFilms = rbSkipExistingFilmDownload->isChecked();
    // Only Never and Always are tested; any other state, including no button checked, gives
    // Prompt.
    if (rbFilmDataDeleteNever->isChecked())
        edited.FilmDataDeletion = TFilmDataDeletion::Never;
    else if (rbFilmDataDeleteAlways->isChecked())
        edited.FilmDataDeletion = TFilmDataDeletion::Always;
    else
        edited.FilmDataDeletion = TFilmDataDeletion::Prompt;
    edited.WarnAboutCameraConnectionOnExit = cbWarnOnExitAboutCameraConnection->isChecked();
    edited.BackupImagesBeforeEmbedding = cbEnableImageBackupOnSync->isChecked();
    edited.EmbedFilmStockKeyword = cbEmbedFilmStockKeyword->isChecked();
    edited.RawSidecarNaming =
        cbRawSidecarName->currentIndex() == 1 ? halvex::TSidecarNaming::NameXmp : halvex::TSidecarNaming::NameExtXmp;
    // An empty string here stands for the automatic entry.
    edited.AdapterPort = ChosenPort();
    return edited;
}
