#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <functional>

class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;
class TUserPrompts;

// The "Frame" page of the metadata panel: the selected frame's shooting data
// (shutter, aperture, focal length, lens, compensation, flash, date and
// time, note), editable for hand-logged rolls only. Each field is written
// when the user leaves it; a value that cannot be read is named in an error
// and the field shows the stored value again. Writing clears the film's
// embedded state (OnChanged then shows it).
class TFrameEditController : public QObject {
    Q_OBJECT
public:
    // Adds the page to Tabs.
    TFrameEditController(QTabWidget *Tabs, QSqlDatabase FilmDB, std::function<TUserPrompts &()> Prompts,
                         QObject *Parent);

    QWidget *Page() const { return FPage; }
    // The editor of a script key ("shutter", "aperture", ...).
    QLineEdit *Editor(const QString &Key) const { return FEditors.value(Key); }

    // The film list's selection.
    void FilmSelected(const QSqlRecord &Film);
    // The frame grid's selection (0: none).
    void FrameSelected(qint64 FrameID);

    // After a value was written: the frames changed, the embedded state is cleared.
    std::function<void()> OnChanged;

private:
    void Load();
    void Save(const QString &Key);

    QPointer<QWidget> FPage; // the window deletes it before its controllers
    QLabel *FNote = nullptr;
    QMap<QString, QLineEdit *> FEditors;
    QSqlDatabase FFilmDB;
    std::function<TUserPrompts &()> FPrompts;
    bool FLoggedFilm = false;
    qint64 FFrameID = 0;
    bool FLoading = false;
};
