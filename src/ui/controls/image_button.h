#pragma once

#include <QToolButton>

// A tool button that lays out its image next to its caption, ImageMargin
// from the button's edge with half a margin to the caption, and shows the
// image at half opacity while disabled.
class TImageButton : public QToolButton {
    Q_OBJECT
public:
    enum class TImageAlign { Left, Top, Right, Bottom, Center };

    explicit TImageButton(QWidget *parent = nullptr);

    int ImageMargin() const { return FImageMargin; }
    void SetImageMargin(int Margin);
    // Left for text beside the image, Top for text under it, Center for an
    // image alone; follows the tool button style unless set.
    TImageAlign ImageAlign() const;
    void SetImageAlign(TImageAlign Align);
    qreal ImageOpacity() const { return isEnabled() ? 1.0 : 0.5; }
    // Where the image and the caption are drawn (widget coordinates).
    QRect ImageRect() const;
    QRect TextRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool HasText() const;
    QRect ContentRect() const;

    int FImageMargin = 5;
    bool FAlignSet = false;
    TImageAlign FImageAlign = TImageAlign::Left;
};
