#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "Frames and Files Cannot Be Matched": shown when a folder holds another
// number of images than the film has included frames. "Choose another image
// folder" closes with kChooseAnotherResult, the other button with Rejected.
class TFrameMismatchForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kChooseAnotherResult = 4;

    explicit TFrameMismatchForm(QWidget *parent = nullptr);
    void SetCounts(int FrameCount, int ImageCount);

    QLabel *lbNumFrames = nullptr;
    QLabel *lbNumImages = nullptr;
    QLabel *lbExplanation = nullptr;
    QPushButton *bbChooseAnotherImageFolder = nullptr;
    QLabel *lbChooseAnotherHeader = nullptr;
    QLabel *lbChooseAnotherExplanation = nullptr;
    QPushButton *bbContinueAsIs = nullptr;
    QLabel *imgContinueAsIs = nullptr;
    QLabel *lbContinueAsIsHeader = nullptr;
    QLabel *lbContinueAsIsExplanation = nullptr;
};
