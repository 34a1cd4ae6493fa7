/*
 * Builds a fixed-size About dialog with the app's name, the version from the given TAppVersion,
 * two wrapped notes, two links and a Close button. The links open nothing themselves: activating
 * one passes its URL to the OpenUrl callback given to the constructor, and nothing happens when
 * that callback is empty. A mouse press on the dialog closes it by accepting.
 */
#include "ui/help/about_form.h"

#include "common/app_version.h"
#include "halvex_version.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QLabel *CentredLabel(const char *name, const QString &text)
{
    // Created without a parent; adding it to the dialog's layout reparents it.
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TAboutForm::TAboutForm(const TAppVersion &Version, TUrlOpener OpenUrl, QWidget *Parent)
    : QDialog(Parent)
    , FOpenUrl(std::move(OpenUrl))
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(413, 260); // room for the Close button below the links

    lbAppName = CentredLabel("lbAppName", QStringLiteral("Tessaro Halvex"));
    QFont nameFont = lbAppName->font();
    nameFont.setPointSize(16);
    lbAppName->setFont(nameFont);
    lbVersion = CentredLabel("lbVersion", QStringLiteral("Version ") + Version.VersionText());
    // The bodies and meter of the driver registry; the Minolta bodies are the
    // film Maxxum (Dynax) 7 and 9, whose data comes from their memory cards.
    Label1 = CentredLabel("Label1", QStringLiteral("For Nikon N90/N90s, F100, F5, F6; Canon EOS-1V;\n"
                                                   "Minolta Maxxum 7, 9; Lumu light meter"));
    Label3 = CentredLabel("Label3", QStringLiteral("Reading a camera needs a Halvex Camera Adapter;\n"
                                                   "data files import without it."));
    for (QLabel *label : {Label1, Label3})
        label->setWordWrap(true);

    const QString website = QString::fromLatin1(halvex::kWebsiteUrl);
    auto link = [this](const char *name, const QString &text, const QUrl &url) {
        // The URL and text are HTML-escaped so they cannot break the anchor markup; rich text is
        // needed for the link to work.
        QLabel *label = CentredLabel(name, QStringLiteral("<a href=\"%1\" style=\"color:#1a5fb4\">%2</a>")
                                               .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                                    text.toHtmlEscaped()));
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        label->setCursor(Qt::PointingHandCursor);
        // Keeps the QUrl on the label as its "url" property.
        label->setProperty("url", url);
        connect(label, &QLabel::linkActivated, this, [this](const QString &href) {
            // The href string is parsed back into a QUrl before it is passed on.
            if (FOpenUrl)
                FOpenUrl(QUrl(href));
        });
        return label;
    };
    lbBuyLink = link("lbBuyLink", QStringLiteral("Buy Halvex Camera Adapter"), QUrl(website));
    lbSupport = link("lbSupport", QStringLiteral("Contact Support"), QUrl(website + QStringLiteral("/support")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(lbAppName);
    layout->addWidget(lbVersion);
    layout->addSpacing(8);
    layout->addWidget(Label1);
    layout->addWidget(Label3);
    layout->addStretch();
    layout->addWidget(lbBuyLink);
    layout->addWidget(lbSupport);

    bbClose = new QPushButton(QStringLiteral("Close"));
    bbClose->setObjectName(QStringLiteral("bbClose"));
    // As the default button, Close also answers Enter.
    bbClose->setDefault(true);
    connect(bbClose, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbClose);
    layout->addLayout(buttons);
}

void TAboutForm::mousePressEvent(QMouseEvent *event)
{
    // Base handling runs first, then the press closes the dialog with an accepted result.
    QDialog::mousePressEvent(event);
    accept();
}
