#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QWidget;

// Ties the metadata editors to columns of the frames table: loads a frame's
// values into them and writes a set of them back with one statement.
// Editors are one-line edits, memos, or a date editor with a time editor
// beside it that together hold one date-time column.
class TMetadata {
public:
    explicit TMetadata(QSqlDatabase FilmDB) : FFilmDB(std::move(FilmDB)) {}

    // Date-time shown for a frame without one (day 0 of the old day count).
    static QDateTime ZeroDateTime();
    // A memo's stored text: its lines joined with CR LF.
    static QString MemoText(const QString &PlainText);

    void AddField(QWidget *Control, QWidget *SubControl, const QString &FieldName);
    // The value Control saves is Filter(its text) (cleaned-up keywords).
    void SetValueFilter(QWidget *Control, std::function<QString(const QString &)> Filter);
    // Control (a one-line edit) holds a number from Min to Max in a REAL
    // column: empty stores NULL, anything else not in range is not saved.
    void SetNumberRange(QWidget *Control, double Min, double Max);
    // Whether Control's text is a value it may save (always for text).
    bool IsAcceptable(QWidget *Control) const;

    // Fills the editors from Frame; an empty record (no frame) empties the
    // edits and memos and leaves the date and time as they are. Saves are
    // ignored meanwhile, also when a step fails. An editor already showing
    // the value is left alone, so a cursor stays where it is.
    void Load(const QSqlRecord &Frame);
    // Writes ControlSet's values to frame FrameID, else to the frames of
    // FilmID, else to every frame. Ignored while a load or a save runs
    // (false then). A date editor showing the empty date (30.12.1899
    // 00:00) writes nothing. EFilmDBError when the statement fails. OnSaved runs
    // inside the save, so what it refreshes loads nothing back.
    bool Save(const QList<QWidget *> &ControlSet, qint64 FrameID, qint64 FilmID);
    std::function<void(qint64 FrameID)> OnSaved;

    bool InLoad() const { return FInLoad; }
    bool InSave() const { return FInSave; }
    const QList<QWidget *> &Controls() const { return FControls; }
    QString FieldName(QWidget *Control) const;
    // The value Control would save; invalid when it would save nothing.
    QVariant ValueOf(QWidget *Control) const;

private:
    struct TField {
        QString Name;
        QWidget *SubControl = nullptr;
        std::function<QString(const QString &)> Filter;
        bool Number = false;
        double Min = 0;
        double Max = 0;
    };
    // The number a number field's text stands for; empty text gives a null
    // value, text out of range or no number an invalid one.
    static QVariant NumberOf(const TField &Field, const QString &Text);

    QSqlDatabase FFilmDB;
    QList<QWidget *> FControls;
    QList<TField> FFields; // parallel to FControls
    bool FInSave = false;
    bool FInLoad = false;
};
