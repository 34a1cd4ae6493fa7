#pragma once

#include "app/preferences.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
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
    QPushButton *bbClose;
};
