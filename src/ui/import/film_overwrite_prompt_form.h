#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
struct TFilmInfo;

// Asked when an import meets a film that is already in the library: replace
// the stored record with the new one, or skip the film. "Apply to all future
// conflicts on this import" makes the answer stand for the rest of the import.
class TFilmOverwritePromptForm : public QDialog {
    Q_OBJECT
public:
    explicit TFilmOverwritePromptForm(QWidget *parent = nullptr);

    // Fills the value labels from the stored film.
    void SetFilm(const TFilmInfo &FilmInfo);

    // Shows the window modally for FilmInfo; true for "Replace Old Film
    // Record". ApplyToAll receives the check box. With HALVEX_NONINTERACTIVE
    // set nothing is shown: the film is skipped and the question logged.
    static bool Ask(QWidget *parent, const TFilmInfo &FilmInfo, bool &ApplyToAll);

    // The value texts: camera name with " (#<number>)" when the body reports
    // one; dates as mm/dd/yyyy; a film never embedded shows "Never".
    static QString CameraText(const TFilmInfo &FilmInfo);
    static QString DownloadDateText(const TFilmInfo &FilmInfo);
    static QString SyncDateText(const TFilmInfo &FilmInfo);

    QLabel *lbFilmNumber = nullptr;
    QLabel *lbCamera = nullptr;
    QLabel *lbPreviousImportDate = nullptr;
    QLabel *lbSyncDate = nullptr;
    QCheckBox *cbApplyToAll = nullptr;
    QPushButton *bbReplace = nullptr;
    QPushButton *bbSkip = nullptr;
};
