#pragma once

#include "app/adapter_port.h"
#include "app/preferences.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The preferences window. It edits a copy of the preferences: whoever
// opens it puts the value in and takes the edited value out.
class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsForm(QWidget *parent = nullptr);

    void SetPreferences(const TPreferences &Preferences);
    TPreferences Preferences() const;

    // The ports cbAdapterPort lists after its first item (automatic search);
    // the machine's ports at creation. The chosen or typed port is kept.
    void SetPortChoices(const QList<TSerialPortChoice> &Choices);

    QRadioButton *rbSkipExistingFilmDownload;
    QRadioButton *rbPromptToOverwriteFilm;
    QButtonGroup *FilmOverwriteGroup;
    QCheckBox *cbWarnOnExitAboutCameraConnection;
    QRadioButton *rbFilmDataDeletePrompt;
    QRadioButton *rbFilmDataDeleteNever;
    QRadioButton *rbFilmDataDeleteAlways;
    QButtonGroup *FilmDeletePromptGroup;
    QCheckBox *cbEnableImageBackupOnSync;
    QCheckBox *cbEmbedFilmStockKeyword;
    // Item 0 names raw files' sidecars "name.ext.xmp", item 1 "name.xmp".
    QComboBox *cbRawSidecarName;
    // Item 0 finds the adapter by itself; then each port found, shown as
    // "name - description"; any other name may be typed.
    QComboBox *cbAdapterPort;
    // Shown while HALVEX_ADAPTER_PORT overrides the choice.
    QLabel *lbAdapterPortOverride;
    QPushButton *bbClose;

private:
    QString ChosenPort() const;
    void ShowPort(const QString &Name);
};
