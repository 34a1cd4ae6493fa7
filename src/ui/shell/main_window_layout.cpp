// The main window's widgets and their arrangement. Behaviour lives in the
// topic files; here everything is created, named and placed.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_widgets.h"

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
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Pixel sizes: the left panel's starting and smallest width, the frame roll's smallest and
// starting width, and the fixed height of multi-line memo fields.
constexpr int kLeftPanelWidth = 430;
constexpr int kLeftPanelMinWidth = 340;
constexpr int kFrameRollMinWidth = 159;
constexpr int kFrameRollDesignWidth = 175;
constexpr int kMemoHeight = 52;

// Sets the object name and returns the same pointer, so creation, naming and assignment fit in one
// expression; BuildFilmFilterCallout later finds the body by its name.
template <class T>
T *Named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// With a default action, the button takes the action's text, icon, tooltip and enabled state, and
// triggers the action on click.
QToolButton *ActionButton(const char *name, QAction *action, Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon)
{
    auto *button = Named(new TImageButton, name);
    button->setDefaultAction(action);
    button->setToolButtonStyle(style);
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    return button;
}

// For buttons with no action behind them: the text doubles as the tooltip, and the icon is looked
// up by name through HalvexIcon.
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

// With NoFrame it draws no line of its own; it is a 1-pixel-wide widget with a fixed object name.
QFrame *ToolbarSeparator()
{
    auto *line = new QFrame;
    line->setObjectName(QStringLiteral("ToolbarSeparator"));
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedWidth(1);
    return line;
}

// Packs the widgets in a row with no margins and 2 pixels between them; the layout reparents them
// into the returned widget.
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
    // Parented to the button, so it draws on top of it and moves with it; hidden until a task
    // shows it, and placed by PlaceOverlayProgressBars.
    auto *bar = Named(new QProgressBar(button), name);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->hide();
    return bar;
}

// A read-only grid that selects whole rows, one at a time; the last column stretches to fill the
// width.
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
    // Tab moves to the next field instead of inserting a tab character into the text.
    memo->setTabChangesFocus(true);
    return memo;
}

// A page's form, kept at the top of the page.
QFormLayout *TabForm(QWidget *page)
{
    // The stretch added after the form takes all spare height, so on a tall page the rows stay at
    // the top.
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

// Widgets are built top-down into FW; each Build method stores what it creates there, so later
// steps and LendSharedWidgets can reach them.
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
    // The left panel's width is the user's: long roll names need room.
    FW->Shell.BodySplitter = Named(new QSplitter(Qt::Horizontal), "BodySplitter");
    FW->Shell.BodySplitter->setChildrenCollapsible(false);
    FW->Shell.BodySplitter->setHandleWidth(10);
    FW->Shell.BodySplitter->addWidget(BuildLeftPanel());

    FW->Shell.FrameRollSplitter = Named(new QSplitter(Qt::Horizontal), "FrameRollSplitter");
    FW->Shell.FrameRollSplitter->setChildrenCollapsible(false);
    FW->Shell.FrameRollSplitter->setHandleWidth(6);
    FW->ImageRoll.lbFrameRoll = Named(new TScrollListBox, "lbFrameRoll");
    FW->ImageRoll.lbFrameRoll->setMinimumWidth(kFrameRollMinWidth);
    FW->ImageRoll.lbFrameRoll->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FW->ImageRoll.lbFrameRoll->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FW->Shell.FrameRollSplitter->addWidget(FW->ImageRoll.lbFrameRoll);
    FW->Shell.FrameRollSplitter->addWidget(BuildPreviewPane());
    // Only the preview grows as the window widens; the frame roll keeps its width.
    FW->Shell.FrameRollSplitter->setStretchFactor(0, 0);
    FW->Shell.FrameRollSplitter->setStretchFactor(1, 1);
    // 1000 stands for "the rest": setSizes spreads any surplus or shortfall over the panes by the
    // relative weight of the given sizes.
    FW->Shell.FrameRollSplitter->setSizes({kFrameRollDesignWidth, 1000});
    // The roll with the bar that shows a count mismatch above it.
    auto *rollColumn = new QWidget;
    auto *rollLayout = new QVBoxLayout(rollColumn);
    rollLayout->setContentsMargins(0, 0, 0, 0);
    rollLayout->setSpacing(6);
    rollLayout->addWidget(BuildMismatchBar());
    rollLayout->addWidget(FW->Shell.FrameRollSplitter, 1);
    FW->Shell.BodySplitter->addWidget(rollColumn);
    FW->Shell.BodySplitter->setStretchFactor(0, 0);
    FW->Shell.BodySplitter->setStretchFactor(1, 1);
    // Same scheme: the left panel starts near 430 pixels and the roll column takes the rest and
    // all later growth.
    FW->Shell.BodySplitter->setSizes({kLeftPanelWidth, 1000});
    bodyLayout->addWidget(FW->Shell.BodySplitter, 1);
    centralLayout->addWidget(body, 1);
    setCentralWidget(central);

    // Runs after setCentralWidget, because the callout is parented to centralWidget() and finds
    // the "Body" widget by name.
    BuildFilmFilterCallout();
    // Parented to the central widget so it can lie over the whole window body; LendSharedWidgets
    // then hands it to the metadata panel as well.
    FW->Embed.AniRectLoader = Named(new TAniRectangle(central), "AniRectLoader");
    FW->Embed.AniRectLoader->FadeOutDelay = 0.05;
}

QWidget *THalvexMainForm::BuildToolbar()
{
    FW->Shell.TopToolbar = Named(new QWidget, "TopToolbar");
    FW->Shell.TopToolbar->setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QHBoxLayout(FW->Shell.TopToolbar);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(4);

    FW->Shell.bbImportFilms = ActionButton("bbImportFilms", FW->CameraImport.actImportData);
    FW->CameraImport.pbFilmImport = OverlayProgressBar("pbFilmImport", FW->Shell.bbImportFilms);
    FW->CameraImport.bbCancelImport = TextButton("bbCancelImport", QStringLiteral("Cancel"), QStringLiteral("revert"));
    FW->CameraImport.bbCancelImport->hide();
    FW->Shell.bbShowFilmFilters = TextButton("bbShowFilmFilters", QStringLiteral("Filter"), QStringLiteral("filter"));
    // The button toggles the callout: if it is shown it pops out, otherwise it is placed below the
    // button and pops in.
    connect(FW->Shell.bbShowFilmFilters, &QToolButton::clicked, this, [this] {
        if (FW->Shell.crFilmFilter->IsChecked()) {
            FW->Shell.crFilmFilter->PopOut(true);
        } else {
            FW->Shell.crFilmFilter->PlaceBelow(FW->Shell.bbShowFilmFilters);
            FW->Shell.crFilmFilter->PopIn(true);
        }
    });
    // "Find Films..." opens the same callout, with its first filter at hand.
    connect(FW->Shell.actFindFilms, &QAction::triggered, this, [this] {
        // The button is clicked only when the callout is closed and the button is enabled, so a
        // second "Find Films..." does not close it; focus moves to the camera filter either way.
        if (!FW->Shell.crFilmFilter->IsChecked() && FW->Shell.bbShowFilmFilters->isEnabled())
            FW->Shell.bbShowFilmFilters->click();
        FW->Films.cbFilmFilterLimitByCamera->setFocus();
    });
    FW->Shell.bbLoadImageFiles = ActionButton("bbLoadImageFiles", FW->ImageRoll.actLoadImages);
    FW->Embed.bbEmbed = ActionButton("bbEmbed", FW->Embed.actEmbedImageMetadata);
    FW->Embed.pbEmbed = OverlayProgressBar("pbEmbed", FW->Embed.bbEmbed);
    // The casts give the initializer list one element type, QWidget *.
    for (QWidget *button : {static_cast<QWidget *>(FW->Shell.bbImportFilms), static_cast<QWidget *>(FW->Embed.bbEmbed)})
        button->installEventFilter(this); // keeps the progress bars on their buttons
    layout->addWidget(
        Group("layout_FilmButtons", {FW->Shell.bbImportFilms, FW->CameraImport.bbCancelImport,
                                     FW->Shell.bbShowFilmFilters, FW->Shell.bbLoadImageFiles, FW->Embed.bbEmbed}));
    layout->addWidget(ToolbarSeparator());

    FW->Shell.bbMoveImageToTop =
        ActionButton("bbMoveImageToTop", FW->ImageRoll.actMoveImageToTop, Qt::ToolButtonIconOnly);
    FW->Shell.bbMoveImageUp = ActionButton("bbMoveImageUp", FW->ImageRoll.actMoveImageUp, Qt::ToolButtonIconOnly);
    FW->Shell.bbMoveImageDown = ActionButton("bbMoveImageDown", FW->ImageRoll.actMoveImageDown, Qt::ToolButtonIconOnly);
    FW->Shell.bbMoveImageToBottom =
        ActionButton("bbMoveImageToBottom", FW->ImageRoll.actMoveImageToBottom, Qt::ToolButtonIconOnly);
    // Kept in FW so the image order buttons can be shown or hidden as one group.
    FW->Shell.layout_ImageOrder =
        Group("layout_ImageOrder", {FW->Shell.bbMoveImageToTop, FW->Shell.bbMoveImageUp, FW->Shell.bbMoveImageDown,
                                    FW->Shell.bbMoveImageToBottom});
    layout->addWidget(FW->Shell.layout_ImageOrder);

    QToolButton *rotateCCW = TextButton("bbRotateImageCCW", QStringLiteral("Rotate CCW"), QStringLiteral("rotate_ccw"));
    QToolButton *rotateCW = TextButton("bbRotateImageCW", QStringLiteral("Rotate CW"), QStringLiteral("rotate_cw"));
    QToolButton *apply = TextButton("bbApplyTransformations", QStringLiteral("Apply"), QStringLiteral("apply"));
    QToolButton *revert = TextButton("bbCancelTransformations", QStringLiteral("Revert"), QStringLiteral("revert"));
    // Apply and Revert keep their words: one writes the scan, one drops the rotation.
    for (QToolButton *button : {rotateCCW, rotateCW})
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FW->ImageRoll.bbRotateImageCCW = rotateCCW;
    FW->ImageRoll.bbRotateImageCW = rotateCW;
    FW->ImageRoll.bbApplyTransformations = apply;
    FW->ImageRoll.bbCancelTransformations = revert;
    // The Apply and Revert pair sits inside the transformations group and starts hidden within it,
    // so showing the group shows only the two rotate buttons.
    FW->ImageRoll.layout_ApplyTransformations = Group(
        "layout_ApplyTransformations", {FW->ImageRoll.bbApplyTransformations, FW->ImageRoll.bbCancelTransformations});
    FW->ImageRoll.layout_ApplyTransformations->hide();
    FW->ImageRoll.layout_Transformations =
        Group("layout_Transformations", {FW->ImageRoll.bbRotateImageCCW, FW->ImageRoll.bbRotateImageCW,
                                         FW->ImageRoll.layout_ApplyTransformations});
    FW->ImageRoll.layout_Transformations->hide(); // shown while an image is selected
    layout->addWidget(FW->ImageRoll.layout_Transformations);
    // The stretch pushes the settings and camera setup buttons to the right edge.
    layout->addStretch(1);

    FW->Shell.bbSettings = ActionButton("bbSettings", FW->Shell.actPreferences);
    FW->CameraSetup.bbCameraSetup = ActionButton("bbCameraSetup", FW->CameraSetup.actCameraSetup);
    FW->Shell.Layout_TopRightButtons =
        Group("Layout_TopRightButtons", {FW->Shell.bbSettings, FW->CameraSetup.bbCameraSetup});
    layout->addWidget(FW->Shell.Layout_TopRightButtons);
    return FW->Shell.TopToolbar;
}

QWidget *THalvexMainForm::BuildLeftPanel()
{
    FW->Shell.LeftPanel = Named(new QWidget, "LeftPanel");
    FW->Shell.LeftPanel->setMinimumWidth(kLeftPanelMinWidth);
    auto *panelLayout = new QVBoxLayout(FW->Shell.LeftPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    FW->Films.expFilms = Named(new TExpander(QStringLiteral("Films")), "expFilms");
    FW->Films.sgFilms = GridPlaceholder("sgFilms");
    FW->Films.sgFilms->SetEnableColumnSorting(true);
    // A range of 0 to 0 makes Qt show a busy indicator with no set value.
    auto *busy = Named(new QProgressBar, "aniFilmImport");
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    FW->CameraImport.aniFilmImport = busy;
    FW->Films.ebRollNotes = Named(new QLineEdit, "ebRollNotes");
    FW->Films.ebRollNotes->setPlaceholderText(QStringLiteral("Roll Notes"));
    // At most 255 characters can be typed.
    FW->Films.ebRollNotes->setMaxLength(255);
    FW->Films.ebRollNotes->setEnabled(false); // notes belong to a selected film
    FW->CameraImport.lbImportProgress = Named(new QLabel, "lbImportProgress");
    FW->CameraImport.lbImportProgress->setWordWrap(true);
    FW->CameraImport.lbImportProgress->hide();
    // Top to bottom in the expander: import progress text, archive bar, the films grid with all
    // the spare height, the busy bar, then the notes.
    FW->Films.expFilms->ContentLayout()->addWidget(FW->CameraImport.lbImportProgress);
    FW->Films.expFilms->ContentLayout()->addWidget(BuildArchiveBar());
    FW->Films.expFilms->ContentLayout()->addWidget(FW->Films.sgFilms, 1);
    FW->Films.expFilms->ContentLayout()->addWidget(FW->CameraImport.aniFilmImport);
    FW->Films.expFilms->ContentLayout()->addWidget(FW->Films.ebRollNotes);

    // Frames above the metadata, with a divider of their own: the metadata
    // pages scroll, so the frame grid can take most of the panel.
    auto *lower = Named(new QSplitter(Qt::Vertical), "FramesAndMetadata");
    FW->Shell.FramesSplitter = lower;
    lower->setChildrenCollapsible(false);
    lower->setHandleWidth(8);
    FW->Frames.sgFrames = GridPlaceholder("sgFrames");
    lower->addWidget(FW->Frames.sgFrames);
    FW->Shell.expMetadata = Named(new TExpander(QStringLiteral("Metadata")), "expMetadata");
    auto *metadataScroll = Named(new QScrollArea, "MetadataScroll");
    metadataScroll->setWidgetResizable(true);
    metadataScroll->setFrameShape(QFrame::NoFrame);
    metadataScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    metadataScroll->setWidget(BuildMetadataTabs());
    FW->Shell.expMetadata->ContentLayout()->addWidget(metadataScroll);
    lower->addWidget(FW->Shell.expMetadata);
    // Only the frames grow when the panel grows.
    lower->setStretchFactor(0, 1);
    lower->setStretchFactor(1, 0);
    lower->setSizes({200, 230}); // the metadata keeps this height; the frames take the rest
    // A folded expander gives its room back to the frames.
    connect(FW->Shell.expMetadata, &TExpander::ExpandedChanged, lower, [this](bool expanded) {
        // Folded, the expander is capped at its own size hint, so the splitter cannot give it
        // height and the frames take the freed space; unfolded, the cap is lifted.
        FW->Shell.expMetadata->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : FW->Shell.expMetadata->sizeHint().height());
    });

    FW->Shell.LeftPanelSplitter = Named(new QSplitter(Qt::Vertical), "LeftPanelSplitter");
    FW->Shell.LeftPanelSplitter->setChildrenCollapsible(false);
    FW->Shell.LeftPanelSplitter->setHandleWidth(6);
    FW->Shell.LeftPanelSplitter->addWidget(FW->Films.expFilms);
    FW->Shell.LeftPanelSplitter->addWidget(lower);
    FW->Shell.LeftPanelSplitter->setStretchFactor(0, 0);
    FW->Shell.LeftPanelSplitter->setStretchFactor(1, 1);
    // The films section starts near 240 pixels; the frames and metadata below take the rest and
    // all later growth.
    FW->Shell.LeftPanelSplitter->setSizes({240, 1000});
    panelLayout->addWidget(FW->Shell.LeftPanelSplitter);
    return FW->Shell.LeftPanel;
}

QWidget *THalvexMainForm::BuildMetadataTabs()
{
    // Each page is built with TabForm and holds one group of fields; the tabs are added in the
    // order Content, Details, Location, Rights.
    FW->Metadata.MetadataTabControl = Named(new QTabWidget, "MetadataTabControl");
    FW->Metadata.MetadataTabControl->setDocumentMode(false);

    auto *content = Named(new QWidget, "tabContent");
    QFormLayout *contentForm = TabForm(content);
    FW->Metadata.ebMetaTitle = Named(new QLineEdit, "ebMetaTitle");
    FW->Metadata.moMetaDescription = Memo("moMetaDescription");
    contentForm->addRow(QStringLiteral("Title"), FW->Metadata.ebMetaTitle);
    contentForm->addRow(QStringLiteral("Description"), FW->Metadata.moMetaDescription);

    auto *details = Named(new QWidget, "tabDetails");
    QFormLayout *detailsForm = TabForm(details);
    FW->Metadata.moKeywords = Memo("moKeywords");
    FW->Metadata.deFrameDate = Named(new QDateEdit, "deFrameDate");
    FW->Metadata.deFrameDate->setCalendarPopup(true);
    FW->Metadata.teFrameTime = Named(new QTimeEdit, "teFrameTime");
    FW->Metadata.teFrameTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    FW->Metadata.cbTimestampWholeRoll = Named(new QCheckBox(QStringLiteral("Timestamp All")), "cbTimestampWholeRoll");
    // The date, time and whole-roll checkbox share the single Date row.
    auto *when = new QHBoxLayout;
    when->addWidget(FW->Metadata.deFrameDate, 1);
    when->addWidget(new QLabel(QStringLiteral("Time")));
    when->addWidget(FW->Metadata.teFrameTime, 1);
    when->addWidget(FW->Metadata.cbTimestampWholeRoll);
    detailsForm->addRow(QStringLiteral("Keywords"), FW->Metadata.moKeywords);
    detailsForm->addRow(QStringLiteral("Date"), when);
    FW->Metadata.lbFrameDateOrigin = Named(new QLabel, "lbFrameDateOrigin");
    FW->Metadata.lbFrameDateOrigin->setWordWrap(true);
    FW->Metadata.lbFrameDateOrigin->hide();
    // The empty label keeps the origin note under the date field without a caption of its own.
    detailsForm->addRow(QString(), FW->Metadata.lbFrameDateOrigin);

    auto *location = Named(new QWidget, "tabLocation");
    QFormLayout *locationForm = TabForm(location);
    FW->Metadata.moMetaSublocation = Memo("moMetaSublocation");
    FW->Metadata.ebMetaCity = Named(new QLineEdit, "ebMetaCity");
    FW->Metadata.ebMetaCountry = Named(new QLineEdit, "ebMetaCountry");
    FW->Metadata.ebMetaState = Named(new QLineEdit, "ebMetaState");
    locationForm->addRow(QStringLiteral("Location"), FW->Metadata.moMetaSublocation);
    locationForm->addRow(QStringLiteral("City"), FW->Metadata.ebMetaCity);
    locationForm->addRow(QStringLiteral("Country"), FW->Metadata.ebMetaCountry);
    locationForm->addRow(QStringLiteral("State"), FW->Metadata.ebMetaState);
    // The coordinate fields are plain text; the placeholders give the accepted ranges and sign
    // conventions.
    FW->Metadata.ebMetaLatitude = Named(new QLineEdit, "ebMetaLatitude");
    FW->Metadata.ebMetaLatitude->setPlaceholderText(QStringLiteral("-90 to 90, north positive"));
    FW->Metadata.ebMetaLongitude = Named(new QLineEdit, "ebMetaLongitude");
    FW->Metadata.ebMetaLongitude->setPlaceholderText(QStringLiteral("-180 to 180, east positive"));
    locationForm->addRow(QStringLiteral("Latitude"), FW->Metadata.ebMetaLatitude);
    locationForm->addRow(QStringLiteral("Longitude"), FW->Metadata.ebMetaLongitude);

    auto *rights = Named(new QWidget, "tabRights");
    QFormLayout *rightsForm = TabForm(rights);
    FW->Metadata.ebMetaAuthorName = Named(new QLineEdit, "ebMetaAuthorName");
    FW->Metadata.moMetaCopyright = Memo("moMetaCopyright");
    FW->Metadata.ebMetaCreditLine = Named(new QLineEdit, "ebMetaCreditLine");
    FW->Metadata.moMetaContactInfo = Memo("moMetaContactInfo");
    FW->Metadata.cbApplyAuthorToWholeRoll =
        Named(new QCheckBox(QStringLiteral("Apply to Whole Roll")), "cbApplyAuthorToWholeRoll");
    // A framed push button: it stores the defaults, it is no label.
    FW->Metadata.bbSaveAuthorAsDefault = Named(new QPushButton(QStringLiteral("Set as Default")), "bbSaveAuthorAsDefault");
    FW->Metadata.bbSaveAuthorAsDefault->setToolTip(
        QStringLiteral("New films get this creator, copyright, credit line and contact information"));
    auto *rightsButtons = new QHBoxLayout;
    rightsButtons->addWidget(FW->Metadata.cbApplyAuthorToWholeRoll);
    rightsButtons->addStretch();
    rightsButtons->addWidget(FW->Metadata.bbSaveAuthorAsDefault);
    rightsForm->addRow(QStringLiteral("Creator/Photographer"), FW->Metadata.ebMetaAuthorName);
    rightsForm->addRow(QStringLiteral("Copyright"), FW->Metadata.moMetaCopyright);
    rightsForm->addRow(QStringLiteral("Credit Line"), FW->Metadata.ebMetaCreditLine);
    rightsForm->addRow(QStringLiteral("Contact Information"), FW->Metadata.moMetaContactInfo);
    rightsForm->addRow(rightsButtons);

    FW->Metadata.MetadataTabControl->addTab(content, QStringLiteral("Content"));
    FW->Metadata.MetadataTabControl->addTab(details, QStringLiteral("Details"));
    FW->Metadata.MetadataTabControl->addTab(location, QStringLiteral("Location"));
    FW->Metadata.MetadataTabControl->addTab(rights, QStringLiteral("Rights"));
    // Editing needs a selected frame; the pages stay browsable.
    for (QWidget *page : {content, details, location, rights})
        page->setEnabled(false);
    return FW->Metadata.MetadataTabControl;
}

QWidget *THalvexMainForm::BuildPreviewPane()
{
    FW->Shell.PreviewPane = Named(new QWidget, "PreviewPane");
    FW->Shell.PreviewPane->setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QVBoxLayout(FW->Shell.PreviewPane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The Ignored size policy keeps the shown pixmap's size from driving the layout, so the pane
    // can shrink below the image.
    FW->ImageRoll.imgPreview = Named(new QLabel, "imgPreview");
    FW->ImageRoll.imgPreview->setAlignment(Qt::AlignCenter);
    FW->ImageRoll.imgPreview->setMinimumSize(200, 200);
    FW->ImageRoll.imgPreview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    FW->ImageRoll.imgPreview->installEventFilter(this); // the info strip follows the preview's width
    // A layout inside the preview label centres the "no image" icon over it, drawn disabled at 64
    // by 64 pixels.
    auto *previewLayout = new QVBoxLayout(FW->ImageRoll.imgPreview);
    FW->ImageRoll.imgNoImageSelected = Named(new QLabel, "imgNoImageSelected");
    FW->ImageRoll.imgNoImageSelected->setAlignment(Qt::AlignCenter);
    FW->ImageRoll.imgNoImageSelected->setPixmap(HalvexIcon(QStringLiteral("images")).pixmap(64, 64, QIcon::Disabled));
    previewLayout->addWidget(FW->ImageRoll.imgNoImageSelected, 0, Qt::AlignCenter);
    layout->addWidget(FW->ImageRoll.imgPreview, 1);

    FW->Shell.layoutImageInfoStrip = Named(new QWidget, "layoutImageInfoStrip");
    FW->Shell.layoutImageInfoStrip->setAttribute(Qt::WA_StyledBackground, true);
    // A fixed 64-pixel strip, wide enough for two rows of values.
    FW->Shell.layoutImageInfoStrip->setFixedHeight(64);
    auto *strip = new QHBoxLayout(FW->Shell.layoutImageInfoStrip);
    strip->setContentsMargins(12, 6, 12, 6);
    strip->setSpacing(14);
    FW->ImageRoll.lbPairedFrame = Named(new QLabel, "lbPairedFrame"); // the frame the shown image receives
    FW->ImageRoll.lbPairedFrame->setStyleSheet(QStringLiteral("font-weight: 600;"));
    strip->addWidget(FW->ImageRoll.lbPairedFrame);
    FW->Frames.lbImageInfoExpModeLetter = Named(new QLabel, "lbImageInfoExpModeLetter");
    FW->Frames.lbImageInfoExpModeLetter->setFixedWidth(28);
    strip->addWidget(FW->Frames.lbImageInfoExpModeLetter);
    auto *values = new QGridLayout;
    values->setHorizontalSpacing(16);
    values->setVerticalSpacing(2);
    // Nine value labels fill a grid of five columns: label i goes to row (i - 1) / 5 and column (i
    // - 1) % 5, so label 7 lands at row 1, column 1 and the second row holds four.
    for (int i = 1; i <= 9; ++i) {
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("lbImageInfo%1").arg(i));
        FW->Frames.lbImageInfo.append(label);
        values->addWidget(label, (i - 1) / 5, (i - 1) % 5);
    }
    // Only the ninth label reacts to mouse clicks on links.
    FW->Frames.lbImageInfo.last()->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    strip->addLayout(values, 1);
    FW->Frames.imgImageInfoFlash = Named(new QLabel, "imgImageInfoFlash");
    FW->Frames.imgImageInfoFlash->setFixedSize(20, 20);
    FW->Frames.lbImageInfoFlashExpComp = Named(new QLabel, "lbImageInfoFlashExpComp");
    FW->Frames.lbImageInfoFlashMode = Named(new QLabel, "lbImageInfoFlashMode");
    auto *flash = new QGridLayout;
    // The flash icon spans both rows, beside the exposure compensation and flash mode labels.
    flash->addWidget(FW->Frames.imgImageInfoFlash, 0, 0, 2, 1);
    flash->addWidget(FW->Frames.lbImageInfoFlashExpComp, 0, 1);
    flash->addWidget(FW->Frames.lbImageInfoFlashMode, 1, 1);
    strip->addLayout(flash);
    layout->addWidget(FW->Shell.layoutImageInfoStrip);
    return FW->Shell.PreviewPane;
}

QWidget *THalvexMainForm::BuildArchiveBar()
{
    FW->Films.layoutArchiveBar = Named(new QWidget, "layoutArchiveBar");
    FW->Films.layoutArchiveBar->setAttribute(Qt::WA_StyledBackground, true);
    // The label takes the spare width, so the Undo button stays at the right end.
    auto *bar = new QHBoxLayout(FW->Films.layoutArchiveBar);
    bar->setContentsMargins(10, 3, 4, 3);
    bar->setSpacing(6);
    FW->Films.lbArchiveBar = Named(new QLabel, "lbArchiveBar");
    FW->Films.lbArchiveBar->setWordWrap(true);
    bar->addWidget(FW->Films.lbArchiveBar, 1);
    auto *undo = Named(new QToolButton, "bbUndoArchive");
    undo->setText(QStringLiteral("Undo"));
    undo->setAutoRaise(true);
    bar->addWidget(undo);
    FW->Films.bbUndoArchive = undo;
    FW->Films.layoutArchiveBar->hide(); // shown for a while after archiving
    return FW->Films.layoutArchiveBar;
}

QWidget *THalvexMainForm::BuildMismatchBar()
{
    FW->ImageRoll.layoutMismatchBar = Named(new QWidget, "layoutMismatchBar");
    FW->ImageRoll.layoutMismatchBar->setAttribute(Qt::WA_StyledBackground, true);
    auto *bar = new QHBoxLayout(FW->ImageRoll.layoutMismatchBar);
    bar->setContentsMargins(10, 4, 6, 4);
    bar->setSpacing(6);
    FW->ImageRoll.lbMismatchBar = Named(new QLabel, "lbMismatchBar");
    FW->ImageRoll.lbMismatchBar->setWordWrap(true);
    bar->addWidget(FW->ImageRoll.lbMismatchBar, 1);
    auto *resolve = Named(new QToolButton, "bbResolveMismatch");
    resolve->setAutoRaise(true);
    bar->addWidget(resolve);
    FW->ImageRoll.bbResolveMismatch = resolve;
    // One text-only button per action, named "bbMismatch_" plus the action's object name; each
    // mirrors its action's text and enabled state.
    for (QAction *action : {FW->ImageRoll.actStartAtFrame, FW->ImageRoll.actLoadImages}) {
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("bbMismatch_") + action->objectName());
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        bar->addWidget(button);
    }
    FW->ImageRoll.layoutMismatchBar->hide(); // shown while the counts differ
    return FW->ImageRoll.layoutMismatchBar;
}

void THalvexMainForm::BuildFilmFilterCallout()
{
    // A child of the central widget, so it can float above the body; the body is passed as its
    // locked control.
    FW->Shell.crFilmFilter = Named(new TAniCallout(centralWidget()), "crFilmFilter");
    FW->Shell.crFilmFilter->SetLockedControl(centralWidget()->findChild<QWidget *>(QStringLiteral("Body")));
    auto *grid = new QGridLayout(FW->Shell.crFilmFilter);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    auto *title = new QLabel(QStringLiteral("Show Only"));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    FW->Films.cbFilmFilterLimitByCamera = Named(new QCheckBox(QStringLiteral("Camera:")), "cbFilmFilterLimitByCamera");
    FW->Films.cbFilmFilterCameraType = Named(new QComboBox, "cbFilmFilterCameraType");
    FW->Films.cbFilmFilterCameraType->setMinimumWidth(170);
    FW->Films.cbFilmFilterImportedAfter =
        Named(new QCheckBox(QStringLiteral("Imported after:")), "cbFilmFilterImportedAfter");
    // Both date limits start at the current date.
    FW->Films.deFilmFilterImportDateAfter = Named(new QDateEdit(QDate::currentDate()), "deFilmFilterImportDateAfter");
    FW->Films.cbFilmFilterImportedBefore =
        Named(new QCheckBox(QStringLiteral("Imported before:")), "cbFilmFilterImportedBefore");
    FW->Films.deFilmFilterImportDateBefore = Named(new QDateEdit(QDate::currentDate()), "deFilmFilterImportDateBefore");
    for (QDateEdit *edit : {FW->Films.deFilmFilterImportDateAfter, FW->Films.deFilmFilterImportDateBefore})
        edit->setCalendarPopup(true);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(FW->Films.cbFilmFilterLimitByCamera, 1, 0);
    grid->addWidget(FW->Films.cbFilmFilterCameraType, 1, 1);
    grid->addWidget(FW->Films.cbFilmFilterImportedAfter, 2, 0);
    grid->addWidget(FW->Films.deFilmFilterImportDateAfter, 2, 1);
    grid->addWidget(FW->Films.cbFilmFilterImportedBefore, 3, 0);
    grid->addWidget(FW->Films.deFilmFilterImportDateBefore, 3, 1);
    FW->Films.cbFilmFilterShowArchived =
        Named(new QCheckBox(QStringLiteral("Archived films too")), "cbFilmFilterShowArchived");
    grid->addWidget(FW->Films.cbFilmFilterShowArchived, 4, 0, 1, 2);
}

// Lays each bar along the lower edge of its button: 6 pixels in from each side and 4 pixels tall,
// its top 6 pixels above the bottom edge.
void THalvexMainForm::PlaceOverlayProgressBars()
{
    for (auto [bar, button] :
         {std::pair<QProgressBar *, QWidget *>{FW->CameraImport.pbFilmImport, FW->Shell.bbImportFilms},
          std::pair<QProgressBar *, QWidget *>{FW->Embed.pbEmbed, FW->Embed.bbEmbed}}) {
        // Pairs whose bar or button is not built yet are skipped. A 120 by 36 button gets a bar at
        // (6, 30), 108 by 4; a button under 12 pixels wide gets width 0 through qMax.
        if (bar && button)
            bar->setGeometry(6, button->height() - 6, qMax(0, button->width() - 12), 4);
    }
}
