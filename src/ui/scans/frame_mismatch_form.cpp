/*
 * Builds the fixed-size "Frames and Files Cannot Be Matched" dialog: the frame and image counts
 * side by side, an explanation, and two large choice buttons. Labels inside the buttons let mouse
 * clicks through, so a click anywhere on a button's text still presses it. SetCounts fills every
 * text from halvex::FrameMismatchTexts and picks the picture for the continue button. The
 * constructor leaves the texts empty, so SetCounts must run before exec(). Callers compare
 * exec()'s result against kChooseAnotherResult; the other button rejects.
 */
#include "ui/scans/frame_mismatch_form.h"

#include "images/frame_matching.h"
#include "ui/ui_icons.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Creates an unparented label with an object name for style sheets; it gets its parent when a
// layout adds it. A pixelSize of 0 or less keeps the inherited font.
QLabel *NamedLabel(const char *name, int pixelSize = 0, bool wrap = false)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    if (pixelSize > 0) { // sizes as designed, in device-independent pixels
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    label->setWordWrap(wrap);
    return label;
}

// A large button holding a header and an explanation (and a picture).
QPushButton *ChoiceButton(const char *name, QLabel *picture, QLabel *header, QLabel *explanation)
{
    auto *button = new QPushButton;
    button->setObjectName(QString::fromLatin1(name));
    // Tall enough for a 16-pixel header over a wrapped explanation, next to the 40x40 picture.
    button->setMinimumHeight(92);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(12, 8, 12, 8);
    // The picture is optional; "choose another folder" passes none.
    if (picture) {
        picture->setFixedSize(40, 40);
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(picture);
    }
    auto *texts = new QVBoxLayout;
    for (QLabel *label : {header, explanation}) {
        // Without this the labels would take the press and the button would never emit clicked.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    // Stretch 1 gives the texts all the width the fixed-size picture leaves.
    layout->addLayout(texts, 1);
    return button;
}

} // namespace

TFrameMismatchForm::TFrameMismatchForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrameMismatchForm"));
    setWindowTitle(QStringLiteral("Frames and Files Cannot Be Matched"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(364, 458);

    lbNumFrames = NamedLabel("lbNumFrames", 40);
    lbNumImages = NamedLabel("lbNumImages", 40);
    lbExplanation = NamedLabel("lbExplanation", 0, true);
    lbChooseAnotherHeader = NamedLabel("lbChooseAnotherHeader", 16);
    lbChooseAnotherExplanation = NamedLabel("lbChooseAnotherExplanation", 0, true);
    imgContinueAsIs = NamedLabel("imgContinueAsIs");
    lbContinueAsIsHeader = NamedLabel("lbContinueAsIsHeader", 16);
    lbContinueAsIsExplanation = NamedLabel("lbContinueAsIsExplanation", 0, true);
    bbChooseAnotherImageFolder =
        ChoiceButton("bbChooseAnotherImageFolder", nullptr, lbChooseAnotherHeader, lbChooseAnotherExplanation);
    bbContinueAsIs = ChoiceButton("bbContinueAsIs", imgContinueAsIs, lbContinueAsIsHeader, lbContinueAsIsExplanation);
    // Result 4 differs from Accepted (1) and Rejected (0), so the caller can tell this choice from
    // closing the window.
    connect(bbChooseAnotherImageFolder, &QPushButton::clicked, this, [this] { done(kChooseAnotherResult); });
    // Closing the dialog through its title bar also rejects, so it counts the same as "continue as
    // is".
    connect(bbContinueAsIs, &QPushButton::clicked, this, &QDialog::reject);

    auto *counts = new QGridLayout;
    counts->addWidget(lbNumFrames, 0, 0, Qt::AlignHCenter);
    counts->addWidget(lbNumImages, 0, 1, Qt::AlignHCenter);
    counts->addWidget(new QLabel(QStringLiteral("Frames")), 1, 0, Qt::AlignHCenter);
    counts->addWidget(new QLabel(QStringLiteral("Images")), 1, 1, Qt::AlignHCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addLayout(counts);
    layout->addWidget(lbExplanation);
    // The stretch pushes both choice buttons to the bottom of the fixed-height dialog.
    layout->addStretch(1);
    layout->addWidget(bbChooseAnotherImageFolder);
    layout->addWidget(bbContinueAsIs);
}

void TFrameMismatchForm::SetCounts(int FrameCount, int ImageCount)
{
    const halvex::TFrameMismatchTexts texts = halvex::FrameMismatchTexts(FrameCount, ImageCount);
    lbNumFrames->setText(texts.NumFrames);
    lbNumImages->setText(texts.NumImages);
    lbExplanation->setText(texts.Explanation);
    lbChooseAnotherHeader->setText(texts.ChooseAnotherHeader);
    lbChooseAnotherExplanation->setText(texts.ChooseAnotherExplanation);
    lbContinueAsIsHeader->setText(texts.ContinueAsIsHeader);
    lbContinueAsIsExplanation->setText(texts.ContinueAsIsExplanation);
    // Too many images: the roll, to exclude some; too few: the frame data.
    imgContinueAsIs->setPixmap(
        HalvexIcon(texts.TooManyImages ? QStringLiteral("images") : QStringLiteral("apply")).pixmap(40, 40));
    // Records the chosen picture as a dynamic property next to the pixmap, so it can be read
    // without comparing pixmaps.
    imgContinueAsIs->setProperty("picture", texts.TooManyImages ? QStringLiteral("imgFrameRoll")
                                                                : QStringLiteral("imgCheckmark"));
}
