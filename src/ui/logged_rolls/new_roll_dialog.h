#pragma once

#include "app/logged_rolls/new_roll.h"

#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QSpinBox;

// "New Roll": the camera (maker and model, completed from the library's
// cameras), lens, film stock (from the shipped list), box speed, exposure
// index, number of frames and the first frame's date. OK hands the roll to
// Create; an error it raises is shown and the dialog stays open with what
// was typed.
class TNewRollDialog : public QDialog {
    Q_OBJECT
public:
    // Create stores the roll and returns its film id; it raises with the
    // user's text. ShowError shows that text.
    TNewRollDialog(const QSqlDatabase &FilmDB, std::function<qint64(const halvex::TNewRoll &)> Create,
                   std::function<void(const QString &)> ShowError, QWidget *Parent = nullptr);

    halvex::TNewRoll Roll() const;
    // The film stored by the last OK; 0 when none.
    qint64 CreatedFilmID() const { return FCreatedFilmID; }

    QLineEdit *ebCameraMaker = nullptr;
    QLineEdit *ebCameraModel = nullptr;
    QLineEdit *ebLens = nullptr;
    QLineEdit *ebFilmStock = nullptr;
    QLineEdit *ebBoxSpeed = nullptr;
    QLineEdit *ebExposureIndex = nullptr;
    QSpinBox *sbFrameCount = nullptr;
    QCheckBox *cbFirstFrameDate = nullptr;
    QDateTimeEdit *dteFirstFrameDate = nullptr;

    void accept() override;

private:
    void UpdateModelCompletion();
    void StockChosen();

    QSqlDatabase FFilmDB;
    std::function<qint64(const halvex::TNewRoll &)> FCreate;
    std::function<void(const QString &)> FShowError;
    qint64 FCreatedFilmID = 0;
};
