#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QUrl;
class TAppVersion;

// The about window: program name, version, supported cameras and two links.
// A click on its background closes it.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    using TUrlOpener = std::function<void(const QUrl &)>;

    TAboutForm(const TAppVersion &Version, TUrlOpener OpenUrl, QWidget *Parent = nullptr);

    QLabel *lbAppName;
    QLabel *lbVersion;
    QLabel *Label1;
    QLabel *Label3;
    QLabel *lbBuyLink;
    QLabel *lbSupport;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    TUrlOpener FOpenUrl;
};
