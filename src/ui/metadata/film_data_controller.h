#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <functional>

class QComboBox;
class QLineEdit;
class QTabWidget;
class QWidget;
class TUserPrompts;

// The "Film" page of the metadata panel: the selected film's own data (film
// stock, exposure index, process, developer, lab, scanner, time zone). Each
// field is written when the user leaves it; a stock from the shipped list
// fills maker, box speed, type and process where they are empty. Writing
// clears the film's embedded state (OnChanged then shows it).
class TFilmDataController : public QObject {
    Q_OBJECT
public:
    // Adds the page to Tabs.
    TFilmDataController(QTabWidget *Tabs, QSqlDatabase FilmDB, std::function<TUserPrompts &()> Prompts,
                        QObject *Parent);

    QWidget *Page() const { return FPage; }
    // The editor of a films column (a QLineEdit or a QComboBox).
    QWidget *Editor(const QString &Column) const { return FEditors.value(Column); }

    // The film list's selection: the page shows and edits that film, or is
    // empty and disabled when Film is empty.
    void FilmSelected(const QSqlRecord &Film);

    // After a value was written (the film's embedded state is cleared).
    std::function<void()> OnChanged;

private:
    void Load();
    void Save(const QString &Column);
    QString TextOf(const QString &Column) const;
    void SetText(const QString &Column, const QString &Text);

    QPointer<QWidget> FPage; // the window deletes it before its controllers
    QMap<QString, QWidget *> FEditors;
    QSqlDatabase FFilmDB;
    std::function<TUserPrompts &()> FPrompts;
    qint64 FFilmID = 0;
    bool FLoading = false;
};
