#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimeZone>
#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

// "Geotag from GPX Log...": the logs, the camera clock's time zone and
// correction, whether to replace positions, and the preview of the result.
// The form only collects input; its controller fills the preview.
class TGeotagForm : public QDialog {
    Q_OBJECT
public:
    explicit TGeotagForm(QWidget *parent = nullptr);

    // Back to the defaults for a film: no files, the computer's zone, no
    // correction, positions kept.
    void Reset(const QString &FilmCaption);

    QStringList Files() const;
    void AddFiles(const QStringList &Paths);
    // None: the computer's zone at each frame's date.
    std::optional<QTimeZone> Zone() const;
    // Selects a zone by its id ("Europe/Berlin", "UTC+02:00"); false when
    // the list has none of that id.
    bool SelectZone(const QByteArray &ZoneID);
    qint64 ClockCorrectionSec() const;
    bool ReplacePositions() const;

    // The preview text; CanWrite enables "Write Positions".
    void ShowPreview(const QString &Text, bool CanWrite);

    QLabel *lbFilm = nullptr;
    QListWidget *lbGpxFiles = nullptr;
    QPushButton *bbAddFiles = nullptr;
    QPushButton *bbRemoveFile = nullptr;
    QComboBox *cbTimeZone = nullptr;
    QSpinBox *sbClockCorrection = nullptr;
    QCheckBox *cbReplacePositions = nullptr;
    QLabel *lbPreview = nullptr;
    QDialogButtonBox *bbButtons = nullptr;
    QPushButton *bbWritePositions = nullptr;

signals:
    // Any input changed: the preview is out of date.
    void InputChanged();

private:
    void bbAddFilesClick();
};
