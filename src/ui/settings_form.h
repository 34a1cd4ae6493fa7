#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class THalvexMainForm;

// The preferences window. It is the in-memory home of four preferences: the
// flows read its controls directly, the settings store keeps them between
// runs. Creating it loads the main window's settings, destroying it saves
// them (the main window must outlive it).
class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsForm(THalvexMainForm *mainForm);
    ~TSettingsForm() override;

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

    // Checks exactly the deletion button named by word ("prompt", "never",
    // "always"); any other word leaves all three unchecked.
    void SetFilmDataDeleteWord(const QString &word);
    // The word of the checked deletion button, empty when none is checked.
    QString FilmDataDeleteWord() const;

private:
    THalvexMainForm *FMainForm;
};
