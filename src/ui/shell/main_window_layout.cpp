// The main window's widgets and their arrangement. Behaviour lives in the
// topic files; here everything is created, named and placed.
#include "ui/shell/main_window.h"

#include "ui/controls/ani_callout.h"
#include "ui/controls/ani_rectangle.h"
#include "ui/controls/expander.h"
#include "ui/controls/grid_ex.h"
#include "ui/controls/image_button.h"
#include "ui/controls/scroll_list_box.h"
#include "ui/ui_icons.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kLeftPanelWidth = 430;
constexpr int kFrameRollMinWidth = 159;
constexpr int kFrameRollDesignWidth = 175;
constexpr int kMemoHeight = 52;

template <class T>
T *Named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QToolButton *ActionButton(const char *name, QAction *action, Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon)
{
    auto *button = Named(new TImageButton, name);
    button->setDefaultAction(action);
    button->setToolButtonStyle(style);
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    return button;
}

QToolButton *TextButton(const char *name, const QString &text, const QString &icon)
{
    auto *button = Named(new TImageButton, name);
    button->setText(text);
    button->setToolTip(text);
    button->setIcon(HalvexIcon(icon));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

QFrame *ToolbarSeparator()
{
    auto *line = new QFrame;
    line->setObjectName(QStringLiteral("ToolbarSeparator"));
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedWidth(1);
    return line;
}

QWidget *Group(const char *name, std::initializer_list<QWidget *> widgets)
{
    auto *group = Named(new QWidget, name);
    auto *layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return group;
}

// A thin progress bar laid over the lower edge of a toolbar button.
QProgressBar *OverlayProgressBar(const char *name, QWidget *button)
{
    auto *bar = Named(new QProgressBar(button), name);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->hide();
    return bar;
}

TGridEx *GridPlaceholder(const char *name)
{
    auto *grid = Named(new TGridEx, name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

QPlainTextEdit *Memo(const char *name)
{
    auto *memo = Named(new QPlainTextEdit, name);
    memo->setFixedHeight(kMemoHeight);
    memo->setTabChangesFocus(true);
    return memo;
}

// A page's form, kept at the top of the page.
QFormLayout *TabForm(QWidget *page)
{
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(10, 10, 10, 8);
    auto *form = new QFormLayout;
    pageLayout->addLayout(form);
    pageLayout->addStretch(1);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(6);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return form;
}

} // namespace

void THalvexMainForm::BuildLayout()
{
    auto *central = Named(new QWidget, "CentralWidget");
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralLayout->addWidget(BuildToolbar());

    auto *body = Named(new QWidget, "Body");
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(10, 10, 10, 10);
    bodyLayout->setSpacing(10);
    bodyLayout->addWidget(BuildLeftPanel());

    FrameRollSplitter = Named(new QSplitter(Qt::Horizontal), "FrameRollSplitter");
    FrameRollSplitter->setChildrenCollapsible(false);
    FrameRollSplitter->setHandleWidth(6);
    lbFrameRoll = Named(new TScrollListBox, "lbFrameRoll");
    lbFrameRoll->setMinimumWidth(kFrameRollMinWidth);
    lbFrameRoll->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbFrameRoll->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FrameRollSplitter->addWidget(lbFrameRoll);
    FrameRollSplitter->addWidget(BuildPreviewPane());
    FrameRollSplitter->setStretchFactor(0, 0);
    FrameRollSplitter->setStretchFactor(1, 1);
    FrameRollSplitter->setSizes({kFrameRollDesignWidth, 1000});
    // The roll with the bar that shows a count mismatch above it.
    auto *rollColumn = new QWidget;
    auto *rollLayout = new QVBoxLayout(rollColumn);
    rollLayout->setContentsMargins(0, 0, 0, 0);
    rollLayout->setSpacing(6);
    rollLayout->addWidget(BuildMismatchBar());
    rollLayout->addWidget(FrameRollSplitter, 1);
    bodyLayout->addWidget(rollColumn, 1);
    centralLayout->addWidget(body, 1);
    setCentralWidget(central);

    BuildFilmFilterCallout();
    AniRectLoader = Named(new TAniRectangle(central), "AniRectLoader");
    AniRectLoader->FadeOutDelay = 0.05;
}

QWidget *THalvexMainForm::BuildToolbar()
{
    TopToolbar = Named(new QWidget, "TopToolbar");
    TopToolbar->setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QHBoxLayout(TopToolbar);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(4);

    bbImportFilms = ActionButton("bbImportFilms", actImportData);
    pbFilmImport = OverlayProgressBar("pbFilmImport", bbImportFilms);
    bbCancelImport = TextButton("bbCancelImport", QStringLiteral("Cancel"), QStringLiteral("revert"));
    bbCancelImport->hide();
    bbShowFilmFilters = TextButton("bbShowFilmFilters", QStringLiteral("Filter"), QStringLiteral("filter"));
    connect(bbShowFilmFilters, &QToolButton::clicked, this, [this] {
        if (crFilmFilter->IsChecked()) {
            crFilmFilter->PopOut(true);
        } else {
            crFilmFilter->PlaceBelow(bbShowFilmFilters);
            crFilmFilter->PopIn(true);
        }
    });
    bbLoadImageFiles = ActionButton("bbLoadImageFiles", actLoadImages);
    bbEmbed = ActionButton("bbEmbed", actEmbedImageMetadata);
    pbEmbed = OverlayProgressBar("pbEmbed", bbEmbed);
    for (QWidget *button : {static_cast<QWidget *>(bbImportFilms), static_cast<QWidget *>(bbEmbed)})
        button->installEventFilter(this); // keeps the progress bars on their buttons
    layout->addWidget(Group("layout_FilmButtons",
                            {bbImportFilms, bbCancelImport, bbShowFilmFilters, bbLoadImageFiles, bbEmbed}));
    layout->addWidget(ToolbarSeparator());

    bbMoveImageToTop = ActionButton("bbMoveImageToTop", actMoveImageToTop, Qt::ToolButtonIconOnly);
    bbMoveImageUp = ActionButton("bbMoveImageUp", actMoveImageUp, Qt::ToolButtonIconOnly);
    bbMoveImageDown = ActionButton("bbMoveImageDown", actMoveImageDown, Qt::ToolButtonIconOnly);
    bbMoveImageToBottom = ActionButton("bbMoveImageToBottom", actMoveImageToBottom, Qt::ToolButtonIconOnly);
    layout_ImageOrder =
        Group("layout_ImageOrder", {bbMoveImageToTop, bbMoveImageUp, bbMoveImageDown, bbMoveImageToBottom});
    layout->addWidget(layout_ImageOrder);

    bbRotateImageCCW = TextButton("bbRotateImageCCW", QStringLiteral("Rotate CCW"), QStringLiteral("rotate_ccw"));
    bbRotateImageCW = TextButton("bbRotateImageCW", QStringLiteral("Rotate CW"), QStringLiteral("rotate_cw"));
    bbApplyTransformations = TextButton("bbApplyTransformations", QStringLiteral("Apply"), QStringLiteral("apply"));
    bbCancelTransformations = TextButton("bbCancelTransformations", QStringLiteral("Revert"), QStringLiteral("revert"));
    for (QToolButton *button : {bbRotateImageCCW, bbRotateImageCW, bbApplyTransformations, bbCancelTransformations})
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout_ApplyTransformations =
        Group("layout_ApplyTransformations", {bbApplyTransformations, bbCancelTransformations});
    layout_ApplyTransformations->hide();
    layout_Transformations =
        Group("layout_Transformations", {bbRotateImageCCW, bbRotateImageCW, layout_ApplyTransformations});
    layout_Transformations->hide(); // shown while an image is selected
    layout->addWidget(layout_Transformations);
    layout->addStretch(1);

    bbSettings = ActionButton("bbSettings", actPreferences);
    bbCameraSetup = ActionButton("bbCameraSetup", actCameraSetup);
    Layout_TopRightButtons = Group("Layout_TopRightButtons", {bbSettings, bbCameraSetup});
    layout->addWidget(Layout_TopRightButtons);
    return TopToolbar;
}

QWidget *THalvexMainForm::BuildLeftPanel()
{
    LeftPanel = Named(new QWidget, "LeftPanel");
    LeftPanel->setFixedWidth(kLeftPanelWidth);
    auto *panelLayout = new QVBoxLayout(LeftPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    expFilms = Named(new TExpander(QStringLiteral("Films")), "expFilms");
    sgFilms = GridPlaceholder("sgFilms");
    sgFilms->SetEnableColumnSorting(true);
    auto *busy = Named(new QProgressBar, "aniFilmImport");
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    aniFilmImport = busy;
    ebRollNotes = Named(new QLineEdit, "ebRollNotes");
    ebRollNotes->setPlaceholderText(QStringLiteral("Roll Notes"));
    ebRollNotes->setMaxLength(255);
    ebRollNotes->setEnabled(false); // notes belong to a selected film
    expFilms->ContentLayout()->addWidget(sgFilms, 1);
    expFilms->ContentLayout()->addWidget(aniFilmImport);
    expFilms->ContentLayout()->addWidget(ebRollNotes);

    // Frames above the metadata, with a divider of their own: the metadata
    // pages scroll, so the frame grid can take most of the panel.
    auto *lower = Named(new QSplitter(Qt::Vertical), "FramesAndMetadata");
    FramesSplitter = lower;
    lower->setChildrenCollapsible(false);
    lower->setHandleWidth(8);
    sgFrames = GridPlaceholder("sgFrames");
    lower->addWidget(sgFrames);
    expMetadata = Named(new TExpander(QStringLiteral("Metadata")), "expMetadata");
    auto *metadataScroll = Named(new QScrollArea, "MetadataScroll");
    metadataScroll->setWidgetResizable(true);
    metadataScroll->setFrameShape(QFrame::NoFrame);
    metadataScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    metadataScroll->setWidget(BuildMetadataTabs());
    expMetadata->ContentLayout()->addWidget(metadataScroll);
    lower->addWidget(expMetadata);
    lower->setStretchFactor(0, 1);
    lower->setStretchFactor(1, 0);
    lower->setSizes({200, 230}); // the metadata keeps this height; the frames take the rest
    // A folded expander gives its room back to the frames.
    connect(expMetadata, &TExpander::ExpandedChanged, lower, [this](bool expanded) {
        expMetadata->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : expMetadata->sizeHint().height());
    });

    LeftPanelSplitter = Named(new QSplitter(Qt::Vertical), "LeftPanelSplitter");
    LeftPanelSplitter->setChildrenCollapsible(false);
    LeftPanelSplitter->setHandleWidth(6);
    LeftPanelSplitter->addWidget(expFilms);
    LeftPanelSplitter->addWidget(lower);
    LeftPanelSplitter->setStretchFactor(0, 0);
    LeftPanelSplitter->setStretchFactor(1, 1);
    LeftPanelSplitter->setSizes({240, 1000});
    panelLayout->addWidget(LeftPanelSplitter);
    return LeftPanel;
}

QWidget *THalvexMainForm::BuildMetadataTabs()
{
    MetadataTabControl = Named(new QTabWidget, "MetadataTabControl");
    MetadataTabControl->setDocumentMode(false);

    auto *content = Named(new QWidget, "tabContent");
    QFormLayout *contentForm = TabForm(content);
    ebMetaTitle = Named(new QLineEdit, "ebMetaTitle");
    moMetaDescription = Memo("moMetaDescription");
    contentForm->addRow(QStringLiteral("Title"), ebMetaTitle);
    contentForm->addRow(QStringLiteral("Description"), moMetaDescription);

    auto *details = Named(new QWidget, "tabDetails");
    QFormLayout *detailsForm = TabForm(details);
    moKeywords = Memo("moKeywords");
    deFrameDate = Named(new QDateEdit, "deFrameDate");
    deFrameDate->setCalendarPopup(true);
    teFrameTime = Named(new QTimeEdit, "teFrameTime");
    teFrameTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    cbTimestampWholeRoll = Named(new QCheckBox(QStringLiteral("Timestamp All")), "cbTimestampWholeRoll");
    auto *when = new QHBoxLayout;
    when->addWidget(deFrameDate, 1);
    when->addWidget(new QLabel(QStringLiteral("Time")));
    when->addWidget(teFrameTime, 1);
    when->addWidget(cbTimestampWholeRoll);
    detailsForm->addRow(QStringLiteral("Keywords"), moKeywords);
    detailsForm->addRow(QStringLiteral("Date"), when);

    auto *location = Named(new QWidget, "tabLocation");
    QFormLayout *locationForm = TabForm(location);
    moMetaSublocation = Memo("moMetaSublocation");
    ebMetaCity = Named(new QLineEdit, "ebMetaCity");
    ebMetaCountry = Named(new QLineEdit, "ebMetaCountry");
    ebMetaState = Named(new QLineEdit, "ebMetaState");
    locationForm->addRow(QStringLiteral("Location"), moMetaSublocation);
    locationForm->addRow(QStringLiteral("City"), ebMetaCity);
    locationForm->addRow(QStringLiteral("Country"), ebMetaCountry);
    locationForm->addRow(QStringLiteral("State"), ebMetaState);

    auto *rights = Named(new QWidget, "tabRights");
    QFormLayout *rightsForm = TabForm(rights);
    ebMetaAuthorName = Named(new QLineEdit, "ebMetaAuthorName");
    moMetaCopyright = Memo("moMetaCopyright");
    ebMetaCreditLine = Named(new QLineEdit, "ebMetaCreditLine");
    moMetaContactInfo = Memo("moMetaContactInfo");
    cbApplyAuthorToWholeRoll = Named(new QCheckBox(QStringLiteral("Apply to Whole Roll")), "cbApplyAuthorToWholeRoll");
    bbSaveAuthorAsDefault = Named(new QToolButton, "bbSaveAuthorAsDefault");
    bbSaveAuthorAsDefault->setText(QStringLiteral("Set as Default"));
    auto *rightsButtons = new QHBoxLayout;
    rightsButtons->addWidget(cbApplyAuthorToWholeRoll);
    rightsButtons->addStretch();
    rightsButtons->addWidget(bbSaveAuthorAsDefault);
    rightsForm->addRow(QStringLiteral("Creator/Photographer"), ebMetaAuthorName);
    rightsForm->addRow(QStringLiteral("Copyright"), moMetaCopyright);
    rightsForm->addRow(QStringLiteral("Credit Line"), ebMetaCreditLine);
    rightsForm->addRow(QStringLiteral("Contact Information"), moMetaContactInfo);
    rightsForm->addRow(rightsButtons);

    MetadataTabControl->addTab(content, QStringLiteral("Content"));
    MetadataTabControl->addTab(details, QStringLiteral("Details"));
    MetadataTabControl->addTab(location, QStringLiteral("Location"));
    MetadataTabControl->addTab(rights, QStringLiteral("Rights"));
    // Editing needs a selected frame; the pages stay browsable.
    for (QWidget *page : {content, details, location, rights})
        page->setEnabled(false);
    return MetadataTabControl;
}

QWidget *THalvexMainForm::BuildPreviewPane()
{
    PreviewPane = Named(new QWidget, "PreviewPane");
    PreviewPane->setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QVBoxLayout(PreviewPane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    imgPreview = Named(new QLabel, "imgPreview");
    imgPreview->setAlignment(Qt::AlignCenter);
    imgPreview->setMinimumSize(200, 200);
    imgPreview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imgPreview->installEventFilter(this); // the info strip follows the preview's width
    auto *previewLayout = new QVBoxLayout(imgPreview);
    imgNoImageSelected = Named(new QLabel, "imgNoImageSelected");
    imgNoImageSelected->setAlignment(Qt::AlignCenter);
    imgNoImageSelected->setPixmap(HalvexIcon(QStringLiteral("images")).pixmap(64, 64, QIcon::Disabled));
    previewLayout->addWidget(imgNoImageSelected, 0, Qt::AlignCenter);
    layout->addWidget(imgPreview, 1);

    layoutImageInfoStrip = Named(new QWidget, "layoutImageInfoStrip");
    layoutImageInfoStrip->setAttribute(Qt::WA_StyledBackground, true);
    layoutImageInfoStrip->setFixedHeight(64);
    auto *strip = new QHBoxLayout(layoutImageInfoStrip);
    strip->setContentsMargins(12, 6, 12, 6);
    strip->setSpacing(14);
    lbPairedFrame = Named(new QLabel, "lbPairedFrame"); // the frame the shown image receives
    lbPairedFrame->setStyleSheet(QStringLiteral("font-weight: 600;"));
    strip->addWidget(lbPairedFrame);
    lbImageInfoExpModeLetter = Named(new QLabel, "lbImageInfoExpModeLetter");
    lbImageInfoExpModeLetter->setFixedWidth(28);
    strip->addWidget(lbImageInfoExpModeLetter);
    auto *values = new QGridLayout;
    values->setHorizontalSpacing(16);
    values->setVerticalSpacing(2);
    for (int i = 1; i <= 9; ++i) {
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("lbImageInfo%1").arg(i));
        lbImageInfo.append(label);
        values->addWidget(label, (i - 1) / 5, (i - 1) % 5);
    }
    lbImageInfo.last()->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    strip->addLayout(values, 1);
    imgImageInfoFlash = Named(new QLabel, "imgImageInfoFlash");
    imgImageInfoFlash->setFixedSize(20, 20);
    lbImageInfoFlashExpComp = Named(new QLabel, "lbImageInfoFlashExpComp");
    lbImageInfoFlashMode = Named(new QLabel, "lbImageInfoFlashMode");
    auto *flash = new QGridLayout;
    flash->addWidget(imgImageInfoFlash, 0, 0, 2, 1);
    flash->addWidget(lbImageInfoFlashExpComp, 0, 1);
    flash->addWidget(lbImageInfoFlashMode, 1, 1);
    strip->addLayout(flash);
    layout->addWidget(layoutImageInfoStrip);
    return PreviewPane;
}

QWidget *THalvexMainForm::BuildMismatchBar()
{
    layoutMismatchBar = Named(new QWidget, "layoutMismatchBar");
    layoutMismatchBar->setAttribute(Qt::WA_StyledBackground, true);
    auto *bar = new QHBoxLayout(layoutMismatchBar);
    bar->setContentsMargins(10, 4, 6, 4);
    bar->setSpacing(6);
    lbMismatchBar = Named(new QLabel, "lbMismatchBar");
    lbMismatchBar->setWordWrap(true);
    bar->addWidget(lbMismatchBar, 1);
    bbResolveMismatch = Named(new QToolButton, "bbResolveMismatch");
    bbResolveMismatch->setAutoRaise(true);
    bar->addWidget(bbResolveMismatch);
    for (QAction *action : {actStartAtFrame, actLoadImages}) {
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("bbMismatch_") + action->objectName());
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        bar->addWidget(button);
    }
    layoutMismatchBar->hide(); // shown while the counts differ
    return layoutMismatchBar;
}

void THalvexMainForm::BuildFilmFilterCallout()
{
    crFilmFilter = Named(new TAniCallout(centralWidget()), "crFilmFilter");
    crFilmFilter->SetLockedControl(centralWidget()->findChild<QWidget *>(QStringLiteral("Body")));
    auto *grid = new QGridLayout(crFilmFilter);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    auto *title = new QLabel(QStringLiteral("Show Only"));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    cbFilmFilterLimitByCamera = Named(new QCheckBox(QStringLiteral("Camera:")), "cbFilmFilterLimitByCamera");
    cbFilmFilterCameraType = Named(new QComboBox, "cbFilmFilterCameraType");
    cbFilmFilterCameraType->setMinimumWidth(170);
    cbFilmFilterImportedAfter = Named(new QCheckBox(QStringLiteral("Imported after:")), "cbFilmFilterImportedAfter");
    deFilmFilterImportDateAfter = Named(new QDateEdit(QDate::currentDate()), "deFilmFilterImportDateAfter");
    cbFilmFilterImportedBefore = Named(new QCheckBox(QStringLiteral("Imported before:")), "cbFilmFilterImportedBefore");
    deFilmFilterImportDateBefore = Named(new QDateEdit(QDate::currentDate()), "deFilmFilterImportDateBefore");
    for (QDateEdit *edit : {deFilmFilterImportDateAfter, deFilmFilterImportDateBefore})
        edit->setCalendarPopup(true);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(cbFilmFilterLimitByCamera, 1, 0);
    grid->addWidget(cbFilmFilterCameraType, 1, 1);
    grid->addWidget(cbFilmFilterImportedAfter, 2, 0);
    grid->addWidget(deFilmFilterImportDateAfter, 2, 1);
    grid->addWidget(cbFilmFilterImportedBefore, 3, 0);
    grid->addWidget(deFilmFilterImportDateBefore, 3, 1);
}

void THalvexMainForm::PlaceOverlayProgressBars()
{
    for (auto [bar, button] : {std::pair<QProgressBar *, QWidget *>{pbFilmImport, bbImportFilms},
                               std::pair<QProgressBar *, QWidget *>{pbEmbed, bbEmbed}}) {
        if (bar && button)
            bar->setGeometry(6, button->height() - 6, qMax(0, button->width() - 12), 4);
    }
}
