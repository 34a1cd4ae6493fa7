#pragma once

#include "app/negatives/negative_conversion.h"
#include "images/negatives/roll_preview.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QSqlDatabase>

#include <atomic>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// "Convert Negatives...": a large preview of the selected frame and a strip
// of the roll that follow every change, picking the film base and grey
// areas on the preview, exposure per frame, the output, then the conversion
// with progress and Cancel. The roll's choices are kept with the film.
class TConvertNegativesDialog : public QDialog {
    Q_OBJECT
public:
    TConvertNegativesDialog(QSqlDatabase FilmDB, halvex::TNegativeRoll Roll, QWidget *Parent = nullptr);
    ~TConvertNegativesDialog() override;

    // Decodes the roll for the preview (call once, after showing).
    void LoadRoll();
    // Until the outcome is shown, not only while the task runs.
    bool IsConverting() const { return FConverting; }
    // The outcome of the last conversion.
    const halvex::negatives::TRollOutcome &Outcome() const { return FOutcome; }
    // Asked whether existing positives may be replaced; unset, a message box asks.
    std::function<bool(const QStringList &Existing)> AskOverwrite;
    // After the roll switched to its positives.
    std::function<void()> OnRollSwitched;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void reject() override;

private:
    void BuildLayout();
    void ShowSettings();
    void RefreshPreview();
    void ShowFrame(int Frame);
    void PickArea(const QRect &OnPreview);
    void Convert();
    void Finished();

    QSqlDatabase FFilmDB;
    halvex::TNegativeRoll FRoll;
    halvex::TNegativeRollSettings FSettings;
    halvex::negatives::TRollPreview FPreview;
    halvex::negatives::TRollOutcome FOutcome;
    QFutureWatcher<halvex::negatives::TRollOutcome> FWatcher;
    bool FConverting = false;
    std::atomic<bool> FStop{false};
    std::atomic<int> FDone{0};
    QString FFolder;
    QPoint FDragStart;
    bool FUpdating = false;

    QListWidget *lstNegativeRoll = nullptr;
    QLabel *imgNegativePreview = nullptr;
    QLabel *lblNegativeStatus = nullptr;
    QComboBox *cbFilmKind = nullptr;
    QComboBox *cbOutputFormat = nullptr;
    QComboBox *cbOutputSpace = nullptr;
    QCheckBox *chkAutoExposure = nullptr;
    QDoubleSpinBox *spFrameExposure = nullptr;
    QPushButton *btnPickBase = nullptr;
    QPushButton *btnPickNeutral = nullptr;
    QPushButton *btnClearPicks = nullptr;
    QCheckBox *chkUsePositives = nullptr;
    QProgressBar *pbConvert = nullptr;
    QPushButton *btnConvert = nullptr;
    QPushButton *btnCancelConvert = nullptr;
};
