#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QUrl;
class TAppVersion;

// The about window: program name, version, supported cameras, two links
// and "Close". A click on its background closes it too.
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
    QPushButton *bbClose;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    TUrlOpener FOpenUrl;
};
